/*
 * Fills the table that maps type names to a descriptor class and a list class, then reflects the
 * core classes one after another. The table comes first because the native property declarations
 * name their types by these strings, such as "QvUInt". Reflecting a class means declaring its
 * native properties and then taking its version, so moving a class in the lists changes what later
 * versions see.
 */
#include "Core/QvPropertyTypes.h"

#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "Core/Scene/QvGameObject.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvPropertyList.h"
#include "Core/Object/QvRecord.h"
#include "Core/Object/QvValueProperty.h"

namespace nsQV {

namespace {
// Enters one value type under two spellings, so "int" and "QvInt" lead to the same descriptor and
// list. Both class objects are requested before their names go into the table.
template <typename Descriptor, typename List>
void AddValueType(const char* shortName, const char* prefixedName) {
  Descriptor::StaticGetNativeClass();
  List::StaticGetNativeClass();
  QvClass::AddPropertyTypeClass(shortName, Descriptor::StaticGetNativeClassName(), List::StaticGetNativeClassName());
  QvClass::AddPropertyTypeClass(prefixedName, Descriptor::StaticGetNativeClassName(),
                                List::StaticGetNativeClassName());
}

// The version is taken last because it records the descriptors present at that moment; a property
// declared afterwards would be missing from it.
template <typename X>
void Reflect() {
  X::StaticGetNativeClass();
  X::RegisteProperties();
  X::StaticGetNativeClass()->RefreshVersion();
}

// The comma fold runs strictly from left to right, so the template argument order is the order of
// reflection.
template <typename... X>
void ReflectAll() {
  (Reflect<X>(), ...);
}
}  // namespace

void InitPropertyClasses() {
  static bool s_bDone = false;
  if (s_bDone) return;
  // Set before the work starts, so a call made from within it returns instead of starting over.
  s_bDone = true;
  QvClass::InitMetaClassObject();
  QvClass::AddPropertyTypeClass("Object", QvObjectProperty::StaticGetNativeClassName(),
                                QvObjects::StaticGetNativeClassName());
  QvClass::AddPropertyTypeClass("QvObject", QvObjectProperty::StaticGetNativeClassName(),
                                QvObjects::StaticGetNativeClassName());
  // Components have their own descriptor but share the list class of plain objects.
  QvClass::AddPropertyTypeClass("Component", QvComponentProperty::StaticGetNativeClassName(),
                                QvObjects::StaticGetNativeClassName());
  // The class objects of the base descriptors and lists are requested here, ahead of the value
  // types that follow and before any property is declared.
  QvObject::StaticGetNativeClass();
  QvClass::StaticGetNativeClass();
  QvPropertyVersion::StaticGetNativeClass();
  QvProperty::StaticGetNativeClass();
  QvObjectProperty::StaticGetNativeClass();
  QvListProperty::StaticGetNativeClass();
  QvComponentProperty::StaticGetNativeClass();
  QvPropertyList::StaticGetNativeClass();
  QvObjects::StaticGetNativeClass();
  AddValueType<QvByteProperty, QvBytes>("byte", "QvByte");
  AddValueType<QvIntProperty, QvInts>("int", "QvInt");
  AddValueType<QvUIntProperty, QvUInts>("uint", "QvUInt");
  AddValueType<QvUInt64Property, QvUInt64s>("int64", "QvUInt64");
  AddValueType<QvBoolProperty, QvBools>("bool", "QvBool");
  AddValueType<QvNameProperty, QvNames>("name", "QvName");
  AddValueType<QvFunctionProperty, QvFunctions>("function", "QvFunction");
  AddValueType<QvFloatProperty, QvFloats>("float", "QvFloat");
  AddValueType<QvVec3Property, QvVec3s>("vec3", "QvVec3");
  // The function descriptor's version is taken before the name descriptor declares its
  // default value, so function descriptors are stored without one.
  ReflectAll<QvObject, QvClass, QvPropertyVersion, QvProperty, QvObjectProperty, QvListProperty, QvComponentProperty,
             QvFunctionProperty, QvPropertyList, QvObjects, QvComponent, QvScriptComponent, QvStateComponent,
             QvTransformComponent, QvGameObject, QvByteProperty, QvBytes, QvIntProperty, QvInts, QvUIntProperty,
             QvUInts, QvUInt64Property, QvUInt64s, QvBoolProperty, QvBools, QvNameProperty, QvNames, QvFloatProperty,
             QvFloats>();
  // Appended so that vec3 and function values and lists can be written too.
  ReflectAll<QvFunctions, QvVec3Property, QvVec3s>();
}

}  // namespace nsQV
