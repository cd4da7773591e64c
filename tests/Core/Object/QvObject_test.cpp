/*
 * Follows objects from getting a slot to being destroyed, and checks what cloning, comparing and
 * iterating by class make of them. Destruction is queued until DestroyPendingObjects unless a test
 * turns deferral off, as those do that need a slot or a count to change at once. Object references
 * are set through InternalSetPropValue, which keeps the counts that decide whether a held object
 * may go. Classes created at run time add dynamic properties beside the native members of
 * TestObject, so both kinds of storage are covered.
 */
#include "Core/Object/QvObject.h"

#include <gtest/gtest.h>

#include "support/ObjectTestKit.h"

using namespace nsQV;
using namespace qvtest;

namespace {

class QvObjectTest : public ObjectTest {
 protected:
  static TestObject* NewTest(const char* name = "") {
    auto* object = static_cast<TestObject*>(CreateObject("TestObject"));
    object->SetName(name);
    return object;
  }
};

TEST_F(QvObjectTest, FreedSlotsAreReusedLastFreedFirst) {
  EnableDeferredDestroyObject(false);
  QvObject* a = CreateObject("QvObject");
  QvObject* b = CreateObject("QvObject");
  QvObject* c = CreateObject("QvObject");
  const uint32_t ia = a->GetIndex(), ib = b->GetIndex(), count = GetObjectCount(), live = GetLiveObjectCount();
  EXPECT_EQ(GetObjectByIdx(ib), b);
  // b is freed first and a second, so the next two objects take a's slot and then b's. The slot
  // count stays as it was, while the live count drops by two.
  DestroyObject(b);
  DestroyObject(a);
  EXPECT_EQ(GetObjectCount(), count);
  EXPECT_EQ(GetLiveObjectCount(), live - 2);
  // An empty slot gives null; only an index past the slots stops the program.
  EXPECT_EQ(GetObjectByIdx(ib), nullptr);
  EXPECT_EQ(CreateObject("QvObject")->GetIndex(), ia);
  EXPECT_EQ(CreateObject("QvObject")->GetIndex(), ib);
  EXPECT_EQ(GetObjectByIdx(c->GetIndex()), c);
  EXPECT_EQ(CreateObject("NoSuchClass"), nullptr);
  EXPECT_EQ(CreateObject("NoSuchClass", "Script"), nullptr);
}

TEST_F(QvObjectTest, DeferredDestructionQueuesOnceAndRestoresTheSwitch) {
  TestObject::s_nDestroyed = 0;
  TestObject* object = NewTest();
  DestroyObject(object);
  // A second request for a queued object must not queue it again, or working off the queue would
  // destroy it twice.
  DestroyObject(object);
  EXPECT_TRUE(object->IsPendingDestroy());
  EXPECT_EQ(TestObject::s_nDestroyed, 0);
  DestroyPendingObjects();
  EXPECT_EQ(TestObject::s_nDestroyed, 1);
  // Working off the queue really destroys objects, yet deferral has to be on again afterwards.
  EXPECT_TRUE(IsDeferredDestroyObject());
  DestroyPendingObjects();
  EXPECT_EQ(TestObject::s_nDestroyed, 1);
}

TEST_F(QvObjectTest, QueuedObjectDestroyedMeanwhileLeavesTheQueue) {
  TestObject::s_nDestroyed = 0;
  TestObject* object = NewTest();
  DestroyObject(object);
  // Destroys at once although deferral is on, and must take the object's entry out of the queue.
  ActrualDestroyObject(object);
  EXPECT_EQ(TestObject::s_nDestroyed, 1);
  DestroyPendingObjects();  // under the sanitizer a stale entry would be a use after free
  EXPECT_EQ(TestObject::s_nDestroyed, 1);
}

TEST_F(QvObjectTest, ReferencedCollectableObjectSurvivesUntilItsLastRelease) {
  EnableDeferredDestroyObject(false);
  TestObject::s_nDestroyed = 0;
  TestObject* holder = NewTest();
  TestObject* held = NewTest();
  ASSERT_TRUE(InternalSetPropValue(holder, "Ref", held, 0));
  EXPECT_EQ(RefCountOf(held), 1);
  // Has no effect while the count is 1: the object goes only when its holder lets go of it.
  DestroyObject(held);
  EXPECT_EQ(TestObject::s_nDestroyed, 0);
  // Setting the object it already holds must not release (and so destroy) it first.
  ASSERT_TRUE(InternalSetPropValue(holder, "Ref", held, 0));
  EXPECT_EQ(RefCountOf(held), 1);
  EXPECT_EQ(holder->m_pRef, held);
  // Storing null releases held, the last reference goes, and the object is destroyed. The index 5
  // does not matter, since the property holds a single value.
  ASSERT_TRUE(InternalSetPropValue(holder, "Ref", nullptr, 5));
  EXPECT_EQ(TestObject::s_nDestroyed, 1);
  EXPECT_EQ(holder->m_pRef, nullptr);
}

// Whatever their slots, teardown frees a holder before the object it holds.
TEST_F(QvObjectTest, TeardownFreesHoldersBeforeWhatTheyHold) {
  TestObject* a = NewTest();
  TestObject* b = NewTest();
  // The holder gets the lower slot, so a teardown that went from the highest slot down would meet
  // the held object first.
  TestObject* holder = a->GetIndex() < b->GetIndex() ? a : b;
  ASSERT_TRUE(InternalSetPropValue(holder, "Ref", holder == a ? b : a, 0));
  TestObject::s_nDestroyed = TestObject::s_nDestroyedWhileHeld = 0;
  // Called by hand so that the counters can be read afterwards. The framework calls it again after
  // the test, so it has to bear running twice.
  TearDown();
  EXPECT_EQ(TestObject::s_nDestroyed, 2);
  EXPECT_EQ(TestObject::s_nDestroyedWhileHeld, 0);
}

TEST_F(QvObjectTest, ObjectAccessorsRefuseWhatHoldsNoObjects) {
  TestObject* object = NewTest();
  // Starts out non-null so that the successful read below visibly overwrites it with null.
  QvObject* out = object;
  EXPECT_FALSE(InternalGetPropValue(nullptr, "Ref", out, 0));
  EXPECT_FALSE(InternalGetPropValue(object, "Missing", out, 0));
  // An object cannot go into an integer property: the call reports failure and the value stays 0.
  EXPECT_FALSE(InternalSetPropValue(object, "Value", object, 0));
  EXPECT_EQ(object->m_nValue, 0);
  EXPECT_TRUE(InternalGetPropValue(object, "Ref", out, 7));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->GetPropertyList("Value"), nullptr);
  EXPECT_EQ(object->GetPropertyList("Missing"), nullptr);
}

