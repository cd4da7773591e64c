/*
 * Keeps the table of objects and the registrations by name, and copies, clones, compares and
 * destroys objects through the property descriptors of their native class and of the class bound
 * to them. An object takes a slot in the table as it is constructed and gives it back in its
 * destructor, and the collector's hooks are told of new and reused slots so that its counts stay
 * in step. DestroyObject decides whether an object may go, then destroys it at once or queues it
 * for DestroyPendingObjects, as g_bDeferredDestroy says. Property access by name looks at native
 * properties before bound ones.
 */
#include "Core/Object/QvObject.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "Core/Object/QvHooks.h"
#include "Core/Base/QvLog.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvProperty.h"
#include "Core/Object/detail/QvObjectDetail.h"

namespace nsQV {

// Null until their owners install them, so each call made through them here tests the pointer
// first.
QvCollectorHooks g_CollectorHooks;
QvScriptHooks g_ScriptHooks;

// Indexed by m_uIndex. A slot is set to null when its object goes and is never closed up, so the
// other objects keep their indices.
QvTArray<QvObject*> g_objects;
QvList<uint32_t> g_objFreeIdx;
uint32_t g_uObjCount = 0;
// An entry becomes null when its object is destroyed before its turn; entries do not move, so
// every m_uPendingSlot stays right.
QvTArray<QvObject*> g_PendingDestroyObjects;
bool g_bDeferredDestroy = true;

namespace {
// Objects being cloned higher up the stack, with their clones, and pairs being compared: a
// reference cycle maps to the clone in progress and compares equal instead of recursing forever.
std::vector<std::pair<const QvObject*, QvObject*>> s_CloneStack;
std::vector<std::pair<const QvObject*, const QvObject*>> s_CompareStack;

QvObject* RegisteredObject(const TName& name) { return static_cast<QvObject*>(name.GetHashEntity()->pObj); }

// Without a collector nothing is counted, and 0 lets DestroyObject go ahead.
int32_t RefCount(const QvObject* object) {
  return g_CollectorHooks.GetRefCount ? g_CollectorHooks.GetRefCount(object->GetIndex()) : 0;
}

// Elements a property's value operations work on one by one.
uint32_t ElementCount(const QvProperty* prop) {
  if (prop->m_nDim == 0) return 0;
  // A property without an element size is handled as one value whatever its dimension: m_nDim 5
  // gives 1 element when m_nSize is 0, and 5 when it is 4.
  return prop->m_nSize == 0 ? 1 : prop->m_nDim;
}

void CopyValue(QvProperty* prop, QvObject* to, const QvObject& from, bool native) {
  QvObject* source = const_cast<QvObject*>(&from);
  for (uint32_t k = 0, n = ElementCount(prop); k < n; ++k) {
    void* destination = PropertyElementAddress(to, prop, native, k);
    const void* value = PropertyElementAddress(source, prop, native, k);
    // An element that has no address on either side is passed over, leaving the destination as it
    // was.
    if (destination && value) prop->CloneValue(to, destination, value);
  }
}

bool SameValue(QvProperty* prop, const QvObject& a, const QvObject& b, bool native) {
  for (uint32_t k = 0, n = ElementCount(prop); k < n; ++k) {
    const void* x = PropertyElementAddress(const_cast<QvObject*>(&a), prop, native, k);
    const void* y = PropertyElementAddress(const_cast<QvObject*>(&b), prop, native, k);
    // An element without an address counts as different, even when both objects lack it.
    if (!x || !y || !prop->CompareValue(x, y)) return false;
  }
  return true;
}

const TName& ScriptComponentClassName() {
  static const TName name("QvScriptComponent");
  return name;
}
}  // namespace

QV_IMPLEMENT_CLASS_WITH_PARENT(QvObject, nullptr, TName("QvDad"))

void QvObject::RegisteProperties() {
  StaticGetNativeClass()->AddNativeProperty("Name", "QvName", QV_OFFSET(QvObject, m_name), 1, "Base");
}

QvObject::QvObject() {
  // GAddRTObj asserts that m_uIndex is still INVALID_INDEX, so an object enters the table once.
  GAddRTObj(this);
  ++g_uObjCount;
}

QvObject::~QvObject() {
  // An object destroyed while it still waits in the queue takes itself out, or
  // DestroyPendingObjects would use a dead pointer. The entry is compared with this because the
  // slot number alone does not prove that the entry is still its own.
  if (m_bPendingDestroy && m_uPendingSlot < g_PendingDestroyObjects.Num() &&
      g_PendingDestroyObjects[m_uPendingSlot] == this) {
    g_PendingDestroyObjects[m_uPendingSlot] = nullptr;
  }
  EndTickWalks();
  ForgetRegistration();
  GRemoveRTObj(this);
  // Cells still holding it would dangle. While it is still counted (destroyed by force) the
  // references they hold are released for them; past its last release there is nothing left
  // to release. A collection's holders go with it and release it by address.
  const bool swept = g_CollectorHooks.IsSwept && g_CollectorHooks.IsSwept(this);
  // The slot was given back above, but GRemoveRTObj leaves m_uIndex and the slot's count alone, so
  // RefCount still reads this object's count.
  if (m_uCellHolds > 0 && !swept) ForgetHeldObject(this, CheckFlags(QVOF_GC) && RefCount(this) > 0);
  if (m_pClass) m_pClass->ClearPropertyValues(this);
  DestroyRemainingComponents();
  --g_uObjCount;
}

// The default adds no condition: operator== asks it only after the properties have been found
// equal.
bool QvObject::CustomCompare(const QvObject&) { return true; }
void QvObject::CustomCopy(const QvObject&) {}
void QvObject::CustomTick() {}
void QvObject::OnDestroy() { RemoveAllComponent(); }
bool QvObject::CustomSerialize(QvSerializer&) { return true; }

const TName& QvObject::GetClassName() const { return m_pClass ? m_pClass->GetName() : GetNativeClassName(); }

void QvObject::ForgetRegistration() {
  if (!m_bRegistered) return;
  ObjectHashNode* node = m_RegisteredName.GetHashEntity();
  // The entity is reached through the name used at registration, so a later rename does not
  // matter. It is cleared only while it still points here, as the name may belong to another
  // object by now.
  if (RegisteredObject(m_RegisteredName) == this) node->pObj = nullptr;
  m_bRegistered = false;
}

void QvObject::BindClass(QvClass* pClass) {
  // Native properties are members at fixed offsets: the class's native ancestor must be the
  // object's own native class, not one above it (its members would be missed) or below it
  // (they would lie past the object's end).
  if (!pClass || pClass->IsNative() || pClass->GetNativeAncestor() != GetNativeClass()) return;
  // The old class must clear its values before m_pClass changes, because they are laid out by that
  // class. Binding the same class again therefore resets its values too.
  if (m_pClass) m_pClass->ClearPropertyValues(this);
  m_pClass = pClass;
  pClass->InitPropertyValues(this);
}

QvPropertyList* QvObject::GetPropertyList(const TName& name) {
  QvClass* pClass = LookupClass(this);
  bool native = true;
  // A native property hides a bound one of the same name.
  QvProperty* prop = pClass->FindNativeProperty(name);
  if (!prop) {
    prop = pClass->FindProperty(name);
    native = false;
  }
  static const TName listProperty("QvListProperty");
  if (!prop || !prop->GetNativeClass()->Is(listProperty)) return nullptr;
  // The cell holds a pointer to the list, so the caller gets the object's own list and not a copy.
  void* cell = PropertyElementAddress(this, prop, native, 0);
  return cell ? *static_cast<QvPropertyList**>(cell) : nullptr;
}

QvObject* QvObject::Clone() const {
  for (const auto& entry : s_CloneStack) {
    if (entry.first == this) return entry.second;
  }
  QvObject* clone = LookupClass(this)->ConstructObject();
  if (!clone) return nullptr;
  // The pair must be on the stack before Copy runs. If A holds B and B holds A, cloning B then
  // finds A's clone instead of starting another. It is popped afterwards, so a later Clone of the
  // same object makes a new one.
  s_CloneStack.emplace_back(this, clone);
  clone->Copy(*this);
  s_CloneStack.pop_back();
  return clone;
}

// CustomCopy comes last, so an override finds the properties and the name already copied.
void QvObject::Copy(const QvObject& other) {
  CopyProperties(other);
  *this = other;
  CustomCopy(other);
}

void QvObject::CopyProperties(const QvObject& other) {
  // Only members this object has too: its class must be the other's or derive from it.
  if (GetNativeClass()->Is(other.GetNativeClass())) {
    other.GetNativeClass()->ForEachNativeProperty([&](QvProperty* prop) {
      CopyValue(prop, this, other, true);
      return true;
    });
  }
  // The native and bound parts are decided separately. If class B derives from A, an object of B
  // takes A's values from an object of A, but copying the other way transfers no bound values.
  if (other.m_pClass && m_pClass && m_pClass->Is(other.m_pClass)) {
    other.m_pClass->ForEachDynamicProperty([&](QvProperty* prop) {
      CopyValue(prop, this, other, false);
      return true;
    });
  }
}

QvObject& QvObject::operator=(const QvObject& other) {
  // Only the name is assigned. Slot, serial, registration and flags belong to the object itself
  // and stay.
  if (GetNativeClass() == other.GetNativeClass() && m_pClass == other.m_pClass) m_name = other.m_name;
  return *this;
}

bool QvObject::operator==(const QvObject& other) const {
  if (GetNativeClass() != other.GetNativeClass() || m_pClass != other.m_pClass) return false;
  for (const auto& pair : s_CompareStack) {
    // Answering true here only closes the cycle; the comparison further up the stack still decides
    // by the remaining properties.
    if (pair.first == this && pair.second == &other) return true;
  }
  s_CompareStack.emplace_back(this, &other);
  bool equal =
      GetNativeClass()->ForEachNativeProperty([&](QvProperty* prop) { return SameValue(prop, *this, other, true); });
  if (equal && m_pClass) {
    equal = m_pClass->ForEachDynamicProperty([&](QvProperty* prop) { return SameValue(prop, *this, other, false); });
  }
  // Runs while the pair is still on the stack, so an override that compares back into the same
  // pair also comes to an end.
  if (equal) equal = const_cast<QvObject*>(this)->CustomCompare(other);
  s_CompareStack.pop_back();
  return equal;
}

bool QvObject::HasDynamicFunction(const TName& name) const {
  return (m_pClass && m_pClass->HasFunction(name)) || GetNativeClass()->HasFunction(name);
}

bool QvObject::AttachScriptComponent(const TName& scriptClassName, int priority) {
  // InitScript names a component after its script class, so the script class name finds one
  // attached earlier.
  QvComponent* component = FindComponent(scriptClassName);
  const bool attached = component != nullptr;
  if (!component) component = CreateComponent(ScriptComponentClassName());
  if (!component) return false;
  // Runs before the component is attached, since attaching goes by its name and InitScript sets
  // that.
  const int script =
      g_ScriptHooks.InitScript ? g_ScriptHooks.InitScript(component, scriptClassName.GetString()) : InvalidScriptObj;
  if (script == InvalidScriptObj) {
    RemoveObjectComponent(scriptClassName);
    // A component made in this call never reached the owner's lists, so it has to be destroyed
    // here.
    if (!attached) DestroyObject(component);
    return false;
  }
  // The first script started stays the object's own instance; later ones do not replace it.
  if (m_nScriptObj == InvalidScriptObj) m_nScriptObj = script;
  component->m_nPriority = priority;
  // Attaching an attached component again would refuse and destroy it while it is in use.
  if (attached) {
    // The priority may have changed, and components tick in that order.
    SortComponent();
  } else {
    AddObjectComponent(component);
  }
  return m_nScriptObj != InvalidScriptObj;
}

void QvObject::UpdateAllPropertiesOffset() { StaticGetNativeClass()->UpdatePropertyOffset(0); }

QvObject* QvObject::GFindObjByIndex(uint32_t index) { return GetObjectByIdx(index); }

void QvObject::GInitArrays() { g_objects.Reserve(PRESET_ARRAY_LENGTH); }

// Frees the tables only; objects still listed in them are not destroyed.
void QvObject::GExitArrays() {
  g_objects.Empty(0);
  g_objFreeIdx.Clear();
  g_PendingDestroyObjects.Empty(0);
}

QvObject* CreateObject(const TName& className) {
  QvClass* pClass = FindClass(className);
  return pClass ? pClass->ConstructObject() : nullptr;
}

QvObject* CreateObject(const TName& className, const TName& scriptClassName) {
  QvObject* object = CreateObject(className);
  // The object is returned even when its script does not start.
  if (object) object->AttachScriptComponent(scriptClassName, DEFAULT_SCRIPT_TICK_PRIORITY);
  return object;
}

QvClass* FindClass(const TName& nClassName) {
  // The empty name ends every walk up the class tree: the root's parent is that name.
  if (!nClassName.IsValid()) return nullptr;
  QvObject* pClassObj = RegisteredObject(nClassName);
  // Any object can be registered (and renamed since); only a class object answers as a class.
  if (!pClassObj || !(pClassObj->GetNativeClassName() == QvClass::StaticGetNativeClassName())) return nullptr;
  // A class must still bear the name it was registered under, unlike other objects, which may be
  // renamed.
  QV_ASSERT(pClassObj->GetName() == nClassName);
  return static_cast<QvClass*>(pClassObj);
}

QvObject* FindObject(const TName& name) { return RegisteredObject(name); }

QvObject* LoadObject(const TName& name) {
  QvObject* object = RegisteredObject(name);
  // A missing name is an error here, where FindObject simply answers null.
  if (!object) QV_ASSERT(false);
  return object;
}

bool RegisteObject(QvObject* pObject) {
  // A registration never replaces another. The test comes before the old registration is dropped,
  // so registering an object again under the same name fails it too.
  QV_ASSERT(!pObject->GetName().GetHashEntity()->pObj);
  pObject->ForgetRegistration();
  pObject->GetName().GetHashEntity()->pObj = pObject;
  // Remembered so that ForgetRegistration finds the entry after a rename.
  pObject->m_RegisteredName = pObject->GetName();
  pObject->m_bRegistered = true;
  return true;
}

bool UnRegisteObject(QvObject* pObject) {
  if (pObject->m_bRegistered) {
    pObject->ForgetRegistration();
    return true;
  }
  QV_ASSERT(pObject->GetName().GetHashEntity()->pObj);
  pObject->GetName().GetHashEntity()->pObj = nullptr;
  return true;
}

QvObject* GetObjectByIdx(uint32_t index) { return g_objects[index]; }
// Counts slots, freed ones included, so it is the bound for a walk by index, in which
// GetObjectByIdx may answer null. After five objects are made and two destroyed this gives 5 and
// GetLiveObjectCount 3.
uint32_t GetObjectCount() { return g_objects.Num(); }
uint32_t GetLiveObjectCount() { return g_uObjCount; }

void GAddRTObj(QvObject* obj) {
  static uint32_t s_uNextSerial = 0;
  QV_ASSERT(obj && obj->m_uIndex == INVALID_INDEX);
  // Slots are reused but serials move on, which tells an object from an earlier one in its slot.
  obj->m_uSerial = ++s_uNextSerial;
  if (g_objFreeIdx.Num() > 0) {
    const uint32_t index = g_objFreeIdx.Pop();
    QV_ASSERT(g_objects[index] == NULL);
    g_objects[index] = obj;
    obj->m_uIndex = index;
    // The count left by the slot's last occupant must not pass to the new object.
    if (g_CollectorHooks.ResetSlot) g_CollectorHooks.ResetSlot(index);
  } else {
    obj->m_uIndex = g_objects.Num();
    g_objects.AddItem(obj);
    // The collector's arrays grow by one entry per slot, which keeps their indices equal to the
    // table's.
    if (g_CollectorHooks.AddSlot) g_CollectorHooks.AddSlot(obj->m_uIndex);
  }
}

void GRemoveRTObj(QvObject* obj) {
  // A second removal finds the slot null or taken by another object and does nothing. Listing an
  // index as free twice would give one slot to two objects.
  if (!obj || obj->m_uIndex >= g_objects.Num() || g_objects[obj->m_uIndex] != obj) return;
  g_objects[obj->m_uIndex] = nullptr;
  g_objFreeIdx.AddItem(obj->m_uIndex);
}

void DestroyObject(QvObject* object) {
  if (!object) return;
  // A collectable object that is still referenced stays; ReleaseRef calls again when the count
  // reaches 0. Objects without QVOF_GC go whatever their count.
  if (object->CheckFlags(QVOF_GC) && RefCount(object) > 0) return;
  if (object->m_bPendingDestroy || object->m_bDestroying) return;
  if (!g_bDeferredDestroy) {
    ActrualDestroyObject(object);
    return;
  }
  object->m_bPendingDestroy = true;
  // Lets the destructor find and clear the entry without searching the queue.
  object->m_uPendingSlot = g_PendingDestroyObjects.Num();
  g_PendingDestroyObjects.AddItem(object);
}

void ActrualDestroyObject(QvObject* object) {
  // Does not look at reference counts, which is why a collection can use it on objects that still
  // count each other. The test stops a destructor from destroying its object again.
  if (!object || object->IsBeingDestroyed()) return;
  QvClass::DestroyObject(object);
}

void DestroyPendingObjects() {
  const bool deferred = g_bDeferredDestroy;
  // What the destructors let go of is then destroyed at once instead of joining the queue being
  // walked.
  g_bDeferredDestroy = false;
  for (uint32_t i = 0; i < g_PendingDestroyObjects.Num(); ++i) {
    QvObject* object = g_PendingDestroyObjects[i];
    if (!object) continue;  // destroyed meanwhile
    // Entry and flag are cleared first, so the destructor leaves the queue alone.
    g_PendingDestroyObjects[i] = nullptr;
    object->m_bPendingDestroy = false;
    ActrualDestroyObject(object);
  }
  g_PendingDestroyObjects.Empty(g_PendingDestroyObjects.m_uMaxNum);
  g_bDeferredDestroy = deferred;
}

void EnableDeferredDestroyObject(bool enable) { g_bDeferredDestroy = enable; }
bool IsDeferredDestroyObject() { return g_bDeferredDestroy; }

namespace {
// The object-valued property `name` of an object, with where its element `index` lives.
QvProperty* FindObjectProperty(QvObject* object, const TName& name, bool& native) {
  // On this path native is not set; callers may read it only after a non-null result.
  if (!object) return nullptr;
  QvClass* pClass = LookupClass(object);
  native = true;
  QvProperty* prop = pClass->FindNativeProperty(name);
  if (!prop) {
    native = false;
    prop = pClass->FindProperty(name);
  }
  return prop && prop->HoldsObjects() ? prop : nullptr;
}
}  // namespace

bool InternalGetPropValue(QvObject* object, const TName& name, QvObject*& out, uint32_t index) {
  bool native;
  QvProperty* prop = FindObjectProperty(object, name, native);
  if (!prop) return false;
  if (native) {
    // An index past the end falls back to the first element: with m_nDim 4, index 7 reads element
    // 0.
    if (index >= prop->m_nDim) index = 0;
    out = *static_cast<QvObject**>(PropertyElementAddress(object, prop, true, index));
    return true;
  }
  // For a bound property m_nOffset selects a cell of the object, not a byte offset into a member.
  void** cell = object->GetDynamicCell(uint32_t(prop->m_nOffset));
  if (!cell) return false;
  out = static_cast<QvObject*>(prop->GetValue(*cell, index));
  return true;
}

bool InternalSetPropValue(QvObject* object, const TName& name, QvObject* value, uint32_t index) {
  bool native;
  QvProperty* prop = FindObjectProperty(object, name, native);
  if (!prop) return false;
  if (native) {
    if (index >= prop->m_nDim) index = 0;
    // The descriptor stores it: it knows which referents it counts and which it owns.
    prop->SetValue(object, PropertyElementAddress(object, prop, true, 0), value, index);
    return true;
  }
  void** cell = object->GetDynamicCell(uint32_t(prop->m_nOffset));
  if (!cell) return false;
  // With m_nDim 1 the cell itself holds the value, so its address is passed; otherwise the cell
  // points to the block of elements and index selects one in it.
  prop->SetValue(object, prop->m_nDim == 1 ? static_cast<void*>(cell) : *cell, value, index);
  return true;
}

QvObjectIterator::QvObjectIterator(const TName& className, bool exact) : m_ClassName(className), m_bExact(exact) {}

void QvObjectIterator::Begin() {
  if (!FindClass(m_ClassName) || g_objects.Num() == 0) return;
  SeekFrom(0);
}

QvObjectIterator& QvObjectIterator::operator++() {
  QvClass* pTClass = FindClass(m_ClassName);
  QV_ASSERT(pTClass);
  // The search resumes by slot number, so an object created during the walk is visited only if its
  // slot lies ahead.
  if (!IsEnd()) SeekFrom(uint32_t(m_nIndex) + 1);
  return *this;
}

void QvObjectIterator::SeekFrom(uint32_t slot) {
  const QvClass* pClass = FindClass(m_ClassName);
  for (uint32_t s = slot; s < g_objects.Num(); ++s) {
    QvObject* object = g_objects[s];
    if (!object) continue;
    // This test takes objects of exactly the requested class, except one that bears the class's
    // name as its own.
    bool visit = object->GetClassName() == m_ClassName && !(object->GetName() == m_ClassName);
    if (!visit && !m_bExact) {
      // An object without a bound class starts at its native parent, since its own class was
      // tested above; starting at that class would let in the object just excluded by name.
      const QvClass* chain = object->m_pClass ? object->m_pClass : object->GetNativeClass()->GetParent();
      visit = chain && chain->Is(pClass);
    }
    if (visit) {
      m_nIndex = int32_t(s);
      m_pCurrent = object;
      return;
    }
  }
  m_nIndex = -1;
  m_pCurrent = nullptr;
}

}  // namespace nsQV
