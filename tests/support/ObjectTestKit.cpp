/*
 * Brings up the object model with a simple reference counter and test property descriptors in
 * place of the full ones. The counter is a set of hooks over one array indexed by object slot;
 * object properties add to a count when they store a reference and release it when they let go,
 * and a count that reaches zero destroys the object. Ticks and component destructions are appended
 * to a shared trace that tests can read back. ObjectTest installs the hooks before the object
 * arrays exist, and at the end destroys what is left in an order that respects those counts.
 */
#include "ObjectTestKit.h"

#include <cstdlib>
#include <cstring>

#include "Core/Object/QvPropertyList.h"
#include "Core/Object/QvRecord.h"

namespace qvtest {

namespace {
std::vector<int32_t> g_RefCounts;

// Appends whatever the index, so slots must be announced in order from 0 for counts and indices to
// agree.
void AddSlot(uint32_t) { g_RefCounts.push_back(0); }
void ResetSlot(uint32_t index) { g_RefCounts[index] = 0; }
// An index with no slot reads as 0, while the other hooks index directly and need the slot to
// exist.
int32_t GetRefCount(uint32_t index) { return index < g_RefCounts.size() ? g_RefCounts[index] : 0; }
// Objects flagged QVOF_IGNORE_GC stay uncounted, so their count reads 0 however many hold them.
void CollectRef(QvObject* dependent, QvObject*) {
  if (!dependent->CheckFlags(QVOF_IGNORE_GC)) ++g_RefCounts[dependent->GetIndex()];
}
// With two holders the first release goes from 2 to 1 and returns; the second reaches 0 and
// destroys. An uncounted object skips the decrement and goes straight to DestroyObject.
void ReleaseRef(QvObject* dependent, QvObject*) {
  if (!dependent->CheckFlags(QVOF_IGNORE_GC) && --g_RefCounts[dependent->GetIndex()] > 0) return;
  DestroyObject(dependent);
}

// Returns a reference into the owner's storage, so assigning to it changes the member itself.
QvObject*& Cell(void* cell) { return *static_cast<QvObject**>(cell); }
}  // namespace

// Lives across tests, which is why SetUp clears it.
std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}

void InstallTestCollector() { g_CollectorHooks = {AddSlot, ResetSlot, GetRefCount, CollectRef, ReleaseRef, nullptr}; }
int32_t RefCountOf(const QvObject* object) { return GetRefCount(object->GetIndex()); }

QV_IMPLEMENT_CLASS(TestIntProperty)
int TestIntProperty::s_nCompares = 0;

// The descriptor's own default is itself a "testint" property; SetUp maps that type name before
// calling this.
void TestIntProperty::RegisteProperties() {
  StaticGetNativeClass()->AddNativeProperty("DefaultValue", "testint", QV_OFFSET(TestIntProperty, m_DefaultValue), 1,
                                            "Base");
}

// A dimension of 0 still allocates one int, which stays 0 because the fill loop does not run.
void* TestIntProperty::CreatePropertyValue(QvObject*) {
  int* block = static_cast<int*>(calloc(m_nDim ? m_nDim : 1, sizeof(int)));
  for (uint32_t i = 0; i < m_nDim; ++i) block[i] = m_DefaultValue;
  return block;
}
void TestIntProperty::DestroyPropertyValue(QvObject*, void* value) { free(value); }
// Copies a single int whatever m_nDim is, so both pointers address one element.
void TestIntProperty::CloneValue(QvObject*, void* destination, const void* source) {
  memcpy(destination, source, sizeof(int));
}
bool TestIntProperty::CompareValue(const void* a, const void* b) {
  ++s_nCompares;
  return *static_cast<const int*>(a) == *static_cast<const int*>(b);
}
// For a dimension of 1 the index is ignored. For 3, index 2 yields value + 2 and index 3 yields
// null.
void* TestIntProperty::GetValue(void* value, uint32_t index) {
  if (m_nDim == 1) return value;
  return index < m_nDim ? static_cast<int*>(value) + index : nullptr;
}
// A write past the end of an array is dropped silently; the single case writes element 0 for
// whatever index is passed.
void TestIntProperty::SetValue(QvObject*, void* value, const void* source, uint32_t index) {
  if (m_nDim != 1 && index >= m_nDim) return;
  static_cast<int*>(value)[m_nDim == 1 ? 0 : index] = *static_cast<const int*>(source);
}

