// Input dispatch: a panel with an outer button A, an inner button B, a static, a number and a
// list, driven through the per-frame pump with listeners that are Lua globals recording their
// calls; each case checks the calls, the responder, the looks and whether the touch was taken.
#include "ClientEngine/UI/UIInput.h"

#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/UI/UIList.h"
#include "Core/App/QvInput.h"
#include "Core/Base/QvThread.h"
#include "support/LuaTest.h"

using namespace nsQV;

namespace {

QvUIElement* Rect(QvUIElement* pParent, const char* szName, EUIElementType eType, float l, float t, float r, float b,
                  int nLooks) {
  QvUIElement* p = new QvUIElement();
  p->SetName(szName);
  p->SetType(eType);
  for (int i = 0; i < nLooks; ++i) p->AddPrimitive(SUIPrimitive());
  pParent->Attach(p);
  p->SetVertexPos(Vec2(l, -b), Vec2(r, -t));
  return p;
}

class UIInputTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
    ResetInput();
    InitUISystem();
    Eval("calls = '' function Record(name, inside) calls = calls .. name .. ':' .. tostring(inside) .. ' ' end");
    m_pPanel = Rect(GetUIRoot(), "Panel", EUI_Static, 0, 0, 480, 320, 1);
    m_pA = Rect(m_pPanel, "A", EUI_Button, 0, 0, 100, 100, 2);
    m_pB = Rect(m_pA, "B", EUI_Button, 20, 20, 40, 40, 2);
    m_pC = Rect(m_pPanel, "C", EUI_Button, 300, 0, 340, 40, 2);
    m_pStatic = Rect(m_pPanel, "S", EUI_Static, 120, 0, 160, 40, 2);
    m_pNumber = Rect(m_pPanel, "N", EUI_Number, 170, 0, 210, 40, 2);
    m_pList = Rect(m_pPanel, "L", EUI_List, 220, 0, 280, 40, 1);
    for (QvUIElement* p : {m_pA, m_pB})
      for (int e : {UIMouseLeftPress, UIMouseLeftRelease, UIMouseLeftMove}) p->ListenEvent(e, "Record", false);
  }
  void TearDown() override {
    UnitUISystem();
    // Released elements wait for a later frame: these are those frames.
    while (QvDeviceResource::HasPendingReleaseResource()) QvDeviceResource::ReleaseAllPreFramePendingResources();
    LuaTest::TearDown();
  }

  // One frame of the left button at (x, y); true when the interface took it.
  bool Frame(EInputAction eAction, float x, float y) {
    MouseDelta = Vec2(x - MousePos.x, y - MousePos.y);
    MousePos = Vec2(x, y);
    SetMouseButton(EMB_LEFT, eAction);
    UIMessagePump();
    const bool bTaken = GetMouseButton(EMB_LEFT) == IA_NONE;
    SetMouseButton(EMB_LEFT, IA_NONE);
    return bTaken;
  }
  std::string Calls() {
    const std::string s = Eval("return calls");
    Eval("calls = ''");
    return s;
  }

  QvUIElement *m_pPanel, *m_pA, *m_pB, *m_pC, *m_pStatic, *m_pNumber, *m_pList;
};

TEST_F(UIInputTest, PressTakesAndMakesTheResponder) {
  EXPECT_TRUE(Frame(IA_PRESS, 60, 60));
  EXPECT_EQ(Calls(), "A:true ");
  EXPECT_EQ(g_pCurResponseUI, m_pA);
  EXPECT_EQ(m_pA->GetUIState(), EUI_Press);
  // The touch is gone from the input state as well.
  EXPECT_EQ(GetSingleTouch(), IA_NONE);
  EXPECT_TRUE(Frame(IA_RELEASE, 60, 60));
  EXPECT_EQ(Calls(), "A:true ");
  EXPECT_EQ(g_pCurResponseUI, nullptr);
  EXPECT_EQ(m_pA->GetUIState(), EUI_Default);
}

