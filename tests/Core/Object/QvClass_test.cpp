/*
 * Exercises runtime class objects: script classes are created by name, linked into a tree, given
 * properties and functions, and used to construct objects. Much of it concerns changing a class
 * that is already in use, when property offsets below it are renumbered and the values of live
 * objects are moved to match. Refused operations return null or false or leave the state as it
 * was, many of them with a CoreError line captured from stdout, while broken invariants end the
 * process. Classes live in shared tables and names such as Base recur with different contents, so
 * a class left over from an earlier test would upset the counts.
 */
#include "Core/Object/QvClass.h"

#include <gtest/gtest.h>

#include "Core/Base/QvLog.h"
#include "Core/Object/QvPropertyVersion.h"
#include "Core/Object/QvValueProperty.h"
#include "support/ObjectTestKit.h"

using namespace nsQV;
using namespace qvtest;

namespace nsQV {
// Declared here so that a test can read the table's capacity and fill it to the brim.
extern QvTArray<QvObject*> g_objects;
}

namespace {

class QvClassTest : public ObjectTest {
 protected:
  // Returns the existing class if the name is taken, ignoring the parent argument. An unknown
  // parent still yields a class, but one whose GetParent() is null.
  static QvClass* Script(const char* name, const char* parent) { return QvClass::CreateClassObject(name, parent); }
  // The offset is a slot number, not a byte count, and a property with several elements takes one
  // slot. A slot past the end gives null, which would be dereferenced here, so the slot must
  // exist.
  static int IntAt(QvObject* object, uint64_t offset) {
    return *static_cast<int*>(object->GetDynamicValue(uint32_t(offset)));
  }
};

// Writes into a vector owned by the test, so it must be uninstalled before that vector goes out of
// scope.
struct RecordingResponsor : QvIClassInfoResponsor {
  std::vector<std::string>* calls;
  explicit RecordingResponsor(std::vector<std::string>* out) : calls(out) {}
  void OnAddProperty(QvClass*, const TName& name, const TName& type, uint32_t count, const TName&,
                     uint32_t flags) override {
    calls->push_back(std::string("property ") + name.GetString() + " " + type.GetString() + " " +
                     std::to_string(count) + " " + std::to_string(flags));
  }
  void OnAddFunction(QvClass*, const TName& name) override {
    calls->push_back(std::string("function ") + name.GetString());
  }
};

TEST_F(QvClassTest, ClassOfClassesAndRootAreNative) {
  QvClass* meta = QvClass::InitMetaClassObject();
  EXPECT_EQ(meta, QvClass::InitMetaClassObject());
  EXPECT_EQ(meta, QvClass::StaticGetNativeClass());
  EXPECT_TRUE(meta->IsNative());
  EXPECT_EQ(meta->GetParent(), QvObject::StaticGetNativeClass());
  EXPECT_TRUE(meta->CheckFlags(QVOF_IGNORE_GC));
  QvClass* root = QvObject::StaticGetNativeClass();
  // The root has no parent name, which is where a walk up the tree ends.
  EXPECT_FALSE(root->m_strParent.IsValid());
  EXPECT_EQ(root->GetNativeClass(), meta);
  // Names compare without regard to case.
  EXPECT_EQ(FindClass("qvobject"), root);
  // The reflected pattern builds parents first, whatever is asked for first.
  EXPECT_EQ(TestComp::StaticGetNativeClass()->GetParent(), QvComponent::StaticGetNativeClass());
  // The list runs from the root down to the class itself.
  EXPECT_EQ(TestComp::StaticGetNativeClass()->GetInheritanceClasses(),
            (std::vector<QvClass*>{root, QvComponent::StaticGetNativeClass(), TestComp::StaticGetNativeClass()}));
}

TEST_F(QvClassTest, TreeIsHeldByNamesNewestChildFirst) {
  QvClass* base = Script("Base", "QvObject");
  QvClass* a = Script("A", "Base");
  QvClass* b = Script("B", "Base");
  // A new child goes to the front of its parent's list, giving Base, then B, then A.
  EXPECT_EQ(base->GetChild(), b);
  EXPECT_EQ(b->GetNext(), a);
  EXPECT_EQ(a->GetNext(), nullptr);
  EXPECT_TRUE(b->Is(TName("qvobject")));
  EXPECT_TRUE(b->Is(base));
  EXPECT_FALSE(b->Is(a));
  EXPECT_EQ(Script("B", "QvObject"), b);  // an existing class comes back untouched
  EXPECT_EQ(b->GetParent(), base);

  QvClass* native = TestObject::StaticGetNativeClass();
  // A native class keeps its parent whatever is asked, and a script class keeps its own when the
  // new name is not found.
  native->SetParent("Base");
  EXPECT_EQ(native->GetParent(), QvObject::StaticGetNativeClass());
  b->SetParent("NoSuchClass");
  EXPECT_EQ(b->GetParent(), base);
}

TEST_F(QvClassTest, ParentCycleIsRefusedAndReparentingUnlinks) {
  QvClass* base = Script("Base", "QvObject");
  QvClass* mid = Script("Mid", "Base");
  QvClass* leaf = Script("Leaf", "Mid");
  QvClass* other = Script("Other", "QvObject");
  testing::internal::CaptureStdout();
  // Leaf derives from Mid and Mid from Base, so this would close a ring and a walk towards the
  // root would never end. Mid under itself is the shortest such ring.
  base->SetParent("Leaf");
  mid->SetParent("Mid");
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[CoreError] Class [Base] cann't derive from [Leaf]"), std::string::npos);
  EXPECT_EQ(base->GetParent(), QvObject::StaticGetNativeClass());

  // Leaf moves along without being touched: its chain becomes QvObject, Other, Mid, Leaf.
  mid->SetParent("Other");
  EXPECT_EQ(base->GetChild(), nullptr);
  EXPECT_EQ(other->GetChild(), mid);
  EXPECT_EQ(leaf->GetInheritanceClasses().front(), QvObject::StaticGetNativeClass());
  EXPECT_EQ(leaf->GetInheritanceClasses()[1], other);
}

// A class with objects keeps deriving from their native classes: their native members are read
// through its chain.
TEST_F(QvClassTest, ReparentingKeepsInstancesOnTheirNativeClass) {
  QvClass* mid = Script("Mid", "TestObject");
  QvClass* leaf = Script("Leaf", "Mid");
  // The object is natively a TestObject, found through Leaf and Mid. Moving Mid therefore has to
  // look at objects of classes below it, not just its own.
  QvObject* object = leaf->ConstructObject();
  testing::internal::CaptureStdout();
  mid->SetParent("QvComponent");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[CoreError] Class [Mid] cann't derive from [QvComponent]: it has objects of [TestObject]\n");
  EXPECT_EQ(mid->GetParent(), TestObject::StaticGetNativeClass());
  EXPECT_TRUE(object->GetClass()->Is(object->GetNativeClass()));
  QvClass* sub = Script("Sub", "TestObject");
  sub->ConstructObject();
  Script("Wider", "QvObject");
  sub->SetParent("Wider");  // still above the objects' native class: refused as well
  EXPECT_EQ(sub->GetParent(), TestObject::StaticGetNativeClass());
  QvClass* empty = Script("Empty", "TestObject");
  empty->SetParent("QvComponent");  // no objects: free to move
  EXPECT_EQ(empty->GetParent(), QvComponent::StaticGetNativeClass());
}

TEST_F(QvClassTest, ReparentingKeepsTheValuesOfTheClassAndBelow) {
  QvClass* left = Script("Left", "QvObject");
  QvClass* right = Script("Right", "QvObject");
  QvClass* mid = Script("Mid", "Left");
  QvClass* leaf = Script("Leaf", "Mid");
  // Before the move the slots are l, m, f with 1, 2, 3. Afterwards they are r, r2, m, f with 5, 0,
  // 2, 3: the value of l goes with Left, and m and f each move up one slot.
  left->AddProperty("l", "testint", 1, "Base");
  static_cast<TestIntProperty*>(right->AddProperty("r", "testint", 1, "Base"))->m_DefaultValue = 5;
  mid->AddProperty("m", "testint", 1, "Base");
  leaf->AddProperty("f", "testint", 1, "Base");
  QvObject* object = leaf->ConstructObject();
  *static_cast<int*>(object->GetDynamicValue(0)) = 1;
  *static_cast<int*>(object->GetDynamicValue(1)) = 2;
  *static_cast<int*>(object->GetDynamicValue(2)) = 3;
  right->AddProperty("r2", "testint", 1, "Base");  // the new chain is longer: every slot moves
  mid->SetParent("Right");
  ASSERT_EQ(object->GetDynamicValueNum(), 4u);
  EXPECT_EQ(IntAt(object, 0), 5);  // the new ancestors' values start at their defaults
  EXPECT_EQ(IntAt(object, 1), 0);
  EXPECT_EQ(IntAt(object, 2), 2);
  EXPECT_EQ(IntAt(object, 3), 3);
}

// A class over a larger native class would have its native members written past the object.
TEST_F(QvClassTest, ClassesOverALargerNativeClassAreRefused) {
  QvObject* plain = CreateObject("QvObject");
  // The object was built as a bare QvObject, so a class needing TestObject's members cannot be
  // bound, and the object is left without a class.
  plain->BindClass(Script("Wide", "TestObject"));
  EXPECT_EQ(plain->GetClass(), nullptr);
  QvClass* narrow = Script("Narrow", "QvObject");
  // The same mismatch from the other side: the object exists first, then its class tries to move
  // under a larger native class.
  narrow->ConstructObject();
  testing::internal::CaptureStdout();
  narrow->SetParent("TestObject");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[CoreError] Class [Narrow] cann't derive from [TestObject]: it has objects of [QvObject]\n");
  EXPECT_EQ(narrow->GetParent(), QvObject::StaticGetNativeClass());
  // Narrow's native class is the object's own, so this binding goes through.
  plain->BindClass(narrow);
  EXPECT_EQ(plain->GetClass(), narrow);
}

TEST_F(QvClassTest, ClassWithoutANameIsRefused) {
  testing::internal::CaptureStdout();
  // Three ways to have no name: an empty string, a null pointer and a default TName. Each logs the
  // same line, hence three copies below.
  EXPECT_EQ(Script("", "QvObject"), nullptr);
  EXPECT_EQ(QvClass::CreateClassObject(TName(static_cast<const char*>(nullptr)), "QvObject"), nullptr);
  EXPECT_EQ(QvClass::CreateNativeClassObject(TName(), "QvObject", &TestObject::Construct), nullptr);
  const std::string refused = "[CoreError] Cann't create a class without a name\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), refused + refused + refused);
  ASSERT_EQ(FindClass(TName()), nullptr);
  // The walk passes the root, whose parent name is invalid, and must end in false.
  EXPECT_FALSE(FindClass("QvObject")->Is(TName("X")));
}

TEST_F(QvClassTest, FindClassAnswersOnlyForClassObjects) {
  QvObject* plain = CreateObject("QvObject");
  plain->SetName("Plain");
  // An object that is not a class now sits in the name table. FindClass has to check what it
  // finds, or callers would use a plain object as a QvClass.
  RegisteObject(plain);
  EXPECT_EQ(FindObject("Plain"), plain);
  EXPECT_EQ(FindClass("Plain"), nullptr);
  // The table still files it under Plain while the object itself answers to Renamed, so neither
  // name may be taken as proof of a class.
  plain->SetName("Renamed");  // still registered under its old name
  EXPECT_EQ(FindClass("Plain"), nullptr);
  EXPECT_EQ(CreateObject("Plain"), nullptr);
  testing::internal::CaptureStdout();
  // The name is taken by something that is not a class, so there is nothing to return and nothing
  // may be replaced.
  EXPECT_EQ(QvClass::CreateClassObject("Plain", "QvObject"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("CoreError"), std::string::npos);
  // A parent name that belongs to a non-class object counts as missing.
  EXPECT_EQ(Script("Sub", "Plain")->GetParent(), nullptr);
}

TEST_F(QvClassTest, ParentPropertyRenumbersDescendants) {
  QvClass* base = Script("Base", "QvObject");
  QvClass* child = Script("Child", "Base");
  QvClass* sibling = Script("Sibling", "Base");
  QvProperty* c = child->AddProperty("c", "testint", 1, "Base");
  QvProperty* s = sibling->AddProperty("s", "testint", 1, "Base");
  EXPECT_EQ(c->m_nOffset, 0u);
  // A class's slots come after those of its ancestors, so p takes slot 0 and both c and s move
  // from 0 to 1.
  base->AddProperty("p", "testint", 1, "Base");
  EXPECT_EQ(c->m_nOffset, 1u);
  EXPECT_EQ(s->m_nOffset, 1u);  // siblings share numbers
  EXPECT_EQ(base->GetPropertyNum(), 1u);
}

TEST_F(QvClassTest, LookupStopsAtANonInheritableDescriptor) {
  QvClass* base = Script("Base", "QvObject");
  QvClass* child = Script("Child", "Base");
  // Parent and child may both declare x; the nearest one wins.
  QvProperty* far = base->AddProperty("x", "testint", 1, "Base");
  QvProperty* near = child->AddProperty("x", "testint", 1, "Base");
  EXPECT_EQ(child->FindProperty("x"), near);
  // Clearing the flag does not uncover the parent's x. The search meets the child's descriptor
  // first and gives up there, even when it starts at the child itself.
  near->ClearPropFlags(QvPF_INHERITABLE);
  EXPECT_EQ(child->FindProperty("x"), nullptr);
  EXPECT_EQ(base->FindProperty("x"), far);
  EXPECT_EQ(Script("Grandchild", "Child")->FindProperty("x"), nullptr);
  EXPECT_NE(TestObject::StaticGetNativeClass()->FindNativeProperty("Value"), nullptr);
  // The search climbs from the script class into its native parent and returns the very same
  // descriptor, not a copy.
  EXPECT_EQ(Script("Sub", "TestObject")->FindNativeProperty("value"),
            TestObject::StaticGetNativeClass()->FindNativeProperty("Value"));
}

// The stand-in int descriptor is a class of its own name: the real descriptors can be made
// beside it, and it still reads as an int descriptor.
TEST_F(QvClassTest, StandInDescriptorSharesTheProcessWithTheRealOne) {
  QvClass* real = QvIntProperty::StaticGetNativeClass();
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->GetName(), TName("QvIntProperty"));
  EXPECT_TRUE(TestIntProperty::StaticGetNativeClass()->Is(real));
}

TEST_F(QvClassTest, ConstructionBuildsValuesParentFirstWithDefaults) {
  QvClass* base = Script("Base", "QvObject");
  QvClass* leaf = Script("Leaf", "Base");
  static_cast<TestIntProperty*>(base->AddProperty("p", "testint", 1, "Base"))->m_DefaultValue = 7;
  // A type can be given by its short name or by its descriptor's class name.
  static_cast<TestIntProperty*>(leaf->AddProperty("q", "TestIntProperty", 2, "Base"))->m_DefaultValue = 9;
  QvObject* object = leaf->ConstructObject();
  ASSERT_NE(object, nullptr);
  // An object carries two classes: the native one it was built as and the script one it was
  // constructed through.
  EXPECT_EQ(object->GetNativeClass(), QvObject::StaticGetNativeClass());
  EXPECT_EQ(object->GetClass(), leaf);
  EXPECT_EQ(object->GetClassName(), TName("Leaf"));
  ASSERT_EQ(object->GetDynamicValueNum(), 2u);
  EXPECT_EQ(IntAt(object, 0), 7);
  // Both elements share slot 1, and the default fills the second one too.
  EXPECT_EQ(static_cast<int*>(object->GetDynamicValue(1))[1], 9);
  EXPECT_EQ(object->GetDynamicValue(2), nullptr);
  // With no native class above it there is nothing to build the object from.
  EXPECT_EQ(Script("Orphan", "Missing")->ConstructObject(), nullptr);
}

TEST_F(QvClassTest, LiveInstancesFollowPropertiesAddedAndDeleted) {
  QvClass* base = Script("Base", "QvObject");
  QvClass* leaf = Script("Leaf", "Base");
  base->AddProperty("a", "testint", 1, "Base");
  QvProperty* l = leaf->AddProperty("l", "testint", 1, "Base");
  QvObject* b = base->ConstructObject();
  QvObject* x = leaf->ConstructObject();
  x->SetName("Leaf");  // named like its class: a walk by iterator would miss it
  *static_cast<int*>(x->GetDynamicValue(1)) = 42;

  // The new property lands between a and l, so the slots become a, b, l. The 42 moves from slot 1
  // to slot 2 and slot 1 starts at 0.
  auto* added = static_cast<TestIntProperty*>(base->AddProperty("b", "testint", 1, "Base"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(l->m_nOffset, 2u);
  EXPECT_EQ(b->GetDynamicValueNum(), 2u);
  ASSERT_EQ(x->GetDynamicValueNum(), 3u);
  EXPECT_EQ(IntAt(x, 2), 42);
  EXPECT_EQ(IntAt(x, 1), 0);

  // The slots shrink to b, l, which brings the 42 back to slot 1. The second call finds nothing
  // left to delete.
  EXPECT_TRUE(base->DelProperty("a"));
  EXPECT_FALSE(base->DelProperty("a"));
  EXPECT_EQ(l->m_nOffset, 1u);
  ASSERT_EQ(x->GetDynamicValueNum(), 2u);
  EXPECT_EQ(IntAt(x, 1), 42);
  EXPECT_EQ(b->GetDynamicValueNum(), 1u);
  // New objects must get the same layout that the live ones were moved to.
  EXPECT_EQ(leaf->ConstructObject()->GetDynamicValueNum(), 2u);
}

TEST_F(QvClassTest, ModifyReplacesPlainPropertiesOnly) {
  QvClass* c = Script("C", "QvObject");
  c->AddProperty("n", "testint", 1, "Base");
  // The descriptor is replaced by one with four elements; a name that was never declared is
  // refused rather than added.
  EXPECT_TRUE(c->ModifyProperty("n", "testint", 4, "Base"));
  EXPECT_EQ(c->FindProperty("n")->m_nDim, 4u);
  EXPECT_FALSE(c->ModifyProperty("missing", "testint", 1, "Base"));
}

TEST_F(QvClassTest, UnknownTypesDeclareNothing) {
  QvClass* c = Script("C", "QvObject");
  // Counted after the class exists, so a descriptor left behind by a failed declaration would show
  // up.
  const uint32_t live = GetLiveObjectCount();
  EXPECT_EQ(c->AddProperty("p", "nosuchtype", 1, "Base"), nullptr);
  EXPECT_EQ(c->AddProperty("p", "TestComp", 1, "Base"), nullptr);  // a class, but no descriptor
  EXPECT_EQ(GetLiveObjectCount(), live);
  EXPECT_EQ(c->GetPropertyNum(), 0u);
  EXPECT_EQ(c->AddNativeProperty("p", "nosuchtype", 0, 1, "Base"), nullptr);
  testing::internal::CaptureStdout();
  // A native class takes no dynamic properties.
  EXPECT_EQ(QvObject::StaticGetNativeClass()->AddProperty("p", "testint", 1, "Base"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("CoreError"), std::string::npos);
}

TEST_F(QvClassTest, TypeTableKeepsItsFirstRow) {
  QvClass::AddPropertyTypeClass("kind", "QvIntProperty", "Lists");
  // KIND and kind are the same key, so this row is dropped and the first one stands.
  QvClass::AddPropertyTypeClass("KIND", "Other", "Others");
  EXPECT_EQ(QvClass::GetPropertyTypeClassName("kind"), TName("QvIntProperty"));
  EXPECT_EQ(QvClass::GetPropertyListTypeClassName("kind"), TName("Lists"));
  EXPECT_EQ(QvClass::GetPropertyTypeClassName("nothing"), TName::INVALID);
  EXPECT_EQ(QvClass::GetPropertyListTypeClassName("nothing"), TName::INVALID);
}

TEST_F(QvClassTest, HookHearsDeclarationsButNotDuplicates) {
  std::vector<std::string> calls;
  QvClass::SetClassInfoResponsor(new RecordingResponsor(&calls));
  QvClass::SetClassInfoResponsor(QvClass::GetClassInfoResponsor());  // installing it again keeps it
  QvClass* base = Script("Base", "QvObject");
  QvClass* child = Script("Child", "Base");
  base->AddProperty("p", "testint", 2, "Base", 5);
  EXPECT_TRUE(base->AddFunction("Jump"));
  // The parent's Jump already covers this name, so it is refused and not reported to the hook.
  EXPECT_FALSE(child->AddFunction("jump"));
  EXPECT_TRUE(child->HasFunction("JUMP"));
  // A null name is accepted and recorded as an empty one, which explains the bare "function "
  // entry below.
  EXPECT_TRUE(child->AddFunction(static_cast<const char*>(nullptr)));
  child->DelFunction("Jump");  // only its own list
  EXPECT_TRUE(child->HasFunction("Jump"));
  // Child only ever saw the parent's entry, so removing it there removes it for both.
  base->DelFunction("Jump");
  EXPECT_FALSE(child->HasFunction("Jump"));
  EXPECT_EQ(calls, (std::vector<std::string>{"property p testint 2 5", "function Jump", "function "}));
  // The recorder points at the local vector, and a later declaration would write to it after this
  // test has returned.
  QvClass::SetClassInfoResponsor(nullptr);
}

TEST_F(QvClassTest, ScriptFunctionSlotsCopyAndRefuseBadFlags) {
  QvClass* c = Script("C", "QvObject");
  std::string name = "OnTick";
  EXPECT_TRUE(c->BindScriptFunction(SFF_TICK, name.c_str()));
  // Changing the source string afterwards shows that the slot holds its own copy.
  name[0] = 'X';
  EXPECT_STREQ(c->GetBindScriptFunction(SFF_TICK), "OnTick");
  EXPECT_TRUE(c->BindScriptFunction(SFF_TICK, "Again"));
  EXPECT_STREQ(c->GetBindScriptFunction(SFF_TICK), "Again");
  // Binding null empties the slot and still counts as success.
  EXPECT_TRUE(c->BindScriptFunction(SFF_TICK, nullptr));
  EXPECT_EQ(c->GetBindScriptFunction(SFF_TICK), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(c->BindScriptFunction(32, "Far"));
  EXPECT_FALSE(c->BindScriptFunction(-1, "Far"));
  EXPECT_FALSE(c->UnBindScriptFunction(99));
  // Reading with a bad flag is logged as well, so the four calls give four lines in call order.
  EXPECT_EQ(c->GetBindScriptFunction(32), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[CoreError] Script function flag [32] is out of range\n"
            "[CoreError] Script function flag [-1] is out of range\n"
            "[CoreError] Script function flag [99] is out of range\n"
            "[CoreError] Script function flag [32] is out of range\n");
}

TEST_F(QvClassTest, DefaultValuesGoThroughTheDescriptorOfTheirType) {
  QvClass* c = Script("C", "QvObject");
  c->AddProperty("n", "testint", 1, "Base");
  // Starts at -1 so that reading the default of 0 leaves a visible change.
  int value = -1;
  EXPECT_TRUE(QvComponent::StaticGetNativeClass()->GetPropDefaultValue("Priority", value));
  EXPECT_EQ(value, 0);
  // Objects constructed from now on start at 5.
  EXPECT_TRUE(c->SetPropDefaultValue("n", 5));
  EXPECT_EQ(c->ConstructObject()->GetDynamicValueNum(), 1u);
  EXPECT_EQ(IntAt(c->ConstructObject(), 0), 5);
  // A float is not what an int descriptor holds: refused, untouched.
  float f = 2.5f;
  EXPECT_FALSE(c->GetPropDefaultValue("n", f));
  EXPECT_FALSE(c->SetPropDefaultValue("n", 1.0f));
  EXPECT_EQ(f, 2.5f);
  EXPECT_FALSE(c->GetPropDefaultValue("missing", value));
}

TEST_F(QvClassTest, ClassInUseIsNotDestroyed) {
  // With deferral off a destroy takes effect inside the call, so its outcome can be checked on the
  // next line.
  EnableDeferredDestroyObject(false);
  QvClass* base = Script("Base", "QvObject");
  QvClass* leaf = Script("Leaf", "Base");
  QvObject* object = leaf->ConstructObject();
  testing::internal::CaptureStdout();
  // Base is held by its child class and Leaf by its object; the message is the same for both. Once
  // the object is gone, Leaf can go too.
  DestroyObject(base);
  DestroyObject(leaf);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[CoreError] Cann't destroy class [Base]: it still has objects or child classes\n"
            "[CoreError] Cann't destroy class [Leaf]: it still has objects or child classes\n");
  EXPECT_EQ(FindClass("Leaf"), leaf);
  DestroyObject(object);
  DestroyObject(leaf);
  EXPECT_EQ(FindClass("Leaf"), nullptr);
}

TEST_F(QvClassTest, ADestroyedClassTakesItsVersionsAndTheirClonesWithIt) {
  EnableDeferredDestroyObject(false);
  TestIntProperty::StaticGetNativeClass();  // class objects are made on first use, and kept
  QvPropertyVersion::StaticGetNativeClass();
  // Taken once the helper classes exist; made later, their class objects would be counted as
  // leaks.
  const uint32_t live = GetLiveObjectCount();
  QvClass* c = Script("Versioned", "QvObject");
  c->AddProperty("a", "testint", 1, "Base");
  c->RefreshVersion();
  c->AddProperty("b", "testint", 2, "Base");
  c->RefreshVersion();
  // Two refreshes with a property added between them leave one stored version, which must go with
  // the class.
  ASSERT_EQ(c->GetVersionNum(), 1);
  DestroyObject(c);
  EXPECT_EQ(FindClass("Versioned"), nullptr);
  EXPECT_EQ(GetLiveObjectCount(), live);
}

using QvClassDeathTest = QvClassTest;

// gtest runs suites named with the DeathTest suffix ahead of the others. Each pattern is a regular
// expression matched against the dying process's error output, hence the escaped parentheses.
TEST_F(QvClassDeathTest, BrokenInvariantsStop) {
  QvClass* c = Script("C", "QvObject");
  // The cast selects the overload that takes a class rather than a name.
  EXPECT_DEATH(c->Is(static_cast<const QvClass*>(nullptr)), "pParent");
  EXPECT_DEATH(TestObject::StaticGetNativeClass()->BindConstruct(&TestObject::Construct), "!m_pfnCons");
  EXPECT_DEATH(QvClass::CreateNativeClassObject("C", "QvObject", &TestObject::Construct),
               "pClass->GetName\\(\\) == QvClass::StaticGetNativeClassName\\(\\)");
}

}  // namespace

namespace {

TEST_F(QvClassTest, NativeComponentPropertiesAreMadeWithEachObject) {
  // The properties must be registered before the object is created, as its gun is built from the
  // descriptor.
  ArmedObject::RegisteProperties();
  auto* prop = static_cast<QvComponentProperty*>(ArmedObject::StaticGetNativeClass()->FindNativeProperty("Gun"));
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->m_nCompTypeName, TName("TestComp"));
  EXPECT_EQ(prop->m_nPriority, 4);
  auto* armed = static_cast<ArmedObject*>(CreateObject("ArmedObject"));
  ASSERT_NE(armed->m_pGun, nullptr);
  EXPECT_EQ(armed->m_pGun->GetOwner(), armed);
  // The priority set on the descriptor is handed on to the component.
  EXPECT_EQ(armed->m_pGun->Priority(), 4);
  EXPECT_EQ(armed->FindComponent("TestComp"), armed->m_pGun);
}

TEST_F(QvClassTest, DynamicComponentPropertyGivesEveryInstanceOneComponent) {
  EnableDeferredDestroyObject(false);
  QvClass* armed = Script("Armed", "TestObject");
  QvObject* early = armed->ConstructObject();
  // One object exists before the property and one is made after it; both must end up with a
  // component of their own at priority 2.
  EXPECT_TRUE(armed->AddComponentProperty("gun", "TestComp", "Base", 0, 2));
  QvObject* late = armed->ConstructObject();
  for (QvObject* object : {early, late}) {
    auto* gun = static_cast<QvComponent*>(object->GetDynamicValue(0));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetOwner(), object);
    EXPECT_EQ(gun->Priority(), 2);
  }
  // From here the trace counts destroyed components: one with late, a second when the property is
  // deleted and a third when early goes.
  Trace().clear();
  DestroyObject(late);  // its component goes once, with the owner, not again with the value
  EXPECT_EQ(Trace(), (std::vector<std::string>{"destroy:TestComp"}));
  EXPECT_TRUE(armed->DelProperty("gun"));  // removing the value destroys the component
  EXPECT_EQ(Trace().size(), 2u);
  EXPECT_EQ(early->FindComponent("TestComp"), nullptr);

  // A component still waiting for the frame's end goes with its owner at once.
  EXPECT_TRUE(armed->AddComponentProperty("gun", "TestComp", "Base", 0, 2));
  EnableDeferredDestroyObject(true);
  ActrualDestroyObject(early);
  EXPECT_EQ(Trace().size(), 3u);
  // The component went together with early, so emptying the queue must not destroy it again: the
  // count stays at 3.
  DestroyPendingObjects();
  EXPECT_EQ(Trace().size(), 3u);
}

// Giving instances their values creates objects; the table they are found in grows meanwhile.
TEST_F(QvClassTest, ComponentPropertyReachesInstancesWhileTheTableGrows) {
  QvClass* crowd = Script("Crowd", "TestObject");
  std::vector<QvObject*> instances;
  // Runs until the table is at capacity with no free entries among those counted, so the next
  // object created has to make it grow.
  while (GetObjectCount() < g_objects.m_uMaxNum || GetLiveObjectCount() < GetObjectCount()) {
    instances.push_back(crowd->ConstructObject());
  }
  // The first component made here grows the table while the instances are still being visited. A
  // walk that kept pointers into the old storage would break or miss objects.
  EXPECT_TRUE(crowd->AddComponentProperty("gun", "TestComp", "Base", 0, 2));
  for (QvObject* object : instances) {
    ASSERT_EQ(object->GetDynamicValueNum(), 1u);
    ASSERT_NE(object->GetDynamicValue(0), nullptr);
    ASSERT_EQ(static_cast<QvComponent*>(object->GetDynamicValue(0))->GetOwner(), object);
  }
}

TEST_F(QvClassTest, ListPropertiesCarryTheirElementDescriptor) {
  QvClass* c = Script("C", "QvObject");
  c->AddProperty("plain", "testint", 1, "Base");
  EXPECT_TRUE(c->AddPropertyList("items", "testint", 2, "Base"));
  EXPECT_FALSE(c->AddPropertyList("broken", "nosuchtype", 1, "Base"));
  auto* list = static_cast<QvListProperty*>(c->FindProperty("items"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_nOffset, 1u);
  EXPECT_EQ(list->m_nDim, 2u);
  ASSERT_NE(list->m_pPropType, nullptr);
  EXPECT_EQ(list->m_pPropType->GetName(), TName("testint"));
  // For a dynamic list the count stays on the list and its element descriptor has 1. The native
  // list further down passes its count of 3 to the element descriptor instead.
  EXPECT_EQ(list->m_pPropType->m_nDim, 1u);
  // Each modify call accepts only its own kind: the plain one refuses a list, and the list one
  // refuses a plain property or a missing name.
  EXPECT_FALSE(c->ModifyProperty("items", "testint", 1, "Base"));
  EXPECT_FALSE(c->ModifyPropertyList("plain", "testint", 1, "Base"));
  EXPECT_FALSE(c->ModifyPropertyList("missing", "testint", 1, "Base"));
  EXPECT_TRUE(c->ModifyPropertyList("items", "testint", 5, "Base"));
  EXPECT_EQ(c->FindProperty("items")->m_nDim, 5u);
  EXPECT_TRUE(TestObject::StaticGetNativeClass()->AddNativePropertyList("Native", "testint", 0, 3, "Base"));
  // The native list properties are gathered by this call, so it has to come before they are read.
  TestObject::StaticGetNativeClass()->CollectNativeObjectProperties();
  EXPECT_EQ(TestObject::StaticGetNativeClass()->GetNativeListProps().size(), 1u);
  EXPECT_EQ(static_cast<QvListProperty*>(TestObject::StaticGetNativeClass()->FindNativeProperty("Native"))
                ->m_pPropType->m_nDim,
            3u);
}

}  // namespace
