// The user interface from Lua: a layout from the layout tool, a touch taken through a script
// listener, the module's own helpers and their fixed answers for what is not there.
#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/UI/UIElement.h"
#include "Core/App/QvInput.h"
#include "support/ClientModuleTest.h"
#include "support/UIFolderTest.h"

using namespace nsQV;

namespace {

// Each test starts with a loaded, active menu.ui and a Lua global M holding its root. An element's
// four layout numbers are left, top, right and bottom, not a size: Play runs from 40 to 200 and
// from 40 to 100, so it measures 160 by 60.
class UIModule : public qvtest::ClientModuleTest<qvtest::UIFolderTest> {
 protected:
  void SetUp() override {
    ClientModuleTest::SetUp();
    ASSERT_EQ(qvtest::MakeLayout(m_dir,
                                 "element Static Menu 0 0 480 320\n"
                                 "  element Button Play 40 40 200 100\n"
                                 "    look 0 0 1 1 0xFFFFFFFF\n"
                                 "    look 0 0 1 1 0xFF808080\n"
                                 "  end\n"
                                 "  element List Scores 260 40 440 280\n"
                                 "    template ListItem Line 260 40 440 90\n"
                                 "    end\n"
                                 "    element ListItem First 260 40 440 90\n"
                                 "    end\n"
                                 "  end\n"
                                 "end\n",
                                 "menu.ui"),
              0);
    ASSERT_EQ(Eval("M = E.LoadUIElement('menu.ui'); E.ActiveUIElement(M, true); return M:GetResourceID():GetString()"),
              "menu.ui");
  }
  void TearDown() override {
    // M is dropped while the Lua state can still run code, so this has to come before the base
    // TearDown.
    Eval("M = nil");
    // The touch is kept outside the fixture. Without this reset, a press left by one test would be
    // seen by the first tick of the next.
    SetSingleTouch(IA_NONE);
    ClientModuleTest::TearDown();
  }
};

TEST_F(UIModule, ATouchAtAButtonsCentreReachesItsScriptListenerOnce) {
  EXPECT_EQ(Eval("calls = {}\n"
                 "function OnPlay(name, inside) calls[#calls + 1] = name .. ':' .. tostring(inside) end\n"
                 "return E.ListenUIEvent(E.UIMouseLeftPress, 'Play', 'OnPlay', false)"),
            "true");
  // The middle of Play: (40 + 200) / 2 = 120 and (40 + 100) / 2 = 70.
  MousePos = Vec2(120, 70);
  SetSingleTouch(IA_PRESS);
  Eval("E.TickUISystem()");
  // The listener runs inside the tick, so the call is recorded by now, and the button reads state
  // 1 while it is pressed.
  EXPECT_EQ(Eval("return table.concat(calls, ' ') .. ' ' .. E.GetUIState('Play')"), "Play:true 1");
  EXPECT_EQ(GetSingleTouch(), IA_NONE);  // hidden from the game

  // Outside: not called, not taken.
  SetSingleTouch(IA_RELEASE);
  // The release is ticked with the pointer still on the button. It ends the first press, so that
  // the next IA_PRESS counts as a new one, and it adds no call.
  Eval("E.TickUISystem()");
  MousePos = Vec2(10, 10);
  SetSingleTouch(IA_PRESS);
  Eval("E.TickUISystem()");
  // The count is still 1 from the first press, and the button is back in state 0. The press stays
  // visible in GetSingleTouch because no element took it.
  EXPECT_EQ(Eval("return #calls .. ' ' .. E.GetUIState('Play')"), "1 0");
  EXPECT_EQ(GetSingleTouch(), IA_PRESS);
}

TEST_F(UIModule, OwnHelpersAnswerByNameAndFixedlyForWhatIsMissing) {
  // The rows share one layout and run in order, so a row may rely on earlier ones: Scores has one
  // item until the row that adds Second, and Play is read at 40 -100 before TransformUI shifts it
  // by 3 and -4 to 43 -104. An index past the end gives nil, while -1 raises an error that pcall
  // turns into false.
  struct {
    const char* szCode;
    const char* szResult;
  } const kCases[] = {
      {"return E.GetUIState('missing')", "4"},
      {"return E.GetUIState(nil)", "4"},
      {"return E.SetUIState('missing', 1)", "false"},
      {"return tostring(E.SetUIState('Play', 1)) .. E.GetUIState(E.GetUIElement('Play'))", "true1"},
      {"return E.TransformUI('missing', 1, 2, false)", "false"},
      {"return E.GetUIListItemsCount('missing') .. E.GetUIListItemsCount('Play')", "00"},
      {"return '[' .. E.GetUIListItemName('missing', 0) .. ']'", "[]"},
      {"return '[' .. E.GetListSelectItemName('Scores') .. ']'", "[]"},
      {"return E.GetUIListItemName('Scores', 0)", "First"},
      {"return tostring(E.GetUIListItemName('Scores', 1)) .. tostring(E.GetUIElement('Scores'):GetListItemName(1))",
       "nilnil"},
      {"return pcall(E.GetUIListItemName, 'Scores', -1)", "false"},
      {"return pcall(function() return E.GetUIElement('Scores'):GetListItemName(-1) end)", "false"},
      {"return E.AddUIListItem('missing', 'Second')", "nil"},
      {"return E.AddUIListItem('Scores', 'Second'):GetName():GetString() .. E.GetUIListItemsCount('Scores')",
       "Second2"},
      {"local v = E.GetUITopLeft(E.GetUIElement('Play')); return v.x .. ' ' .. v.y", "40 -100"},
      {"local v = E.GetUISize(E.GetUIElement('Play')); return v.x .. ' ' .. v.y", "160 60"},
      // A fresh zero each time: a script writing into it changes no shared value.
      {"local v = E.GetUISize(nil); v.x = 5; E.GetUITopLeft(nil).y = 7\n"
       "return E.GetUISize(nil).x .. E.GetUITopLeft(nil).y .. C.Vec2_ZERO.x .. C.Vec2_ZERO.y",
       "0000"},
      {"E.TransformUI('Play', 3, -4, false); E.PrepareRenderUISystem()\n"
       "local v = E.GetUITopLeft(E.GetUIElement('Play')); return v.x .. ' ' .. v.y",
       "43 -104"},
      {"local s = E.SVec2(30000, 7) * 2 + E.SVec2(1, 1); return s.x .. ' ' .. s.y", "-5535 15"},
  };
  // The last row shows that SVec2 holds 16-bit signed numbers: 30000 * 2 + 1 = 60001, which wraps
  // to 60001 - 65536 = -5535, while 7 * 2 + 1 = 15 fits.
  for (const auto& c : kCases) EXPECT_EQ(Eval(c.szCode), c.szResult) << c.szCode;
}

TEST_F(UIModule, AttachUIAttachesOnlyWhatIsNotAChildYet) {
  QvUIElement* pMenu = GetUIElement("Menu");
  ASSERT_NE(pMenu, nullptr);
  // Already a child: Attach would have moved it to the end.
  Eval("E.AttachUI(E.GetUIElement('Menu'), E.GetUIElement('Play')); E.AttachUI(nil, E.GetUIElement('Play'))");
  // Play is still the first of Menu's two children, so the repeated attach left the order alone,
  // and the call with a nil parent changed nothing either.
  EXPECT_EQ(pMenu->GetChildren().front(), GetUIElement("Play"));
  Eval("E.AttachUI(E.GetUIElement('Play'), E.GetUIElement('Scores'))");
  EXPECT_EQ(GetUIElement("Scores")->GetParent(), GetUIElement("Play"));
  // Attaching Scores to Play also took it out of Menu, which keeps only Play. An element has one
  // parent at a time.
  EXPECT_EQ(pMenu->GetChildren().size(), 1u);
}

}  // namespace
