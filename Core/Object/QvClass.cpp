#include "Core/Object/QvClass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Core/Base/QvLog.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvPropertyVersion.h"
#include "Core/Object/detail/QvObjectDetail.h"

namespace nsQV {

QvIClassInfoResponsor* g_pResponsor = nullptr;
PropertyTypeNameMap* g_pPropertyTypeNameMap = nullptr;

extern QvTArray<QvObject*> g_objects;

QV_IMPLEMENT_CLASS(QvClass)

void QvClass::RegisteProperties() {
  StaticGetNativeClass()->AddNativeProperty("bNative", "QvBool", QV_OFFSET(QvClass, m_bNative), 1, "Base");
}

QvClass* CreateReflectedClass(QvClass*& slot, const TName& name, QvClass* (*parent)(), const TName& parentName,
                              QvObject* (*construct)()) {
  // Either call may create this very class on its way (the class of classes makes QvObject's).
  QvClass::InitMetaClassObject();
  if (parent) parent();
  if (!slot) slot = QvClass::CreateNativeClassObject(name, parentName, construct);
  return slot;
}

namespace {
// Every object bound to the class or to a class below it, slot by slot: making or releasing
// values on the way creates and destroys objects, and can move the table.
template <typename Fn>
void ForEachInstance(const QvClass* pClass, Fn&& fn) {
  for (uint32_t i = 0; i < g_objects.Num(); ++i) {
    QvObject* object = g_objects[i];
    if (object && object->m_pClass && object->m_pClass->Is(pClass)) fn(object);
  }
}

// The values an object of the class has when it is in step with the class's layout.
uint32_t LayoutValueNum(const QvClass* pClass) {
  uint32_t num = 0;
  for (const QvClass* c : pClass->m_lInheritanceClasses) num += uint32_t(c->m_lProperties.size());
  return num;
}

// Whether `ancestor` is on `pClass`'s parent chain. The climb from the class and the search of
// the ancestor's descendants go by turns, so the answer costs the shorter of the two: a class
// just made has no descendants, a class near the root few ancestors.
bool DerivesFrom(const QvClass* pClass, const QvClass* ancestor) {
  const QvClass* up = pClass;
  std::vector<const QvClass*> down{ancestor};
  for (;;) {
    if (!up) return false;
    if (up == ancestor) return true;
    up = up->GetParent();
    if (down.empty()) return false;
    const QvClass* below = down.back();
    down.pop_back();
    if (below == pClass) return true;
    for (const QvClass* child = below->GetChild(); child; child = child->GetNext()) down.push_back(child);
  }
}

// The dynamic offsets of a class that moved under a new parent, and of its descendants. They
// run through the chain below the root class, so no other class's change; a chain that does not
// reach the root is not numbered.
void RenumberMovedProperties(QvClass* pClass) {
  const std::vector<QvClass*>& chain = pClass->m_lInheritanceClasses;
  if (chain.empty() || chain.front() != QvObject::StaticGetNativeClass() || chain.back() != pClass) return;
  uint64_t next = 0;
  for (size_t i = 1; i + 1 < chain.size(); ++i) next += chain[i]->m_lProperties.size();
  for (QvProperty* prop : pClass->m_lProperties) prop->m_nOffset = next++;
  pClass->UpdatePropertyOffset(next);
}

QvProperty* NewDescriptor(const TName& descriptorClassName) {
  // Checked before anything is made: a type name may name any class.
  QvClass* pClass = FindClass(descriptorClassName);
  if (!pClass || !pClass->Is(QvProperty::StaticGetNativeClassName())) return nullptr;
  return static_cast<QvProperty*>(pClass->ConstructObject());
}

void InitDescriptor(QvProperty* prop, const TName& name, const TName& group, uint64_t offset, uint32_t count) {
  prop->SetName(name);
  prop->m_Group = group;
  prop->m_nOffset = offset;
  prop->m_nDim = count;
  prop->m_nSerializeCount = count;
}

bool IsListProperty(const QvProperty* prop) {
  return prop->GetNativeClass()->Is(QvListProperty::StaticGetNativeClassName());
}

QvComponentProperty* AsComponentProperty(QvProperty* prop) {
  return prop->GetNativeClass()->Is(QvComponentProperty::StaticGetNativeClassName())
             ? static_cast<QvComponentProperty*>(prop)
             : nullptr;
}

const TName& ComponentTypeName() {
  static const TName name("Component");
  return name;
}

QvProperty* OwnProperty(const std::vector<QvProperty*>& list, const TName& name) {
  for (QvProperty* prop : list) {
    if (prop->GetName() == name) return prop;
  }
  return nullptr;
}

// The root's parent is the empty name: a class under it would become every root's parent.
bool NameTakesAClass(const TName& name) {
  if (name.IsValid()) return true;
  WriteLog("CoreError", "Cann't create a class without a name");
  return false;
}

bool FlagInRange(int flag) {
  if (flag >= 0 && flag < MAX_OVERWRITE_FUNCTION) return true;
  WriteLog("CoreError", "Script function flag [%d] is out of range", flag);
  return false;
}
}  // namespace

QvClass::QvClass() { SetFlags(QVOF_IGNORE_GC); }

QvClass::~QvClass() {
  for (QvProperty* prop : m_lProperties) nsQV::DestroyObject(prop);
  for (QvProperty* prop : m_lNativeProperties) nsQV::DestroyObject(prop);
  // The versions, and the descriptor clones the dynamic ones own, are the class's alone.
  DestroyVersionChain(m_pPropertyVersion);
  DestroyVersionChain(m_pNativePropertyVersion);
  m_pPropertyVersion = m_pNativePropertyVersion = nullptr;
  for (char*& name : m_ScriptFuncNames) {
    free(name);
    name = nullptr;
  }
  if (ms_NativeClass == this) ms_NativeClass = nullptr;
}

QvClass* QvClass::InitMetaClassObject() {
  if (QvClass* meta = FindClass(ms_NativeClassName)) return meta;
  QvClass* meta = ExactConstruct();
  meta->SetName(ms_NativeClassName);
  meta->BindConstruct(&QvClass::Construct);
  RegisteObject(meta);
  ms_NativeClass = meta;
  meta->m_bNative = true;
  QvObject::StaticGetNativeClass();
  meta->m_bNative = false;  // native classes ignore SetParent
  meta->SetParent(QvObject::StaticGetNativeClassName());
  meta->m_bNative = true;
  return meta;
}

QvClass* QvClass::CreateNativeClassObject(const TName& name, const TName& parentName, ConstructFn construct) {
  InitMetaClassObject();
  if (!NameTakesAClass(name)) return nullptr;
  if (QvObject* pClass = FindObject(name)) {
    QV_ASSERT(pClass->GetName() == QvClass::StaticGetNativeClassName());
    return static_cast<QvClass*>(pClass);
  }
  QvObject* object = CreateObject(ms_NativeClassName);
  QV_ASSERT(object && IsClassObject(object));
  QvClass* pClass = static_cast<QvClass*>(object);
  pClass->SetName(name);
  pClass->SetParent(parentName);
  UpdateInheritance(pClass);  // also gives the root class its one-entry chain
  pClass->BindConstruct(construct);
  pClass->m_bNative = true;
  RegisteObject(pClass);
  return pClass;
}

QvClass* QvClass::CreateClassObject(const TName& name, const TName& parentName) {
  InitMetaClassObject();
  if (!NameTakesAClass(name)) return nullptr;
  if (QvObject* existing = FindObject(name)) {
    if (IsClassObject(existing)) return static_cast<QvClass*>(existing);
    WriteLog("CoreError", "Cann't create class [%s]: an object that is not a class has that name", name.GetString());
    return nullptr;
  }
  QvClass* pClass = static_cast<QvClass*>(CreateObject(ms_NativeClassName));
  pClass->SetName(name);
  pClass->SetParent(parentName);
  UpdateInheritance(pClass);
  RegisteObject(pClass);
  return pClass;
}

void QvClass::BindConstruct(ConstructFn construct) {
  QV_ASSERT(!m_pfnCons);
  m_pfnCons = construct;
}

void QvClass::SetParent(const TName& parentName) {
  if (m_bNative) return;
  if (m_strParent.IsValid() && m_strParent == parentName) return;
  QvClass* parent = FindClass(parentName);
  if (!parent) return;
  if (DerivesFrom(parent, this)) {
    WriteLog("CoreError", "Class [%s] cann't derive from [%s], which derives from it", GetName().GetString(),
             parentName.GetString());
    return;
  }
  std::vector<QvObject*> instances;
  ForEachInstance(this, [&](QvObject* object) { instances.push_back(object); });
  // Objects reach their native members through their class's chain: it must keep their native
  // class in it, and no native class below theirs, whose members lie past their end.
  const QvClass* native = parent->GetNativeAncestor();
  for (const QvObject* object : instances) {
    if (native != object->GetNativeClass()) {
      WriteLog("CoreError", "Class [%s] cann't derive from [%s]: it has objects of [%s]", GetName().GetString(),
               parentName.GetString(), object->GetNativeClassName().GetString());
      return;
    }
  }
  // Instances are laid out for the old chain. A value belongs to its descriptor: those of this
  // class and below keep theirs and move to their new slots; the old ancestors' values go and
  // the new ancestors' come as defaults.
  using Values = std::vector<std::pair<QvProperty*, void*>>;
  std::vector<Values> taken(instances.size());
  for (size_t i = 0; i < instances.size(); ++i) {
    QvObject* object = instances[i];
    object->m_pClass->ForEachDynamicProperty([&](QvProperty* prop) {
      if (prop->m_nOffset < object->m_uValueNum) taken[i].emplace_back(prop, object->m_ppValues[prop->m_nOffset]);
      return true;
    });
    free(object->m_ppValues);
    object->m_ppValues = nullptr;
    object->m_uValueNum = 0;
  }

  if (m_strParent.IsValid()) Unlink();
  m_strParent = parentName;
  if (!(parent->m_strChild == GetName())) {
    m_strNext = parent->m_strChild;
    parent->m_strChild = GetName();
  }
  UpdateInheritance(this);
  ++g_uPropertyEdits;
  RenumberMovedProperties(this);

  for (size_t i = 0; i < instances.size(); ++i) {
    QvObject* object = instances[i];
    const uint32_t num = LayoutValueNum(object->m_pClass);
    if (num > 0) {
      object->m_ppValues = static_cast<void**>(calloc(num, sizeof(void*)));
      QV_ASSERT(object->m_ppValues);
      object->m_uValueNum = num;
    }
    std::vector<QvProperty*> fresh;
    object->m_pClass->ForEachDynamicProperty([&](QvProperty* prop) {
      auto kept = std::find_if(taken[i].begin(), taken[i].end(), [&](const auto& entry) { return entry.first == prop; });
      if (kept == taken[i].end()) {
        fresh.push_back(prop);
      } else {
        object->m_ppValues[prop->m_nOffset] = kept->second;
        taken[i].erase(kept);
      }
      return true;
    });
    // Made and released with the array in place: a component value attaches to its owner.
    for (QvProperty* prop : fresh) object->m_ppValues[prop->m_nOffset] = prop->CreatePropertyValue(object);
    for (const auto& [prop, value] : taken[i]) prop->DestroyPropertyValue(object, value);
  }
}

// Takes this class out of its parent's child chain.
void QvClass::Unlink() {
  QvClass* parent = GetParent();
  if (!parent) return;
  if (parent->m_strChild == GetName()) {
    parent->m_strChild = m_strNext;
  } else {
    for (QvClass* c = parent->GetChild(); c; c = c->GetNext()) {
      if (c->m_strNext == GetName()) {
        c->m_strNext = m_strNext;
        break;
      }
    }
  }
  m_strNext = TName();
}

// A class's chain is its parent's and itself, so each costs one copy; a parent's chain made
// before its own ancestors were all known is climbed again instead. Descendants follow without
// recursion, as deep chains are a script's to make.
void UpdateInheritance(QvClass* pClass) {
  if (pClass->m_bNative) return;
  std::vector<QvClass*> pending{pClass};
  while (!pending.empty()) {
    QvClass* c = pending.back();
    pending.pop_back();
    std::vector<QvClass*>& chain = c->m_lInheritanceClasses;
    const QvClass* parent = c->GetParent();
    if (!parent) {
      chain.assign(1, c);
    } else if (const std::vector<QvClass*>& above = parent->m_lInheritanceClasses;
               !above.empty() && above.back() == parent && !above.front()->GetParent()) {
      chain.reserve(above.size() + 1);
      chain.assign(above.begin(), above.end());
      chain.push_back(c);
    } else {
      chain.clear();
      for (QvClass* up = c; up; up = up->GetParent()) chain.push_back(up);
      std::reverse(chain.begin(), chain.end());
    }
    for (QvClass* child = c->GetChild(); child; child = child->GetNext()) pending.push_back(child);
  }
}

bool QvClass::Is(const TName& name) const {
  for (const QvClass* c = this; c; c = c->GetParent()) {
    if (c->GetName() == name) return true;
  }
  return false;
}

bool QvClass::Is(const QvClass* pParent) const {
  QV_ASSERT(pParent);
  for (const QvClass* c = this; c; c = c->GetParent()) {
    if (c == pParent) return true;
  }
  return false;
}

QvProperty* QvClass::AddNativeProperty(const TName& name, const TName& typeName, uint64_t offset, uint32_t count,
                                       const TName& group, uint32_t) {
  QvProperty* prop = NewDescriptor(GetPropertyTypeClassName(typeName));
  if (!prop) return nullptr;
  InitDescriptor(prop, name, group, offset, count);
  if (!prop->AcceptsDim(count)) {
    nsQV::DestroyObject(prop);
    return nullptr;
  }
  m_lNativeProperties.push_back(prop);
  ++g_uPropertyEdits;
  return prop;
}

bool QvClass::AddNativeComponentProperty(const TName& name, const TName& componentClassName, uint64_t offset,
                                         uint32_t count, const TName& group, uint32_t flags, int priority) {
  QvProperty* prop = AddNativeProperty(name, ComponentTypeName(), offset, count, group, flags);
  if (!prop) return false;
  if (QvComponentProperty* component = AsComponentProperty(prop)) {
    component->m_nCompTypeName = componentClassName;
    component->m_nPriority = priority;
  }
  return true;
}

// A list descriptor with its element descriptor; null when the element type has no descriptor.
QvListProperty* QvClass::NewList(const TName& name, const TName& elementTypeName, uint64_t offset, uint32_t count,
                                 uint32_t elementCount, const TName& group) {
  QvProperty* element = NewDescriptor(GetPropertyTypeClassName(elementTypeName));
  if (!element) return nullptr;
  InitDescriptor(element, elementTypeName, TName(), 0, elementCount);
  auto* list = static_cast<QvListProperty*>(QvListProperty::StaticGetNativeClass()->ConstructObject());
  InitDescriptor(list, name, group, offset, count);
  list->m_pPropType = element;
  return list;
}

bool QvClass::AddNativePropertyList(const TName& name, const TName& elementTypeName, uint64_t offset, uint32_t count,
                                    const TName& group, uint32_t) {
  QvListProperty* list = NewList(name, elementTypeName, offset, count, count, group);
  if (!list) return false;
  m_lNativeProperties.push_back(list);
  ++g_uPropertyEdits;
  return true;
}

bool QvClass::TakesDynamicProperties(const TName& name) const {
  // The renumbering starts below QvObject, so its own dynamic properties would share slots.
  if (this != QvObject::StaticGetNativeClass()) return true;
  WriteLog("CoreError", "Cann't add property [%s] to QvObject", name.GetString());
  return false;
}

QvProperty* QvClass::DeclareDynamic(const TName& name, const TName& typeName, uint32_t count, const TName& group) {
  if (!TakesDynamicProperties(name)) return nullptr;
  TName descriptorClass = GetPropertyTypeClassName(typeName);
  if (!descriptorClass.IsValid()) descriptorClass = typeName;
  QvProperty* prop = NewDescriptor(descriptorClass);
  if (!prop) return nullptr;
  InitDescriptor(prop, name, group, m_lProperties.size(), count);
  if (!prop->AcceptsDim(count)) {
    nsQV::DestroyObject(prop);
    return nullptr;
  }
  m_lProperties.push_back(prop);
  ++g_uPropertyEdits;
  return prop;
}

// Renumbers the layout and gives live instances their value of the new property.
void QvClass::PublishDynamic(QvProperty* prop) {
  QvObject::UpdateAllPropertiesOffset();
  InsertInstanceValue(prop);
}

QvProperty* QvClass::AddProperty(const TName& name, const TName& typeName, uint32_t count, const TName& group,
                                 uint32_t flags) {
  QvProperty* prop = DeclareDynamic(name, typeName, count, group);
  if (!prop) return nullptr;
  if (g_pResponsor) g_pResponsor->OnAddProperty(this, name, typeName, count, group, flags);
  PublishDynamic(prop);
  return prop;
}

bool QvClass::AddComponentProperty(const TName& name, const TName& componentClassName, const TName& group,
                                   uint32_t flags, int priority) {
  QvProperty* prop = DeclareDynamic(name, ComponentTypeName(), 1, group);
  if (!prop) return false;
  // Set before instances get their values: each of them is a component of this class.
  if (QvComponentProperty* component = AsComponentProperty(prop)) {
    component->m_nCompTypeName = componentClassName;
    component->m_nPriority = priority;
  }
  if (g_pResponsor) g_pResponsor->OnAddProperty(this, name, ComponentTypeName(), 1, group, flags);
  PublishDynamic(prop);
  return true;
}

bool QvClass::AddPropertyList(const TName& name, const TName& elementTypeName, uint32_t count, const TName& group,
                              uint32_t) {
  if (!TakesDynamicProperties(name)) return false;
  QvListProperty* list = NewList(name, elementTypeName, m_lProperties.size(), count, 1, group);
  if (!list) return false;
  m_lProperties.push_back(list);
  ++g_uPropertyEdits;
  PublishDynamic(list);
  return true;
}

// Gives every live instance of this class and the classes below it a default value at the new
// property's slot, so their value arrays keep matching the layout.
void QvClass::InsertInstanceValue(QvProperty* prop) {
  const uint32_t offset = uint32_t(prop->m_nOffset);
  ForEachInstance(this, [&](QvObject* object) {
    const uint32_t num = object->m_uValueNum;
    if (num == LayoutValueNum(object->m_pClass)) return;  // made on the way, with the new layout
    QV_ASSERT(offset <= num);
    void** values = static_cast<void**>(realloc(object->m_ppValues, (num + 1) * sizeof(void*)));
    QV_ASSERT(values);
    memmove(values + offset + 1, values + offset, (num - offset) * sizeof(void*));
    object->m_ppValues = values;
    object->m_uValueNum = num + 1;
    values[offset] = prop->CreatePropertyValue(object);
  });
}

void QvClass::RemoveInstanceValue(QvProperty* prop, uint32_t offset) {
  ForEachInstance(this, [&](QvObject* pObj) {
    if (pObj->m_uValueNum == LayoutValueNum(pObj->m_pClass)) return;  // made on the way, with the new layout
    QV_ASSERT(pObj->m_ppValues);
    QV_ASSERT(offset < pObj->m_uValueNum);
    void* value = pObj->m_ppValues[offset];
    const uint32_t num = --pObj->m_uValueNum;
    memmove(pObj->m_ppValues + offset, pObj->m_ppValues + offset + 1, (num - offset) * sizeof(void*));
    if (num == 0) {
      free(pObj->m_ppValues);
      pObj->m_ppValues = nullptr;
    }
    prop->DestroyPropertyValue(pObj, value);
  });
}

bool QvClass::DelProperty(const TName& name) {
  QvProperty* prop = OwnProperty(m_lProperties, name);
  if (!prop) return false;
  m_lProperties.erase(std::find(m_lProperties.begin(), m_lProperties.end(), prop));
  ++g_uPropertyEdits;
  RemoveInstanceValue(prop, uint32_t(prop->m_nOffset));
  QvObject::UpdateAllPropertiesOffset();
  nsQV::DestroyObject(prop);
  return true;
}

bool QvClass::ModifyProperty(const TName& name, const TName& typeName, uint32_t count, const TName& group,
                             uint32_t flags) {
  const QvProperty* prop = OwnProperty(m_lProperties, name);
  if (!prop || IsListProperty(prop)) return false;
  DelProperty(name);
  return AddProperty(name, typeName, count, group, flags) != nullptr;
}

bool QvClass::ModifyPropertyList(const TName& name, const TName& elementTypeName, uint32_t count, const TName& group,
                                 uint32_t flags) {
  const QvProperty* prop = OwnProperty(m_lProperties, name);
  if (!prop || !IsListProperty(prop)) return false;
  DelProperty(name);
  return AddPropertyList(name, elementTypeName, count, group, flags);
}

void QvClass::CollectNativeObjectProperties() {
  m_lNativeCompProps.clear();
  m_lListProps.clear();
  ForEachNativeProperty([&](QvProperty* prop) {
    if (AsComponentProperty(prop)) {
      m_lNativeCompProps.push_back(prop);
    } else if (IsListProperty(prop)) {
      m_lListProps.push_back(prop);
    }
    return true;
  });
}

namespace {
QvProperty* FindIn(const QvClass* pClass, const TName& name, std::vector<QvProperty*> QvClass::*list) {
  for (const QvClass* c = pClass; c; c = c->GetParent()) {
    for (QvProperty* prop : c->*list) {
      // The first descriptor of that name decides, even when it is not inheritable.
      if (prop->GetName() == name) return prop->CheckPropFlags(QvPF_INHERITABLE) ? prop : nullptr;
    }
  }
  return nullptr;
}
}  // namespace

QvProperty* QvClass::FindNativeProperty(const TName& name) const { return FindIn(this, name, &QvClass::m_lNativeProperties); }
QvProperty* QvClass::FindProperty(const TName& name) const { return FindIn(this, name, &QvClass::m_lProperties); }

QvProperty* QvClass::FindAnyProperty(const TName& name, bool& native) const {
  if (m_uLookupEdits != g_uPropertyEdits) {
    m_mLookup.clear();
    m_uLookupEdits = g_uPropertyEdits;
  }
  auto it = m_mLookup.find(name.m_nHashPos);
  // A descriptor renamed through its own "Name" value is looked up afresh.
  if (it == m_mLookup.end() || (it->second.prop && !(it->second.prop->GetName() == name))) {
    Lookup found{FindNativeProperty(name), true};
    if (!found.prop) found = {FindProperty(name), false};
    it = m_mLookup.insert_or_assign(name.m_nHashPos, found).first;
  }
  native = it->second.native;
  return it->second.prop;
}

void QvClass::UpdatePropertyOffset(uint64_t start) {
  for (QvClass* child = GetChild(); child; child = child->GetNext()) {
    uint64_t next = start;
    for (QvProperty* prop : child->m_lProperties) prop->m_nOffset = next++;
    child->UpdatePropertyOffset(next);
  }
}

template <typename T>
bool QvClass::AccessDefault(const TName& name, const TName& descriptorClass, T* read, const T* write) const {
  QvProperty* prop = FindNativeProperty(name);
  if (!prop) prop = FindProperty(name);
  // The descriptor's class fixes the type of its "DefaultValue".
  if (!prop || !prop->GetNativeClass()->Is(descriptorClass)) return false;
  static const TName defaultValue("DefaultValue");
  const QvProperty* slot = prop->GetNativeClass()->FindNativeProperty(defaultValue);
  if (!slot) return false;
  char* address = reinterpret_cast<char*>(prop) + slot->m_nOffset;
  if (read) {
    memcpy(read, address, sizeof(T));
    if constexpr (std::is_same_v<T, bool>) *read = *reinterpret_cast<unsigned char*>(address) & 1;
  } else {
    memcpy(address, write, sizeof(T));
  }
  return true;
}

#define QV_DEFAULT_ACCESSORS(T, DESCRIPTOR)                                               \
  bool QvClass::GetPropDefaultValue(const TName& name, T& value) const {                  \
    static const TName descriptor(DESCRIPTOR);                                            \
    return AccessDefault<T>(name, descriptor, &value, nullptr);                           \
  }                                                                                       \
  bool QvClass::SetPropDefaultValue(const TName& name, QV_DEFAULT_PARAM(T) value) {       \
    static const TName descriptor(DESCRIPTOR);                                            \
    return AccessDefault<T>(name, descriptor, nullptr, &value);                           \
  }
#define QV_DEFAULT_PARAM(T) T
QV_DEFAULT_ACCESSORS(unsigned char, "QvByteProperty")
QV_DEFAULT_ACCESSORS(int, "QvIntProperty")
QV_DEFAULT_ACCESSORS(unsigned int, "QvUIntProperty")
QV_DEFAULT_ACCESSORS(unsigned long long, "QvUInt64Property")
QV_DEFAULT_ACCESSORS(bool, "QvBoolProperty")
QV_DEFAULT_ACCESSORS(float, "QvFloatProperty")
#undef QV_DEFAULT_PARAM
#define QV_DEFAULT_PARAM(T) const T&
QV_DEFAULT_ACCESSORS(TName, "QvNameProperty")
#undef QV_DEFAULT_PARAM
#undef QV_DEFAULT_ACCESSORS

QvClass* QvClass::GetNativeAncestor() const {
  const QvClass* native = this;
  while (native && !native->m_bNative) native = native->GetParent();
  return const_cast<QvClass*>(native);
}

QvObject* QvClass::ConstructObject() {
  QvClass* native = GetNativeAncestor();
  if (!native || !native->m_pfnCons) return nullptr;
  QvObject* object = native->m_pfnCons();
  object->InitNativeComponents();
  object->InitNativeLists();
  if (!m_bNative) object->BindClass(this);
  object->SortComponent();
  return object;
}

void QvClass::InitPropertyValues(QvObject* object) {
  const uint32_t num = LayoutValueNum(this);
  if (num == 0) return;
  void** values = static_cast<void**>(calloc(num, sizeof(void*)));
  QV_ASSERT(values);
  object->m_ppValues = values;
  object->m_uValueNum = num;
  ForEachDynamicProperty([&](QvProperty* prop) {
    values[prop->m_nOffset] = prop->CreatePropertyValue(object);
    return true;
  });
}

void QvClass::ClearPropertyValues(QvObject* object) {
  if (!object->m_ppValues) return;
  ForEachDynamicProperty([&](QvProperty* prop) {
    if (prop->m_nOffset >= object->m_uValueNum) return true;
    // Out of the array before it goes: releasing it may look at the object's other values.
    void* value = object->m_ppValues[prop->m_nOffset];
    object->m_ppValues[prop->m_nOffset] = nullptr;
    prop->DestroyPropertyValue(object, value);
    return true;
  });
  free(object->m_ppValues);
  object->m_ppValues = nullptr;
  object->m_uValueNum = 0;
}

bool QvClass::HasInstancesOrChildren() const {
  if (GetChild()) return true;
  for (QvObject* object : g_objects) {
    if (object && object != this && !IsClassObject(object) &&
        (object->m_pClass ? object->m_pClass : object->GetNativeClass())->Is(this)) {
      return true;
    }
  }
  return false;
}

void QvClass::DestroyObject(QvObject* object) {
  // Instances and child classes would keep pointing at a destroyed class.
  if (IsClassObject(object) && static_cast<QvClass*>(object)->HasInstancesOrChildren()) {
    WriteLog("CoreError", "Cann't destroy class [%s]: it still has objects or child classes",
             object->GetName().GetString());
    return;
  }
  object->m_bDestroying = true;
  object->OnDestroy();
  // The components and lists construction made for native properties go with the object.
  QvClass* native = object->GetNativeClass();
  for (auto* list : {&native->m_lNativeCompProps, &native->m_lListProps}) {
    for (QvProperty* prop : *list) {
      void*& cell = *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + prop->m_nOffset);
      void* value = cell;
      cell = nullptr;
      // A component destroyed on its own before its owner is no longer the owner's to destroy.
      const QvComponentProperty* component = AsComponentProperty(prop);
      if (component && object->FindComponent(component->m_nCompTypeName) != value) continue;
      prop->DestroyPropertyValue(object, value);
    }
  }
  delete object;
}

