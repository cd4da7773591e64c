#include "Launcher/EngineEntry.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "Core/App/QvMainLoop.h"
#include "Core/IO/QvFileSystem.h"
#include "Launcher/ClientEngineCalls.h"
#include "support/GLState.h"
#include "support/GLTest.h"

namespace {

using nsQV::GetEngineEntry;

TEST(EngineEntry, PathsGoToTheFileSystem) {
  nsQV::EngineEntry& engine = GetEngineEntry();
  engine.SetShaderPath("Shaders/GLES/");
  engine.SetResourcePath("RunGame/");
  engine.SetPrivateDataPath("/tmp/docs/");
  EXPECT_STREQ(nsQV::QvFileSystem::GetShaderPath(), "Shaders/GLES/");
  EXPECT_STREQ(nsQV::QvFileSystem::GetResourcePath(), "RunGame/");
  EXPECT_STREQ(nsQV::QvFileSystem::GetPrivateDataPath(), "/tmp/docs/");
}

TEST(EngineEntry, InputGoesToTheInputState) {
  nsQV::EngineEntry& engine = GetEngineEntry();
  engine.SetMousePos(nsQV::Vec2(20, 40));
  engine.SetMouseDelta(nsQV::Vec2(3.5f, -2));
  engine.SetSingleTouchTapCount(2);
  engine.SetSingleTouch(nsQV::IA_PRESS);
  EXPECT_EQ(nsQV::MousePos, nsQV::Vec2(20, 40));
  EXPECT_EQ(engine.GetMousePos(), nsQV::Vec2(20, 40));
  EXPECT_EQ(nsQV::MouseDelta, nsQV::Vec2(3.5f, -2));
  EXPECT_EQ(nsQV::GetSingleTouchTapCount(), 2);
  EXPECT_EQ(nsQV::GetSingleTouch(), nsQV::IA_PRESS);
  EXPECT_EQ(engine.GetMouseMoveCallback(), nullptr);
  const nsQV::MouseMoveCallback pfnMove = [](int, int) {};
  nsQV::SetMouseMoveCallback(pfnMove);
  EXPECT_EQ(engine.GetMouseMoveCallback(), pfnMove);
}

TEST(EngineEntry, LogMessagesAreNotFormats) {
  testing::internal::CaptureStdout();
  GetEngineEntry().WriteLog("ClientError", "strPrivateDataPath=/tmp/100%s%n/");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] strPrivateDataPath=/tmp/100%s%n/\n");
}

// Until the client engine is linked in, each of its calls does nothing and says so. The fonts
// are linked in: without a font folder the font load says what it misses.
TEST(EngineEntry, TheClientEngineDefaultsAreInert) {
  nsQV::EngineEntry& engine = GetEngineEntry();
  nsQV::DisplayMode mode;
  mode.nWidth = 960;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(engine.InitClientEngine("Src/InitScript.lua", mode));
  testing::internal::CaptureStdout();
  EXPECT_EQ(engine.LoadFont("MiniHei.TTF"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Failed to load the font file[Fonts/MiniHei.TTF]!\n");
  engine.UnitClientEngine();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The client engine is not linked in: nothing starts\n"
            "The client engine is not linked in: nothing to stop\n");
  const nsQV::SClientEngineCalls inert = nsQV::DefaultClientEngineCalls();
  testing::internal::CaptureStderr();
  EXPECT_EQ(inert.LoadFont("MiniHei.TTF"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fonts are not linked in: \"MiniHei.TTF\" is not loaded\n");
  EXPECT_EQ(mode.nWidth, 960u);
  nsQV::SetMainLoopCallback([] {});
  engine.SetMainLoopCallback();
  EXPECT_EQ(nsQV::GetMainLoopCallback(), nullptr);
}

int s_nFrames = 0;
int s_nStops = 0;
std::string s_strStartedWith;

TEST(EngineEntry, FilledSlotsAreTheOnesCalled) {
  nsQV::SClientEngineCalls& calls = nsQV::GetClientEngineCalls();
  calls.InitClientEngine = [](const char* szFile, nsQV::DisplayMode& mode) {
    s_strStartedWith = std::string(szFile) + " " + std::to_string(mode.nWidth);
    mode.nHeight = 640;
    return true;
  };
  calls.ClientMainLoop = [] { ++s_nFrames; };
  calls.UnitClientEngine = [] { ++s_nStops; };
  nsQV::EngineEntry& engine = GetEngineEntry();
  nsQV::DisplayMode mode;
  mode.nWidth = 960;
  EXPECT_TRUE(engine.InitClientEngine("Src/InitScript.lua", mode));
  EXPECT_EQ(s_strStartedWith, "Src/InitScript.lua 960");
  EXPECT_EQ(mode.nHeight, 640u);
  engine.SetMainLoopCallback();
  EXPECT_EQ(nsQV::GetMainLoopCallback(), calls.ClientMainLoop);
  // The main loop runs the callback while the object system is up, and nothing while it is down.
  nsQV::SetObjectSystemRunning(true);
  engine.MainLoop();
  EXPECT_EQ(s_nFrames, 1);
  nsQV::SetObjectSystemRunning(false);
  engine.MainLoop();
  EXPECT_EQ(s_nFrames, 1);
  engine.UnitClientEngine();
  EXPECT_EQ(s_nStops, 1);
  calls = nsQV::DefaultClientEngineCalls();
}

TEST_F(GLStateTest, EngineEntryReadsTheBoundDrawablesSize) {
  int nWidth = 0, nHeight = 0;
  GetEngineEntry().GetSurfaceSize(nWidth, nHeight);
  EXPECT_EQ(nWidth, qvtest::kGLViewWidth);
  EXPECT_EQ(nHeight, qvtest::kGLViewHeight);
}

TEST_F(GLStateTest, EngineEntryClearsToOpaqueBlack) {
  glClearColor(1, 0.5f, 0.25f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  GetEngineEntry().ClearToBlack();
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{qvtest::kGLViewWidth - 1, qvtest::kGLViewHeight - 1}})
    EXPECT_EQ(qvtest::ReadPixel(x, y), (qvtest::RGBA{0, 0, 0, 255}));
  glClearColor(0, 0, 0, 0);
}

}  // namespace
