/*
 * Checks the byte format of saved objects, classes, descriptors and lists, and what reading those
 * bytes does to live objects and reference counts. A typical test builds a script class,
 * constructs an object, writes it to a byte vector, then changes either the class or the bytes
 * before a QvBinReader reads them back. The reader's final position shows whether it stayed in
 * step, and the live object count whether a failed read left anything behind. Classes and the
 * destruction trace outlive single steps, so class names carry the test's name and the trace is
 * cleared before it is compared.
 */
#include <gtest/gtest.h>

#include "Core/Object/QvComponent.h"
#include "support/PropertyFixture.h"

using namespace nsQV;
using namespace proptest;

namespace proptest {

// A native class whose construction makes a component and a list for it.
class TArmed : public QvObject {
  QV_CLASS(TArmed, QvObject)
  QvComponent* m_pGun = nullptr;
  // Made when the object is created and destroyed with it, like the component; the live count in
  // the travel test falls by three for that reason.
  QvPropertyList* m_pAmmo = nullptr;
  // A plain reference: setting it to null drops the referent without destroying a component that
  // another object owns.
  QvObject* m_pTarget = nullptr;
};

QV_IMPLEMENT_CLASS(TArmed)
void TArmed::RegisteProperties() {
  // The descriptors reach the members through byte offsets, so creating an object fills m_pGun and
  // m_pAmmo without any constructor code. This has to run before the native layout is refreshed
  // and before the first object is created, which is the order the test using it keeps.
  QvClass* c = StaticGetNativeClass();
  c->AddNativeComponentProperty("Gun", "TestComp", QV_OFFSET(TArmed, m_pGun), 1, "Base", 0, 1);
  c->AddNativePropertyList("Ammo", "int", QV_OFFSET(TArmed, m_pAmmo), 1, "Base");
  c->AddNativeProperty("Target", "Object", QV_OFFSET(TArmed, m_pTarget), 1, "Base");
}

}  // namespace proptest

namespace {

class RecordTest : public PropertyTest {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    // GoogleTest knows the current test only while one is running, so the prefix is taken here and
    // not in a static initialiser.
    m_Prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // A script class named after the test, so tests also pass when run in one process.
  QvClass* Script(const char* name, const char* parent = "QvObject") {
    return QvClass::CreateClassObject((m_Prefix + name).c_str(), parent);
  }
  QvClass* Existing(const char* name) { return FindClass((m_Prefix + name).c_str()); }
  std::string m_Prefix;
};

// ASSERT_TRUE leaves only this helper, so the calling test goes on after a failed set. The type is
// spelled out, as in Put<QvObject*>, where the argument is nullptr or a derived pointer, since
// deduction would otherwise pick that type instead of the object reference.
template <typename T>
void Put(QvObject* object, const char* name, const T& value) {
  ASSERT_TRUE(InternalSetPropValue(object, name, value, 0)) << name;
}
// Returns a value, so it can use EXPECT_TRUE but not ASSERT_TRUE. The value starts zeroed, so a
// failed read gives 0 or null and not an indeterminate value.
template <typename T>
T Get(QvObject* object, const char* name, uint32_t index = 0) {
  T value{};
  EXPECT_TRUE(InternalGetPropValue(object, name, value, index)) << name;
  return value;
}

TEST_F(RecordTest, GoldenRecordsOfNullAPlainObjectAndAnIntDescriptor) {
  EXPECT_EQ(Write([](QvSerializer& w) { w.DumpObject(nullptr); }), U32(0));
  QvObject* keep = CreateObject("QvObject");
  QvBinReader reader(Stream(U32(0)));
  reader << keep;
  EXPECT_NE(keep, nullptr);  // an empty record leaves an object pointer as it was

  keep->SetName("Foo");
  // Text is a four-byte length followed by the characters without a terminator. The record is 12
  // bytes of class name, two version words of 4, 7 bytes of object name and a closing word of 4,
  // which makes 31. The second version word is all ones for a native class, which has no script
  // layout.
  const auto foo = Cat({Text("QvObject"), U32(0), U32(0xFFFFFFFF), Text("Foo"), U32(0)});
  EXPECT_EQ(foo.size(), 31u);
  EXPECT_EQ(Write([&](QvSerializer& w) { w.DumpObject(keep); }), foo);
  QvBinReader fooReader(Stream(foo));
  QvObject* read = fooReader.LoadObject();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetName(), TName("Foo"));
  EXPECT_EQ(FindObject("Foo"), nullptr);  // read objects are not registered

  QvClass* c = Script("C");
  auto* prop = static_cast<QvIntProperty*>(c->AddProperty("hp", "int", 1, "Base"));
  prop->SetDefaultValue(12);
  QvProperty* record = prop;
  // The 12 right after the version words is the default value set above. Further on, 1, 4, Base,
  // 1, 7 and hp are Dim, Size, Group, SerializeCount, Flag and Name, in the order the layout lists
  // them.
  const auto expected = Cat({Text("QvIntProperty"), U32(0), U32(0xFFFFFFFF), U32(12), U32(0), U32(0), U32(1), U32(4),
                             Text("Base"), U32(1), U32(7), Text("hp"), U32(0)});
  EXPECT_EQ(Write([&](QvSerializer& w) { w << record; }), expected);
  QvBinReader propReader(Stream(expected));
  QvProperty* copy = nullptr;
  propReader << copy;
  ASSERT_NE(copy, nullptr);
  // Equality compares the descriptors' contents, as the copy is a separate object.
  EXPECT_TRUE(*copy == *prop);
  EXPECT_EQ(propReader.GetCurPos(), expected.size());
}

