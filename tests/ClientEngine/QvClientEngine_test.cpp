// The client engine's start, frames and stop, each scenario in its own process (the engine starts
// once per process), on the headless GL view with a test bundle in a temporary folder.
#include "ClientEngine/QvClientEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ClientEngine/Particles/ParticleManager.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Sound/QvSoundSystem.h"
#include "Core/App/QvInput.h"
#include "Core/App/QvMainLoop.h"
#include "Core/Object/QvObject.h"
#include "Core/Script/QvScriptEngine.h"
#include "support/ClientBundle.h"
#include "support/ParticleSystemKit.h"
#include "support/GLTest.h"
#include "support/LuaTest.h"
#include "support/UIFolderTest.h"

namespace {

using namespace nsQV;

// "Create", "Tick <n>" and "Destroy" of the root, each as a log line.
const char* const kLoggingScript = R"(
INFO = QvCore.INFO
INFO("chunk")
Dad = { ticks = 0 }
function Dad:Create() INFO("Create") end
function Dad:Tick()
  self.ticks = self.ticks + 1
  INFO("Tick " .. self.ticks)
  if OnTick then OnTick(self) end
end
function Dad:Destroy()
  INFO("Destroy, default view " .. tostring(QvClientEngine.GetRenderer():GetDefaultRenderView() ~= nil))
end
)";

// The added line break stops "Tick 1" from matching "Tick 10". The front is not anchored, so a
// line's tail is found as well. A missing line gives npos, the largest size_t, which fails as the
// smaller side of EXPECT_LT.
size_t Find(const std::string& strText, const std::string& strLine) { return strText.find(strLine + "\n"); }

// Start, Frames and Stop each capture the output of their own phase and append it to one log.
// Positions in m_strLog can therefore be compared across phases, and a check that a line is absent
// covers the whole run so far.
class ClientEngineTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetFrameRate(0);
  }

  // Installs the frame and starts the engine over a bundle with that start-up script; the log
  // of the start is in m_strLog.
  bool Start(const std::string& strScript) {
    // The bundle must be written and chosen before InitClientEngine, which loads the start-up
    // script from it.
    qvtest::WriteClientBundle(m_dir, strScript);
    qvtest::UseClientBundle(m_dir);
    SInitParam param;
    param.InitSriptFile = TName("Src/InitScript.lua");
    param.RendererMode.nWidth = qvtest::kGLViewWidth;
    param.RendererMode.nHeight = qvtest::kGLViewHeight;
    // Frames only calls MainLoop, and this callback is the way from there into the engine. The
    // stop clears it again.
    SetMainLoopCallback(&ClientMainLoop);
    // Googletest allows one stdout capture at a time, so a test must not call Start, Frames or
    // Stop while it captures output itself.
    testing::internal::CaptureStdout();
    const bool bResult = InitClientEngine(param);
    m_strLog += testing::internal::GetCapturedStdout();
    return bResult;
  }
  // n host frames (MainLoop), their log appended.
  void Frames(int n) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < n; ++i) MainLoop();
    m_strLog += testing::internal::GetCapturedStdout();
  }
  void Stop() {
    testing::internal::CaptureStdout();
    UnitClientEngine();
    m_strLog += testing::internal::GetCapturedStdout();
  }
  // Runs the code in the engine's own Lua runtime, so it belongs between Start and Stop. The
  // result comes back as text, which is why the scripts below join several values into one string.
  std::string Eval(const std::string& strCode) { return ::LuaEval(g_pScriptEngine->Runtime(), strCode); }
  // The tests draw nothing in the middle of the view, so this pixel shows the clear colour of the
  // last frame that was rendered.
  qvtest::RGBA Middle() const { return qvtest::ReadPixel(qvtest::kGLViewWidth / 2, qvtest::kGLViewHeight / 2); }

  qvtest::TempDir m_dir;
  std::string m_strLog;
};

