/*
 * Drives the main loop one host frame at a time with a hand-set clock, and checks which frames are
 * processed, how time is measured and in what order the steps of a frame run. The fixture feeds
 * g_fNow to the loop as its clock and lets the create hook and the frame callback write to
 * g_Trace, so a frame counts as processed when the trace has grown. The object system must be
 * running for a frame to be processed. The last tests leave the loop aside and check the input
 * state directly: what clearing keeps, and when the setters call back.
 */
#include "Core/App/QvMainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/QvHooks.h"
#include "Core/App/QvInput.h"
#include "Core/Object/QvObject.h"
#include "Core/Script/QvScriptEngine.h"

extern "C" {
#include <lua.h>
}

using namespace nsQV;

namespace {

double g_fNow = 0;
std::vector<std::string> g_Trace;

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameClock([] { return g_fNow; });
    SetObjectSystemRunning(true);
    g_ScriptHooks.DeliverCreateEvents = [] { g_Trace.push_back("create"); };
    SetMainLoopCallback([] { g_Trace.push_back("callback"); });
  }
  // One host frame at the given time; true when it was processed.
  static bool FrameAt(double t) {
    // The clock is set before the loop runs, since the loop reads it through the lambda given to
    // SetFrameClock.
    g_fNow = t;
    const size_t before = g_Trace.size();
    MainLoop();
    return g_Trace.size() != before;
  }
};

TEST_F(MainLoopTest, FrameLimitProcessesEveryFrameDue) {
  SetFrameRate(30);
  EXPECT_EQ(g_fFrameRate, 1.0 / 30.0);
  std::vector<bool> processed;
  // The host runs at 60 Hz against a limit of 30, so every second frame is due: 1/60 is short of
  // 1/30, 2/60 reaches it. The extra 1e-9 keeps rounding from leaving a due frame just short.
  for (int i = 1; i <= 6; ++i) processed.push_back(FrameAt(i / 60.0 + 1e-9));
  EXPECT_EQ(processed, (std::vector<bool>{false, true, false, true, false, true}));
  EXPECT_NEAR(GetActualFrameTime(), 1.0 / 30.0, 1e-9);
  // Zero lifts the limit, so two frames a millisecond apart are both processed.
  SetFrameRate(0);
  EXPECT_TRUE(FrameAt(6 / 60.0 + 0.001));
  EXPECT_TRUE(FrameAt(6 / 60.0 + 0.002));
}

TEST_F(MainLoopTest, FirstFrameMeasuresFromTheTimeBase) {
  EXPECT_TRUE(FrameAt(0.25));
  EXPECT_EQ(GetActualFrameTime(), 0.25);
  EXPECT_EQ(GetFrameTime(), 0.25);
}

TEST_F(MainLoopTest, ARestartMeasuresFromTheNewTimeBase) {
  EXPECT_TRUE(FrameAt(100.0));
  SetObjectSystemRunning(false);
  SetObjectSystemRunning(true);
  // The clock stood at 100 during the restart, yet 0.25 is expected, so measuring starts again
  // from zero and not from the last frame.
  EXPECT_TRUE(FrameAt(0.25));
  EXPECT_EQ(GetActualFrameTime(), 0.25);
}

TEST_F(MainLoopTest, FrozenGameTimeAndMultiplier) {
  FrameAt(1.0);
  SetGameTimeState(false);
  FrameAt(1.5);
  EXPECT_EQ(GetFrameTime(), 0.0);
  EXPECT_EQ(GetActualFrameTime(), 0.5);
  SetGameTimeState(true);
  // The step runs from 1.5 to 2.25; the half second that passed while frozen is not made up.
  FrameAt(2.25);
  EXPECT_EQ(GetFrameTime(), 0.75);
  // Applies to the frame already measured, without another pass of the loop: 0.75 * 0.5 is 0.375.
  SetFrameTimeMultiplier(0.5f);
  EXPECT_EQ(GetFrameTimeMultiplier(), 0.5f);
  EXPECT_EQ(GetFrameTime(), 0.375);
}

TEST_F(MainLoopTest, StepsRunInOrderAndNotWhenNestedOrStopped) {
  // Static, like state below, so that the lambdas can use it without capturing.
  static uint32_t doomed;
  QvObject::StaticGetNativeClass();
  QvObject* object = CreateObject("QvObject");
  doomed = object->GetIndex();
  DestroyObject(object);
  // Each step says what the one before it left: Create events, then the queue, then the
  // callback, then the input cleared.
  static auto state = [](const char* step) {
    return std::string(step) + (GetObjectByIdx(doomed) ? ": alive" : ": destroyed") +
           (GetSingleTouch() == IA_PRESS ? ", touched" : "");
  };
  g_ScriptHooks.DeliverCreateEvents = [] { g_Trace.push_back(state("create")); };
  SetMainLoopCallback([] {
    g_Trace.push_back(state("callback"));
    MainLoop();  // a script calling in from inside the frame
  });
  SetSingleTouch(IA_PRESS);
  EXPECT_TRUE(FrameAt(1.0));
  // Just two entries, so the nested MainLoop() ran no step; had it run, the callback would have
  // kept calling itself.
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"create: alive, touched", "callback: destroyed, touched"}));
  EXPECT_EQ(GetSingleTouch(), IA_NONE);
  SetObjectSystemRunning(false);
  EXPECT_FALSE(FrameAt(2.0));
}