TEST_F(RecordTest, GoldenIntListBlockAndAOnePropertyClassRecord) {
  QvClass* c = Script("Holder");
  ASSERT_TRUE(c->AddPropertyList("items", "int", 1, "Base"));
  QvObject* holder = c->ConstructObject();
  auto* list = static_cast<QvInts*>(holder->GetPropertyList("items"));
  ASSERT_NE(list, nullptr);
  list->AddItem(7);
  list->AddItem(9);
  QvProperty* prop = c->FindProperty("items");
  // The leading size does not count itself: 0x26 is 38, and 4 + 38 gives the 42 bytes checked
  // below. The last three words are the item count 2 and the items 7 and 9.
  const auto block = Cat({U32(0x26), Text("QvInts"), U32(0), U32(0xFFFFFFFF), U32(0), U32(0), U32(2), U32(7), U32(9)});
  EXPECT_EQ(block.size(), 42u);
  EXPECT_EQ(Write([&](QvSerializer& w) { prop->SerializePropertyValue(w, holder->GetDynamicCell(0), false, holder); }),
            block);
  // A list dropped by a newer layout is skipped whole by its block size.
  prop->m_nSerializeCount = 0;
  // The extra word after the block makes an overrun visible: the stream has 46 bytes and the skip
  // has to stop at 42. No cell and no owner are passed, so nothing may be stored on this path.
  QvBinReader skipper(Stream(Cat({block, U32(5)})));
  prop->SerializePropertyValue(skipper, nullptr, true, nullptr);
  EXPECT_EQ(skipper.GetCurPos(), 42u);
  // The count is put back before the next read, which would otherwise skip the block again instead
  // of filling the list.
  prop->m_nSerializeCount = 1;
  // Read back, the items append after what the list holds.
  QvBinReader reader(Stream(block));
  prop->SerializePropertyValue(reader, holder->GetDynamicCell(0), false, holder);
  // The list held 7 and 9 and the block brings 7 and 9 again, so there are four items and index 3
  // is the second 9.
  EXPECT_EQ(list->ItemCount(), 4u);
  EXPECT_EQ(list->GetItem(3), 9);

  QvClass* k = Script("K");
  k->AddProperty("hp", "int", 1, "Base");
  QvObject* kRecord = k;
  const auto bytes = Write([&](QvSerializer& w) { w << kRecord; });
  const auto name = Text(k->GetName().GetString());
  // The single byte after the version words is the native flag, 0 for a script class; a later test
  // sets it to 1 to have the record refused.
  const auto head = Cat({Text("QvClass"), U32(0), U32(0xFFFFFFFF), std::vector<uint8_t>(1, 0), name, U32(0)});
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
  // It ends with parent, next (the sibling made before it) and child, one descriptor record and no function names.
  QvProperty* hp = k->FindProperty("hp");
  // The descriptor is written on its own and compared as part of the tail, so this check does not
  // depend on the descriptor's own format, which has its own golden test.
  const auto hpRecord = Write([&](QvSerializer& w) { w << hp; });
  const auto tail =
      Cat({Text("QvObject"), Text((m_Prefix + "Holder").c_str()), Text(""), U32(1), hpRecord, U32(0)});
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - tail.size(), bytes.end()), tail);
  // Both numbers are 0 although this test never calls RefreshVersion on the class.
  EXPECT_EQ(k->GetVersionNum(), 0);
  EXPECT_EQ(k->GetNativeVersionNum(), 0);
}

// One saved object, a layout change, then the old record read into the new layout.
struct Migration {
  // Used in the order of the fields: before declares version 0, fill sets the values to be saved,
  // after makes the change that becomes version 1, and check looks at the object read from the old
  // record. The steps are plain function pointers, so the lambdas given for them cannot capture
  // anything; what they need comes through the argument.
  const char* change;
  void (*before)(QvClass*);
  void (*fill)(QvObject*);
  void (*after)(QvClass*);
  void (*check)(QvObject*);
};

TEST_F(RecordTest, RecordsSavedUnderAnOlderLayoutReadIntoTheCurrentOne) {
  const Migration cases[] = {
      {"remove b, add c",
       [](QvClass* k) {
         k->AddProperty("a", "int", 1, "Base");
         k->AddProperty("b", "int", 2, "Base");
       },
       [](QvObject* o) {
         Put(o, "a", 11);
         ASSERT_TRUE(InternalSetPropValue(o, "b", 21, 0));
         ASSERT_TRUE(InternalSetPropValue(o, "b", 22, 1));
       },
       [](QvClass* k) {
         // The record still holds both elements of b, 21 and 22, which no longer have a place.
         // They must be consumed all the same, or the reader's end position would be wrong. The
         // new c is not in the record and so keeps its default of 0.5.
         k->DelProperty("b");
         static_cast<QvFloatProperty*>(k->AddProperty("c", "float", 1, "Base"))->SetDefaultValue(0.5f);
       },
       [](QvObject* o) {
         EXPECT_EQ(Get<int>(o, "a"), 11);
         EXPECT_EQ(Get<float>(o, "c"), 0.5f);
       }},
      {"Dim 4 to 2",
       [](QvClass* k) { k->AddProperty("d", "int", 4, "Base"); },
       [](QvObject* o) {
         for (uint32_t i = 0; i < 4; ++i) InternalSetPropValue(o, "d", int(i + 1), i);
       },
       [](QvClass* k) { k->ModifyProperty("d", "int", 2, "Base"); },
       [](QvObject* o) {
         // Four values, 1 to 4, are in the record and two places are left: the first two are kept,
         // and the others are read past without being stored.
         EXPECT_EQ(Get<int>(o, "d", 0), 1);
         EXPECT_EQ(Get<int>(o, "d", 1), 2);
       }},
      {"int to float",
       [](QvClass* k) { k->AddProperty("t", "int", 1, "Base"); },
       [](QvObject* o) { Put(o, "t", 5); },
       [](QvClass* k) {
         k->ModifyProperty("t", "float", 1, "Base");
         // The saved 5 is not converted to 5.0. A value whose type has changed is dropped, and the
         // property shows its new default of 2.0.
         static_cast<QvFloatProperty*>(k->FindProperty("t"))->SetDefaultValue(2.0f);
       },
       [](QvObject* o) { EXPECT_EQ(Get<float>(o, "t"), 2.0f); }},
      {"reorder",
       [](QvClass* k) {
         k->AddProperty("x", "int", 1, "Base");
         k->AddProperty("y", "name", 1, "Base");
       },
       [](QvObject* o) {
         Put(o, "x", 3);
         Put(o, "y", TName("why"));
       },
       [](QvClass* k) {
         // Deleting x and adding it again puts it behind y, while the record still has x first.
         // Values are matched by name, so a match by position would fail here.
         k->DelProperty("x");
         k->AddProperty("x", "int", 1, "Base");
       },
       [](QvObject* o) {
         EXPECT_EQ(Get<int>(o, "x"), 3);
         EXPECT_EQ(Get<TName>(o, "y"), TName("why"));
       }},
  };
  int n = 0;
  for (const Migration& m : cases) {
    SCOPED_TRACE(m.change);
    // A new class for each case, named M0, M1 and so on, so that each starts without earlier
    // versions and reaches exactly version 1 after its change.
    QvClass* k = Script(("M" + std::to_string(n++)).c_str());
    m.before(k);
    k->RefreshVersion();
    QvObject* saved = k->ConstructObject();
    m.fill(saved);
    const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(saved); });
    m.after(k);
    k->RefreshVersion();
    EXPECT_EQ(k->GetVersionNum(), 1);
    k->RefreshVersion();  // unchanged: the number stays
    EXPECT_EQ(k->GetVersionNum(), 1);
    QvBinReader reader(Stream(bytes));
    QvObject* loaded = reader.LoadObject();
    ASSERT_NE(loaded, nullptr);
    // The end position proves that values without a place in the new layout were stepped over in
    // full, which the value checks alone might not show.
    EXPECT_EQ(reader.GetCurPos(), bytes.size());
    EXPECT_FALSE(reader.IsFailed());
    m.check(loaded);
  }
}