// One table with all values widened to long long lets a failure name its field. The window handle
// goes in as a null check.
TEST(ClientEngineRecords, Defaults) {
  const QvImageInfo info;
  const SInitParam param;
  const DisplayMode& mode = param.RendererMode;
  struct SCase {
    const char* szField;
    long long nValue, nExpected;
  } const cases[] = {
      {"QvImageInfo.nWidth", info.nWidth, 0},         {"QvImageInfo.nHeight", info.nHeight, 0},
      {"QvImageInfo.nDepth", info.nDepth, 0},         {"QvImageInfo.nMipLevels", info.nMipLevels, 0},
      {"QvImageInfo.eFormat", info.eFormat, 0},       {"QvImageInfo.eTexType", info.eTexType, 4},
      {"QvImageInfo.eImageFileFormat", info.eImageFileFormat, 10},
      {"DisplayMode.hRenderWnd", mode.hRenderWnd != nullptr, 0},
      {"DisplayMode.nWidth", mode.nWidth, 0},         {"DisplayMode.nHeight", mode.nHeight, 0},
      {"DisplayMode.nRefreshRate", mode.nRefreshRate, 60},
      {"DisplayMode.eDisplayFmt", mode.eDisplayFmt, DEFMT_A8R8G8B8},
      {"DisplayMode.eDepthStencilFmt", mode.eDepthStencilFmt, DEFMT_D24X8},
      {"DisplayMode.bFullScreen", mode.bFullScreen, 0}, {"DisplayMode.bMultiRendering", mode.bMultiRendering, 0},
      {"SInitParam.InitSriptFile valid", param.InitSriptFile.IsValid(), 0},
  };
  for (const SCase& c : cases) EXPECT_EQ(c.nValue, c.nExpected) << c.szField;
}

TEST_F(ClientEngineTest, StartFramesAndStopInOrder) {
  ASSERT_TRUE(Start(kLoggingScript));
  ASSERT_NE(Dad, nullptr);
  EXPECT_EQ(Dad->GetName(), TName("Dad"));
  EXPECT_EQ(Eval("return tostring(QvCore.FindObject('Dad'))"), "nil");  // named, not registered
  EXPECT_EQ(Find(m_strLog, "[LuaInfo] Create"), std::string::npos) << "Create comes with the first frame";
  const size_t nRenderer = Find(m_strLog, "[ClientInfo] Initailize [OpenGLES2 Renderer] success!!!");
  const size_t nParticles = Find(m_strLog, "[ClientInfo] Initialize the particle system manager success!");
  const size_t nChunk = Find(m_strLog, "[LuaInfo] chunk");
  // A missing first line would make the order checks meaningless, so it stops the test here. The
  // order is renderer, particle manager, then the script's chunk, so the chunk can already use
  // both.
  ASSERT_NE(nRenderer, std::string::npos) << m_strLog;
  EXPECT_LT(nRenderer, nParticles) << m_strLog;
  EXPECT_LT(nParticles, nChunk) << m_strLog;
  EXPECT_EQ(ParticleManager::GetIns(), ParticleManager::GetIns());

  // Create runs once, before the first tick, and each frame ticks once: after three frames "Tick
  // 3" is there and "Tick 4" is not.
  Frames(3);
  const size_t nCreate = Find(m_strLog, "[LuaInfo] Create");
  ASSERT_NE(nCreate, std::string::npos) << m_strLog;
  EXPECT_LT(nChunk, nCreate);
  EXPECT_LT(nCreate, Find(m_strLog, "[LuaInfo] Tick 1"));
  EXPECT_NE(Find(m_strLog, "[LuaInfo] Tick 3"), std::string::npos) << m_strLog;
  EXPECT_EQ(Find(m_strLog, "[LuaInfo] Tick 4"), std::string::npos) << m_strLog;

  Stop();
  // The script's Destroy still sees the default view, so the root has to go before the renderer
  // does.
  EXPECT_NE(Find(m_strLog, "[LuaInfo] Destroy, default view true"), std::string::npos) << m_strLog;
  EXPECT_EQ(Dad, nullptr);
  EXPECT_EQ(g_pRenderer, nullptr);
  // PeekIns only looks. GetIns would make a new manager here and hide whether the old one is gone.
  EXPECT_EQ(ParticleManager::PeekIns(), nullptr);
  EXPECT_EQ(GetMainLoopCallback(), nullptr);
}