TEST_F(UIInputTest, InnerButtonWinsOverOuter) {
  EXPECT_TRUE(Frame(IA_PRESS, 30, 30));
  EXPECT_EQ(Calls(), "B:true ");
  EXPECT_EQ(g_pCurResponseUI, m_pB);
  EXPECT_EQ(m_pA->GetUIState(), EUI_Default);
}

TEST_F(UIInputTest, ElementWithoutListenerIsNoTaker) {
  EXPECT_FALSE(Frame(IA_PRESS, 320, 20));
  EXPECT_EQ(g_pCurResponseUI, nullptr);
  m_pC->ListenEvent(UIMouseLeftRelease, "Record", false);
  EXPECT_FALSE(Frame(IA_RELEASE, 320, 20));
  EXPECT_EQ(Calls(), "");
  // An untaken move without a responder stays with the game.
  EXPECT_FALSE(Frame(IA_MOVE, 321, 20));
}

TEST_F(UIInputTest, SlidingOffAndBackTogglesTheLook) {
  Frame(IA_PRESS, 60, 60);
  Calls();
  EXPECT_TRUE(Frame(IA_MOVE, 400, 300));  // a move with a responder is always taken
  EXPECT_EQ(m_pA->GetUIState(), EUI_Default);
  EXPECT_EQ(Calls(), "");  // the responder is not under the pointer
  EXPECT_TRUE(Frame(IA_MOVE, 70, 70));
  EXPECT_EQ(m_pA->GetUIState(), EUI_Press);
  EXPECT_EQ(Calls(), "A:true ");
  Frame(IA_RELEASE, 400, 300);
  EXPECT_EQ(g_pCurResponseUI, nullptr);
  EXPECT_EQ(m_pA->GetUIState(), EUI_Default);
}

TEST_F(UIInputTest, BlindTypesNeverTakeAndListsAlwaysDo) {
  for (QvUIElement* p : {m_pStatic, m_pNumber}) {
    p->ListenEvent(UIMouseLeftPress, "Record", false);
    EXPECT_FALSE(p->IsListenedEvent(UIMouseLeftPress, "Record"));
  }
  EXPECT_FALSE(Frame(IA_PRESS, 140, 20));
  EXPECT_FALSE(Frame(IA_PRESS, 190, 20));
  EXPECT_TRUE(Frame(IA_PRESS, 250, 20));
  EXPECT_EQ(g_pCurResponseUI, m_pList);
  EXPECT_EQ(Calls(), "");
  // A recursive listen still reaches below a blind element; the first listener stays.
  QvUIElement* pUnder = Rect(m_pStatic, "Under", EUI_Button, 120, 0, 130, 10, 0);
  ListenUIEvent(UIEventCustom, "S", "Record", true);
  ListenUIEvent(UIEventCustom, "S", "Other", true);
  EXPECT_TRUE(IsListenedUIEvent(UIEventCustom, "Under", "Whatever"));
  EXPECT_EQ(pUnder->GetListeners().back().ScriptFunction, TName("Record"));
  UnListenUIEvent(UIEventCustom, "Under", "Whatever");
  EXPECT_FALSE(IsListenedUIEvent(UIEventCustom, "Under", "Record"));
}

TEST_F(UIInputTest, InactivePanelBlocksButNamesStillReach) {
  m_pPanel->Active(false);
  EXPECT_FALSE(Frame(IA_PRESS, 60, 60));
  EXPECT_EQ(Calls(), "");
  MousePos = Vec2(400, 400);
  EXPECT_TRUE(SendUIEvent(UIMouseLeftPress, "A"));
  EXPECT_EQ(Calls(), "A:false ");
  EXPECT_FALSE(SendUIEvent(UIMouseLeftPress, "S"));
  EXPECT_FALSE(SendUIEvent(UIMouseLeftPress, "Nobody"));
  // A disabled element blocks its subtree too.
  m_pPanel->Active(true);
  m_pA->GetPrimitives().m_vPrimitives.resize(3);
  m_pA->SetUIState(EUI_Disable);
  EXPECT_FALSE(Frame(IA_PRESS, 30, 30));
}