TEST_F(RecordTest, ValuesFindTheirPlacesAfterDeclarationsMovedThemSinceTheRefresh) {
  // Version 0 places a at slot 0 and b at slot 1. Removing a moves b to slot 0 before the
  // object is written; adding z to the parent moves b back to slot 1 and puts z at slot 0
  // before it is read. No refresh runs in between.
  QvClass* base = Script("Base");
  QvClass* k = Script("K", base->GetName().GetString());
  k->AddProperty("a", "int", 1, "Base");
  k->AddProperty("b", "int", 1, "Base");
  // Fixes version 0 with both a and b. The changes that follow move slots without making a new
  // version, so a reader that trusted the slots stored with version 0 would put the 7 in the wrong
  // place.
  k->RefreshVersion();
  k->DelProperty("a");
  QvObject* saved = k->ConstructObject();
  Put(saved, "b", 7);
  const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(saved); });
  base->AddProperty("z", "int", 1, "Base");
  QvBinReader reader(Stream(bytes));
  QvObject* loaded = reader.LoadObject();
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetCurPos(), bytes.size());
  EXPECT_EQ(Get<int>(loaded, "b"), 7);
  // The record knows nothing of z, so it must read 0; a 7 here would mean that b was stored by its
  // slot at writing time.
  EXPECT_EQ(Get<int>(loaded, "z"), 0);
}

TEST_F(RecordTest, UnchangedRefreshesKeepTheObjectTableAndChainsRoundTrip) {
  QvClass* k = Script("K");
  k->AddProperty("a", "int", 1, "Base");
  k->RefreshVersion();
  // Counted after the first refresh, which makes the version 0 objects. A further refresh that
  // built a version and kept it would raise this number a hundredfold below.
  const uint32_t objects = GetLiveObjectCount();
  for (int i = 0; i < 100; ++i) k->RefreshVersion();
  EXPECT_EQ(GetLiveObjectCount(), objects);
  EXPECT_EQ(k->GetVersionNum(), 0);
  k->AddProperty("b", "float", 1, "Base");
  k->RefreshVersion();
  k->AddProperty("c", "name", 1, "Base");
  k->RefreshVersion();
  QvPropertyVersion* chain = k->m_pPropertyVersion;
  ASSERT_EQ(chain->m_nVersion, 2);
  const auto bytes = Write([&](QvSerializer& w) { w << chain; });
  QvBinReader reader(Stream(bytes));
  QvPropertyVersion* copy = nullptr;
  reader << copy;
  std::vector<int> numbers, sizes;
  // The chain runs from the newest version to the oldest through m_pPrevVersion. Version 2 has a,
  // b and c, version 1 has a and b, and version 0 has a, so the sizes are 3, 2 and 1.
  for (QvPropertyVersion* v = copy; v; v = v->m_pPrevVersion) {
    numbers.push_back(v->m_nVersion);
    sizes.push_back(int(v->m_lVersionProps.size()));
  }
  EXPECT_EQ(numbers, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(sizes, (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(*copy == *chain);
  // The copy was read on its own and belongs to no class, so the test has to destroy the whole
  // chain itself.
  DestroyVersionChain(copy);
}

TEST_F(RecordTest, ClassRecordsLoadOnceUnderTheirParentAndReachTheHook) {
  QvClass* base = Script("Base");
  base->AddProperty("hp", "int", 1, "Base");
  QvClass* derived = Script("Derived", base->GetName().GetString());
  derived->AddProperty("tag", "name", 1, "Base");
  derived->AddFunction("OnHit");
  QvObject* record = derived;
  const auto bytes = Write([&](QvSerializer& w) { w << record; });

  testing::internal::CaptureStdout();
  QvBinReader again(Stream(bytes));
  EXPECT_EQ(again.LoadObject(), nullptr);  // the name is taken: refused, not a stop
  EXPECT_NE(testing::internal::GetCapturedStdout().find("CoreError"), std::string::npos);
  EXPECT_EQ(Existing("Derived"), derived);

  // Under a new name it loads, links under its parent and is laid out after it.
  std::vector<uint8_t> renamed = bytes;
  const std::string from = derived->GetName().GetString();
  const std::string to = m_Prefix + "Rerived";
  // The new name must be exactly as long as the old one, since the length in front of each text
  // and the block sizes are left as they are.
  ASSERT_EQ(from.size(), to.size());
  // The position is not advanced after a replacement: the text there no longer matches, so the
  // next search moves on by itself.
  for (size_t at = 0; (at = std::string(renamed.begin(), renamed.end()).find(from, at)) != std::string::npos;) {
    std::copy(to.begin(), to.end(), renamed.begin() + at);
  }
  std::vector<std::string> calls;
  qvtest::Trace().clear();
  // Logs each property as name:type and each function by its name, in the order the loaded class
  // reports them.
  struct Hook : QvIClassInfoResponsor {
    std::vector<std::string>* calls;
    void OnAddProperty(QvClass*, const TName& n, const TName& t, uint32_t, const TName&, uint32_t) override {
      calls->push_back(std::string(n.GetString()) + ":" + t.GetString());
    }
    void OnAddFunction(QvClass*, const TName& n) override { calls->push_back(n.GetString()); }
  };
  auto* hook = new Hook;
  hook->calls = &calls;
  QvClass::SetClassInfoResponsor(hook);
  QvBinReader reader(Stream(renamed));
  QvObject* loaded = reader.LoadObject();
  // The responsor is set for the whole class system and points at a vector local to this test, so
  // it has to be removed before the vector goes, and before later steps add to the log.
  QvClass::SetClassInfoResponsor(nullptr);
  ASSERT_NE(loaded, nullptr);
  auto* cls = static_cast<QvClass*>(loaded);
  EXPECT_EQ(Existing("Rerived"), cls);
  EXPECT_EQ(cls->GetParent(), base);
  // The parent's hp takes slot 0, so the first property of the derived class is at 1. Without the
  // parent link it would start at 0 and share the slot with hp.
  EXPECT_EQ(cls->FindProperty("tag")->m_nOffset, 1u);
  EXPECT_EQ(calls, (std::vector<std::string>{"tag:name", "OnHit"}));
  QvObject* instance = cls->ConstructObject();
  Put(instance, "tag", TName("t"));
  Put(instance, "hp", 4);
  EXPECT_EQ(Get<int>(instance, "hp"), 4);

  // A record that says its class is native is a failed read.
  std::vector<uint8_t> native = bytes;
  // The native flag follows the class name and the two version words: 11 bytes of text and 8 of
  // versions put it at index 19.
  native[Text("QvClass").size() + 8] = 1;
  testing::internal::CaptureStdout();
  QvBinReader nativeReader(Stream(native));
  EXPECT_EQ(nativeReader.LoadObject(), nullptr);
  testing::internal::GetCapturedStdout();
  QvObject* nativeClass = QvObject::StaticGetNativeClass();
  testing::internal::CaptureStdout();
  // A native class is not written as a class record: DumpObject returns false but still stores the
  // empty record, a zero word, so the stream stays readable.
  EXPECT_EQ(Write([&](QvSerializer& w) { EXPECT_FALSE(w.DumpObject(nativeClass)); }), U32(0));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("CoreError"), std::string::npos);

  // A descriptor record of a class that does not exist ends the read: how far it went is unknown.
  std::vector<uint8_t> unknown = renamed;
  const size_t own = std::string(unknown.begin(), unknown.end()).rfind("QvNameProperty");
  ASSERT_NE(own, std::string::npos);
  // Changes the P to an X, giving QvNameXroperty. The last occurrence is used because it is the
  // class name of the descriptor record itself, and the length stays valid.
  unknown[own + 6] = 'X';
  testing::internal::CaptureStdout();
  QvBinReader unknownReader(Stream(unknown));
  EXPECT_EQ(unknownReader.LoadObject(), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("CoreError"), std::string::npos);
  EXPECT_TRUE(unknownReader.IsFailed());
}

TEST_F(RecordTest, ObjectReferencesAreCountedThroughSetReplaceClearAndReads) {
  QvClass* k = Script("Owner");
  k->AddProperty("ref", "Object", 1, "Base");
  k->AddComponentProperty("gun", "TestComp", "Base", 0, 3);
  QvObject* owner = k->ConstructObject();
  AttachToGCRoot(owner);
  QvObject* a = CreateObject("QvObject");
  QvObject* b = CreateObject("QvObject");
  Put<QvObject*>(owner, "ref", a);
  EXPECT_EQ(RefCount(a), 1);
  Put<QvObject*>(owner, "ref", a);
  // Setting the same object again must leave the count at 1. Releasing the old reference before
  // counting the new one would drop it to 0 and destroy the object being set.
  EXPECT_EQ(RefCount(a), 1);
  // The slot is noted while the object is alive: afterwards the pointer may not be read, and
  // looking up the slot is the way to see that the object has gone.
  const uint32_t aSlot = a->GetIndex();
  Put<QvObject*>(owner, "ref", b);  // a's last reference goes, and a with it
  EXPECT_EQ(GetObjectByIdx(aSlot), nullptr);
  EXPECT_EQ(RefCount(b), 1);
  EXPECT_TRUE(Collect());
  EXPECT_EQ(Get<QvObject*>(owner, "ref"), b);  // still held

  // A component held by reference is dropped, not destroyed.
  QvObject* other = CreateObject("QvObject");
  AttachToGCRoot(other);
  QvComponent* attached = other->AddObjectComponent("OtherComp", 0);
  ASSERT_NE(attached, nullptr);
  const uint32_t bSlot = b->GetIndex();
  Put<QvObject*>(owner, "ref", attached);
  // Replacing a counted object by a component still releases the counted one, though the component
  // itself is not counted.
  EXPECT_EQ(GetObjectByIdx(bSlot), nullptr);
  Put<QvObject*>(owner, "ref", nullptr);
  EXPECT_EQ(other->FindComponent("OtherComp"), attached);
  EXPECT_TRUE(Collect());
  EXPECT_EQ(other->FindComponent("OtherComp"), attached);

  // Reading releases what the cell held first.
  QvObject* c = CreateObject("QvObject");
  c->SetName("C");
  Put<QvObject*>(owner, "ref", c);
  k->RefreshVersion();
  const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(owner); });
  QvBinReader reader(Stream(bytes));
  QvObject* into = owner;
  const uint32_t cSlot = c->GetIndex();
  // The pointer already names an object, so the record is read into that owner in place and no new
  // owner is made.
  reader << into;
  QvObject* fresh = Get<QvObject*>(owner, "ref");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetObjectByIdx(cSlot), fresh);  // c went first: its slot is the one reused
  EXPECT_EQ(fresh->GetName(), TName("C"));
  EXPECT_EQ(RefCount(fresh), 1);
  EXPECT_TRUE(Collect());
  EXPECT_EQ(Get<QvObject*>(owner, "ref"), fresh);
  // The component was read into the one the owner has.
  auto* gun = static_cast<QvComponent*>(Get<QvObject*>(owner, "gun"));
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->GetOwner(), owner);
  EXPECT_EQ(owner->FindComponent("TestComp"), gun);

  // The owner goes once, its component with it, and its reference is released.
  qvtest::Trace().clear();
  const uint32_t freshSlot = fresh->GetIndex();
  // The root's hold was the last one, so the owner goes at once and not at the next collection.
  // The trace has one entry, which shows that its component was destroyed once and not a second
  // time through the gun cell.
  DetachFromGCRoot(owner);
  EXPECT_EQ(qvtest::Trace(), (std::vector<std::string>{"destroy:TestComp"}));
  EXPECT_EQ(GetObjectByIdx(freshSlot), nullptr);
  EXPECT_TRUE(Collect());
}

