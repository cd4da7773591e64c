// The sample game started on a damaged copy of its bundle, or with a damaged or unwritable save:
// each fault is logged with its own line and the game plays on to its last frame (a start-up
// script that gives no game also ends the run with status 1); the best count
// file is always either the old one or a whole new one, also when the process is killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "samples/RunGame/GameProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The saved best count's file: one Vec3 whose x is the count.
constexpr size_t kBestFileSize = 12;

void WriteBytes(const std::string& strPath, const std::string& strBytes) {
  std::ofstream(strPath, std::ios::binary | std::ios::trunc) << strBytes;
}

// Overwrites nCount bytes from nAt with 0xFF.
void Scribble(const std::string& strPath, size_t nAt, size_t nCount) {
  std::string strBytes = qvtest::ReadWholeFile(strPath);
  ASSERT_GT(strBytes.size(), nAt + nCount) << strPath;
  strBytes.replace(nAt, nCount, nCount, '\xFF');
  WriteBytes(strPath, strBytes);
}

void Truncate(const std::string& strPath, size_t nKeep) {
  const std::string strBytes = qvtest::ReadWholeFile(strPath);
  ASSERT_GT(strBytes.size(), nKeep) << strPath;
  WriteBytes(strPath, strBytes.substr(0, nKeep));
}

void Replace(const std::string& strPath, const std::string& strFrom, const std::string& strTo) {
  std::string strText = qvtest::ReadWholeFile(strPath);
  const size_t nAt = strText.find(strFrom);
  ASSERT_NE(nAt, std::string::npos) << strFrom << " in " << strPath;
  WriteBytes(strPath, strText.replace(nAt, strFrom.size(), strTo));
}

// The best count in a save file of the game's, or -1 when it is not one whole save.
float BestIn(const std::string& strPath) {
  const std::string strBytes = qvtest::ReadWholeFile(strPath);
  float fBest = -1;
  if (strBytes.size() == kBestFileSize) std::memcpy(&fBest, strBytes.data(), sizeof fBest);
  return fBest;
}

// A copy of the built bundle in dir/"bundle", its game folder returned with a "/" at its end.
std::string CopyBundle(const qvtest::TempDir& dir) {
  fs::copy(QV_SAMPLE_BUNDLE, dir / "bundle", fs::copy_options::recursive);
  return dir / "bundle/RunGame/";
}

struct FaultCase {
  const char* szName;
  // Damages the game folder (ending in "/") and the documents folder before the run.
  std::function<void(const std::string& strGame, const std::string& strDocs)> damage;
  const char* szLine;  // a line the log must hold
  float fBest;         // the best count saved at the end; -1: no save file
  int nStatus = 0;     // quorvel's exit status
};

const FaultCase s_Cases[] = {
    {"a missing material shader",
     [](const std::string& g, const std::string&) { fs::remove(g + "Shaders/GLES/Lit.fsh"); },
     "[ClientError] Cann't load fragment shader file = Shaders/GLES/Lit.fsh", 2},
    {"a missing engine shader",
     [](const std::string& g, const std::string&) { fs::remove(g + "Shaders/GLES/UI.vsh"); },
     "[ClientError] Cann't load vertex shader file = Shaders/GLES/UI.vsh", 2},
    {"a shader that does not compile",
     [](const std::string& g, const std::string&) {
       WriteBytes(g + "Shaders/GLES/Lit.fsh", "void main() { gl_FragColor = vec4(; }\n");
     },
     "[ClientError] Failed to Compile shader, vs file = Shaders/GLES/Lit.vsh, fs file = Shaders/GLES/Lit.fsh", 2},
    {"a truncated texture", [](const std::string& g, const std::string&) { Truncate(g + "Textures/Floor.pvr", 30); },
     "[ClientError] Cann't get image infomation from resource [Textures/Floor.pvr]!!!", 2},
    {"a texture with a damaged header",
     [](const std::string& g, const std::string&) { Scribble(g + "Textures/Spark.pvr", 4, 16); },
     "[ClientError] Failed to create a texture from a PVR image", 2},
    {"a truncated layout", [](const std::string& g, const std::string&) { Truncate(g + "UI/Main.ui", 40); },
     "[ClientError] Faild to serialize UI element [UI/Main.ui]!!!", -1},
    {"a layout with damaged bytes",
     [](const std::string& g, const std::string&) { Scribble(g + "UI/Main.ui", 84, 12); },
     "[ClientError] Faild to serialize UI element [UI/Main.ui]!!!", -1},
    {"a script error in a Tick",
     [](const std::string& g, const std::string&) {
       Replace(g + "Src/InitScript.lua", "function Dad:Tick()\n",
               "function Dad:Tick()\n  if self.presses > 0 then local broken = nil; broken.field = 1 end\n");
     },
     "[CoreError] Invoke lua class [Dad] function [Tick] Failed! [string \"Src/InitScript.lua\"]", 2},
    // The engine runs on without a game; quorvel says so and ends with 1.
    {"a start-up script that does not load",
     [](const std::string& g, const std::string&) { Replace(g + "Src/InitScript.lua", "Dad = {}", "Dad = {"); },
     "[ClientError] The start-up script Src/InitScript.lua gave no script class \"Dad\"", -1, 1},
    {"a damaged save", [](const std::string&, const std::string& d) { WriteBytes(d + "Best.sav", "ab"); }, nullptr,
     2},
    {"a save that cannot be replaced",
     [](const std::string&, const std::string& d) {
       WriteBytes(d + "Best.sav", std::string("\0\0\x80\x3f", 4) + std::string(8, '\0'));  // a best of 1
       fs::create_directory(d + "Best.sav.tmp");
     },
     "Cannot save the best count to Best.sav", 1},
};

