// The sample game as a player runs it: the built quorvel on the built bundle, headless, each run
// its own process. A tap on the button switches the scene's look (the sky's pixels change) and
// saves the best count in the documents folder, which the next run starts from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Host/PngFile.h"
#include "samples/RunGame/GameProcess.h"
#include "support/TempDir.h"
#include "support/XvfbDisplay.h"

namespace {

using SRun = qvtest::GameRun;

// quorvel on the sample bundle with the documents in dir/"docs", its output in dir/"log.txt".
SRun Quorvel(const qvtest::TempDir& dir, const std::string& strEnvironment, const std::string& strOptions) {
  return qvtest::RunQuorvel(dir.Path(), QV_SAMPLE_BUNDLE, strOptions, strEnvironment);
}

// Headless, with the screenshots of every nEvery-th frame and the scripted touches in dir.
SRun RunGame(const qvtest::TempDir& dir, const std::string& strTouches, int nFrames, int nEvery) {
  dir.WriteFile("touches.txt", strTouches);
  return qvtest::RunGameProcess(dir.Path(), QV_SAMPLE_BUNDLE,
                                "--frames " + std::to_string(nFrames) + " --every " + std::to_string(nEvery) +
                                    " --screenshot " + dir / "shot.png" + " --touches " + dir / "touches.txt");
}

void ExpectNoScriptErrors(const SRun& run) {
  for (const char* szBad : {"[CoreError]", "[LuaError]", "Failed", "ERROR"})
    EXPECT_EQ(run.strLog.find(szBad), std::string::npos) << szBad << " in\n" << run.strLog;
}

// A tap on the button before that frame.
std::string Tap(int nFrame) { return qvtest::TapAt(nFrame, qvtest::kButtonX, qvtest::kButtonY); }

struct SFrame {
  std::vector<uint8_t> vPixels;
  int nWidth = 0, nHeight = 0;
  // x, y from the top-left corner.
  std::vector<uint8_t> At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)) * 4;
    return i + 4 <= vPixels.size() ? std::vector<uint8_t>(vPixels.begin() + i, vPixels.begin() + i + 4)
                                   : std::vector<uint8_t>{};
  }
};

SFrame ReadFrame(const qvtest::TempDir& dir, int nFrame) {
  char szName[32];
  std::snprintf(szName, sizeof szName, "shot-%06d.png", nFrame);
  SFrame frame;
  std::string strError;
  EXPECT_TRUE(nsQV::ReadPNG((dir / szName).c_str(), frame.vPixels, frame.nWidth, frame.nHeight, strError))
      << szName << ": " << strError;
  return frame;
}

// The best count as the game saved it: one vector whose x is the count.
float SavedBest(const qvtest::TempDir& dir) {
  const std::string strBytes = dir.ReadFile("docs/Best.sav");
  float fBest = -1;
  if (strBytes.size() >= sizeof fBest) std::memcpy(&fBest, strBytes.data(), sizeof fBest);
  return fBest;
}

int Distance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != 4 || b.size() != 4) return -1;
  int n = 0;
  for (int i = 0; i < 3; ++i) n += std::abs(int(a[i]) - int(b[i]));
  return n;
}

TEST(RunGame, ATapOnTheButtonSwitchesTheSceneAndSavesTheBest) {
  qvtest::TempDir dir;
  const SRun run = RunGame(dir, Tap(60), 120, 30);
  ASSERT_EQ(run.nStatus, 0) << run.strLog;
  ExpectNoScriptErrors(run);

  const SFrame before = ReadFrame(dir, 30), after = ReadFrame(dir, 90), last = ReadFrame(dir, 120);
  ASSERT_EQ(before.nWidth, 960);
  ASSERT_EQ(before.nHeight, 640);
  // The sky, above the floor and below the text.
  const int x = 480, y = 120;
  EXPECT_GT(Distance(before.At(x, y), after.At(x, y)), 60) << "the night's sky is not the day's";
  EXPECT_LE(Distance(after.At(x, y), last.At(x, y)), 6) << "the night stays";
  EXPECT_EQ(SavedBest(dir), 1.0f);
}

TEST(RunGame, TheBestCountSurvivesARestart) {
  qvtest::TempDir dir;
  SRun run = RunGame(dir, Tap(20) + Tap(40), 60, 60);
  ASSERT_EQ(run.nStatus, 0) << run.strLog;
  ASSERT_EQ(SavedBest(dir), 2.0f);
  // One press is no better than the two before: the file keeps them.
  run = RunGame(dir, Tap(20), 40, 40);
  ASSERT_EQ(run.nStatus, 0) << run.strLog;
  EXPECT_EQ(SavedBest(dir), 2.0f);
  run = RunGame(dir, Tap(10) + Tap(20) + Tap(30), 40, 40);
  ASSERT_EQ(run.nStatus, 0) << run.strLog;
  EXPECT_EQ(SavedBest(dir), 3.0f);
}

TEST(RunGame, TheGameRunsInAWindow) {
  if (qvtest::XvfbDisplay::FindServer().empty()) GTEST_SKIP() << "Xvfb is not installed";
  qvtest::XvfbDisplay display;
  std::string strError;
  ASSERT_TRUE(display.Start(strError)) << strError;
  qvtest::TempDir dir;
  // The tests' own EGL platform is surfaceless; the window needs X11's.
  const SRun run = Quorvel(dir, "env -u EGL_PLATFORM -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 DISPLAY=" + display.GetName(),
                           "--frames 30");
  ASSERT_EQ(run.nStatus, 0) << run.strLog;
  ExpectNoScriptErrors(run);
  EXPECT_NE(run.strLog.find("ViewController_iPhone: 480 x 320 points at scale 2"), std::string::npos) << run.strLog;
}

}  // namespace