QV_IMPLEMENT_CLASS(TestObjectProperty)
void TestObjectProperty::RegisteProperties() {}

// A single reference has no block: the value is the object pointer itself, starting null. An array
// is a zeroed block of pointers, and DestroyPropertyValue makes the same distinction.
void* TestObjectProperty::CreatePropertyValue(QvObject*) {
  return m_nDim == 1 ? nullptr : calloc(m_nDim, sizeof(QvObject*));
}
void TestObjectProperty::DestroyPropertyValue(QvObject* owner, void* value) {
  if (m_nDim == 1) {
    if (value) ReleaseRef(static_cast<QvObject*>(value), owner);
    return;
  }
  for (uint32_t i = 0; i < m_nDim; ++i) {
    if (QvObject* object = static_cast<QvObject**>(value)[i]) ReleaseRef(object, owner);
  }
  free(value);
}
// Copies deeply: the new owner gets its own clone of the referenced object, counted once for it.
// The destination is overwritten without a release, so it must not hold a counted reference
// beforehand.
void TestObjectProperty::CloneValue(QvObject* newOwner, void* destination, const void* source) {
  QvObject* original = *static_cast<QvObject* const*>(source);
  QvObject* clone = original ? original->Clone() : nullptr;
  Cell(destination) = clone;
  if (clone) CollectRef(clone, newOwner);
}
// Different objects still match when their contents compare equal; a null matches just another
// null.
bool TestObjectProperty::CompareValue(const void* a, const void* b) {
  const QvObject* x = *static_cast<QvObject* const*>(a);
  const QvObject* y = *static_cast<QvObject* const*>(b);
  return x == y || (x && y && *x == *y);
}
void* TestObjectProperty::GetValue(void* value, uint32_t index) {
  if (m_nDim == 1) return value;
  return index < m_nDim ? static_cast<QvObject**>(value)[index] : nullptr;
}
// The source is the object pointer itself, not the address of one as in CloneValue. For a single
// reference, value is the address of the cell; for an array it is the block.
void TestObjectProperty::SetValue(QvObject* owner, void* value, const void* source, uint32_t index) {
  if (m_nDim != 1 && index >= m_nDim) return;
  QvObject*& cell = m_nDim == 1 ? Cell(value) : static_cast<QvObject**>(value)[index];
  QvObject* object = static_cast<QvObject*>(const_cast<void*>(source));
  // Without this, storing the same object again could release its last reference and destroy it.
  if (cell == object) return;
  QvObject* old = cell;
  // The cell changes before the old object is released, because that release may destroy it and
  // code run on the way must not find it still stored here.
  cell = object;
  if (old) ReleaseRef(old, owner);
  if (object) CollectRef(object, owner);
}

QV_IMPLEMENT_CLASS(TestComponentProperty)
void TestComponentProperty::RegisteProperties() {}

void* TestComponentProperty::CreatePropertyValue(QvObject* owner) {
  QvComponent* component = CreateComponent(m_nCompTypeName);
  // A component the owner refuses is destroyed here, since nothing else would hold it.
  if (component && !component->SetOwner(owner, m_nPriority)) {
    DestroyObject(component);
    return nullptr;
  }
  return component;
}
// The owner's value is the component's sole tie here, so it is destroyed directly without going
// through the counts.
void TestComponentProperty::DestroyPropertyValue(QvObject*, void* value) {
  if (value) DestroyObject(static_cast<QvObject*>(value));
}

QV_IMPLEMENT_CLASS(ArmedObject)
void ArmedObject::RegisteProperties() {
  StaticGetNativeClass()->AddNativeComponentProperty("Gun", "TestComp", QV_OFFSET(ArmedObject, m_pGun), 1, "Base", 0, 4);
  StaticGetNativeClass()->CollectNativeObjectProperties();
}

QV_IMPLEMENT_CLASS(TestObject)
int TestObject::s_nDestroyed = 0;
int TestObject::s_nDestroyedWhileHeld = 0;
void TestObject::RegisteProperties() {
  QvClass* pClass = StaticGetNativeClass();
  pClass->AddNativeProperty("Value", "testint", QV_OFFSET(TestObject, m_nValue), 1, "Base");
  // The dimension 3 must match the length of m_aValues, as the descriptor addresses elements from
  // the member's offset.
  pClass->AddNativeProperty("Values", "testint", QV_OFFSET(TestObject, m_aValues), 3, "Base");
  pClass->AddNativeProperty("Ref", "testobject", QV_OFFSET(TestObject, m_pRef), 1, "Base");
}
// Reads its own count by slot index, so the slot must not be reset before this runs. Anything put
// into m_pRef must have been counted, because it is released here.
TestObject::~TestObject() {
  ++s_nDestroyed;
  if (RefCountOf(this) > 0) ++s_nDestroyedWhileHeld;
  if (m_pRef) ReleaseRef(m_pRef, this);
}
void TestObject::CustomTick() { Trace().push_back("tick:" + std::string(GetName().GetString())); }