TEST_F(UIInputTest, DeepestUnderThePointerRegardlessOfFlags) {
  m_pPanel->Active(false);
  MousePos = Vec2(30, 30);
  EXPECT_EQ(GetFirstReponseUI(), m_pB);
  MousePos = Vec2(-5000, 1e9f);  // off the window: clamped, not undefined
  EXPECT_EQ(GetFirstReponseUI(), nullptr);
  EXPECT_EQ(UIPointerCoord(-3.0f), 0);
  EXPECT_EQ(UIPointerCoord(1e9f), 65535);
}

// Listeners that dispatch again, or unload their own element, from inside a dispatch.
QvUIElement* s_pVictim = nullptr;

TEST_F(UIInputTest, ReentrantAndSelfReleasingListeners) {
  lua_register(L, "Redispatch", [](lua_State*) {
    SendUIEvent(UIMouseLeftPress);
    return 0;
  });
  lua_register(L, "UnloadSelf", [](lua_State*) {
    UnLoadUIElement(s_pVictim);
    return 0;
  });
  Eval("function Nest(name, inside) Record(name, inside) if name == 'B' then Redispatch() end end");
  m_pB->UnListenEvent(UIMouseLeftPress, "");
  m_pB->ListenEvent(UIMouseLeftPress, "Nest", false);
  m_pA->UnListenEvent(UIMouseLeftPress, "");
  m_pA->ListenEvent(UIMouseLeftPress, "Nest", false);
  Frame(IA_PRESS, 30, 30);
  // The inner dispatch reaches B again (it calls Redispatch once more each time until the
  // script engine's own depth limit stops it); the outer one still ends with B as responder.
  EXPECT_EQ(g_pCurResponseUI, m_pB);
  Calls();
  Frame(IA_RELEASE, 30, 30);
  Calls();

  s_pVictim = m_pC;
  Eval("function Bye(name, inside) Record(name, inside) UnloadSelf() end");
  m_pC->ListenEvent(UIMouseLeftPress, "Bye", false);
  EXPECT_TRUE(Frame(IA_PRESS, 320, 20));
  EXPECT_EQ(Calls(), "C:true ");
  EXPECT_TRUE(m_pC->IsPendingRelease());
  EXPECT_EQ(g_pCurResponseUI, nullptr);
  EXPECT_FALSE(m_pPanel->IsChild(m_pC));
  Frame(IA_RELEASE, 320, 20);
  EXPECT_EQ(Calls(), "");
}

TEST_F(UIInputTest, ReleasingTheResponderClearsIt) {
  Frame(IA_PRESS, 60, 60);
  ASSERT_EQ(g_pCurResponseUI, m_pA);
  UnLoadUIElement(m_pA);
  EXPECT_EQ(g_pCurResponseUI, nullptr);
  EXPECT_FALSE(Frame(IA_MOVE, 61, 61));
}

TEST_F(UIInputTest, RightButtonReachesOnlyTheResponderAndIsNeverTaken) {
  m_pA->ListenEvent(UIMouseRightPress, "Record", false);
  MousePos = Vec2(60, 60);
  SetMouseButton(EMB_RIGHT, IA_PRESS);
  UIMessagePump();
  EXPECT_EQ(Calls(), "");
  Frame(IA_PRESS, 60, 60);
  Calls();
  SetMouseButton(EMB_RIGHT, IA_PRESS);
  UIMessagePump();
  EXPECT_EQ(Calls(), "A:true ");
  EXPECT_EQ(GetMouseButton(EMB_RIGHT), IA_PRESS);
}

}  // namespace