bool QvClass::AddFunction(const TName& name) {
  if (HasFunction(name)) return false;
  m_lFunctions.push_back(name);
  if (g_pResponsor) g_pResponsor->OnAddFunction(this, name);
  return true;
}

bool QvClass::HasFunction(const TName& name) const {
  for (const QvClass* c = this; c; c = c->GetParent()) {
    if (std::find(c->m_lFunctions.begin(), c->m_lFunctions.end(), name) != c->m_lFunctions.end()) return true;
  }
  return false;
}

void QvClass::DelFunction(const char* text) {
  const TName name(text);
  auto it = std::find(m_lFunctions.begin(), m_lFunctions.end(), name);
  if (it != m_lFunctions.end()) m_lFunctions.erase(it);
}

bool QvClass::BindScriptFunction(int flag, const char* name) {
  if (!FlagInRange(flag)) return false;
  if (!name) return UnBindScriptFunction(flag);
  free(m_ScriptFuncNames[flag]);
  m_ScriptFuncNames[flag] = strdup(name);
  QV_ASSERT(m_ScriptFuncNames[flag]);
  return true;
}

bool QvClass::UnBindScriptFunction(int flag) {
  if (!FlagInRange(flag)) return false;
  free(m_ScriptFuncNames[flag]);
  m_ScriptFuncNames[flag] = nullptr;
  return true;
}