QV_IMPLEMENT_CLASS(TestComp)
void TestComp::RegisteProperties() {}
TestComp::~TestComp() { Trace().push_back("destroy:" + std::string(GetName().GetString())); }
void TestComp::OnDestroy() {
  // Runs ahead of the base class, so the callback sees the component before its teardown.
  if (m_pfnOnDestroy) m_pfnOnDestroy(this);
  Super::OnDestroy();
}
void TestComp::CustomTick() {
  Trace().push_back("tick:" + std::string(GetName().GetString()));
  // Cleared before the call, so the callback can set another for the next tick. Nothing touches
  // the component after fn returns.
  if (auto fn = m_pfnOnTick) {
    m_pfnOnTick = nullptr;
    fn(this);
  }
}

QV_IMPLEMENT_CLASS(OtherComp)
void OtherComp::RegisteProperties() {}

// The hooks go in first so that slots made by GInitArrays and the class setup are counted from the
// start. Type names are mapped before any class registers properties that use them.
void ObjectTest::SetUp() {
  InstallTestCollector();
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  QvClass::AddPropertyTypeClass("testint", "TestIntProperty", TName());
  // Properties declared with the engine's "QvInt" name get the test descriptor too.
  QvClass::AddPropertyTypeClass("QvInt", "TestIntProperty", TName());
  QvClass::AddPropertyTypeClass("testobject", "TestObjectProperty", TName());
  QvClass::AddPropertyTypeClass("Component", "TestComponentProperty", TName());
  TestIntProperty::StaticGetNativeClass();
  TestObjectProperty::StaticGetNativeClass();
  TestComponentProperty::StaticGetNativeClass();
  TestIntProperty::RegisteProperties();
  QvComponent::RegisteProperties();
  TestObject::RegisteProperties();
  TestComp::StaticGetNativeClass();
  OtherComp::StaticGetNativeClass();
  Trace().clear();
}

namespace {
// Classes with their descriptors and versions, and property lists, go with their classes and
// owners.
bool TornDownByOthers(const QvObject* object) {
  const QvClass* native = object->GetNativeClass();
  return native->Is(QvClass::StaticGetNativeClassName()) || native->Is(QvProperty::StaticGetNativeClassName()) ||
         native->Is(QvPropertyVersion::StaticGetNativeClassName()) ||
         native->Is(QvPropertyList::StaticGetNativeClassName());
}
}  // namespace

// Everything else goes, so the leak checker sees a clean exit. Objects nothing references go
// first, and their releases take what they alone held; what is left after that holds itself in
// cycles, where destroying any member lets the rest go.
void ObjectTest::TearDown() {
  // Turned off so that releases made during the sweep destroy at once, instead of leaving work
  // behind the loop.
  EnableDeferredDestroyObject(false);
  DestroyPendingObjects();
  for (;;) {
    QvObject* held = nullptr;
    bool progress = false;
    // The count is read again at every step and empty slots are skipped, since destroying one
    // object can take others with it.
    for (uint32_t i = 0; i < GetObjectCount(); ++i) {
      QvObject* object = GetObjectByIdx(i);
      if (!object || TornDownByOthers(object)) continue;
      if (RefCountOf(object) > 0) {
        if (!held) held = object;
        continue;
      }
      ActrualDestroyObject(object);
      progress = true;
    }
    // Destroying something may have dropped counts already passed over, so the sweep repeats. If A
    // holds B and B has the lower slot, the first pass skips B and destroys A, whose release takes
    // B along.
    if (progress) continue;
    if (!held) break;
    // Just one member of a cycle is forced, then the sweep starts over so that the rest can go by
    // their counts.
    ActrualDestroyObject(held);
  }
  // The setting is global and is put back for the next test.
  EnableDeferredDestroyObject(true);
}

}  // namespace qvtest