// Components, classes and other uncounted objects can go while cells hold them: the cells then
// read, and save, as null.
TEST_F(RecordTest, AnUncountedReferentDestroyedElsewhereReadsAndSavesAsNull) {
  QvClass* k = Script("Holder");
  k->AddProperty("ref", "Object", 1, "Base");
  k->AddProperty("refs", "Object", 2, "Base");
  k->AddPropertyList("items", "Object", 1, "Base");
  QvObject* holder = k->ConstructObject();
  QvObject* other = CreateObject("QvObject");
  QvComponent* gun = other->AddObjectComponent("OtherComp", 0);
  QvClass* held = Script("Held");
  Put<QvObject*>(holder, "ref", gun);
  // Uses element 1 so that the check covers an array cell other than the first. The cast is needed
  // to store the class as an object reference.
  ASSERT_TRUE(InternalSetPropValue(holder, "refs", static_cast<QvObject*>(held), 1));
  auto* items = static_cast<QvObjects*>(holder->GetPropertyList("items"));
  ASSERT_TRUE(items->AddItem(holder, gun));
  other->RemoveObjectComponent("OtherComp");
  DestroyObject(held);
  EXPECT_EQ(Get<QvObject*>(holder, "ref"), nullptr);
  EXPECT_EQ(Get<QvObject*>(holder, "refs", 1), nullptr);
  // The item is not removed when its referent goes: the count stays 1 and the place reads as null,
  // so the indexes of other items would not shift.
  EXPECT_EQ(items->ItemCount(), 1u);
  EXPECT_EQ(items->GetItem(0), nullptr);
  k->RefreshVersion();
  const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(holder); });
  QvBinReader reader(Stream(bytes));
  QvObject* copy = nullptr;
  reader << copy;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Get<QvObject*>(copy, "ref"), nullptr);
  EXPECT_EQ(Get<QvObject*>(copy, "refs", 1), nullptr);
}

