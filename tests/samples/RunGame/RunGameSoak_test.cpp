// The sample game soaked: the built quorvel headless for thousands of frames under a stream of
// scripted touches, every frame checked for GL errors and counted (--check-gl, --stats). It must
// end cleanly with no sanitizer report, its resident memory flat after the warm-up, and the object
// table and the collector back to their counts after every scene change.
//
// The warm-up is the first kWarmupFrames frames. It holds a burst of kBurstPresses presses of the
// button two frames apart, so that as many spark effects run at once and the particle manager's
// pool grows to that many instances (a launch takes a pooled instance when there is one, else
// makes a new one that stays); the later presses, kPressEvery frames apart, never have as many
// effects alive. It also lets the sanitizer's quarantine of freed memory (capped at
// kQuarantineMiB for the run) fill, and the caches of glyphs, render targets and sounds settle.
//
// QV_SOAK_FRAMES sets the frame count (default 2,000) and QV_SOAK_DIR a folder to keep the touch
// file, the log and the curve (stats.csv) in; `make soak` runs this with 20,000 frames into
// build/soak/. The summary goes to standard output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "samples/RunGame/GameProcess.h"
#include "support/TempDir.h"

namespace {

constexpr int kDefaultFrames = 2000;
constexpr int kWarmupFrames = 300;
constexpr int kBurstPresses = 8;
constexpr int kPressEvery = 60;
constexpr int kQuarantineMiB = 16;
// Resident memory may rise this much above its warm-up value over the run: the allocators' own
// bookkeeping and the sanitizer's shadow of reused blocks wander by a few MiB. An object or a
// buffer kept per press or per frame passes it within a few thousand frames.
constexpr long kMaxGrowthKiB = 8 * 1024;

struct StatsRow {
  int nFrame = 0;
  long nRssKiB = 0;
  long nObjects = 0;
  long nRefs = 0;
};

// The rows of the stats file, after its header; empty when the header is not the expected one.
std::vector<StatsRow> ReadStats(const std::string& strPath) {
  std::ifstream file(strPath);
  std::string strLine;
  std::vector<StatsRow> rows;
  if (!std::getline(file, strLine) || strLine != "frame,rss_kb,live_objects,gc_refs") return rows;
  while (std::getline(file, strLine)) {
    StatsRow row;
    if (std::sscanf(strLine.c_str(), "%d,%ld,%ld,%ld", &row.nFrame, &row.nRssKiB, &row.nObjects, &row.nRefs) == 4)
      rows.push_back(row);
  }
  return rows;
}

// The touches of the run and the frames of its presses of the button. Between presses, every few
// frames, a touch the interface does not take: a tap on the scene, a drag across it, a drag from
// the scene onto the button (a release reaches only the element that took the press, here none),
// and a touch that is cancelled.
std::string SoakTouches(int nFrames, std::vector<int>& vPresses) {
  std::string strTouches = "# frame phase x y taps\n";
  auto press = [&](int nFrame) {
    strTouches += qvtest::TapAt(nFrame, qvtest::kButtonX, qvtest::kButtonY);
    vPresses.push_back(nFrame);
  };
  for (int i = 0; i < kBurstPresses; ++i) press(10 + 2 * i);
  const std::string strOther[] = {
      "0 began 120 140 1\n1 ended 120 140 1\n",
      "0 began 40 200 1\n1 moved 120 180 1\n2 moved 240 160 1\n3 ended 300 150 1\n",
      "0 began 300 282 1\n1 moved 380 282 1\n2 moved 412 282 1\n3 ended 412 282 1\n",
      "0 began 200 60 2\n1 moved 210 70 2\n2 cancelled 210 70 2\n",
  };
  int nKind = 0;
  for (int nFrame = kPressEvery; nFrame + 4 < nFrames; nFrame += 6) {
    if (nFrame % kPressEvery == 0) {
      press(nFrame);
      continue;
    }
    // Each line's first field is the frame after nFrame.
    std::istringstream lines(strOther[nKind++ % 4]);
    for (std::string strLine; std::getline(lines, strLine);)
      strTouches += std::to_string(nFrame + std::stoi(strLine)) + strLine.substr(strLine.find(' ')) + "\n";
  }
  return strTouches;
}

int FramesAsked() {
  const char* szFrames = std::getenv("QV_SOAK_FRAMES");
  const int nFrames = szFrames ? std::atoi(szFrames) : kDefaultFrames;
  return nFrames > kWarmupFrames ? nFrames : kDefaultFrames;
}

TEST(RunGameSoak, MemoryAndCountsStayFlatUnderTouches) {
  const int nFrames = FramesAsked();
  qvtest::TempDir temp;
  const char* szKeep = std::getenv("QV_SOAK_DIR");
  std::string strFolder = szKeep && *szKeep ? szKeep : temp.Path();
  if (strFolder.back() != '/') strFolder += '/';
  mkdir(strFolder.c_str(), 0755);

  std::vector<int> vPresses;
  std::ofstream(strFolder + "touches.txt") << SoakTouches(nFrames, vPresses);
  const std::string strStats = strFolder + "stats.csv";
  const auto start = std::chrono::steady_clock::now();
  const qvtest::GameRun run = qvtest::RunGameProcess(
      strFolder, QV_SAMPLE_BUNDLE,
      "--frames " + std::to_string(nFrames) + " --touches " + strFolder + "touches.txt --check-gl --stats " + strStats,
      "ASAN_OPTIONS=quarantine_size_mb=" + std::to_string(kQuarantineMiB));
  const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const char* szReport = qvtest::FindSanitizerReport(run.strLog);
  EXPECT_EQ(szReport, nullptr) << szReport << " in the log:\n" << run.strLog;
  EXPECT_EQ(run.strLog.find("GL error"), std::string::npos) << run.strLog;
  ASSERT_EQ(run.nStatus, 0) << run.strLog;
  const std::vector<StatsRow> rows = ReadStats(strStats);
  ASSERT_EQ(rows.size(), static_cast<size_t>(nFrames)) << strStats;
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].nFrame, static_cast<int>(i) + 1);
  // Every press was heard: the best count is the run's presses.
  const std::string strSaved = qvtest::ReadWholeFile(strFolder + "docs/Best.sav");
  float fBest = 0;
  ASSERT_GE(strSaved.size(), sizeof fBest);
  std::memcpy(&fBest, strSaved.data(), sizeof fBest);
  EXPECT_GE(fBest, static_cast<float>(vPresses.size()));

  const StatsRow& warm = rows[kWarmupFrames - 1];
  long nMaxGrowth = 0;
  for (size_t i = kWarmupFrames; i < rows.size(); ++i)
    nMaxGrowth = std::max(nMaxGrowth, rows[i].nRssKiB - warm.nRssKiB);
  int nChecked = 0;
  for (int nPress : vPresses) {
    if (nPress <= kWarmupFrames + 1) continue;
    // The frame before a press has settled the one before it.
    const StatsRow& before = rows[static_cast<size_t>(nPress - 2)];
    EXPECT_EQ(before.nObjects, warm.nObjects) << "live objects before the press at frame " << nPress;
    EXPECT_EQ(before.nRefs, warm.nRefs) << "collector references before the press at frame " << nPress;
    ++nChecked;
  }
  EXPECT_GT(nChecked, 0);
  EXPECT_LT(nMaxGrowth, kMaxGrowthKiB) << "resident memory grew after the warm-up; the curve is " << strStats;

  std::printf(
      "Soak: %d frames in %.0f s (%.1f ms a frame), %zu scene changes (%d after the warm-up of %d frames)\n"
      "  resident: %ld KiB at frame 1, %ld KiB at the warm-up, %ld KiB at the end, at most %ld KiB above the warm-up\n"
      "  live objects %ld and collector references %ld at the warm-up; %s after every scene change\n"
      "  curve: %s\n",
      nFrames, fSeconds, 1000.0 * fSeconds / nFrames, vPresses.size(), nChecked, kWarmupFrames, rows.front().nRssKiB,
      warm.nRssKiB, rows.back().nRssKiB, nMaxGrowth, warm.nObjects, warm.nRefs,
      HasFailure() ? "NOT always the same" : "the same", strStats.c_str());
}

}  // namespace