const char* QvClass::GetBindScriptFunction(int flag) const {
  return FlagInRange(flag) ? m_ScriptFuncNames[flag] : nullptr;
}

void QvClass::SetClassInfoResponsor(QvIClassInfoResponsor* responsor) {
  if (responsor == g_pResponsor) return;  // deleting it first would install a dangling hook
  delete g_pResponsor;
  g_pResponsor = responsor;
}

QvIClassInfoResponsor* QvClass::GetClassInfoResponsor() { return g_pResponsor; }

PropertyTypeNameMap& QvClass::GetPropertyTypeNameMap() {
  if (!g_pPropertyTypeNameMap) g_pPropertyTypeNameMap = new PropertyTypeNameMap;
  return *g_pPropertyTypeNameMap;
}

void QvClass::AddPropertyTypeClass(const TName& typeName, const TName& propertyClassName, const TName& listClassName) {
  GetPropertyTypeNameMap().emplace(typeName, std::make_pair(propertyClassName, listClassName));
}

TName QvClass::GetPropertyTypeClassName(const TName& typeName) {
  const PropertyTypeNameMap& map = GetPropertyTypeNameMap();
  auto it = map.find(typeName);
  return it == map.end() ? TName::INVALID : it->second.first;
}

TName QvClass::GetPropertyListTypeClassName(const TName& typeName) {
  const PropertyTypeNameMap& map = GetPropertyTypeNameMap();
  auto it = map.find(typeName);
  return it == map.end() ? TName::INVALID : it->second.second;
}

}  // namespace nsQV
