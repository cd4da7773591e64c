#include "Core/QvObjectSystem.h"

#include "Core/QvClass.h"
#include "Core/QvComponent.h"
#include "Core/QvCore_LuaWrap.h"
#include "Core/QvGC.h"
#include "Core/QvLog.h"
#include "Core/QvMainLoop.h"
#include "Core/QvObjectProperty.h"
#include "Core/QvScriptEngine.h"
#include "Core/QvThread.h"

namespace nsQV {

namespace {

using ClassFn = QvClass* (*)();

// The class objects made first, in this order: it fixes their slots in the object table and
// the order of their parents' child chains.
const ClassFn kFirstClasses[] = {
    &QvObject::StaticGetNativeClass,
    &QvClass::StaticGetNativeClass,
    &QvProperty::StaticGetNativeClass,
    &QvObjectProperty::StaticGetNativeClass,
    &QvListProperty::StaticGetNativeClass,
    &QvComponentProperty::StaticGetNativeClass,
};

// Each value type's descriptor and list classes, then its two type names.
struct ValueType {
  const char* shortName;
  const char* prefixedName;
  const char* propertyClass;
  const char* listClass;
  ClassFn makeProperty;
  ClassFn makeList;
};
const ValueType kValueTypes[] = {
    {"byte", "QvByte", "QvByteProperty", "QvBytes", nullptr, nullptr},
    {"int", "QvInt", "QvIntProperty", "QvInts", nullptr, nullptr},
    {"uint", "QvUInt", "QvUIntProperty", "QvUInts", nullptr, nullptr},
    {"int64", "QvUInt64", "QvUInt64Property", "QvUInt64s", nullptr, nullptr},
    {"bool", "QvBool", "QvBoolProperty", "QvBools", nullptr, nullptr},
    {"name", "QvName", "QvNameProperty", "QvNames", nullptr, nullptr},
    {"function", "QvFunction", "QvFunctionProperty", "QvFunctions", nullptr, nullptr},
    {"float", "QvFloat", "QvFloatProperty", "QvFloats", nullptr, nullptr},
    {"vec3", "QvVec3", "QvVec3Property", "QvVec3s", nullptr, nullptr},
};

// The reflected classes, in the order their native properties are declared and their layouts
// refreshed. QvFunctions, QvVec3Property and QvVec3s are never reflected.
struct Reflected {
  ClassFn getClass;
  void (*registe)();
};
const Reflected kReflected[] = {
    {&QvObject::StaticGetNativeClass, &QvObject::RegisteProperties},
    {&QvClass::StaticGetNativeClass, &QvClass::RegisteProperties},
    {&QvProperty::StaticGetNativeClass, &QvProperty::RegisteProperties},
    {&QvObjectProperty::StaticGetNativeClass, &QvObjectProperty::RegisteProperties},
    {&QvListProperty::StaticGetNativeClass, &QvListProperty::RegisteProperties},
    {&QvComponentProperty::StaticGetNativeClass, &QvComponentProperty::RegisteProperties},
    {&QvComponent::StaticGetNativeClass, &QvComponent::RegisteProperties},
};

bool g_bObjectSystemUp = false;
bool g_bStopPending = false;

bool ScriptRunning() {
  lua_State* L = g_pScriptEngine ? g_pScriptEngine->Runtime() : nullptr;
  lua_Debug ar;
  return L && lua_getstack(L, 0, &ar) != 0;
}

void StopNow() {
  g_bStopPending = false;
  g_bObjectSystemUp = false;
  SetObjectSystemRunning(false);
  EnableDeferredDestroyObject(false);
  ExitGC();
  QvObject::GExitArrays();
  UnitPortLuaSystem();
  TName::SetTableInUse(false);
}

}  // namespace

void InitObjectSystem() {
  if (g_bObjectSystemUp) return;
  TName::SetTableInUse(true);
  g_nMainThreadID = OS_GetCurrentThreadID();
  InitTime();
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  InitGC();

  QvClass::AddPropertyTypeClass("Object", "QvObjectProperty", "QvObjects");
  QvClass::AddPropertyTypeClass("QvObject", "QvObjectProperty", "QvObjects");
  QvClass::AddPropertyTypeClass("Component", "QvComponentProperty", "QvObjects");
  for (ClassFn make : kFirstClasses) make();
  for (const ValueType& t : kValueTypes) {
    if (t.makeProperty) t.makeProperty();
    if (t.makeList) t.makeList();
    QvClass::AddPropertyTypeClass(t.shortName, t.propertyClass, t.listClass);
    QvClass::AddPropertyTypeClass(t.prefixedName, t.propertyClass, t.listClass);
  }
  for (const Reflected& r : kReflected) {
    QvClass* pClass = r.getClass();
    r.registe();
    pClass->CollectNativeObjectProperties();
  }

  if (!InitPortLuaSystem()) WriteLog("CoreError", "The script engine could not start");
  SetObjectSystemRunning(true);
  g_bObjectSystemUp = true;
}

void UnitObjectSystem() {
  if (!g_bObjectSystemUp) return;
  if (ScriptRunning()) {
    g_bStopPending = true;
    return;
  }
  StopNow();
}

void RunPendingObjectSystemStop() {
  if (g_bStopPending && !ScriptRunning()) StopNow();
}

bool IsObjectSystemStopPending() { return g_bStopPending; }

}  // namespace nsQV