// Ticks and the user interface keep coming with the engine's tick off, but nothing is rendered
// and the frame's touch is not cleared.
TEST_F(ClientEngineTest, TickEngineOffStillTicksTheRootAndTheUIButRendersNothing) {
  m_dir.MakeDir("RunGame/UI/");
  // The pad covers 40 by 40 from the corner, so the touch at (20, 20) below hits it and the one at
  // (100, 100) misses. The script names the file relative to RunGame.
  ASSERT_EQ(qvtest::MakeLayout(m_dir, "element Button Pad 0 0 40 40 2\nend\n", "RunGame/UI/Pad.ui"), 0);
  ASSERT_TRUE(Start(std::string(kLoggingScript) + R"(
local E = QvClientEngine
local colours = { QvCore.Color(1, 0, 0, 1), QvCore.Color(0, 1, 0, 1), QvCore.Color(0, 0, 1, 1) }
function OnTick(dad)
  if dad.ticks == 1 then
    E.ActiveUIElement(E.LoadUIElement("UI/Pad.ui"), true)
    E.ListenUIEvent(E.UIMouseLeftPress, "Pad", "OnPad", false)
  end
  E.GetRenderer():GetDefaultRenderView():SetClearColor(colours[dad.ticks] or colours[3])
  if dad.ticks == 2 then QvCore.EnableTickEngine(false) end
end
function OnPad(name) INFO("pressed " .. name) end
)"));
  // The root ticks before the frame is rendered, so the red set in tick 1 already shows in the
  // first frame.
  Frames(1);
  EXPECT_EQ(Middle(), (qvtest::RGBA{255, 0, 0, 255}));
  // Tick 2 sets green and turns the engine's tick off in the same frame. That frame is then not
  // rendered, so green never appears.
  Frames(1);
  MousePos = Vec2(20, 20);  // on the pad, which takes the touch
  SetSingleTouch(IA_PRESS);
  Frames(1);
  EXPECT_NE(Find(m_strLog, "[LuaInfo] pressed Pad"), std::string::npos) << m_strLog;
  MousePos = Vec2(100, 100);  // beside it: the game's touch, kept from frame to frame
  SetSingleTouch(IA_PRESS);
  // These are ticks 4 and 5. They set blue, yet the middle keeps the red of the first frame.
  Frames(2);
  EXPECT_EQ(Middle(), (qvtest::RGBA{255, 0, 0, 255})) << "no frame is rendered after the tick stops";
  EXPECT_NE(Find(m_strLog, "[LuaInfo] Tick 5"), std::string::npos) << m_strLog;
  // Two frames have passed and the press is still there, because the part of the frame that clears
  // it is off.
  EXPECT_EQ(GetSingleTouch(), IA_PRESS);
  EnableTickEngine(true);
  // This is tick 6. The table has no sixth colour, so the script falls back to the third, and the
  // first frame rendered again is blue.
  Frames(1);
  EXPECT_EQ(Middle(), (qvtest::RGBA{0, 0, 255, 255}));
  Stop();
}

// The kit's effect file, written through the engine's writer once the engine runs.
struct EffectWriter : ParticleFolderTest {
  using ParticleFolderTest::EffectFile;
};

TEST_F(ClientEngineTest, TickEngineOffHoldsTheLaunchedEffects) {
  ASSERT_TRUE(Start(kLoggingScript));
  m_dir.MakeDir("RunGame/Effects/");
  // The file is written only after Start, which is soon enough because the effect is read when it
  // is launched.
  m_dir.WriteFile("RunGame/Effects/Two.prt",
                  EffectWriter::EffectFile([](ParticleSystem& ps) { qvtest::FillTwoEmmiters(ps, 20.0f, 100.0f); }));
  ParticleSystem* pEffect = ParticleManager::GetIns()->LaunchParticle(TName("Effects/Two.prt"), QuatTransform(), nullptr);
  ASSERT_NE(pEffect, nullptr);
  // Reads the first emitter's clock anew at each call, so the effect has to stay alive through all
  // nine frames.
  const auto Played = [pEffect] { return pEffect->GetEmmiter(0u)->m_fTotalTime; };
  Frames(3);
  const float fPlayed = Played();
  // The effect must be seen moving first, or standing still later would prove nothing.
  EXPECT_GT(fPlayed, 0.0f);
  EnableTickEngine(false);
  Frames(3);
  // Exact equality is right for these floats: without an update nothing is added to the clock.
  EXPECT_EQ(Played(), fPlayed) << "a launched effect does not advance while the engine does not tick";
  EnableTickEngine(true);
  Frames(3);
  EXPECT_GT(Played(), fPlayed);
  Stop();
}

// Without a current context the back end cannot start: the line, the false result, and an
// engine that runs its root all the same.
TEST(ClientEngineNoContext, ARendererThatFailsUndoesNothing) {
  // This test uses no GL fixture, so no context is current. It therefore does by hand what Start
  // and Stop do elsewhere, under a single capture.
  qvtest::TempDir dir;
  qvtest::WriteClientBundle(dir, kLoggingScript);
  qvtest::UseClientBundle(dir);
  SInitParam param;
  param.InitSriptFile = TName("Src/InitScript.lua");
  SetMainLoopCallback(&ClientMainLoop);
  testing::internal::CaptureStdout();
  // The false result tells of the renderer only: the root exists already, and the two frames below
  // tick it.
  EXPECT_FALSE(InitClientEngine(param));
  EXPECT_NE(Dad, nullptr);
  MainLoop();
  MainLoop();
  UnitClientEngine();
  const std::string strLog = testing::internal::GetCapturedStdout();
  const size_t nFailed = Find(strLog, "[ClientInfo] Initailize [OpenGLES2 Renderer] failed!!!");
  ASSERT_NE(nFailed, std::string::npos) << strLog;
  EXPECT_LT(nFailed, Find(strLog, "[ClientError] Failed to init the client engine!!!"));
  EXPECT_NE(Find(strLog, "[LuaInfo] Tick 2"), std::string::npos) << strLog;
  // The line ends in "false" and still appears, so GetRenderer gives the script an object even
  // now. A nil there would raise a Lua error before anything is logged.
  EXPECT_NE(Find(strLog, "[LuaInfo] Destroy, default view false"), std::string::npos) << strLog;
}

// A start-up script that gives no "Dad" class leaves the root without a script: the engine runs
// and says why.
struct SBadScript {
  // Also becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* szName;
  const char* szScript;  // empty: no file
  // A piece of the log that shows the cause of this case. It is looked for anywhere in a line,
  // unlike the whole line ends that Find wants.
  const char* szLine;
};
// Googletest finds this by the argument's namespace, so it must stay beside SBadScript. Without it
// a failure would print the struct's raw bytes.
void PrintTo(const SBadScript& script, std::ostream* os) { *os << script.szName; }
class ClientEngineBadScriptTest : public ClientEngineTest, public testing::WithParamInterface<SBadScript> {};

TEST_P(ClientEngineBadScriptTest, TheEngineRunsWithoutARootScript) {
  // A bad script does not fail the start, unlike a renderer that cannot start.
  EXPECT_TRUE(Start(GetParam().szScript));
  ASSERT_NE(Dad, nullptr);
  Frames(2);
  EXPECT_NE(Find(m_strLog, "[ClientError] The start-up script Src/InitScript.lua gave no script class \"Dad\""),
            std::string::npos)
      << m_strLog;
  EXPECT_NE(m_strLog.find(GetParam().szLine), std::string::npos) << m_strLog;
  // No script line at all may appear. In the NoDadTable case this proves that the Tick of "Mum"
  // was not taken for the root's.
  EXPECT_EQ(m_strLog.find("[LuaInfo]"), std::string::npos) << m_strLog;
  Stop();
  EXPECT_EQ(Dad, nullptr);
}

// The three cases are no file, a valid script that defines another table, and a script that does
// not parse. All must end in the same error line, and the lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ClientEngineBadScriptTest,
    testing::Values(SBadScript{"Missing", "", "cannot open"},
                    SBadScript{"NoDadTable", "Mum = { Tick = function() QvCore.INFO('Tick') end }", "no script class"},
                    SBadScript{"SyntaxError", "Dad = { Tick = function( }", "[CoreError] Failed to luaL_loadbuffer"}),
    [](const testing::TestParamInfo<SBadScript>& info) { return info.param.szName; });