TEST(RunGameFaults, EachFaultIsLoggedAndTheGamePlaysOn) {
  for (const FaultCase& c : s_Cases) {
    SCOPED_TRACE(c.szName);
    qvtest::TempDir dir;
    const std::string strGame = CopyBundle(dir);
    const std::string strDocs = dir.MakeDir("docs/");
    c.damage(strGame, strDocs);
    dir.WriteFile("touches.txt", qvtest::TapAt(20, qvtest::kButtonX, qvtest::kButtonY) +
                                     qvtest::TapAt(60, qvtest::kButtonX, qvtest::kButtonY));
    const qvtest::GameRun run = qvtest::RunGameProcess(
        dir.Path(), dir / "bundle",
        "--frames 100 --check-gl --touches " + dir / "touches.txt --screenshot " + dir / "last.png");
    EXPECT_EQ(run.nStatus, c.nStatus) << run.strLog;
    if (c.nStatus != 0) {
      EXPECT_NE(run.strLog.find("the start-up script RunGame/Src/InitScript.lua gave no game"), std::string::npos)
          << run.strLog;
    }
    const char* szReport = qvtest::FindSanitizerReport(run.strLog);
    EXPECT_EQ(szReport, nullptr) << szReport << " in the log:\n" << run.strLog;
    if (c.szLine) {
      EXPECT_NE(run.strLog.find(c.szLine), std::string::npos) << run.strLog;
    }
    EXPECT_TRUE(dir.Exists("last.png")) << "the last frame was not drawn:\n" << run.strLog;
    if (c.fBest < 0) {
      EXPECT_FALSE(dir.Exists("docs/Best.sav"));
    } else {
      EXPECT_EQ(BestIn(strDocs + "Best.sav"), c.fBest) << run.strLog;
    }
  }
}

// The game saves on every press that beats the best; a process killed at any moment leaves the
// file whole, with a count of the presses so far.
TEST(RunGameFaults, AKilledGameLeavesAWholeSave) {
  qvtest::TempDir dir;
  std::string strTouches;
  for (int nFrame = 4; nFrame < 100000; nFrame += 2)
    strTouches += qvtest::TapAt(nFrame, qvtest::kButtonX, qvtest::kButtonY);
  dir.WriteFile("touches.txt", strTouches);
  float fLast = 0;
  for (const char* szAfter : {"3", "5", "8"}) {
    SCOPED_TRACE(szAfter);
    const qvtest::GameRun run = qvtest::RunGameProcess(dir.Path(), QV_SAMPLE_BUNDLE,
                                                       "--frames 1000000 --touches " + dir / "touches.txt",
                                                       std::string("timeout -s KILL ") + szAfter);
    ASSERT_EQ(run.nStatus, 128 + SIGKILL) << run.strLog;
    if (!dir.Exists("docs/Best.sav")) continue;  // killed before the first save
    const float fBest = BestIn(dir / "docs/Best.sav");
    EXPECT_GE(fBest, fLast) << "the save is not whole";
    fLast = fBest;
  }
  EXPECT_GT(fLast, 0) << "no run got as far as a save";
}

}  // namespace
