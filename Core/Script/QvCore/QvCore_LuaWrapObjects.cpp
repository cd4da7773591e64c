// QvCore: objects, classes, descriptors and components, the object table, the collector and the
// reflected-class statics.
#include <stdexcept>

#include "Core/Script/QvCore/QvCore_LuaWrapFamilies.h"
#include "Core/Object/QvGC.h"
#include "Core/Script/QvLuaBridge.h"
#include "Core/QvObjectSystem.h"

namespace nsQV {

namespace {

// Slot-indexed lookups refuse what is past the object table instead of stopping the program.
uint32_t CheckedSlot(uint32_t index) {
  // The test is >=, so the count itself is already refused. With 10 slots, index 9 passes and
  // index 10 throws "slot 10 is past the object table (10 slots)". With an empty table even index
  // 0 throws. The count is read afresh on each call, so the limit follows the table as it grows.
  if (index >= GetObjectCount())
    throw std::out_of_range("slot " + std::to_string(index) + " is past the object table (" +
                            std::to_string(GetObjectCount()) + " slots)");
  // Handing the index back lets the check sit inside the argument list of the real call, as in
  // GetObjectByIdx(CheckedSlot(index)). Only the range is tested here; whether the slot currently
  // holds an object is not looked at.
  return index;
}

// A script may ask a buffer for more than it can hold: an error for the script.
void ExpandOrRaise(MemBuffer& buffer, uint32_t n) {
  // n is the number of bytes to add, not the new total size. If TryExpand refuses 50 more bytes on
  // a buffer with 100 in use, the text reads "cannot add 50 bytes to a buffer of 100 used bytes".
  // On success nothing is returned, and the caller may go on to use the room.
  if (!buffer.TryExpand(n))
    throw std::length_error("cannot add " + std::to_string(n) + " bytes to a buffer of " +
                            std::to_string(buffer.UsedSize()) + " used bytes");
}

// Binds the root object type and its iterator. Most entries are plain member pointers. A lambda
// steps in where the C++ signature does not suit a script: GetScript wraps its result in
// QvLuaScriptRef, FindComponent answers null for a text that is not a known name, and Serialize
// forwards to the free function SerializeObject.
void DeclareObject(QvCoreDecl& d) {
  using O = QvObject;
  // AddObjectComponent is overloaded in C++, so each static_cast picks one overload by its exact
  // signature; without it the compiler could not deduce which address is meant. Both go in under
  // one script name: one form takes a finished component, the other a name and an int. If either
  // C++ signature changes, its cast must change with it.
  d.Class<QvObject>("QvObject")
      .Method("GetNativeClass", &O::GetNativeClass)
      .Method("GetNativeClassName", &O::GetNativeClassName)
      .Method("GetScript", [](const O& o) { return QvLuaScriptRef{o.GetScript()}; })
      .Method("SetName", &O::SetName)
      .Method("GetName", &O::GetName)
      .Method("BindClass", &O::BindClass)
      .Method("GetClass", &O::GetClass)
      .Method("GetClassName", &O::GetClassName)
      .Method("GetPropertyList", &O::GetPropertyList)
      .Method("Clone", &O::Clone)
      .Method("CustomCompare", &O::CustomCompare)
      .Method("HasDynamicFunction", &O::HasDynamicFunction)
      .Method("Serializing", &O::Serializing)
      .Method("SetFlags", &O::SetFlags)
      .Method("GetFlags", &O::GetFlags)
      .Method("AddFlags", &O::AddFlags)
      .Method("CheckFlags", &O::CheckFlags)
      .Method("ClearFlags", &O::ClearFlags)
      .Method("GetIndex", &O::GetIndex)
      .Method("RemoveAllComponent", &O::RemoveAllComponent)
      .Method("AddObjectComponent", static_cast<QvComponent* (O::*)(QvComponent*)>(&O::AddObjectComponent))
      .Method("AddObjectComponent", static_cast<QvComponent* (O::*)(const TName&, int)>(&O::AddObjectComponent))
      .Method("RemoveObjectComponent", &O::RemoveObjectComponent)
      .Method("FindComponent", [](const O& o, QvLuaFoundName n) { return n.found ? o.FindComponent(n.name) : nullptr; })
      .Method("SortComponent", &O::SortComponent)
      .Method("InitNativeComponents", &O::InitNativeComponents)
      .Method("InitNativeLists", &O::InitNativeLists)
      .Method("TickComponents", &O::TickComponents)
      .Method("Tick", &O::Tick)
      .Method("AttachScriptComponent", &O::AttachScriptComponent)
      .Method("Serialize", [](const O& o) { return SerializeObject(&o); })
      .Attr("m_name", &O::m_name)
      .ReadOnlyAttr("m_pClass", &O::m_pClass)
      .ReadOnlyAttr("m_uIndex", &O::m_uIndex)
      .ReadOnlyAttr("m_ppValues", &O::m_ppValues)
      .ReadOnlyAttr("m_lTickedComponents", &O::m_lTickedComponents)
      .ReadOnlyAttr("m_lComponentProperties", &O::m_lComponentProperties)
      .ReadOnlyAttr("m_lComponents", &O::m_lComponents)
      .Attr("m_uObjFlag", &O::m_uObjFlag);

  // An operator has no name a script could call, so dereferencing is bound as "__ref__", and the
  // extra argument gives the C++ spelling. The same third argument appears further down wherever
  // the script name differs from the qualified C++ name. The lambda returns the result of *it by
  // value, so the script never holds a reference into the iterator.
  d.Class<QvObjectIterator>("QvObjectIterator")
      .Ctor<const TName&, bool>()
      .Method("__ref__", [](const QvObjectIterator& it) { return *it; }, "operator *")
      .Method("Begin", &QvObjectIterator::Begin)
      .Method("IsEnd", &QvObjectIterator::IsEnd);
}

// Binds the class descriptor: lookups, adding and changing properties and functions, building and
// destroying instances, and versions. Lookups by name take QvLuaFoundName and test found before
// touching name, so an unknown text gives null or false without reaching QvClass.
void DeclareClass(QvCoreDecl& d) {
  using C = QvClass;
  // "Is" is bound twice, once for a class pointer and once for a name, and an unknown name gives
  // false. DestroyObject ignores the class it is called on, because C::DestroyObject is static.
  // The wrapper does not compare the object's class with that receiver.
  d.Class<QvClass>("QvClass")
      .Method("BindScriptFunction", &C::BindScriptFunction)
      .Method("UnBindScriptFunction", &C::UnBindScriptFunction)
      .Method("FindNativeProperty", [](const C& c, QvLuaFoundName n) { return n.found ? c.FindNativeProperty(n.name) : nullptr; })
      .Method("FindProperty", [](const C& c, QvLuaFoundName n) { return n.found ? c.FindProperty(n.name) : nullptr; })
      .Method("GetPropertyNum", &C::GetPropertyNum)
      .Method("GetNativePropertyNum", &C::GetNativePropertyNum)
      .Method("GetParent", &C::GetParent)
      .Method("GetChild", &C::GetChild)
      .Method("GetNext", &C::GetNext)
      .Method("Is", static_cast<bool (C::*)(const QvClass*) const>(&C::Is))
      .Method("Is", [](const C& c, QvLuaFoundName n) { return n.found && c.Is(n.name); })
      .Method("AddNativeProperty", &C::AddNativeProperty)
      .Method("AddNativeProperty", [](C& c, const TName& name, const TName& type, uint64_t offset, uint32_t count,
                                      const TName& group) { return c.AddNativeProperty(name, type, offset, count, group); })
      .Method("AddProperty", &C::AddProperty)
      .Method("AddProperty", [](C& c, const TName& name, const TName& type, uint32_t count, const TName& group) {
        // A member pointer does not carry C++ default arguments, so the plain AddProperty entry
        // needs its full argument list. This second entry under the same name stops after group
        // and lets the C++ call fill in the rest. The other short forms in this table work the
        // same way, so a change to a default in QvClass also reaches scripts that use them.
        return c.AddProperty(name, type, count, group);
      })
      .Method("AddNativeComponentProperty", &C::AddNativeComponentProperty)
      .Method("AddComponentProperty", &C::AddComponentProperty)
      .Method("GetNativeComponentProps", &C::GetNativeComponentProps)
      .Method("GetNativeListProps", &C::GetNativeListProps)
      .Method("AddNativePropertyList", &C::AddNativePropertyList)
      .Method("AddNativePropertyList", [](C& c, const TName& name, const TName& type, uint64_t offset, uint32_t count,
                                          const TName& group) { return c.AddNativePropertyList(name, type, offset, count, group); })
      .Method("AddPropertyList", &C::AddPropertyList)
      .Method("AddPropertyList", [](C& c, const TName& name, const TName& type, uint32_t count, const TName& group) {
        // The dynamic form has no offset parameter, whereas the short AddNativePropertyList above
        // takes a uint64_t offset between type and count. Scripts that switch between the two must
        // shift their arguments by one.
        return c.AddPropertyList(name, type, count, group);
      })
      .Method("DelProperty", &C::DelProperty)
      .Method("ModifyProperty", &C::ModifyProperty)
      .Method("ModifyProperty", [](C& c, const TName& name, const TName& type, uint32_t count, const TName& group) {
        // The arguments are those of the short AddProperty: name, type, count, group. The result
        // of ModifyProperty goes back to the script unchanged.
        return c.ModifyProperty(name, type, count, group);
      })
      .Method("ModifyPropertyList", &C::ModifyPropertyList)
      .Method("ModifyPropertyList", [](C& c, const TName& name, const TName& type, uint32_t count, const TName& group) {
        // Kept apart from ModifyProperty because list properties have their own call in QvClass.
        // The argument order is the same, so only the function name tells the two requests apart.
        return c.ModifyPropertyList(name, type, count, group);
      })
      .Method("ConstructObject", &C::ConstructObject)
      .Method("DestroyObject", [](C&, QvObject& object) { C::DestroyObject(&object); })
      .Method("IsNative", &C::IsNative)
      .Method("ClearPropertyValues", &C::ClearPropertyValues)
      .Method("InitPropertyValues", &C::InitPropertyValues)
      .Method("SerializeVersion", &C::SerializeVersion)
      .Method("RefreshVersion", &C::RefreshVersion)
      .Method("GetNativeVersionNum", &C::GetNativeVersionNum)
      .Method("GetVersionNum", &C::GetVersionNum)
      .Method("UpdateAllInstancesProperty", &C::UpdateAllInstancesProperty)
      .Method("AddFunction", static_cast<bool (C::*)(const TName&)>(&C::AddFunction))
      .Method("DelFunction", &C::DelFunction)
      .Method("HasFunction", [](const C& c, QvLuaFoundName n) { return n.found && c.HasFunction(n.name); })
      .Method("SetCustomData", &C::SetCustomData)
      .Method("GetCustomData", &C::GetCustomData)
      .ReadOnlyAttr("m_strParent", &C::m_strParent)
      .ReadOnlyAttr("m_strChild", &C::m_strChild)
      .ReadOnlyAttr("m_strNext", &C::m_strNext)
      .ReadOnlyAttr("m_lInheritanceClasses", &C::m_lInheritanceClasses)
      .Attr("m_bNative", &C::m_bNative)
      .ReadOnlyAttr("m_pfnCons", &C::m_pfnCons)
      .ReadOnlyAttr("m_lNativeProperties", &C::m_lNativeProperties)
      .ReadOnlyAttr("m_lProperties", &C::m_lProperties)
      .ReadOnlyAttr("m_lFunctions", &C::m_lFunctions)
      .ReadOnlyAttr("m_lNativeCompProps", &C::m_lNativeCompProps)
      .ReadOnlyAttr("m_lListProps", &C::m_lListProps)
      .ReadOnlyAttr("m_pNativePropertyVersion", &C::m_pNativePropertyVersion)
      .ReadOnlyAttr("m_pPropertyVersion", &C::m_pPropertyVersion)
      .ReadOnlyAttr("m_ScriptFuncNames", &C::m_ScriptFuncNames);
}

// Binds the component base types and then the property descriptors. P and LP are shorthands for
// the descriptor classes whose member pointers are taken below.
void DeclareComponentsAndProperties(QvCoreDecl& d) {
  d.Class<QvComponent>("QvComponent")
      .Method("SetOwner", &QvComponent::SetOwner)
      .Method("GetOwner", &QvComponent::GetOwner)
      .Method("Priority", &QvComponent::Priority);
  d.Class<QvScriptComponent>("QvScriptComponent").Method("GetScript", [](const QvScriptComponent& c) {
    // QvLuaScriptRef gives the script reference a type of its own, so it cannot be taken for an
    // ordinary value of the type GetScript returns. ExecuteCmd on game objects uses the same
    // wrapper in the other direction and reads its ref field.
    return QvLuaScriptRef{c.GetScript()};
  });

  using P = QvProperty;
  // The two CreatePropertyValue overloads differ in whether a source pointer and a uint32_t are
  // supplied, and the casts keep them apart. Both return an untyped void*, so the type of the
  // value is known only through the descriptor that made it. Layout fields such as m_nOffset,
  // m_nDim and m_nSize are bound with Attr, unlike nearly all of QvClass's fields, which use
  // ReadOnlyAttr.
  d.Class<QvProperty>("QvProperty")
      .Method("CreatePropertyValue", static_cast<void* (P::*)(QvObject*)>(&P::CreatePropertyValue))
      .Method("CreatePropertyValue", static_cast<void* (P::*)(QvObject*, const void*, uint32_t)>(&P::CreatePropertyValue))
      .Method("DestroyPropertyValue", &P::DestroyPropertyValue)
      .Method("SetPropFlags", &P::SetPropFlags)
      .Method("GetPropFlags", &P::GetPropFlags)
      .Method("AddPropFlags", &P::AddPropFlags)
      .Method("CheckPropFlags", &P::CheckPropFlags)
      .Method("ClearPropFlags", &P::ClearPropFlags)
      .Method("CloneValue", &P::CloneValue)
      .Method("CompareValue", &P::CompareValue)
      .Method("GetValue", &P::GetValue)
      .Method("SetValue", &P::SetValue)
      .Method("SetValues", &P::SetValues)
      .Method("SerializePropertyValue", &P::SerializePropertyValue)
      .Attr("m_nOffset", &P::m_nOffset)
      .Attr("m_Group", &P::m_Group)
      .Attr("m_nDim", &P::m_nDim)
      .Attr("m_nSize", &P::m_nSize)
      .Attr("m_nSerializeCount", &P::m_nSerializeCount)
      .Attr("m_nFlags", &P::m_nFlags);

  // The member pointers are taken through QvProperty, not through the derived class. Where such a
  // member is virtual, a call through the pointer still reaches the derived override, so no
  // separate cast per descriptor class is needed.
  d.Class<QvObjectProperty>("QvObjectProperty")
      .Method("CreatePropertyValue", static_cast<void* (P::*)(QvObject*)>(&P::CreatePropertyValue))
      .Method("CreatePropertyValue", static_cast<void* (P::*)(QvObject*, const void*, uint32_t)>(&P::CreatePropertyValue))
      .Method("GetValue", &P::GetValue)
      .Method("SetValue", &P::SetValue);
  // Besides creating values, this descriptor exposes the component's type name and its priority,
  // both bound with Attr.
  d.Class<QvComponentProperty>("QvComponentProperty")
      .Method("CreatePropertyValue", static_cast<void* (P::*)(QvObject*)>(&P::CreatePropertyValue))
      .Method("CreatePropertyValue", static_cast<void* (P::*)(QvObject*, const void*, uint32_t)>(&P::CreatePropertyValue))
      .Attr("m_nCompTypeName", &QvComponentProperty::m_nCompTypeName)
      .Attr("m_nPriority", &QvComponentProperty::m_nPriority);
  using LP = QvListProperty;
  // Item access here belongs to the descriptor of a list property. The lists themselves, from
  // QvPropertyList down, are bound separately in DeclarePropertiesAndLists with calls of their
  // own.
  d.Class<QvListProperty>("QvListProperty")
      .Method("AddItem", &LP::AddItem)
      .Method("DelItem", &LP::DelItem)
      .Method("GetItem", &LP::GetItem)
      .Method("SetItem", &LP::SetItem)
      .Method("ItemCount", &LP::ItemCount)
      .ReadOnlyAttr("m_pPropType", &LP::m_pPropType);
}

// A value descriptor's default, of its own element type.
template <class X>
void DeclareValueProperty(QvCoreDecl& d, const char* name) {
  using T = typename X::ValueType;
  // T comes from X::ValueType, so the setter takes exactly the descriptor's element type. Lambdas
  // are used because a pointer to a member that X inherits has the type of the base class, while a
  // lambda takes X itself. Their deduced return type also drops any reference, so a default
  // returned by reference reaches the script as a copy.
  d.Class<X>(name)
      .Method("SetDefaultValue", [](X& p, const T& v) { p.SetDefaultValue(v); })
      .Method("GetDefaultValue", [](const X& p) { return p.GetDefaultValue(); });
}

// A value list's items, of its own element type.
template <class X, class T>
void DeclareValueList(QvCoreDecl& d, const char* name) {
  // SetItem takes the value first and the index second: SetItem(7, 2) writes 7 to item 2. GetItem
  // takes only the index. Neither lambda checks the index; it goes to the list as it came.
  d.Class<X>(name)
      .Method("GetItem", [](const X& l, uint32_t i) { return l.GetItem(i); })
      .Method("SetItem", [](X& l, const T& v, uint32_t i) { return l.SetItem(v, i); })
      .Method("AddItem", [](X& l, const T& v) { return l.AddItem(v); });
}

// Binds one descriptor and one list type per element kind, then the raw byte buffer. The two
// templates cover the plain value types; names, functions and objects are written out because
// their entries differ.
void DeclarePropertiesAndLists(QvCoreDecl& d) {
  // Each call spells the class twice, as the template argument and as the script name. The two
  // must agree, since nothing here derives one from the other.
  DeclareValueProperty<QvByteProperty>(d, "QvByteProperty");
  DeclareValueProperty<QvIntProperty>(d, "QvIntProperty");
  DeclareValueProperty<QvUIntProperty>(d, "QvUIntProperty");
  DeclareValueProperty<QvUInt64Property>(d, "QvUInt64Property");
  DeclareValueProperty<QvBoolProperty>(d, "QvBoolProperty");
  DeclareValueProperty<QvFloatProperty>(d, "QvFloatProperty");
  DeclareValueProperty<QvVec3Property>(d, "QvVec3Property");
  DeclareValueProperty<QvNameProperty>(d, "QvNameProperty");
  // Function properties get only GetValue. They have no default value accessors here, so
  // DeclareValueProperty is not used for them.
  d.Class<QvFunctionProperty>("QvFunctionProperty").Method("GetValue", &QvFunctionProperty::GetValue);

  using PL = QvPropertyList;
  // Only operations that need no element type are bound on the common list class: counting,
  // deleting, clearing, copying, comparing and serializing. Reading, setting and adding items are
  // bound on the concrete lists below, where the element type is known.
  d.Class<QvPropertyList>("QvPropertyList")
      .Method("ItemCount", &PL::ItemCount)
      .Method("DelItem", &PL::DelItem)
      .Method("Clear", &PL::Clear)
      .Method("CustomCopy", &PL::CustomCopy)
      .Method("CustomCompare", &PL::CustomCompare)
      .Method("CustomSerialize", &PL::CustomSerialize);
  // The element type is passed by hand here, whereas DeclareValueProperty reads it from ValueType.
  // It decides what the lambdas accept: QvBytes takes unsigned char, so its items range from 0 to
  // 255.
  DeclareValueList<QvBytes, unsigned char>(d, "QvBytes");
  DeclareValueList<QvInts, int>(d, "QvInts");
  DeclareValueList<QvUInts, unsigned int>(d, "QvUInts");
  DeclareValueList<QvUInt64s, unsigned long long>(d, "QvUInt64s");
  DeclareValueList<QvBools, bool>(d, "QvBools");
  DeclareValueList<QvFloats, float>(d, "QvFloats");
  DeclareValueList<QvVec3s, Vec3>(d, "QvVec3s");
  // Names use the member pointers directly, so the parameter order and types are those of QvNames
  // itself.
  d.Class<QvNames>("QvNames")
      .Method("GetItem", &QvNames::GetItem)
      .Method("SetItem", &QvNames::SetItem)
      .Method("AddItem", &QvNames::AddItem);
  // Declared without any calls of its own, so the type is known to the bridge even though no item
  // access is offered for it.
  d.Class<QvFunctions>("QvFunctions");
  d.Class<QvObjects>("QvObjects")
      .Method("GetItem", &QvObjects::GetItem)
      .Method("SetItem", &QvObjects::SetItem)
      .Method("AddItem", &QvObjects::AddItem);

  // Growing goes through ExpandOrRaise in both places, Expand and ReqestBuffer, so a request that
  // cannot be met ends in an exception. A buffer can be made empty or with a uint32_t argument.
  d.Class<MemBuffer>("MemBuffer")
      .Ctor<>()
      .Ctor<uint32_t>()
      .Method("Release", &MemBuffer::Release)
      .Method("Clear", &MemBuffer::Clear)
      .Method("Buffer", &MemBuffer::Buffer)
      .Method("UsedSize", &MemBuffer::UsedSize)
      .Method("Size", &MemBuffer::Size)
      .Method("Expand", &ExpandOrRaise)
      .Method("ReqestBuffer", [](MemBuffer& buffer, uint32_t n) {
        // The room must be secured before ReqestBuffer runs. If it cannot be, the exception leaves
        // the lambda here and ReqestBuffer is not called. A script therefore need not call Expand
        // first for the same n.
        ExpandOrRaise(buffer, n);
        return buffer.ReqestBuffer(n);
      });
}

// Transform components, game objects and their states.
void DeclareScene(QvCoreDecl& d) {
  using TC = QvTransformComponent;
  // The relation pointers m_pParent, m_pChildren and m_pAdjacent are bound with ReadOnlyAttr, so
  // links are meant to change through AttachTo, DetachFrom, Attach, Detach and ClearRelation. The
  // local and world transforms and the world matrix use Attr.
  d.Class<QvTransformComponent>("QvTransformComponent")
      .Method("AttachTo", &TC::AttachTo)
      .Method("DetachFrom", &TC::DetachFrom)
      .Method("Attach", &TC::Attach)
      .Method("Detach", &TC::Detach)
      .Method("HasChild", &TC::HasChild)
      .Method("ClearRelation", &TC::ClearRelation)
      .Method("GetParent", &TC::GetParent)
      .Method("GetWorldTransform", &TC::GetWorldTransform)
      .Method("GetWorldMatrix", &TC::GetWorldMatrix)
      .Method("UpdateWorldTransform", &TC::UpdateWorldTransform)
      .Method("CustomTick", &TC::CustomTick)
      .Method("CustomSerialize", &TC::CustomSerialize)
      .Method("OnDestroy", &TC::OnDestroy)
      .Attr("m_tmLocal", &TC::m_tmLocal)
      .Attr("m_tmWorld", &TC::m_tmWorld)
      .Attr("m_matWorld", &TC::m_matWorld)
      .ReadOnlyAttr("m_pParent", &TC::m_pParent)
      .ReadOnlyAttr("m_pChildren", &TC::m_pChildren)
      .ReadOnlyAttr("m_pAdjacent", &TC::m_pAdjacent);

  using G = QvGameObject;
  // FindState and IsCurState look up an existing name and answer null or false for an unknown one,
  // while ExecuteCmd takes the command as a TName. The cast on the first ExecuteCmd selects the
  // overload without an argument.
  d.Class<QvGameObject>("QvGameObject")
      .Method("AddTransition", &G::AddTransition)
      .Method("AddState", &G::AddState)
      .Method("RemoveState", &G::RemoveState)
      .Method("FindState", [](const G& g, QvLuaFoundName n) { return n.found ? g.FindState(n.name) : nullptr; })
      .Method("ChangeState", &G::ChangeState)
      .Method("GetCurState", &G::GetCurState)
      .Method("IsCurState", [](G& g, QvLuaFoundName n) { return n.found && g.IsCurState(n.name); })
      .Method("ExecuteCmd", static_cast<bool (G::*)(const TName&)>(&G::ExecuteCmd))
      // The third argument, any value, reaches the new state's "Enter".
      .Method("ExecuteCmd", [](G& g, const TName& command, QvLuaScriptRef argument) {
        // Only the inner reference is passed on; the QvLuaScriptRef wrapper exists for the binding
        // and is not part of the C++ signature.
        return g.ExecuteCmd(command, argument.ref);
      });

  using S = QvStateComponent;
  // HasTransition returns a name, not a truth value. An unknown text gives an empty TName, so the
  // caller should test the returned name.
  d.Class<QvStateComponent>("QvStateComponent")
      .Method("HasTransition", [](const S& s, QvLuaFoundName n) { return n.found ? s.HasTransition(n.name) : TName(); })
      .Method("AddTransition", &S::AddTransition)
      .Method("RemoveTransition", &S::RemoveTransition);
}

// The object bridge's script API, and script classes.
void DeclareScriptFunctions(QvCoreDecl& d) {
  // The casts choose the overloads of GetPropertyList and FindComponent that take an object and a
  // C string. GetScriptClassFile gives an empty name for an unknown text, and GetScriptClass gives
  // InvalidScriptObj, so a script sees "not found" as a value and not as an error.
  d.Function("CreateClassObject", &CreateClassObject)
      .Function("GetClass", &GetClass)
      .Function("GetObject", &GetObject)
      .Function("AddClassDynamicProperty", &AddClassDynamicProperty)
      .Function("AddClassDynamicComponent", &AddClassDynamicComponent)
      .Function("AddClassDynamicPropertyList", &AddClassDynamicPropertyList)
      .Function("AddClassDynamicFunction", &AddClassDynamicFunction)
      .Function("OverWriteNativeFunction", &OverWriteNativeFunction)
      .Function("FindProperty", &FindProperty)
      .Function("GetPropertyList", static_cast<QvPropertyList* (*)(QvObject*, const char*)>(&GetPropertyList))
      .Function("FindComponent", static_cast<QvComponent* (*)(QvObject*, const char*)>(&FindComponent))
      .Function("RegistScriptClass", &RegistScriptClass)
      .Function("GetScriptClassName", &GetScriptClassName)
      .Function("GetScriptClassFile", [](QvLuaFoundName n) { return n.found ? GetScriptClassFile(n.name) : TName(); })
      .Function("GetScriptClass", [](QvLuaFoundName n) { return QvLuaScriptRef{n.found ? GetScriptClass(n.name) : InvalidScriptObj}; })
      .Function("UnRegistScriptClass", &UnRegistScriptClass)
      .Function("ReloadScript", &ReloadScript)
      .Function("QvScriptComponent_DeferredInvokeScriptComponentCreate", &QvScriptComponent::DeferredInvokeScriptComponentCreate,
          "QvScriptComponent::DeferredInvokeScriptComponentCreate");
}

// Binds creation, registration and lookup of objects, plus static members of QvObject and QvClass
// under names with a class prefix. CreateObject with one argument needs a name that already
// exists, while the form with two takes any TName. UpdateAllPropertiesOffset is reachable under
// two names that lead to the same function.
void DeclareObjectFunctions(QvCoreDecl& d) {
  // Lookups take names that exist: a text that names nothing is not interned for ever.
  d.Function("CreateObject", [](QvLuaFoundName n) { return n.found ? CreateObject(n.name) : nullptr; })
      .Function("CreateObject", static_cast<QvObject* (*)(const TName&, const TName&)>(&CreateObject))
      .Function("DestroyObject", &DestroyObject)
      .Function("EnableDeferredDestroyObject", &EnableDeferredDestroyObject)
      .Function("DestroyPendingObjects", &DestroyPendingObjects)
      .Function("FindObject", [](QvLuaFoundName n) { return n.found ? FindObject(n.name) : nullptr; })
      .Function("LoadObject", [](const TName& name) {
        // Unlike FindObject above, which answers null, a missing object is an error here. The
        // parameter is a full TName and not a QvLuaFoundName, so the message can quote the name
        // that was asked for.
        if (!FindObject(name)) throw std::runtime_error(std::string("no object is registered as ") + name.GetString());
        return LoadObject(name);
      })
      // A name holds one registration: a second one, or a release of none, would break the first.
      .Function("RegisteObject", [](QvObject& object) {
        // The check goes by name, so registering the same object twice is refused just like a
        // different object with that name. If "Door" is taken, the script gets "an object is
        // already registered as [Door]" and the existing registration stays as it was.
        if (FindObject(object.GetName()))
          throw std::invalid_argument(std::string("an object is already registered as [") +
                                      FindObject(object.GetName())->GetName().GetString() + "]");
        return RegisteObject(&object);
      })
      .Function("UnRegisteObject", [](QvObject& object) {
        if (!object.IsRegistered() && !FindObject(object.GetName()))
          throw std::invalid_argument(std::string("no object is registered as [") + object.GetName().GetString() + "]");
        return UnRegisteObject(&object);
      })
      .Function("GetObjectByIdx", [](uint32_t index) { return GetObjectByIdx(CheckedSlot(index)); })
      .Function("FindClass", [](QvLuaFoundName n) { return n.found ? FindClass(n.name) : nullptr; })
      .Function("GetObjectCount", &GetObjectCount)
      .Function("UpdateAllPropertiesOffset", &QvObject::UpdateAllPropertiesOffset)
      .Function("CreateComponent", [](QvLuaFoundName n) { return n.found ? CreateComponent(n.name) : nullptr; })
      .Function("AddPropertyTypeClass", &QvClass::AddPropertyTypeClass, "QvClass::AddPropertyTypeClass")
      .Function("QvObject_RemoveComponent", &QvObject::RemoveComponent, "QvObject::RemoveComponent")
      .Function("QvObject_UpdateAllPropertiesOffset", &QvObject::UpdateAllPropertiesOffset,
          "QvObject::UpdateAllPropertiesOffset")
      .Function("QvObject_GInitArrays", &QvObject::GInitArrays, "QvObject::GInitArrays")
      .Function("QvObject_GExitArrays", &QvObject::GExitArrays, "QvObject::GExitArrays")
      .Function("QvObject_GFindObjByIndex", [](uint32_t index) { return QvObject::GFindObjByIndex(CheckedSlot(index)); },
          "QvObject::GFindObjByIndex")
      .Function("QvClass_SetClassInfoResponsor", &QvClass::SetClassInfoResponsor, "QvClass::SetClassInfoResponsor")
      .Function("QvClass_InitMetaClassObject", &QvClass::InitMetaClassObject, "QvClass::InitMetaClassObject")
      .Function("QvClass_CreateNativeClassObject", &QvClass::CreateNativeClassObject, "QvClass::CreateNativeClassObject")
      .Function("QvClass_CreateClassObject", &QvClass::CreateClassObject, "QvClass::CreateClassObject")
      .Function("InternalGetPropValue",
          [](QvObject* object, const TName& name, uint32_t index) -> QvObject* {
            // InternalGetPropValue writes its result through this variable. Its type, QvObject*,
            // matches the object form bound as InternalSetPropValue below, so this pair handles
            // object values only.
            QvObject* out = nullptr;
            // A failed read gives null whatever was written to out. A property that holds null
            // also gives null, so a script cannot tell the two apart from this result.
            return InternalGetPropValue(object, name, out, index) ? out : nullptr;
          })
      .Function("InternalSetPropValue",
          static_cast<bool (*)(QvObject*, const TName&, QvObject*, uint32_t)>(&InternalSetPropValue))
      .Function("GetNativeMemberAddr", &GetNativeMemberAddr)
      .Function("GetDynamicMemberAddr", &GetDynamicMemberAddr)
      .Function("InitObjectSystem", &InitObjectSystem)
      .Function("UnitObjectSystem", &UnitObjectSystem);
}

// The collector's per-slot values are handed out as numbers: a pointer into its arrays would
// dangle once they grow.
void DeclareCollector(QvCoreDecl& d) {
  // The leading * copies the value before the lambda returns, so the script keeps a plain number
  // that later changes do not update; it must ask again for the current count. CollectRef and
  // ReleaseRef both take the dependent first and the master second. The wrappers taking QvObject&
  // pass on the object's address, as the collector's functions work on pointers.
  d.Function("GetIndexOfObjIdx", [](uint32_t index) { return *GetIndexOfObjIdx(CheckedSlot(index)); })
      .Function("GetObjRefCount", [](uint32_t index) { return *GetObjRefCount(CheckedSlot(index)); })
      .Function("AddObjectIndex", &AddObjectIndex)
      .Function("AddObjRefCount", &AddObjRefCount)
      .Function("ResetObjRefCount", [](uint32_t index) { ResetObjRefCount(CheckedSlot(index)); })
      .Function("RemoveObjectIndex", [](uint32_t index) { RemoveObjectIndex(CheckedSlot(index)); })
      .Function("RemoveObjRefCount", [](uint32_t index) { RemoveObjRefCount(CheckedSlot(index)); })
      .Function("GetRefListCount", &GetRefListCount)
      .Function("GetUnRefListCount", &GetUnRefListCount)
      .Function("InitGC", &InitGC)
      .Function("ExitGC", &ExitGC)
      .Function("AttachToGCRoot", [](QvObject& object) { AttachToGCRoot(&object); })
      .Function("DetachFromGCRoot", [](QvObject& object) { DetachFromGCRoot(&object); })
      .Function("CollectRef", [](QvObject& dependent, QvObject& master) { CollectRef(&dependent, &master); })
      .Function("ReleaseRef", [](QvObject& dependent, QvObject& master) { ReleaseRef(&dependent, &master); })
      .Function("GC", &GC);
}

// One line per reflected class, pairing the C++ type with the script name used in its Class call.
// A newly bound reflected class needs a line here too. QvObjectIterator and MemBuffer are bound
// above but have no entry.
void DeclareReflectedStatics(QvCoreDecl& d) {
  DeclareStatics<QvObject>(d, "QvObject");
  DeclareStatics<QvClass>(d, "QvClass");
  DeclareStatics<QvProperty>(d, "QvProperty");
  DeclareStatics<QvObjectProperty>(d, "QvObjectProperty");
  DeclareStatics<QvComponentProperty>(d, "QvComponentProperty");
  DeclareStatics<QvListProperty>(d, "QvListProperty");
  DeclareStatics<QvComponent>(d, "QvComponent");
  DeclareStatics<QvScriptComponent>(d, "QvScriptComponent");
  DeclareStatics<QvTransformComponent>(d, "QvTransformComponent");
  DeclareStatics<QvStateComponent>(d, "QvStateComponent");
  DeclareStatics<QvGameObject>(d, "QvGameObject");
  DeclareStatics<QvPropertyList>(d, "QvPropertyList");
  DeclareStatics<QvByteProperty>(d, "QvByteProperty");
  DeclareStatics<QvBytes>(d, "QvBytes");
  DeclareStatics<QvIntProperty>(d, "QvIntProperty");
  DeclareStatics<QvInts>(d, "QvInts");
  DeclareStatics<QvUIntProperty>(d, "QvUIntProperty");
  DeclareStatics<QvUInts>(d, "QvUInts");
  DeclareStatics<QvUInt64Property>(d, "QvUInt64Property");
  DeclareStatics<QvUInt64s>(d, "QvUInt64s");
  DeclareStatics<QvBoolProperty>(d, "QvBoolProperty");
  DeclareStatics<QvBools>(d, "QvBools");
  DeclareStatics<QvFloatProperty>(d, "QvFloatProperty");
  DeclareStatics<QvFloats>(d, "QvFloats");
  DeclareStatics<QvVec3Property>(d, "QvVec3Property");
  DeclareStatics<QvVec3s>(d, "QvVec3s");
  DeclareStatics<QvNameProperty>(d, "QvNameProperty");
  DeclareStatics<QvNames>(d, "QvNames");
  DeclareStatics<QvFunctions>(d, "QvFunctions");
  DeclareStatics<QvObjects>(d, "QvObjects");
  DeclareStatics<QvFunctionProperty>(d, "QvFunctionProperty");
}

void DeclareObjectConstants(QvCoreDecl& d) {
  // INVALID_INDEX is given as the literal -1. Converted to uint32_t it becomes 4294967295, which
  // CheckedSlot refuses for any 32-bit count. The other constants pass on the C++ value under the
  // same name, so they follow any change in the headers.
  d.Constant("QvPF_UNKNOWN", QvPF_UNKNOWN)
      .Constant("QvPF_SERIALIZABLE", QvPF_SERIALIZABLE)
      .Constant("QvPF_VISIABLE", QvPF_VISIABLE)
      .Constant("QvPF_INHERITABLE", QvPF_INHERITABLE)
      .Constant("DEFAULT_SCRIPT_TICK_PRIORITY", DEFAULT_SCRIPT_TICK_PRIORITY)
      .Constant("INVALID_INDEX", -1)
      .Constant("QvOF_UNKNOWN", QvOF_UNKNOWN)
      .Constant("QVOF_IGNORE_GC", QVOF_IGNORE_GC)
      .Constant("QVOF_GC", QVOF_GC)
      .Constant("SFF_INIT", SFF_INIT)
      .Constant("SFF_TICK", SFF_TICK)
      .Constant("MAX_OVERWRITE_FUNCTION", MAX_OVERWRITE_FUNCTION);
}

}  // namespace

// The only function here with external linkage; the helpers above sit in the unnamed namespace.
// All of them add to the same d, so a new helper takes effect only once it is called from this
// list.
void DeclareQvCoreObjects(QvCoreDecl& d) {
  DeclareObject(d);
  DeclareClass(d);
  DeclareComponentsAndProperties(d);
  DeclarePropertiesAndLists(d);
  DeclareObjectFunctions(d);
  DeclareScriptFunctions(d);
  DeclareScene(d);
  DeclareCollector(d);
  DeclareReflectedStatics(d);
  DeclareObjectConstants(d);
}

}  // namespace nsQV