// What a component holds is recorded as held from the root: the exit's release of the root's
// records may destroy it before the component's owner goes, in either order of attachment.
TEST_F(RecordTest, ExitReleasesWhatComponentsHoldInEitherOrder) {
  QvClass* k = Script("Sight", "TestComp");
  k->AddProperty("target", "Object", 1, "Base");
  // Both owners are built before the one ExitGC call. In the first pass the target is set before
  // the owner is attached to the root, in the second after it, so the root's records come in both
  // orders.
  for (bool targetFirst : {true, false}) {
    QvObject* owner = CreateObject("QvObject");
    auto* sight = static_cast<QvComponent*>(k->ConstructObject());
    sight->SetName("Sight");
    if (!targetFirst) AttachToGCRoot(owner);
    ASSERT_EQ(owner->AddObjectComponent(sight), sight);
    Put<QvObject*>(sight, "target", CreateObject("QvObject"));
    if (targetFirst) AttachToGCRoot(owner);
  }
  testing::internal::CaptureStdout();
  ExitGC();
  EXPECT_NE(testing::internal::GetCapturedStdout().find(" leak object:= 0\n"), std::string::npos);
}

// A collection destroys an unreachable cycle whatever still counts its members: a member goes
// while the other's cells hold it, and the other must not read it when it goes in turn.
TEST_F(RecordTest, CyclesThroughObjectCellsAreCollectedWithoutReadingTheGone) {
  QvClass* k = Script("Node");
  k->AddProperty("next", "Object", 1, "Base");
  k->AddPropertyList("others", "Object", 1, "Base");
  // Taken before the cycle exists. It adds three holds, two on b through next and others and one
  // on a, and the list must be back at this number once their releases have cancelled them.
  const uint32_t refs = GetRefListCount();
  QvObject* a = k->ConstructObject();
  QvObject* b = k->ConstructObject();
  Put<QvObject*>(a, "next", b);
  Put<QvObject*>(b, "next", a);
  ASSERT_TRUE(static_cast<QvObjects*>(a->GetPropertyList("others"))->AddItem(a, b));
  const uint32_t aSlot = a->GetIndex(), bSlot = b->GetIndex();
  // The result is not checked here: the releases made while the two objects go may leave records
  // behind, and the second collection has to find those balanced.
  Collect();
  EXPECT_EQ(GetObjectByIdx(aSlot), nullptr);
  EXPECT_EQ(GetObjectByIdx(bSlot), nullptr);
  EXPECT_TRUE(Collect());  // the releases made on the way cancel the cycle's records
  EXPECT_EQ(GetRefListCount(), refs);
}

TEST_F(RecordTest, NativeComponentsAndListsLiveAndTravelWithTheirOwner) {
  TArmed::RegisteProperties();
  // Takes the native layout after the properties are declared, so that a record of the class
  // includes the component, the list and the target.
  TArmed::StaticGetNativeClass()->RefreshVersion();
  auto* armed = static_cast<TArmed*>(CreateObject("TArmed"));
  ASSERT_NE(armed->m_pGun, nullptr);
  ASSERT_NE(armed->m_pAmmo, nullptr);
  EXPECT_EQ(armed->m_pGun->GetOwner(), armed);
  static_cast<QvInts*>(armed->m_pAmmo)->AddItem(30);
  armed->m_pGun->SetName("TestComp");
  armed->m_pGun->SetPriority(6);
  const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(armed); });
  QvBinReader reader(Stream(bytes));
  auto* copy = static_cast<TArmed*>(reader.LoadObject());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<QvInts*>(copy->m_pAmmo)->GetItem(0), 30);
  EXPECT_EQ(copy->m_pGun->Priority(), 6);  // read into the component it was made with
  EXPECT_EQ(reader.GetCurPos(), bytes.size());

  // A native object member holding a component lets go of it without destroying it.
  ASSERT_TRUE(InternalSetPropValue(copy, "Target", armed->m_pGun, 0));
  ASSERT_TRUE(InternalSetPropValue(copy, "Target", static_cast<QvObject*>(nullptr), 0));
  EXPECT_EQ(armed->FindComponent("TestComp"), armed->m_pGun);

  // Counted while the copy, its component and its list are alive, and after the target was
  // cleared, so that the fall of three comes from destroying the copy alone.
  const uint32_t live = GetLiveObjectCount();
  qvtest::Trace().clear();
  ActrualDestroyObject(copy);
  EXPECT_EQ(qvtest::Trace(), (std::vector<std::string>{"destroy:TestComp"}));
  EXPECT_EQ(GetLiveObjectCount(), live - 3);  // the object, its component and its list
}

TEST_F(RecordTest, FunctionDescriptorsAreStoredWithoutADefaultValue) {
  // The function descriptor's layout is taken before the name descriptor declares its default.
  std::vector<TName> layout;
  // Walks the stored layout and not the class's current declarations, so it shows what was fixed
  // when the layout was taken, inherited properties included.
  for (QvProperty* prop : QvFunctionProperty::StaticGetNativeClass()->m_pNativePropertyVersion->m_lVersionProps) {
    layout.push_back(prop->GetName());
  }
  EXPECT_EQ(layout, (std::vector<TName>{"Offset", "Dim", "Size", "Group", "SerializeCount", "Flag", "Name"}));
  QvClass* k = Script("Calls");
  QvProperty* prop = k->AddProperty("onHit", "function", 1, "Base");
  const auto expected = Cat({Text("QvFunctionProperty"), U32(0), U32(0xFFFFFFFF), U32(0), U32(0), U32(1), U32(4),
                             Text("Base"), U32(1), U32(7), Text("onHit"), U32(0)});
  EXPECT_EQ(Write([&](QvSerializer& w) { w << prop; }), expected);
  // Vec3 descriptors and lists, added after the start-up order, can be written too.
  EXPECT_EQ(QvVec3Property::StaticGetNativeClass()->GetNativeVersionNum(), 0);
  EXPECT_EQ(QvVec3s::StaticGetNativeClass()->GetNativeVersionNum(), 0);
  EXPECT_EQ(QvFunctions::StaticGetNativeClass()->GetNativeVersionNum(), 0);
}

TEST_F(RecordTest, CyclesAreWrittenClonedAndComparedWithoutEnd) {
  QvClass* k = Script("Node");
  k->AddProperty("next", "Object", 1, "Base");
  k->RefreshVersion();
  QvObject* a = k->ConstructObject();
  QvObject* b = k->ConstructObject();
  Put<QvObject*>(a, "next", b);
  Put<QvObject*>(b, "next", a);
  // Writing reports an error where the cycle closes and stores an empty record there, so the
  // result is a, then b, then null. Cloning and comparing must stop in the same way although both
  // follow the references.
  testing::internal::CaptureStdout();
  const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(a); });
  EXPECT_NE(testing::internal::GetCapturedStdout().find("CoreError"), std::string::npos);
  QvBinReader reader(Stream(bytes));
  QvObject* copy = reader.LoadObject();
  ASSERT_NE(copy, nullptr);
  QvObject* second = Get<QvObject*>(copy, "next");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Get<QvObject*>(second, "next"), nullptr);  // where the cycle closed
  QvObject* clone = a->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(*clone == *a);
}

