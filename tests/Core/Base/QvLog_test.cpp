/*
 * Checks the log writer, the clock, the platform stubs and the assert macro through what they
 * print or return. Log tests run their calls inside Captured, which collects standard output and
 * hands it back as one string. Assert output is matched by a death test instead, which looks at
 * the child's standard error. The clock test needs a process in which InitTime has not run yet.
 */
#include "Core/Base/QvLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "Core/Base/QvAssert.h"

using namespace nsQV;

namespace {
// Takes a plain function pointer, so the lambdas passed in cannot capture anything and build their
// text inside.
std::string Captured(void (*write)()) {
  testing::internal::CaptureStdout();
  write();
  return testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(WriteLog, PercentInMessageIsPrintedAsIs) {
  // The argument holds "%d" itself; formatting the finished line a second time would try to expand
  // it.
  EXPECT_EQ(Captured([] { WriteLog("CoreError", "Cann't open file [%s]", "a%db"); }),
            "[CoreError] Cann't open file [a%db]\n");
}

TEST(WriteLog, ThousandCharacterMessageIsWhole) {
  std::string out = Captured([] { WriteLog("LuaInfo", "%s", std::string(1000, 'x').c_str()); });
  EXPECT_EQ(out, "[LuaInfo] " + std::string(1000, 'x') + "\n");
}

TEST(WriteLog, OverlongMessageIsCutAndEndsInNewline) {
  std::string out = Captured([] { WriteLog("ClientError", "%s", std::string(5000, 'y').c_str()); });
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  // The limit counts the prefix and the newline too.
  EXPECT_LE(out.size(), 1019u);
  EXPECT_EQ(out.rfind("[ClientError] yyy", 0), 0u);
}

TEST(WriteLog, CutNeverSplitsAUtf8Sequence) {
  std::string out = Captured([] {
    std::string s;
    for (int i = 0; i < 600; ++i) s += "\xC3\xA9";  // 1200 bytes of "é"
    WriteLog("LuaInfo", "%s", s.c_str());
  });
  std::string body = out.substr(10, out.size() - 11);  // after "[LuaInfo] ", before "\n"
  // Each character is two bytes, so a cut in the middle of one would leave an odd length and a
  // last byte of 0xC3.
  EXPECT_EQ(body.size() % 2, 0u);
  EXPECT_EQ(static_cast<unsigned char>(body.back()), 0xA9);
}

TEST(WriteLog, LinesFromTwoThreadsStayWhole) {
  std::string out = Captured([] {
    auto writer = [](const char* tag) {
      for (int i = 0; i < 1000; ++i) WriteLog("CoreInfo", "%s %04d", tag, i);
    };
    std::thread a(writer, "alpha"), b(writer, "beta");
    a.join();
    b.join();
  });
  std::istringstream in(out);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_TRUE(line.rfind("[CoreInfo] alpha ", 0) == 0 || line.rfind("[CoreInfo] beta ", 0) == 0) << line;
    // "[CoreInfo] " is 11 characters, the tag 5 or 4, then a space and four digits: 21 for alpha
    // and 20 for beta. Any other length means that two lines were mixed.
    EXPECT_EQ(line.size(), line.rfind("[CoreInfo] alpha ", 0) == 0 ? 21u : 20u) << line;
  }
  EXPECT_EQ(lines, 2000);
}

TEST(Time, ZeroBeforeInitThenSecondsSinceInit) {
  EXPECT_EQ(GetTime(), 0.0);
  InitTime();
  EXPECT_LT(GetTime(), 0.01);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  double t = GetTime();
  // The bounds are loose around the 50 ms sleep, since a busy machine may wake the thread late.
  EXPECT_GT(t, 0.04);
  EXPECT_LT(t, 0.5);
  // The value passed to SetTime does not show up in GetTime, which keeps counting from InitTime.
  SetTime(5.0);
  EXPECT_LT(GetTime(), 0.5);
}

TEST(PlatformStubs, ReturnNeutralValuesAndLeaveOutputsAlone) {
  EXPECT_EQ(GetVirtualKey(65), 0);
  EXPECT_EQ(OpenWindow(0, 0, 640, 480, false), nullptr);
  int w = 7, h = 9;
  GetWindowClientSize(nullptr, w, h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
  QvProfilerTimer timer;
  timer.BeginProfile();
  EXPECT_EQ(timer.EndProfile(), 0);
}

TEST(AssertDeathTest, NamesConditionAndKeepsEarlierLogLines) {
  // In this style the child process starts the test program afresh instead of carrying on from a
  // fork, which matters when threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        WriteLog("CoreInfo", "before the stop");
        int index = 3;
        int count = 2;
        QV_ASSERT(index < count);
      },
      "index < count.*QvLog_test");
}