TEST_F(QvObjectTest, DynamicObjectPropertiesCountTheirReferences) {
  EnableDeferredDestroyObject(false);
  QvClass* holderClass = QvClass::CreateClassObject("Holder", "QvObject");
  holderClass->AddProperty("one", "testobject", 1, "Base");
  holderClass->AddProperty("many", "testobject", 3, "Base");
  QvObject* holder = holderClass->ConstructObject();
  QvObject* a = CreateObject("QvObject");
  QvObject* b = CreateObject("QvObject");
  ASSERT_TRUE(InternalSetPropValue(holder, "one", a, 9));
  ASSERT_TRUE(InternalSetPropValue(holder, "many", b, 2));
  // The array has three elements, 0 to 2. The call still returns true but stores nothing, and a's
  // count of 1 below shows that no reference was taken either.
  EXPECT_TRUE(InternalSetPropValue(holder, "many", a, 3));  // past the array: nothing
  QvObject* out = nullptr;
  EXPECT_TRUE(InternalGetPropValue(holder, "one", out, 0));
  EXPECT_EQ(out, a);
  EXPECT_TRUE(InternalGetPropValue(holder, "many", out, 2));
  EXPECT_EQ(out, b);
  EXPECT_EQ(RefCountOf(a), 1);
  EXPECT_EQ(RefCountOf(b), 1);
  const uint32_t live = GetLiveObjectCount();
  DestroyObject(holder);
  // Each of the two had one reference, from the holder, so its destruction releases and destroys
  // both.
  EXPECT_EQ(GetLiveObjectCount(), live - 3);  // the holder and both objects it alone held
}