TEST_F(RecordTest, RecordsNestNoDeeperThanTheReaderAllows) {
  QvClass* k = Script("Link");
  k->AddProperty("next", "Object", 1, "Base");
  k->RefreshVersion();
  QvObject* head = k->ConstructObject();
  AttachToGCRoot(head);
  QvObject* tail = head;
  // Makes 81 objects in a row counting the head, well past the bound of 64. Each link is held only
  // by the one before it, so attaching the head to the root keeps the whole chain.
  for (int i = 0; i < 80; ++i) {
    QvObject* link = k->ConstructObject();
    Put<QvObject*>(tail, "next", link);
    tail = link;
  }
  testing::internal::CaptureStdout();
  const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(head); });
  EXPECT_NE(testing::internal::GetCapturedStdout().find("nested too deep"), std::string::npos);
  QvBinReader reader(Stream(bytes));
  QvObject* copy = reader.LoadObject();
  int depth = 0;
  for (QvObject* link = copy; link; link = Get<QvObject*>(link, "next")) ++depth;
  // The writer cuts the chain at the bound and stores an empty record in its place, so what it
  // writes can be read back to the last byte.
  EXPECT_EQ(depth, 64);
  EXPECT_EQ(reader.GetCurPos(), bytes.size());

  // A hand-made record nesting past the bound is refused, not followed.
  std::vector<uint8_t> deep = U32(0);
  // Starts from an empty record and wraps it a hundred times. Each layer has the class name, two
  // version words of 0, an empty name, the block size, the inner record and a closing word. The
  // size must be that of the record before it is wrapped, which is why it is taken inside the same
  // expression.
  for (int i = 0; i < 100; ++i) {
    deep = Cat({Text(k->GetName().GetString()), U32(0), U32(0), Text(""), U32(uint32_t(deep.size())), deep, U32(0)});
  }
  testing::internal::CaptureStdout();
  QvBinReader deepReader(Stream(deep));
  deepReader.LoadObject();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("nest too deep"), std::string::npos);
  // Just a limit is checked: where a refused record leaves the reader is not fixed, but it may not
  // run past the end of its stream.
  EXPECT_LE(deepReader.GetCurPos(), deep.size());
}

TEST_F(RecordTest, DeclarationsThatCannotHoldAValueAreRefused) {
  QvClass* k = Script("Bad");
  testing::internal::CaptureStdout();
  EXPECT_EQ(k->AddProperty("none", "Object", 0, "Base"), nullptr);
  QvProperty* many = k->AddProperty("guns", "Component", 2, "Base");
  EXPECT_EQ(many, nullptr);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("CoreError"), std::string::npos);
  // A refused declaration must not leave a half-made property in the class, so the count is still
  // 0.
  EXPECT_EQ(k->GetPropertyNum(), 0u);
}

TEST_F(RecordTest, ElementCountsPastTheBoundAreRefusedFromDeclarationsAndFiles) {
  QvClass* k = Script("Huge");
  testing::internal::CaptureStdout();
  EXPECT_EQ(k->AddProperty("all", "int", 0xFFFFFFFFu, "Base"), nullptr);
  EXPECT_EQ(k->AddProperty("many", "Object", QV_MAX_PROPERTY_DIM + 1, "Base"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[CoreError] Cann't declare property [all] with 4294967295 elements\n"
            "[CoreError] Cann't declare property [many] with 65537 elements\n");
  // The bound itself is allowed. It is 65536, as the message above names 65537 for one more.
  EXPECT_NE(k->AddProperty("most", "int", QV_MAX_PROPERTY_DIM, "Base"), nullptr);

  // A descriptor record whose "Dim" was damaged to 2^32 - 1.
  const auto damaged = Cat({Text("QvIntProperty"), U32(0), U32(0xFFFFFFFF), U32(12), U32(0), U32(0), U32(0xFFFFFFFF),
                            U32(4), Text("Base"), U32(1), U32(7), Text("hp"), U32(0)});
  QvBinReader reader(Stream(damaged));
  QvProperty* read = nullptr;
  testing::internal::CaptureStdout();
  reader << read;
  // Declarations and files meet the same check and the same message. The record gives the name
  // after its Dim, so the descriptor has been read that far before it is refused.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CoreError] Cann't declare property [hp] with 4294967295 elements\n");
  EXPECT_EQ(read, nullptr);
}

struct ListCase {
  const char* type;
  const char* listClass;
};

// Runs one sequence for a list type: add two items, replace the second, remove the first. The zero
// argument is what a get past the end must return. For bools the values are false, true and false,
// so replacing six by eight is still a visible change.
template <typename L, typename T>
void CheckList(QvPropertyList* list, T five, T six, T eight, T zero) {
  auto* typed = static_cast<L*>(list);
  EXPECT_TRUE(typed->AddItem(five));
  EXPECT_TRUE(typed->AddItem(six));
  EXPECT_EQ(list->ItemCount(), 2u);
  EXPECT_EQ(typed->GetItem(1), six);
  EXPECT_TRUE(typed->SetItem(eight, 1));
  // With two items the indexes are 0 and 1; setting index 2 must fail and not append.
  EXPECT_FALSE(typed->SetItem(eight, 2));
  EXPECT_EQ(typed->GetItem(1), eight);
  EXPECT_EQ(typed->GetItem(2), zero);
  // DelItem returns the number of items left. Two minus one gives 1, and the item behind the
  // removed one moves to index 0.
  EXPECT_EQ(list->DelItem(0), 1u);
  EXPECT_EQ(typed->GetItem(0), eight);
  // An index past the end removes nothing, and the result is still the current count.
  EXPECT_EQ(list->DelItem(5), 1u);
}

TEST_F(RecordTest, EveryListTypeAddsSetsGetsAndRemovesItems) {
  QvClass* k = Script("Lists");
  // Pairs the type word of a declaration with the native class of the list it makes. The word
  // int64 gives a list of unsigned 64-bit items, which the typed check below relies on.
  const ListCase cases[] = {{"byte", "QvBytes"},   {"int", "QvInts"},     {"uint", "QvUInts"},
                            {"int64", "QvUInt64s"}, {"bool", "QvBools"},   {"float", "QvFloats"},
                            {"vec3", "QvVec3s"},   {"name", "QvNames"},   {"function", "QvFunctions"},
                            {"Object", "QvObjects"}};
  auto field = [](const ListCase& c) { return std::string("l_") + c.type; };
  for (const ListCase& c : cases) ASSERT_TRUE(k->AddPropertyList(field(c).c_str(), c.type, 1, "Base")) << c.type;
  QvObject* owner = k->ConstructObject();
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.type);
    QvPropertyList* list = owner->GetPropertyList(field(c).c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNativeClassName(), TName(c.listClass));
    EXPECT_EQ(list->GetOwner(), owner);
  }
  CheckList<QvBytes, unsigned char>(owner->GetPropertyList("l_byte"), 5, 6, 8, 0);
  CheckList<QvInts, int>(owner->GetPropertyList("l_int"), 5, 6, 8, 0);
  CheckList<QvUInts, unsigned int>(owner->GetPropertyList("l_uint"), 5, 6, 8, 0);
  CheckList<QvUInt64s, unsigned long long>(owner->GetPropertyList("l_int64"), 5, 6, 8, 0);
  CheckList<QvBools, bool>(owner->GetPropertyList("l_bool"), false, true, false, false);
  CheckList<QvFloats, float>(owner->GetPropertyList("l_float"), 5, 6, 8, 0);
  CheckList<QvVec3s, Vec3>(owner->GetPropertyList("l_vec3"), Vec3(5, 0, 0), Vec3(6, 0, 0), Vec3(8, 0, 0),
                           Vec3(0, 0, 0));
  auto* names = static_cast<QvNames*>(owner->GetPropertyList("l_name"));
  // Enters this spelling in the name table first. Names ignore case and keep the spelling seen
  // first, so the lower-case text set below comes back as FirstSpelling.
  TName("FirstSpelling");
  // A null text is accepted and still adds an item, which the next line needs as its index 0.
  EXPECT_TRUE(names->AddItem(nullptr));
  EXPECT_TRUE(names->SetItem("firstspelling", 0));
  EXPECT_STREQ(names->GetItem(0), "FirstSpelling");
  EXPECT_STREQ(names->GetItem(4), "");

  auto* objects = static_cast<QvObjects*>(owner->GetPropertyList("l_Object"));
  QvObject* x = CreateObject("QvObject");
  QvObject* y = CreateObject("QvObject");
  EXPECT_TRUE(objects->AddItem(nullptr, x));
  EXPECT_TRUE(objects->AddItem(nullptr, nullptr));
  EXPECT_EQ(RefCount(x), 1);
  EXPECT_FALSE(objects->SetItem(y, 1));  // only items that are set are replaced
  // The replaced x loses its single reference, and y is now held once by the list.
  EXPECT_TRUE(objects->SetItem(y, 0));
  EXPECT_EQ(RefCount(y), 1);
  EXPECT_EQ(objects->GetItem(0), y);
  const uint32_t ySlot = y->GetIndex();
  objects->Clear();
  EXPECT_EQ(GetObjectByIdx(ySlot), nullptr);
  QvObject* z = CreateObject("QvObject");
  const uint32_t zSlot = z->GetIndex();
  objects->AddItem(nullptr, z);
  EXPECT_EQ(objects->DelItem(0), 0u);  // a removed item is released
  EXPECT_EQ(GetObjectByIdx(zSlot), nullptr);

  // A list that no descriptor initialised refuses item calls.
  auto* bare = static_cast<QvInts*>(CreateObject("QvInts"));
  // Adding is refused, while counting, removing and getting answer 0, so calls on such a list need
  // no check beforehand.
  EXPECT_FALSE(bare->AddItem(1));
  EXPECT_EQ(bare->ItemCount(), 0u);
  EXPECT_EQ(bare->DelItem(0), 0u);
  EXPECT_EQ(bare->GetItem(0), 0);
}

