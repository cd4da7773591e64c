#include <gtest/gtest.h>

#include "Core/Object/QvComponent.h"
#include "support/PropertyFixture.h"

using namespace nsQV;
using namespace proptest;

namespace {

// An object reference may point at something the collector does not count, such as another
// object's component, a descriptor or a property version. Read back, such a record makes an
// object that belongs to nothing: it must not outlive the read.
TEST_F(PropertyTest, UncountedObjectsReadIntoReferencesDoNotOutliveTheRead) {
  QvClass* k = QvClass::CreateClassObject("UncountedRefHolder", "QvObject");
  k->AddProperty("ref", "Object", 1, "Base");
  k->AddPropertyList("objs", "Object", 1, "Base");
  k->AddProperty("after", "int", 1, "Base");
  k->RefreshVersion();
  k->AddProperty("late", "int", 1, "Base");
  k->RefreshVersion();
  ASSERT_NE(k->m_pPropertyVersion->m_pPrevVersion, nullptr);
  QvObject* other = CreateObject("QvObject");
  QvComponent* component = other->AddObjectComponent("OtherComp", 0);
  ASSERT_NE(component, nullptr);
  QvObject* referents[] = {component, k->FindProperty("after"), k->m_pPropertyVersion};
  for (QvObject* referent : referents) {
    SCOPED_TRACE(referent->GetClassName().GetString());
    QvObject* holder = k->ConstructObject();
    ASSERT_TRUE(InternalSetPropValue(holder, "ref", referent, 0));
    ASSERT_TRUE(static_cast<QvObjects*>(holder->GetPropertyList("objs"))->AddItem(holder, referent));
    ASSERT_TRUE(InternalSetPropValue(holder, "after", 42, 0));
    const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(holder); });

    const uint32_t live = GetLiveObjectCount();
    QvBinReader reader(Stream(bytes));
    QvObject* loaded = reader.LoadObject();
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_EQ(reader.GetCurPos(), bytes.size());
    QvObject* ref = component;
    EXPECT_TRUE(InternalGetPropValue(loaded, "ref", ref, 0));
    EXPECT_EQ(ref, nullptr);
    int after = 0;
    EXPECT_TRUE(InternalGetPropValue(loaded, "after", after, 0));
    EXPECT_EQ(after, 42);
    ActrualDestroyObject(loaded);
    EXPECT_EQ(GetLiveObjectCount(), live);
    EXPECT_EQ(other->FindComponent("OtherComp"), component);  // the original is untouched
    ActrualDestroyObject(holder);
  }
}

}  // namespace

// A list descriptor's element cell holding anything but a descriptor makes the record fail;
// what the cell read must go with the descriptor, however far the record got.
TEST_F(PropertyTest, ADamagedListDescriptorLeavesNothingOfItsElementBehind) {
  QvClass* k = QvClass::CreateClassObject("DamagedListHolder", "QvObject");
  ASSERT_TRUE(k->AddPropertyList("items", "int", 1, "Base"));
  auto* list = static_cast<QvListProperty*>(k->FindProperty("items"));
  ASSERT_NE(list, nullptr);
  QvObject* stranger = CreateObject("QvObject");
  QvProperty* element = list->m_pPropType;
  std::memcpy(&list->m_pPropType, &stranger, sizeof stranger);  // a record of a plain object in its place
  QvProperty* record = list;
  const auto bytes = Write([&](QvSerializer& w) { w << record; });
  list->m_pPropType = element;

  // Whole, the record fails once the element is looked at; cut short, before that.
  for (size_t cut : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(cut);
    const uint32_t live = GetLiveObjectCount();
    QvBinReader reader(Stream(std::vector<uint8_t>(bytes.begin(), bytes.end() - cut)));
    QvProperty* read = nullptr;
    reader << read;
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(GetLiveObjectCount(), live);
  }
}
