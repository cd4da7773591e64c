// The opener program receives the URL as its one argument, whatever the URL holds: no shell ever
// reads it.
#include "Platform/Services/QvURLOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/TempDir.h"

using nsQV::QvURLOpener;

namespace {

// Waits for the opener to have written its report.
std::string WaitForFile(const qvtest::TempDir& dir, const std::string& name) {
  // Allows up to 500 * 10 ms = 5 s for the file to appear and as long again for its last line,
  // because the program runs on after Open returns.
  for (int i = 0; i < 500 && !dir.Exists(name); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (int i = 0; i < 500 && dir.ReadFile(name).find("end\n") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return dir.ReadFile(name);
}

}  // namespace

TEST(URLOpener, TheURLReachesTheProgramAsOneUnreadArgument) {
  qvtest::TempDir dir;
  // The script writes the argument count and the first argument to a temporary name and then
  // renames it, so "args" appears only when complete.
  dir.WriteFile("opener", "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$1\"; echo end; } > '" + (dir / "args.tmp") +
                              "' && mv '" + (dir / "args.tmp") + "' '" + (dir / "args") + "'\n");
  ASSERT_EQ(chmod((dir / "opener").c_str(), 0755), 0);
  // Quotes, a semicolon, $( ) and backquotes would all act in a shell, and the touch would then
  // create "injected".
  const std::string url = "https://example.org/?a=1;touch '" + (dir / "injected") + "'&b=$(touch x)`id` \"q\"";
  QvURLOpener opener(dir / "opener");
  ASSERT_TRUE(opener.Open(url.c_str()));
  EXPECT_EQ(WaitForFile(dir, "args"), "1\n" + url + "\nend\n");
  EXPECT_FALSE(dir.Exists("injected"));
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{url});
}

TEST(URLOpener, AMissingProgramIsLoggedAndNothingIsRecorded) {
  QvURLOpener opener("/nonexistent/opener");
  testing::internal::CaptureStderr();
  // The failed start is known before Open returns, so it can answer false and log the system's
  // reason.
  EXPECT_FALSE(opener.Open("https://example.org"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "OpenURL cannot start /nonexistent/opener: No such file or directory\n");
  EXPECT_TRUE(opener.Opened().empty());
}