TEST_F(MainLoopTest, InputPersistsWhileTheEngineDoesNotTick) {
  EnableTickEngine(false);
  EXPECT_FALSE(IsTickEngine());
  SetSingleTouch(IA_PRESS);
  SetSingleTouchTapCount(2);
  // The frame still counts as processed, as the hooks run; only the clearing of input is left out.
  EXPECT_TRUE(FrameAt(1.0));
  EXPECT_EQ(GetSingleTouch(), IA_PRESS);
  EXPECT_EQ(GetSingleTouchTapCount(), 2);
}

TEST_F(MainLoopTest, GameCenterStateReachesTheScripts) {
  OnGameCenterEnable(true);  // no script state yet: nothing to call
  QvIScriptEngine* engine = QvIScriptEngine::CreateScriptEngine();
  ASSERT_TRUE(engine->Init());
  lua_State* L = engine->Runtime();
  ASSERT_EQ(engine->do_string("seen = '' function OnGameCenterEnable(v) seen = seen .. tostring(v) end"), 0);
  OnGameCenterEnable(true);
  OnGameCenterEnable(false);
  // Both calls must leave the Lua stack as they found it, or it would grow with each notification.
  EXPECT_EQ(lua_gettop(L), 0);
  lua_getglobal(L, "seen");
  // The flag arrives as a number: a Lua boolean would have been joined as "truefalse".
  EXPECT_STREQ(lua_tostring(L, -1), "10");
  lua_pop(L, 1);
  QvIScriptEngine::DestroyScriptEngine();
}

TEST(Input, ClearingKeepsHeldButtonsAndThePointer) {
  struct Case {
    EInputAction before, after;
  };
  // Press and move describe a button still held and survive, while release and double click last
  // one frame and fall back to none. Keys do not follow this rule: a pressed key is cleared too.
  for (const Case& c : {Case{IA_NONE, IA_NONE}, Case{IA_PRESS, IA_PRESS}, Case{IA_RELEASE, IA_NONE},
                        Case{IA_MOVE, IA_MOVE}, Case{IA_DOUBLE_CLICK, IA_NONE}}) {
    SetMouseButton(EMB_RIGHT, c.before);
    SetKey('a', IA_PRESS);
    SetMouseWheel(3);
    MousePos = Vec2(10, 20);
    MouseDelta = Vec2(1, 2);
    SetSingleTouch(IA_MOVE);
    SetSingleTouchTapCount(2);
    ClearKeyMouseAction();
    EXPECT_EQ(GetSingleTouch(), IA_NONE);
    EXPECT_EQ(GetSingleTouchTapCount(), 0);
    EXPECT_EQ(GetMouseButton(EMB_RIGHT), c.after) << c.before;
    EXPECT_EQ(GetKey('a'), IA_NONE);
    EXPECT_EQ(MouseWheel, 0);
    EXPECT_EQ(MouseDelta, Vec2::ZERO);
    EXPECT_EQ(MousePos, Vec2(10, 20));
  }
  // Unlike the clearing after a frame, a full reset also puts the pointer back to zero.
  ResetInput();
  EXPECT_EQ(MousePos, Vec2::ZERO);
}

TEST(Input, SettersStoreThenCallBack) {
  static std::vector<std::string> calls;
  SetKeyCallback([](int key, EInputAction a) { calls.push_back("key " + std::to_string(key) + " " + std::to_string(a)); });
  SetMouseButtonCallback([](EMouseButton b, EInputAction a) {
    // Reads the stored state as well as the argument, so "33" proves the value was stored before
    // the callback ran.
    calls.push_back("button " + std::to_string(b) + " " + std::to_string(GetMouseButton(b)) + std::to_string(a));
  });
  SetMouseWheelCallback([](int n) { calls.push_back("wheel " + std::to_string(n) + " " + std::to_string(MouseWheel)); });
  SetKey('x', IA_PRESS);
  SetKey(char(200), IA_PRESS);  // negative as a signed byte: ignored
  EXPECT_EQ(GetKey(char(200)), IA_NONE);
  SetMouseButton(EMB_MIDDLE, IA_MOVE);
  SetMouseButton(EMB_ALL, IA_PRESS);  // no such slot
  SetMouseButton(EMouseButton(-1), IA_PRESS);
  EXPECT_EQ(GetMouseButton(EMB_ALL), IA_NONE);
  EXPECT_EQ(GetMouseButton(EMouseButton(-1)), IA_NONE);
  SetMouseWheel(-2);
  // Three entries for six setter calls: the ignored key and the two buttons out of range did not
  // call back either.
  EXPECT_EQ(calls, (std::vector<std::string>{"key 120 1", "button 2 33", "wheel -2 -2"}));
  EXPECT_EQ(GetKey('x'), IA_PRESS);
  EXPECT_EQ(GetMouseButton(EMB_LEFT), IA_NONE);
  SetKeyCallback(nullptr);
  EXPECT_EQ(GetKeyCallback(), nullptr);
  SetWindowSizeCallback([](int, int) {});
  EXPECT_NE(GetWindowSizeCallback(), nullptr);
}

}  // namespace
