// Scrolling lists: items made from a template, drags within the bounds, flings and their decay,
// taps selecting items with the select listener (a Lua global) and clipping to the list.
#include "ClientEngine/UI/UIList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIInput.h"
#include "Core/App/QvInput.h"
#include "Core/App/QvMainLoop.h"
#include "Core/Base/QvLog.h"
#include "Core/Base/QvThread.h"
#include "support/LuaTest.h"

using namespace nsQV;

namespace {

class UIListTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
    ResetInput();
    InitTime();
    InitUISystem();
    Eval("calls = '' function Picked(name, inside) calls = calls .. name .. ':' .. tostring(inside) .. ' ' end");
    // The list shows pixels 0..100 down; each item is 40 high and 200 wide.
    m_pList = new QvUIElement();
    m_pList->SetName("List");
    m_pList->SetType(EUI_List);
    GetUIRoot()->Attach(m_pList);
    m_pList->SetVertexPos(Vec2(0, -100), Vec2(200, 0));
    QvUIElement* pTemplate = m_pList->GetListData()->m_pListItemTemplate;
    pTemplate->SetType(EUI_ListItem);
    pTemplate->AddPrimitive(SUIPrimitive());
    pTemplate->AddPrimitive(SUIPrimitive());
    pTemplate->SetVertexPos(Vec2(0, -40), Vec2(200, 0));
    m_pList->ListenEvent(UIListItemSelect, "Picked", false);
  }
  void TearDown() override {
    UnitUISystem();
    // Released elements wait for a later frame: these are those frames.
    while (QvDeviceResource::HasPendingReleaseResource()) QvDeviceResource::ReleaseAllPreFramePendingResources();
    LuaTest::TearDown();
  }

  void AddItems(int n) {
    for (int i = 0; i < n; ++i) ASSERT_NE(m_pList->AddListItem(TName(("Item" + std::to_string(i)).c_str())), nullptr);
    GetUIRoot()->Tick();
    m_pList->GetListData()->CalculateItemsRect();
  }
  QvUIElement* Item(int i) { return m_pList->GetListData()->m_vListItems[size_t(i)]; }
  void Event(int nEvent, float x, float y) {
    MouseDelta = Vec2(x - MousePos.x, y - MousePos.y);
    MousePos = Vec2(x, y);
    m_pList->OnEvent(nEvent, true);
  }
  std::string Calls() {
    const std::string s = Eval("return calls");
    Eval("calls = ''");
    return s;
  }

  QvUIElement* m_pList = nullptr;
};

TEST_F(UIListTest, TemplateItemsStackDownward) {
  AddItems(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Item(i)->local.t.y, -40.0f * float(i)) << i;
  EXPECT_EQ(Item(2)->GetTop(), 80);
  EXPECT_EQ(m_pList->AddListItem(TName("Item1")), nullptr);
  EXPECT_EQ(m_pList->GetListItemsCount(), 3);
  EXPECT_STREQ(m_pList->GetListItemName(2), "Item2");
  EXPECT_EQ(m_pList->GetListItemName(-1), nullptr);
  EXPECT_EQ(m_pList->GetListItemName(3), nullptr);
  EXPECT_EQ(m_pList->GetListData()->m_ItemRect.bottom, 120);
  // Deleting detaches the item and hands it back to whoever holds it.
  QvUIElement* pDeleted = Item(1);
  m_pList->DelListItem("Item1");
  EXPECT_EQ(m_pList->GetListItemsCount(), 2);
  EXPECT_EQ(m_pList->GetListItem("Item1"), nullptr);
  EXPECT_EQ(pDeleted->GetParent(), nullptr);
  EXPECT_FALSE(pDeleted->IsPendingRelease());
  pDeleted->Release();
  m_pList->ClearListItems();
  EXPECT_EQ(m_pList->GetListItemsCount(), 0);
  EXPECT_TRUE(m_pList->GetChildren().empty());
}

TEST_F(UIListTest, DragsStayWithinTheList) {
  AddItems(3);  // items cover pixels 0..120 in a list of 0..100
  struct SStep {
    float dy;
    float firstY;  // the first item's local y after the step
  } const kSteps[] = {
      {10, 0},    // down while the top is at the list's top: refused
      {-15, 15},  // up: allowed
      {-10, 15},  // the bottom would rise above the list's bottom: refused whole
      {5, 10},    // back down
  };
  Event(UIMouseLeftPress, 50, 50);
  float y = 50;
  for (const SStep& s : kSteps) {
    y += s.dy;
    Event(UIMouseLeftMove, 50, y);
    GetUIRoot()->Tick();
    m_pList->GetListData()->CalculateItemsRect();
    EXPECT_EQ(Item(0)->local.t.y, s.firstY) << s.dy;
  }
}