TEST_F(QvObjectTest, RegistrationFollowsTheObjectsLife) {
  EnableDeferredDestroyObject(false);
  TestObject* object = NewTest("Hero");
  EXPECT_TRUE(RegisteObject(object));
  EXPECT_EQ(FindObject("hero"), object);
  EXPECT_EQ(LoadObject("HERO"), object);
  object->SetName("Renamed");
  // Unregistering has to work under the new name and leave nothing behind under the old one.
  EXPECT_TRUE(UnRegisteObject(object));
  EXPECT_EQ(FindObject("Hero"), nullptr);

  RegisteObject(object);
  DestroyObject(object);
  // A registered object gives up its name when destroyed, so the lookup finds nothing and the next
  // object can register under it.
  EXPECT_EQ(FindObject("Renamed"), nullptr);
  TestObject* again = NewTest("Renamed");
  EXPECT_TRUE(RegisteObject(again));
}

TEST_F(QvObjectTest, CloneCopiesEveryElementIntoAFreshSlot) {
  QvClass* scriptClass = QvClass::CreateClassObject("Thing", "TestObject");
  // The default 3 differs from the 13 stored later, so a clone that only built its defaults would
  // be noticed.
  static_cast<TestIntProperty*>(scriptClass->AddProperty("hp", "testint", 1, "Base"))->m_DefaultValue = 3;
  scriptClass->AddProperty("slots", "testint", 3, "Base");
  auto* original = static_cast<TestObject*>(scriptClass->ConstructObject());
  original->SetName("Orig");
  original->m_nValue = 11;
  original->m_aValues[2] = 12;
  *static_cast<int*>(original->GetDynamicValue(0)) = 13;
  static_cast<int*>(original->GetDynamicValue(1))[2] = 14;

  auto* clone = static_cast<TestObject*>(original->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->GetIndex(), original->GetIndex());
  EXPECT_EQ(clone->GetClass(), scriptClass);
  EXPECT_EQ(clone->GetName(), TName("Orig"));
  EXPECT_EQ(clone->m_nValue, 11);
  EXPECT_EQ(clone->m_aValues[2], 12);
  EXPECT_EQ(*static_cast<int*>(clone->GetDynamicValue(0)), 13);
  EXPECT_EQ(static_cast<int*>(clone->GetDynamicValue(1))[2], 14);
  EXPECT_TRUE(*clone == *original);

  // Changing the clone must leave the original alone, which shows that the array was copied and is
  // not shared.
  static_cast<int*>(clone->GetDynamicValue(1))[2] = 0;
  EXPECT_EQ(static_cast<int*>(original->GetDynamicValue(1))[2], 14);
  EXPECT_FALSE(*clone == *original);
  clone->m_aValues[1] = 5;
  // Puts the dynamic value back, so that only the native array differs in the last comparison.
  static_cast<int*>(clone->GetDynamicValue(1))[2] = 14;
  EXPECT_FALSE(*clone == *original);
}

TEST_F(QvObjectTest, ObjectsOfDifferentClassesCompareUnequalUnseen) {
  QvObject* a = QvClass::CreateClassObject("A", "TestObject")->ConstructObject();
  QvObject* b = QvClass::CreateClassObject("B", "TestObject")->ConstructObject();
  TestIntProperty::s_nCompares = 0;
  EXPECT_FALSE(*a == *b);
  // No property was compared: the difference in class settles the result first.
  EXPECT_EQ(TestIntProperty::s_nCompares, 0);
  a->SetName("Named");
  *b = *a;  // the name goes only between objects of one class
  EXPECT_EQ(b->GetName(), TName::INVALID);
}

