/*
 * Calls ApplicationMain inside the test process with a list of options and judges it by exit
 * status, captured output and the files it leaves. The statuses are 0 for a good run or help, 2
 * for a wrong option, and 1 for a missing game or a missing GL context. Bundle supplies the
 * smallest game that starts. The tests that change environment variables do not restore them, so
 * the changes last for the rest of the process.
 */
#include "Launcher/ApplicationMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClientEngine/QvClientEngine.h"
#include "Core/App/QvInput.h"
#include "support/TempDir.h"
#include "support/XvfbDisplay.h"

namespace {

struct Result {
  int nStatus;
  std::string strOut, strErr;
};

// The program name goes in front as argv[0]. The pointers in argv refer to the strings in args, so
// they are taken after the insertion, which could move those strings. The status is stored before
// the captures are read, so they hold the run's whole output.
Result RunQuorvel(std::vector<std::string> args) {
  args.insert(args.begin(), "quorvel");
  std::vector<const char*> argv;
  for (const std::string& strArg : args) argv.push_back(strArg.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int nStatus = nsQV::ApplicationMain(static_cast<int>(argv.size()), argv.data());
  Result result{nStatus, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return result;
}

bool Has(const std::string& strText, const std::string& strPart) { return strText.find(strPart) != std::string::npos; }

// A bundle that holds a game with an empty root, and a documents folder that does not exist yet.
struct Bundle {
  // The script defines the root table without Create or Destroy, which is enough for the engine to
  // start.
  Bundle() {
    dir.MakeDir("bundle/RunGame/Src/");
    dir.WriteFile("bundle/RunGame/Src/InitScript.lua", "Dad = {}\n");
  }
  // The caller's options come after the common ones. The documents folder is named but not made,
  // so a test can tell whether the run created it.
  std::vector<std::string> Headless(std::vector<std::string> more) const {
    std::vector<std::string> args = {"--headless", "--bundle", dir / "bundle", "--documents", dir / "docs"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  qvtest::TempDir dir;
};

TEST(ApplicationMain, HelpAndWrongOptions) {
  const Result help = RunQuorvel({"--help"});
  EXPECT_EQ(help.nStatus, 0);
  EXPECT_EQ(help.strOut.rfind("usage: quorvel", 0), 0u) << help.strOut;
  const Result wrong = RunQuorvel({"--frames", "many"});
  EXPECT_EQ(wrong.nStatus, 2);
  // "many" does not parse as a whole number, so the message goes to the error stream and standard
  // output stays empty.
  EXPECT_TRUE(Has(wrong.strErr, "quorvel: --frames needs a whole number")) << wrong.strErr;
  EXPECT_TRUE(wrong.strOut.empty());
}

TEST(ApplicationMain, ABundleWithoutAGameIsAClearError) {
  qvtest::TempDir dir;
  const Result result = RunQuorvel({"--headless", "--bundle", dir / "empty", "--documents", dir / "docs"});
  EXPECT_EQ(result.nStatus, 1);
  // The / of the folder binds tighter than +, so the full paths are formed first and then joined
  // to the text.
  EXPECT_TRUE(Has(result.strErr, "quorvel: no game in " + dir / "empty" + ": " + dir / "empty/RunGame/ is missing"))
      << result.strErr;
  EXPECT_TRUE(result.strOut.empty());
  // The check for the game comes before the documents folder is made, so a failed run leaves
  // nothing behind.
  EXPECT_FALSE(dir.Exists("docs"));
}

TEST(ApplicationMain, AHeadlessRunStartsTheGameAndWritesTheLastFrame) {
  Bundle bundle;
  const Result result = RunQuorvel(bundle.Headless({"--frames", "3", "--screenshot", bundle.dir / "last.png", "--device", "pad"}));
  EXPECT_EQ(result.nStatus, 0) << result.strErr;
  EXPECT_TRUE(bundle.dir.Exists("last.png"));
  EXPECT_TRUE(bundle.dir.Exists("docs"));
  const std::string strPrivate = "[ClientError] strPrivateDataPath=" + bundle.dir / "docs/" + "\n";
  const size_t nPrivate = result.strOut.find(strPrivate);
  const size_t nDevice = result.strOut.find("[ClientError] DEVICE NAME = ");
  ASSERT_NE(nPrivate, std::string::npos) << result.strOut;
  ASSERT_NE(nDevice, std::string::npos) << result.strOut;
  // The private data path is logged during the engine's start and the device name at the end of
  // the appearance, so their order shows that the start ran first.
  EXPECT_LT(nPrivate, nDevice);
  EXPECT_EQ(result.strErr.rfind("ViewController_iPad: 1024 x 768 points at scale 1\n", 0), 0u) << result.strErr;
  EXPECT_EQ(nsQV::Dad, nullptr) << "the engine stops as the process's run ends";
  EXPECT_EQ(nsQV::GetMainLoopCallback(), nullptr);
}

TEST(ApplicationMain, NoGLContextEndsTheRunAtOnce) {
  // No EGL vendor: the headless view cannot make a context.
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
  Bundle bundle;
  const auto start = std::chrono::steady_clock::now();
  // Two billion frames could not finish within the limit of 20 seconds, so only an early end of
  // the run passes.
  const Result result = RunQuorvel(bundle.Headless({"--frames", "2000000000"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_TRUE(Has(result.strErr, "Failed to create ES context\n")) << result.strErr;
  EXPECT_TRUE(Has(result.strErr, "quorvel: no OpenGL ES 2.0 context: ")) << result.strErr;
  // This path is logged as the engine starts; its absence shows that the start was not reached.
  EXPECT_FALSE(Has(result.strOut, "strPrivateDataPath=")) << result.strOut;
}

TEST(ApplicationMain, AWindowedRunDrawsItsFramesAndEnds) {
  if (qvtest::XvfbDisplay::FindServer().empty()) GTEST_SKIP() << "Xvfb is not installed";
  qvtest::XvfbDisplay display;
  std::string strError;
  ASSERT_TRUE(display.Start(strError)) << strError;
  // The tests' own EGL platform is surfaceless; the window needs X11's.
  unsetenv("EGL_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  Bundle bundle;
  // Headless is not used here because it would add --headless. Without --device the run takes the
  // phone's view, 480 x 320 points at scale 2.
  const Result result = RunQuorvel({"--frames", "30", "--bundle", bundle.dir / "bundle", "--documents", bundle.dir / "docs"});
  EXPECT_EQ(result.nStatus, 0) << result.strErr;
  EXPECT_TRUE(Has(result.strOut, "[ClientError] DEVICE NAME = ")) << result.strOut;
  EXPECT_TRUE(Has(result.strErr, "ViewController_iPhone: 480 x 320 points at scale 2\n")) << result.strErr;
}

}  // namespace
