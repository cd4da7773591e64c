/*
 * Checks that the real EngineEntry passes what it is given to the process-wide state of nsQV: file
 * system paths, input variables, the log and the main loop callback. That state stays set after a
 * test, so a test sets what it depends on or needs it untouched. The surface size and the clear
 * run against a real GL context from GLStateTest.
 */
#include "Launcher/EngineEntry.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "Core/App/QvMainLoop.h"
#include "Core/IO/QvFileSystem.h"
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
  // The delta is stored as given, fraction and sign included, and is not worked out from the
  // position.
  engine.SetMouseDelta(nsQV::Vec2(3.5f, -2));
  engine.SetSingleTouchTapCount(2);
  engine.SetSingleTouch(nsQV::IA_PRESS);
  EXPECT_EQ(nsQV::MousePos, nsQV::Vec2(20, 40));
  EXPECT_EQ(engine.GetMousePos(), nsQV::Vec2(20, 40));
  EXPECT_EQ(nsQV::MouseDelta, nsQV::Vec2(3.5f, -2));
  EXPECT_EQ(nsQV::GetSingleTouchTapCount(), 2);
  EXPECT_EQ(nsQV::GetSingleTouch(), nsQV::IA_PRESS);
  EXPECT_EQ(engine.GetMouseMoveCallback(), nullptr);
  // A lambda without captures converts to a plain function pointer, so the callback can be
  // compared by identity.
  const nsQV::MouseMoveCallback pfnMove = [](int, int) {};
  nsQV::SetMouseMoveCallback(pfnMove);
  EXPECT_EQ(engine.GetMouseMoveCallback(), pfnMove);
}

TEST(EngineEntry, LogMessagesAreNotFormats) {
  testing::internal::CaptureStdout();
  // Were the message used as a format, %s would read and %n would write through arguments that do
  // not exist.
  GetEngineEntry().WriteLog("ClientError", "strPrivateDataPath=/tmp/100%s%n/");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] strPrivateDataPath=/tmp/100%s%n/\n");
}

// The shell's font load is the engine's: without a font folder it says what it misses. The
// main loop's callback is the client's frame.
TEST(EngineEntry, FontsAndTheFrameAreTheClientEngines) {
  nsQV::EngineEntry& engine = GetEngineEntry();
  testing::internal::CaptureStdout();
  EXPECT_EQ(engine.LoadFont("MiniHei.TTF"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Failed to load the font file[Fonts/MiniHei.TTF]!\n");
  // Cleared first, so the check below proves that the call itself installed the callback.
  nsQV::SetMainLoopCallback(nullptr);
  engine.SetMainLoopCallback();
  EXPECT_EQ(nsQV::GetMainLoopCallback(), &nsQV::ClientMainLoop);
}

TEST_F(GLStateTest, EngineEntryReadsTheBoundDrawablesSize) {
  int nWidth = 0, nHeight = 0;
  GetEngineEntry().GetSurfaceSize(nWidth, nHeight);
  EXPECT_EQ(nWidth, qvtest::kGLViewWidth);
  EXPECT_EQ(nHeight, qvtest::kGLViewHeight);
}

TEST_F(GLStateTest, EngineEntryClearsToOpaqueBlack) {
  // Starts from a colour that differs from opaque black in all four channels, alpha included.
  glClearColor(1, 0.5f, 0.25f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  GetEngineEntry().ClearToBlack();
  // Two opposite corners show that the clear covers the surface and not just a part of it.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{qvtest::kGLViewWidth - 1, qvtest::kGLViewHeight - 1}})
    EXPECT_EQ(qvtest::ReadPixel(x, y), (qvtest::RGBA{0, 0, 0, 255}));
  // Puts back GL's initial clear colour, since it is context state that would carry over to later
  // tests.
  glClearColor(0, 0, 0, 0);
}

}  // namespace