TEST_F(RecordTest, ListsReinitialiseCopyAndCloneIntoTheirOwnItems) {
  QvClass* k = Script("Bag");
  k->AddPropertyList("ints", "int", 1, "Base");
  k->AddPropertyList("more", "int", 1, "Base");
  k->AddPropertyList("objs", "Object", 1, "Base");
  QvObject* owner = k->ConstructObject();
  auto* ints = static_cast<QvInts*>(owner->GetPropertyList("ints"));
  ints->AddItem(1);
  ints->AddItem(2);
  auto* same = static_cast<QvListProperty*>(k->FindProperty("ints"));
  // Initialising again with the descriptor the list already has keeps its items; with another
  // descriptor, further down, it is emptied even though the item type is the same.
  ints->InitList(owner, same);
  EXPECT_EQ(ints->ItemCount(), 2u);
  auto* copy = static_cast<QvInts*>(ints->Clone());
  // Changes the original after the copy was made. The copy still holds 1 at index 0, so the two do
  // not share their storage.
  ints->SetItem(9, 0);
  EXPECT_EQ(copy->ItemCount(), 2u);
  EXPECT_EQ(copy->GetItem(0), 1);
  ActrualDestroyObject(copy);
  ints->InitList(owner, static_cast<QvListProperty*>(k->FindProperty("more")));
  EXPECT_EQ(ints->ItemCount(), 0u);

  auto* objs = static_cast<QvObjects*>(owner->GetPropertyList("objs"));
  objs->AddItem(owner, CreateObject("QvObject"));
  objs->AddItem(owner, CreateObject("QvObject"));
  QvObject* clone = owner->Clone();
  auto* cloned = static_cast<QvObjects*>(clone->GetPropertyList("objs"));
  ASSERT_NE(cloned, objs);
  EXPECT_EQ(cloned->GetOwner(), clone);
  ASSERT_EQ(cloned->ItemCount(), 2u);
  // Cloning the owner clones the objects in its list too: the items differ by address, and each
  // new one is held once by the new list. The equality check below therefore has to compare
  // contents, not pointers.
  EXPECT_NE(cloned->GetItem(0), objs->GetItem(0));
  EXPECT_EQ(RefCount(cloned->GetItem(1)), 1);
  EXPECT_TRUE(*clone == *owner);
  ActrualDestroyObject(clone);
  ActrualDestroyObject(owner);

  MemBuffer buffer;
  buffer.Expand(8);
  EXPECT_EQ(buffer.Size(), 8u);
  // Requests hand out consecutive parts of the storage: the first four bytes start at the
  // beginning, the next at offset 4. Together they use up the 8 bytes, which read as zero before
  // anything is written.
  unsigned char* first = buffer.ReqestBuffer(4);
  unsigned char* second = buffer.ReqestBuffer(4);
  EXPECT_EQ(first, buffer.Buffer());
  EXPECT_EQ(second, buffer.Buffer() + 4);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 8), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(buffer.UsedSize(), 8u);
  // Clear keeps the storage for reuse, so the size stays 8, while Release gives it up and leaves a
  // null buffer.
  buffer.Clear();
  EXPECT_EQ(buffer.Size(), 8u);
  buffer.Release();
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_EQ(buffer.Buffer(), nullptr);
}