TEST_F(ClientEngineTest, AfterTheStopFramesAndStopsDoNothingAndNoSecondStart) {
  ASSERT_TRUE(Start(kLoggingScript));
  Frames(1);
  Stop();
  ASSERT_EQ(Dad, nullptr);
  SetMainLoopCallback(&ClientMainLoop);  // a host that keeps its callback
  // The stopped engine is tried directly, then through the host's loop, then with a second stop,
  // and none of them may reach the destroyed root.
  ClientMainLoop();
  Frames(2);
  Stop();
  SInitParam param;
  param.InitSriptFile = TName("Src/InitScript.lua");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(InitClientEngine(param));
  const std::string strRefused = testing::internal::GetCapturedStdout();
  // The whole output is compared, so the refused start must not begin anything that logs.
  EXPECT_EQ(strRefused, "[ClientError] The client engine is started once per process: this start is refused\n");
  EXPECT_EQ(Find(m_strLog, "[LuaInfo] Tick 2"), std::string::npos) << m_strLog;
  // The first and the last match are the same place, so Destroy has not run a second time.
  EXPECT_EQ(m_strLog.find("[LuaInfo] Destroy"), m_strLog.rfind("[LuaInfo] Destroy")) << m_strLog;
  // The stopped engine no longer asks for the particle manager; asked for directly, it is new.
  EXPECT_EQ(ParticleManager::PeekIns(), nullptr);
  ParticleManager* pParticles = ParticleManager::GetIns();
  EXPECT_NE(pParticles, nullptr);
  // No engine is left to free the manager that GetIns has just made, so the test deletes it.
  delete pParticles;
}