TEST_F(UIListTest, TapsSelectAndCallTheListener) {
  AddItems(3);
  Event(UIMouseLeftPress, 50, 90);
  Event(UIMouseLeftRelease, 50, 90);
  EXPECT_EQ(m_pList->GetCurSelectedItem(), Item(2));
  EXPECT_EQ(Item(2)->GetUIState(), EUI_Press);
  Event(UIMouseLeftPress, 50, 10);
  Event(UIMouseLeftRelease, 50, 10);
  EXPECT_EQ(Item(2)->GetUIState(), EUI_Default);
  EXPECT_EQ(Item(0)->GetUIState(), EUI_Press);
  EXPECT_EQ(Calls(), "Item2:true Item0:true ");
  // A tap that hits no item changes nothing.
  Event(UIMouseLeftPress, 500, 10);
  Event(UIMouseLeftRelease, 500, 10);
  EXPECT_EQ(m_pList->GetCurSelectedItem(), Item(0));
  EXPECT_EQ(Calls(), "");
}

TEST_F(UIListTest, SlowReleaseNeitherFlingsNorSelects) {
  AddItems(3);
  testing::internal::CaptureStdout();
  Event(UIMouseLeftPress, 50, 50);
  Event(UIMouseLeftMove, 50, 49);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Event(UIMouseLeftRelease, 50, 48);  // one pixel in 50 ms
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("[ClientError] MOUSE MOVE accel="), std::string::npos) << strOut;
  EXPECT_EQ(m_pList->GetListData()->m_PressReleaseDelta.y, 0.0f);
  EXPECT_EQ(m_pList->GetCurSelectedItem(), nullptr);
  EXPECT_EQ(Calls(), "");
}

TEST_F(UIListTest, FastReleaseFlingsDecaysAndStopsOnPress) {
  AddItems(20);
  testing::internal::CaptureStdout();
  Event(UIMouseLeftPress, 50, 90);
  Event(UIMouseLeftMove, 50, 89);
  MousePos = Vec2(50, -10);  // 100 pixels up since the press, at once
  m_pList->OnEvent(UIMouseLeftRelease, true);
  testing::internal::GetCapturedStdout();
  ListData& list = *m_pList->GetListData();
  EXPECT_FLOAT_EQ(list.m_PressReleaseDelta.y, -10.0f);
  g_dDeltaTime = 1.0 / 60.0;
  const float fBefore = Item(0)->local.t.y;
  m_pList->GetListData()->OnRender(m_pList);
  EXPECT_EQ(Item(0)->local.t.y, fBefore + 10.0f);
  EXPECT_NEAR(list.m_PressReleaseDelta.y, -10.0f * (1.0f - 1.0f / 60.0f), 1e-4);
  // A hitch of seconds ends the fling rather than reversing it.
  g_dDeltaTime = 3.0;
  GetUIRoot()->Tick();
  list.OnRender(m_pList);
  EXPECT_EQ(list.m_PressReleaseDelta.y, 0.0f);
  list.m_PressReleaseDelta = Vec2(0, -10);
  Event(UIMouseLeftPress, 50, 50);
  EXPECT_EQ(list.m_PressReleaseDelta.y, 0.0f);
}

TEST_F(UIListTest, ReleaseOutsideThenTapStillSelects) {
  AddItems(3);
  Event(UIMouseLeftPress, 50, 50);
  Event(UIMouseLeftMove, 50, 40);
  // The release happens outside the list and is never delivered; the next tap counts.
  Event(UIMouseLeftPress, 50, 10);
  Event(UIMouseLeftRelease, 50, 10);
  EXPECT_NE(m_pList->GetCurSelectedItem(), nullptr);
}

TEST_F(UIListTest, ItemsOutsideTheListAreClipped) {
  AddItems(4);  // the fourth covers pixels 120..160
  g_dDeltaTime = 1.0 / 60.0;
  m_pList->GetListData()->OnRender(m_pList);
  EXPECT_TRUE(Item(2)->IsActive());  // 80..120: its top-left is inside
  EXPECT_FALSE(Item(3)->IsActive());
}

TEST_F(UIListTest, ReplacingTheTemplateReleasesOnlyTheListsOwn) {
  QvUIElement* pOwn = m_pList->GetListData()->m_pListItemTemplate;
  QvUIElement* pScripts = new QvUIElement();
  m_pList->SetListItemTemplate(pScripts);
  EXPECT_TRUE(pOwn->IsPendingRelease());
  QvUIElement* pOther = new QvUIElement();
  m_pList->SetListItemTemplate(pOther);
  EXPECT_FALSE(pScripts->IsPendingRelease());
  pScripts->Release();
}

}  // namespace
