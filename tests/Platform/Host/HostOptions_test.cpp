/*
 * Feeds command lines to the option parser and checks the fields it fills, the status it returns
 * and the words of its complaints. Parse puts a program name in front, as a real argument list
 * has, and passes on the parser's result: 0 when the line is accepted or asks for help, 2 when it
 * is wrong, with the reason in strError. The last tests need no command line: they check the
 * screen of each device and the names of numbered screenshots.
 */
#include "Platform/Host/HostOptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Host/HostPaths.h"

namespace {

using Args = std::vector<const char*>;

int Parse(Args args, nsQV::HostOptions& options, std::string& strError) {
  args.insert(args.begin(), "quorvel");
  return nsQV::ParseHostOptions(static_cast<int>(args.size()), args.data(), options, strError);
}

TEST(HostOptionsTest, DefaultsAreTheDevicesAndTheUsersFolders) {
  // The default documents folder depends on this variable, so it is fixed here, overwriting any
  // value from the user's session. It is not put back afterwards.
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  nsQV::HostOptions options;
  std::string strError;
  ASSERT_EQ(Parse({}, options, strError), 0) << strError;
  EXPECT_EQ(options.strBundleFolder, nsQV::GetExecutableFolder());
  EXPECT_FALSE(options.strBundleFolder.empty());
  EXPECT_EQ(options.strDocumentsFolder, "/xdg/data/quorvel");
  EXPECT_FALSE(options.bHeadless);
  EXPECT_EQ(options.nFrames, 0);
  EXPECT_EQ(options.eIdiom, nsQV::DI_PHONE);
  EXPECT_EQ(options.strSystemVersion, "5.0");
  EXPECT_TRUE(options.bGameService);
  EXPECT_FALSE(options.bHelp);
}

TEST(HostOptionsTest, EachOptionLandsInItsField) {
  nsQV::HostOptions o;
  std::string strError;
  // Values come both as the next argument and after an equals sign, and must land the same way.
  ASSERT_EQ(Parse({"--bundle", "/b", "--documents=/d", "--headless", "--frames", "120", "--screenshot", "s.png",
                   "--every=10", "--touches", "t.txt", "--device", "pad", "--system-version", "4.0.2",
                   "--no-game-service", "--check-gl", "--stats", "s.csv", "--stats-every", "50"},
                  o, strError),
            0)
      << strError;
  EXPECT_EQ(o.strBundleFolder, "/b");
  EXPECT_EQ(o.strDocumentsFolder, "/d");
  EXPECT_TRUE(o.bHeadless);
  EXPECT_EQ(o.nFrames, 120);
  EXPECT_EQ(o.strScreenshot, nsQV::AbsolutePath("s.png"));
  EXPECT_EQ(o.nEveryFrames, 10);
  EXPECT_EQ(o.strTouchFile, nsQV::AbsolutePath("t.txt"));
  EXPECT_EQ(o.eIdiom, nsQV::DI_PAD);
  EXPECT_EQ(o.strSystemVersion, "4.0.2");
  EXPECT_FALSE(o.bGameService);
  EXPECT_TRUE(o.bCheckGL);
  EXPECT_EQ(o.strStatsFile, nsQV::AbsolutePath("s.csv"));
  EXPECT_EQ(o.nStatsEvery, 50);
  // A stats file alone takes a row of every frame.
  ASSERT_EQ(Parse({"--stats", "s.csv"}, o, strError), 0) << strError;
  // The same options object is filled again: the interval falls from 50 back to 1 and the GL check
  // goes back to off, so nothing of the first command line may linger in these fields.
  EXPECT_EQ(o.nStatsEvery, 1);
  EXPECT_FALSE(o.bCheckGL);
}

// The shell changes to the bundle's folder: a relative path given to the host is taken from the
// folder it started in.
TEST(HostOptionsTest, RelativePathsAreTakenFromTheStartingFolder) {
  char szFolder[4096];
  ASSERT_NE(getcwd(szFolder, sizeof szFolder), nullptr);
  // The root folder already ends in a slash, so none is added there; /home gets one, which makes
  // /home/game of the bundle path below.
  const std::string strHere = std::string(szFolder) + (std::string(szFolder) == "/" ? "" : "/");
  nsQV::HostOptions o;
  std::string strError;
  ASSERT_EQ(Parse({"--bundle", "game", "--documents", "../docs", "--headless", "--screenshot", "run/last.png",
                   "--touches", "/abs/t.txt"},
                  o, strError),
            0)
      << strError;
  EXPECT_EQ(o.strBundleFolder, strHere + "game");
  // The path is joined as text: the .. stays in it and is not resolved.
  EXPECT_EQ(o.strDocumentsFolder, strHere + "../docs");
  EXPECT_EQ(o.strScreenshot, strHere + "run/last.png");
  EXPECT_EQ(o.strTouchFile, "/abs/t.txt");
  EXPECT_EQ(nsQV::AbsolutePath(""), "");
}

TEST(HostOptionsTest, FrameCountDependsOnTheHost) {
  struct Case {
    Args args;
    int nFrames;
  };
  // A headless run without --frames gets the default count, while a run with a window gets 0 and
  // may also be given 0 outright.
  const Case cases[] = {
      {{"--headless"}, nsQV::kDefaultHeadlessFrames}, {{"--headless", "--frames", "1"}, 1}, {{}, 0},
      {{"--frames", "30"}, 30},                        {{"--frames=0"}, 0},
  };
  for (const Case& c : cases) {
    nsQV::HostOptions options;
    std::string strError;
    EXPECT_EQ(Parse(c.args, options, strError), 0) << strError;
    EXPECT_EQ(options.nFrames, c.nFrames) << (c.args.empty() ? "(none)" : c.args.back());
  }
}

TEST(HostOptionsTest, HelpIsAskedForWhateverElseIsWrong) {
  // The last list also lacks the --screenshot that --every needs, a mistake on its own; help still
  // wins, with status 0.
  for (Args args : {Args{"--help"}, Args{"-h"}, Args{"--every", "3", "--help"}}) {
    nsQV::HostOptions options;
    std::string strError;
    EXPECT_EQ(Parse(args, options, strError), 0);
    EXPECT_TRUE(options.bHelp);
  }
  const std::string strHelp = nsQV::HostOptionsHelp("quorvel");
  EXPECT_EQ(strHelp.rfind("usage: quorvel [options]\n", 0), 0u);
  for (const char* szOption : {"--bundle", "--documents", "--headless", "--frames", "--screenshot", "--every",
                               "--touches", "--device", "--system-version", "--no-game-service", "--check-gl",
                               "--stats", "--stats-every", "--help"})
    EXPECT_NE(strHelp.find(szOption), std::string::npos) << szOption;
}

TEST(HostOptionsTest, MistakesAreNamedWithAUsageStatus) {
  struct Case {
    Args args;
    const char* szError;
  };
  // Each row is wrong in one way, so the expected message does not depend on which check comes
  // first. 99999999999 does not fit a 32-bit int and is refused in the same words as letters are,
  // not wrapped to another number. An empty value, as in --bundle=, counts as a missing one. A
  // frame count of 0 is a valid number and fails only together with --headless.
  const Case cases[] = {
      {{"--fast"}, "unknown option --fast"},
      {{"-x"}, "unknown option -x"},
      {{"game"}, "unexpected argument 'game'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames needs a whole number of 0 or more, not 'ten'"},
      {{"--frames", "-3"}, "--frames needs a whole number of 0 or more, not '-3'"},
      {{"--frames", "12x"}, "--frames needs a whole number of 0 or more, not '12x'"},
      {{"--frames", "99999999999"}, "--frames needs a whole number of 0 or more, not '99999999999'"},
      {{"--headless", "--frames", "0"}, "--frames must be 1 or more for a headless run"},
      {{"--headless", "--screenshot", "s.png", "--every", "0"}, "--every needs a whole number of 1 or more, not '0'"},
      {{"--headless", "--every", "5"}, "--every needs --screenshot"},
      {{"--screenshot", "s.png"}, "--screenshot needs --headless"},
      {{"--touches", "t.txt"}, "--touches needs --headless"},
      {{"--device", "tv"}, "--device is phone or pad, not 'tv'"},
      {{"--bundle="}, "--bundle needs a value"},
      {{"--documents", ""}, "--documents needs a value"},
      {{"--system-version="}, "--system-version needs a value"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--check-gl=1"}, "--check-gl takes no value"},
      {{"--stats"}, "--stats needs a value"},
      {{"--stats", "s.csv", "--stats-every", "0"}, "--stats-every needs a whole number of 1 or more, not '0'"},
      {{"--stats-every", "10"}, "--stats-every needs --stats"},
  };
  for (const Case& c : cases) {
    nsQV::HostOptions options;
    std::string strError;
    EXPECT_EQ(Parse(c.args, options, strError), 2) << c.szError;
    EXPECT_EQ(strError, c.szError);
  }
}

TEST(HostOptionsTest, DevicePresetsAreLandscapeScreens) {
  const nsQV::DevicePreset& phone = nsQV::GetDevicePreset(nsQV::DI_PHONE);
  EXPECT_EQ(phone.nWidthPoints, 480);
  EXPECT_EQ(phone.nHeightPoints, 320);
  // Pixels are points times scale: 480 x 320 at 2 gives 960 x 640, while the pad stays at 1024 x
  // 768.
  EXPECT_EQ(phone.fContentScale, 2.0f);
  const nsQV::DevicePreset& pad = nsQV::GetDevicePreset(nsQV::DI_PAD);
  EXPECT_EQ(pad.nWidthPoints, 1024);
  EXPECT_EQ(pad.nHeightPoints, 768);
  EXPECT_EQ(pad.fContentScale, 1.0f);
}

TEST(HostOptionsTest, NumberedScreenshotGoesBeforeTheExtension) {
  // The number is padded to six digits and grows beyond that without being cut, as 1234567 shows.
  // Only the last dot of the file name starts an extension: the dot in dir.d belongs to a folder
  // and the leading dot of .hidden to the name itself, so in both cases the number goes at the
  // end.
  const struct {
    const char* szPath;
    int nFrame;
    const char* szNumbered;
  } cases[] = {
      {"shot.png", 30, "shot-000030.png"},
      {"build/run/last-frame.png", 1, "build/run/last-frame-000001.png"},
      {"dir.d/shot", 7, "dir.d/shot-000007"},
      {".hidden", 2, ".hidden-000002"},
      {"a/b.c.png", 1234567, "a/b.c-1234567.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(nsQV::NumberedScreenshotPath(c.szPath, c.nFrame), c.szNumbered);
}

}  // namespace