TEST_F(ClientEngineTest, AScriptsStopRunsAfterItsFrame) {
  ASSERT_TRUE(Start(std::string(kLoggingScript) + R"(
function OnTick(dad)
  if dad.ticks == 2 then
    QvClientEngine.UnitClientEngine()
    INFO("after the stop call")
  end
end
)"));
  Frames(1);
  EXPECT_NE(Dad, nullptr);
  // Tick 2 asks for the stop, which is only noted at that point. The script finishes its function,
  // and the engine goes down at the end of the same frame.
  Frames(1);
  EXPECT_EQ(Dad, nullptr);
  Frames(2);
  const size_t nAfter = Find(m_strLog, "[LuaInfo] after the stop call");
  ASSERT_NE(nAfter, std::string::npos) << m_strLog;
  // The script's line after the call comes before Destroy, so the Lua state was still alive while
  // the function ran on.
  EXPECT_LT(nAfter, Find(m_strLog, "[LuaInfo] Destroy, default view true")) << m_strLog;
  EXPECT_EQ(Find(m_strLog, "[LuaInfo] Tick 3"), std::string::npos) << m_strLog;
  // The stop also takes back the request, so nothing is left pending.
  EXPECT_FALSE(IsClientEngineStopRequested());
}

TEST_F(ClientEngineTest, AStopFromTheStartUpChunkRunsAtTheFirstFrame) {
  ASSERT_TRUE(Start(std::string(kLoggingScript) + "QvClientEngine.UnitClientEngine()\n"));
  EXPECT_NE(Dad, nullptr);
  // The request comes while the start is still running. The start completes, and the flag waits
  // for a frame to act on it.
  EXPECT_TRUE(IsClientEngineStopRequested());
  Frames(2);
  EXPECT_EQ(Dad, nullptr);
  // The first frame still runs in full, tick included, before the engine stops, and the second
  // finds nothing to run.
  EXPECT_NE(Find(m_strLog, "[LuaInfo] Tick 1"), std::string::npos) << m_strLog;
  EXPECT_EQ(Find(m_strLog, "[LuaInfo] Tick 2"), std::string::npos) << m_strLog;
}

// A frame a script runs itself (the ClientMainLoop row) does not stop the engine under the
// script; the frame around it does.
TEST_F(ClientEngineTest, AStopAskedForInsideAScriptRunFrameWaitsForTheOuterFrame) {
  // Tick raises the count before it calls OnTick, so a tick inside the inner frame would see 2 and
  // not nest again. The inner frame returns with the request still pending.
  ASSERT_TRUE(Start(std::string(kLoggingScript) + R"(
function OnTick(dad)
  if dad.ticks == 1 then
    QvClientEngine.UnitClientEngine()
    QvClientEngine.ClientMainLoop()
    INFO("inner frame done, Dad alive")
  end
end
)"));
  Frames(1);
  EXPECT_EQ(Dad, nullptr);
  const size_t nInner = Find(m_strLog, "[LuaInfo] inner frame done, Dad alive");
  ASSERT_NE(nInner, std::string::npos) << m_strLog;
  // If the inner frame carried out the stop, the root would be destroyed beneath its own running
  // function. Destroy must therefore come after the script's line.
  EXPECT_LT(nInner, Find(m_strLog, "[LuaInfo] Destroy, default view true")) << m_strLog;
}

TEST_F(ClientEngineTest, WithoutAnAudioDeviceFramesRun) {
  // OpenAL Soft reads this variable when it loads its backends, so it must be set before the
  // engine starts. The unknown name leaves it without a device.
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  ASSERT_TRUE(Start(kLoggingScript));
  EXPECT_EQ(QvSoundSystem::GetSoundSystem(), nullptr);
  Frames(3);
  EXPECT_NE(Find(m_strLog, "[LuaInfo] Tick 3"), std::string::npos) << m_strLog;
  // Without a sound system the call still works for scripts and returns 0, not an error.
  EXPECT_EQ(Eval("return QvClientEngine.PlaySound('Sounds/Click.wav')"), "0");
  Stop();
}

// The renderer family's rows, from a running engine's scripts.
TEST_F(ClientEngineTest, ScriptsReachTheRendererTheStartParametersAndTheSound) {
  ASSERT_TRUE(Start(kLoggingScript));
  Frames(1);
  // Two calls may wrap the same renderer in different Lua objects, so swig_equals compares the
  // pointers inside. The last value is nil because no view is being rendered between frames.
  EXPECT_EQ(Eval("local E = QvClientEngine\n"
                 "local r = E.GetRenderer()\n"
                 "return tostring(swig_equals(r, E.Renderer_GetRenderer())) .. ' ' .. r:RendererName() .. ' ' ..\n"
                 "  r:GetDefaultRenderView():GetWidth() .. 'x' .. r:GetDefaultRenderView():GetHeight() .. ' ' ..\n"
                 "  tostring(r:GetCurRenderingRenderView())"),
            "true OpenGLES2 Renderer 160x120 nil");
  // Setting nWidth through p.RendererMode must reach the struct inside p and not a copy, so
  // reading it back gives 320. The other values are the defaults of a fresh DisplayMode.
  EXPECT_EQ(Eval("local p = QvClientEngine.SInitParam()\n"
                 "p.RendererMode.nWidth = 320\n"
                 "local m = QvClientEngine.DisplayMode()\n"
                 "return p.RendererMode.nWidth .. ' ' .. m.nRefreshRate .. ' ' .. m.eDisplayFmt .. ' ' ..\n"
                 "  m.eDepthStencilFmt .. ' ' .. tostring(m.bFullScreen)"),
            "320 60 2 33 false");
  // The engine is already running, so a start from a script is refused just like one from the
  // host.
  EXPECT_EQ(Eval("local p = QvClientEngine.SInitParam()\n"
                 "return tostring(QvClientEngine.InitClientEngine(p))"),
            "false");
  // The client's scene classes reach scripts as what they are.
  EXPECT_EQ(Eval("local c, p = QvCore.CreateComponent('Camera'), QvCore.CreateComponent('ParticleSystem')\n"
                 "c:SetFovY(0.5)\n"
                 "local t = swig_type(c) .. ' ' .. swig_type(p) .. ' ' .. c:GetFovY()\n"
                 "QvCore.DestroyObject(c) QvCore.DestroyObject(p)\n"
                 "return t"),
            "nsQV::Camera *|Camera * nsQV::ParticleSystem *|ParticleSystem * 0.5");
  // A descriptor equal to the default needs no state object.
  EXPECT_EQ(Eval("local E = QvClientEngine\n"
                 "return tostring(E.CreateState(E.SBlendDesc())) .. ' ' .. tostring(E.CreateState(E.SDepthStencilDesc()))"
                 " .. ' ' .. tostring(E.CreateState(E.SRasterizerDesc()))"),
            "nil nil nil");
  // Missing files give 0 for sounds and false for music, with the sound system switched on. The
  // calls also show that the arguments after the file name can be left out.
  EXPECT_EQ(Eval("local E = QvClientEngine\n"
                 "E.EnableSoundSystem(true)\n"
                 "return E.PlaySound('Sounds/Missing.wav') .. ' ' .. E.PlaySound('Sounds/Missing.wav', true, false, false)"
                 " .. ' ' .. tostring(E.PlayMusic('Music/Theme.ogg', -1))"),
            "0 0 false");
  // These calls return nothing, which Eval shows as "nil". What counts is that both are accepted
  // with plain numbers and raise no script error.
  EXPECT_EQ(Eval("QvClientEngine.PlaySound(3, 2) QvClientEngine.SetCurrentMusicState(1)"), "nil");
  Stop();
}

}  // namespace