TEST_F(RecordTest, UnknownClassesAndVersionsInsideBlocksLeaveTheReaderInStep) {
  QvClass* k = Script("Host");
  k->AddProperty("ref", "Object", 1, "Base");
  k->AddProperty("after", "int", 1, "Base");
  k->RefreshVersion();
  QvObject* host = k->ConstructObject();
  QvObject* child = CreateObject("QvObject");
  Put<QvObject*>(host, "ref", child);
  Put(host, "after", 99);
  auto bytes = Write([&](QvSerializer& w) { w.DumpObject(host); });
  // Rename the child's class to one that does not exist: the block is stepped over.
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("QvObject");
  ASSERT_NE(at, std::string::npos);
  // Turns the name into QvXbject without changing its length, so the block size in front of the
  // child stays right and tells the reader where the next value starts.
  bytes[at + 2] = 'X';
  QvBinReader reader(Stream(bytes));
  QvObject* loaded = reader.LoadObject();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Get<QvObject*>(loaded, "ref"), nullptr);
  EXPECT_EQ(Get<int>(loaded, "after"), 99);

  // A version number the class does not have makes the read fail and the object go.
  auto badVersion = Write([&](QvSerializer& w) { w.DumpObject(host); });
  // Skips the class name and the native version word to reach the script version. The class has
  // just version 0, so 7 names a layout that cannot be looked up.
  badVersion[Text(k->GetName().GetString()).size() + 4] = 7;
  const uint32_t live = GetLiveObjectCount();
  QvBinReader badReader(Stream(badVersion));
  EXPECT_EQ(badReader.LoadObject(), nullptr);
  EXPECT_EQ(GetLiveObjectCount(), live);
}

// Every prefix and many corruptions of a rich record: the reader stays inside its stream.
TEST_F(RecordTest, TruncatedAndCorruptedRecordsAreReadSafely) {
  QvClass* k = Script("Rich");
  k->AddProperty("n", "int", 3, "Base");
  k->AddProperty("label", "name", 2, "Base");
  k->AddProperty("ref", "Object", 1, "Base");
  k->AddPropertyList("items", "int", 1, "Base");
  k->AddPropertyList("objs", "Object", 1, "Base");
  k->AddComponentProperty("gun", "TestComp", "Base", 0, 1);
  QvObject* rich = k->ConstructObject();
  Put(rich, "label", TName("hello"));
  Put<QvObject*>(rich, "ref", CreateObject("QvObject"));
  static_cast<QvInts*>(rich->GetPropertyList("items"))->AddItem(5);
  static_cast<QvObjects*>(rich->GetPropertyList("objs"))->AddItem(rich, CreateObject("QvObject"));
  rich->AddObjectComponent("OtherComp", 2);
  QvObject* classRecord = k;
  const auto records = Cat({Write([&](QvSerializer& w) { w.DumpObject(rich); }),
                            Write([&](QvSerializer& w) { w << classRecord; })});
  testing::internal::CaptureStdout();
  auto readAll = [&](const std::vector<uint8_t>& bytes) {
    QvBinReader reader(Stream(bytes));
    for (int i = 0; i < 2; ++i) {
      QvObject* object = reader.LoadObject();
      // A record with a damaged name can load as a new class, which is then registered under that
      // name, so classes are left alone and other objects are destroyed here.
      if (object && object->GetNativeClass() != QvClass::StaticGetNativeClass()) ActrualDestroyObject(object);
    }
    EXPECT_LE(reader.GetCurPos(), bytes.size());
  };
  // Tries each length from 0 up to one byte short of the whole. The cuts fall in both records, as
  // the object's bytes are followed by those of its class.
  for (size_t n = 0; n < records.size(); ++n) readAll(std::vector<uint8_t>(records.begin(), records.begin() + n));
  for (size_t i = 0; i < records.size(); ++i) {
    // All ones make lengths, counts and versions huge, zero makes them empty or ends a text early,
    // and 0x41 is a letter that turns one name into another.
    for (uint8_t value : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x41)}) {
      std::vector<uint8_t> bytes = records;
      bytes[i] = value;
      readAll(bytes);
    }
  }
  testing::internal::GetCapturedStdout();
  m_Streams.clear();
}

TEST_F(RecordTest, UpdateAllInstancesPropertyKeepsValuesAndGivesNewOnesTheDefault) {
  QvClass* k = Script("Grow");
  k->AddProperty("a", "int", 1, "Base");
  k->RefreshVersion();
  QvObject* first = k->ConstructObject();
  QvObject* second = k->ConstructObject();
  Put(first, "a", 1);
  Put(second, "a", 2);
  // The property is added first and gets its default of 5 a step later, so instances that already
  // exist take the default of that first moment, which is 0.
  static_cast<QvIntProperty*>(k->AddProperty("b", "int", 1, "Base"))->SetDefaultValue(5);
  QvObject* late = k->ConstructObject();
  Put(late, "b", 8);
  // Brings the instances to the new layout and makes version 1. Values already set must survive
  // it, including the 8 put into an object made between the declaration and this call.
  k->UpdateAllInstancesProperty();
  EXPECT_EQ(k->GetVersionNum(), 1);
  EXPECT_EQ(Get<int>(first, "a"), 1);
  EXPECT_EQ(Get<int>(second, "a"), 2);
  EXPECT_EQ(Get<int>(first, "b"), 0);  // the default at the time the value was made
  EXPECT_EQ(Get<int>(late, "b"), 8);
}

}  // namespace

TEST_F(RecordTest, AListDescriptorWhoseElementIsNoDescriptorLeavesNothingBehind) {
  QvClass* k = Script("K");
  ASSERT_TRUE(k->AddPropertyList("items", "int", 1, "Base"));
  QvProperty* items = k->FindProperty("items");
  const auto bytes = Write([&](QvSerializer& w) { w << items; });
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("QvIntProperty");
  ASSERT_NE(at, std::string::npos);
  uint32_t size = 0;  // of the block holding the element's record
  // The text found is preceded by its own four-byte length, and that by the block size, so the
  // size sits 8 bytes before the match.
  std::memcpy(&size, bytes.data() + at - 8, 4);
  // The stored element becomes an object of another kind, as a damaged record would have it:
  // one the collector counts, and a chain of versions, which it ignores.
  QvObject* plain = CreateObject("QvObject");
  QvClass* chained = Script("Chained");
  chained->AddProperty("a", "int", 1, "Base");
  chained->RefreshVersion();
  chained->AddProperty("b", "int", 1, "Base");
  chained->RefreshVersion();
  // The two strays differ in how the collector treats them, so a clean-up that relied on counting
  // alone would leave the version chain alive.
  for (QvObject* stray : {plain, static_cast<QvObject*>(chained->m_pPropertyVersion)}) {
    SCOPED_TRACE(stray->GetClassName().GetString());
    const auto element = Write([&](QvSerializer& w) { w.DumpObject(stray); });
    // Keeps the bytes before the block size, puts in the new size and element, and continues where
    // the old block ended. That is at - 4 + size, since the block's content starts at - 4. With
    // the size corrected, the element's kind is what makes the read fail.
    const auto damaged = Cat({std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(at) - 8),
                              U32(uint32_t(element.size())), element,
                              std::vector<uint8_t>(bytes.begin() + long(at) - 4 + size, bytes.end())});
    const uint32_t live = GetLiveObjectCount();
    QvBinReader reader(Stream(damaged));
    QvProperty* read = nullptr;
    reader << read;
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(GetLiveObjectCount(), live);
    EXPECT_TRUE(Collect());
  }
}