TEST_F(QvObjectTest, CyclicCloneAndCompareTerminate) {
  EnableDeferredDestroyObject(false);
  TestObject* a = NewTest("a");
  TestObject* b = NewTest("b");
  InternalSetPropValue(a, "Ref", b, 0);
  InternalSetPropValue(b, "Ref", a, 0);
  // Cloning copies the referenced object too. b refers back to a, so the clone has to recognise an
  // object it has already copied and point to that copy; otherwise it would go round without end.
  auto* copy = static_cast<TestObject*>(a->Clone());
  ASSERT_NE(copy->m_pRef, nullptr);
  EXPECT_NE(copy->m_pRef, b);
  EXPECT_EQ(static_cast<TestObject*>(copy->m_pRef)->m_pRef, copy);
  // Comparing follows the references as well, so it must also stop when it comes back to a pair it
  // has already entered.
  EXPECT_TRUE(*copy == *a);
  EXPECT_EQ(copy->m_pRef->GetName(), TName("b"));
}

TEST_F(QvObjectTest, IteratorVisitsEachMatchOnceInSlotOrder) {
  QvClass* base = QvClass::CreateClassObject("Base", "TestObject");
  QvClass* derived = QvClass::CreateClassObject("Derived", "Base");
  QvObject* first = base->ConstructObject();
  QvObject* second = derived->ConstructObject();  // the slot right after the first
  QvObject* named = base->ConstructObject();
  named->SetName("Base");  // named like its class: passed over in exact mode only
  QvObject* plain = CreateObject("TestObject");
  // Two matches in neighbouring slots would expose an iterator that steps one slot too far after a
  // match.
  ASSERT_EQ(second->GetIndex(), first->GetIndex() + 1);

  auto visit = [](const char* name, bool exact) {
    std::vector<QvObject*> seen;
    QvObjectIterator it(name, exact);
    // For an unknown class IsEnd holds right after Begin, so the increment, which would stop the
    // program, is not reached.
    for (it.Begin(); !it.IsEnd(); ++it) seen.push_back(*it);
    return seen;
  };
  EXPECT_EQ(visit("Base", false), (std::vector<QvObject*>{first, second, named}));
  EXPECT_EQ(visit("Base", true), (std::vector<QvObject*>{first}));
  EXPECT_EQ(visit("Derived", true), (std::vector<QvObject*>{second}));
  EXPECT_EQ(visit("TestObject", false), (std::vector<QvObject*>{first, second, named, plain}));
  EXPECT_EQ(visit("TestObject", true), (std::vector<QvObject*>{plain}));
  EXPECT_TRUE(visit("NoSuchClass", false).empty());

  QvComponent* component = CreateComponent("TestComp");  // named after its class
  // The component bears its class's name, so exact mode passes over it; a search by its base class
  // still finds it.
  EXPECT_TRUE(visit("TestComp", true).empty());
  EXPECT_EQ(visit("QvComponent", false), (std::vector<QvObject*>{component}));
}

using QvObjectDeathTest = QvObjectTest;

// EXPECT_DEATH runs its statement in a child process, so the objects made here stay as they are
// from one check to the next. The patterns are regular expressions, hence the escaped brackets.
TEST_F(QvObjectDeathTest, BrokenInvariantsStop) {
  QvObject* object = CreateObject("QvObject");
  object->SetName("Taken");
  RegisteObject(object);
  EXPECT_DEATH(RegisteObject(object), "!pObject->GetName\\(\\).GetHashEntity\\(\\)->pObj");
  EXPECT_DEATH(LoadObject("Nobody"), "false");
  // The slot count is itself the first index out of range.
  EXPECT_DEATH(GetObjectByIdx(GetObjectCount()), "index < m_uNum");
  // An object may be given a slot only while it has none, and this one got its slot when it was
  // created.
  EXPECT_DEATH(GAddRTObj(object), "obj && obj->m_uIndex == INVALID_INDEX");
  QvObject* other = CreateObject("QvObject");
  other->SetName("Free");
  EXPECT_DEATH(UnRegisteObject(other), "pObject->GetName\\(\\).GetHashEntity\\(\\)->pObj");
  QvObjectIterator it("NoSuchClass", false);
  EXPECT_DEATH(++it, "pTClass");
}

}  // namespace
