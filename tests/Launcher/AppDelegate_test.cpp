/*
 * Drives AppDelegate with a fake host and a fake engine that write to one shared CallLog, then
 * compares that log with the expected calls. The sign-in answer of the game service travels
 * through the main thread queue, so a test sees it only after RunMainThreadTasks or a full Run of
 * the host. The platform services, the private data path and the engine's started flag belong to
 * the process, which is why App installs and removes the services around a test.
 */
#include "Launcher/AppDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Core/IO/QvFileSystem.h"
#include "Launcher/ViewController.h"
#include "Platform/Host/MainThreadQueue.h"
#include "Platform/Services/QvPlatformServicesLinux.h"
#include "support/ShellFakes.h"
#include "support/TempDir.h"

namespace {

using nsQV::AppDelegate;
using qvtest::CallLog;
using qvtest::CallsOf;
using qvtest::CountCalls;
using qvtest::FakeEngine;
using qvtest::FakeHost;

// Parts compare as numbers, so "4.10" is above "4.9" and "04.1" equals "4.1". A missing part ranks
// lower ("4" is below "4.1"), an empty string ranks below a version, and a letter suffix breaks a
// tie. The twenty-digit case does not fit in 64 bits and still has to rank above "4.1".
TEST(AppDelegate, SystemVersionsCompareNumerically) {
  struct Case {
    const char* a;
    const char* b;
    int nOrder;
  };
  const Case cases[] = {
      {"4.0.2", "4.1", -1}, {"4.1", "4.1", 0},  {"4.1.1", "4.1", 1},  {"5.0", "4.1", 1},  {"10.0", "4.1", 1},
      {"4.10", "4.9", 1},   {"04.1", "4.1", 0}, {"4", "4.1", -1},     {"", "4.1", -1},    {"4.1b", "4.1a", 1},
      {"3.9", "4.1", -1},   {"4.1", "", 1},     {"99999999999999999999", "4.1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nsQV::CompareSystemVersion(c.a, c.b), c.nOrder) << c.a << " vs " << c.b;
    // The swapped pair must give the exact negative, so the result is -1, 0 or 1 and not just a
    // sign.
    EXPECT_EQ(nsQV::CompareSystemVersion(c.b, c.a), -c.nOrder) << c.b << " vs " << c.a;
  }
}

// An application over the fake host and engine, with the platform services installed and the
// private data folder (where the local game service keeps its scores) in a temporary folder.
struct App {
  // Settle runs inside the initializer of host, because the host takes its options at construction
  // and the folders have to be in them by then.
  explicit App(nsQV::HostOptions options) : host(Settle(dir, options), log), engine(log) {
    nsQV::SServiceSettings settings;
    settings.strURLOpener.clear();
    nsQV::InstallPlatformServices(settings);
    nsQV::QvFileSystem::SetPrivateDataPath(dir.Path().c_str());
  }
  ~App() {
    // Members are still alive in the destructor's body, so an answer left in the queue runs here
    // against a living delegate and does not leak into the next test.
    nsQV::RunMainThreadTasks();
    nsQV::UninstallPlatformServices();
  }
  // Changes the caller's options and returns the same object, which lets it sit in an initializer
  // list. The bundle folder is created, while the documents folder is only named.
  static nsQV::HostOptions& Settle(const qvtest::TempDir& dir, nsQV::HostOptions& options) {
    options.strBundleFolder = dir.MakeDir("bundle/");
    options.strDocumentsFolder = dir / "docs";
    return options;
  }

  // The order of these members matters: host needs dir and log, engine needs log, and app needs
  // engine. Destruction runs backwards, so the delegate goes first and the temporary folder last.
  qvtest::TempDir dir;
  CallLog log;
  FakeHost host;
  FakeEngine engine;
  AppDelegate app{engine, nullptr};
};

// The defaults describe a device that signs in: the service is present and 5.0 is above the lowest
// version that uses it, 4.1.
nsQV::HostOptions Device(nsQV::EDeviceIdiom eIdiom, const char* szVersion = "5.0", bool bGameService = true) {
  nsQV::HostOptions options;
  options.eIdiom = eIdiom;
  options.strSystemVersion = szVersion;
  options.bGameService = bGameService;
  return options;
}

TEST(AppDelegate, LaunchLoadsTheIdiomsViewControllerAsTheView) {
  for (const auto& [eIdiom, szFile] :
       {std::pair{nsQV::DI_PHONE, "ViewController_iPhone"}, std::pair{nsQV::DI_PAD, "ViewController_iPad"}}) {
    App a(Device(eIdiom, "5.0", false));
    testing::internal::CaptureStderr();
    a.host.Launch(a.app);
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(a.app.GetInterfaceFile(), szFile);
    // Searching backwards from position 0 makes this a test for a prefix: the interface name has
    // to open the error output.
    EXPECT_EQ(strErr.rfind(szFile, 0), 0u) << strErr;
    ASSERT_NE(a.app.GetViewController(), nullptr);
    EXPECT_EQ(nsQV::g_pViewController, a.app.GetViewController());
    EXPECT_TRUE(a.app.GetViewController()->HasContext());
    // The host's view is the controller: it appeared (the engine starts once per process, so
    // only the first launch here starts it), and frames reach it.
    EXPECT_EQ(CountCalls(a.log, "log [ClientError] DEVICE NAME = "), 1);
    a.log.clear();
    EXPECT_TRUE(a.host.RunFrame());
    EXPECT_EQ(a.log, (CallLog{"MainLoop", "present"}));
  }
}

// Sign-in needs both the service and version 4.1 or later. "10.0" shows the numeric comparison at
// work, and "4.0.2" falls just short, so nothing is reported at all, not even a 0.
TEST(AppDelegate, SignInOnSystemsWithTheGameService) {
  struct Case {
    bool bGameService;
    const char* szVersion;
    bool bWritable;  // the local service signs in when it can keep scores
    CallLog reported;
  };
  const Case cases[] = {
      {true, "5.0", true, {"OnGameCenterEnable 1"}},
      {true, "4.1", true, {"OnGameCenterEnable 1"}},
      {true, "10.0", false, {"OnGameCenterEnable 0"}},
      {true, "4.0.2", true, {}},
      {false, "5.0", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.szVersion) + (c.bGameService ? " with" : " without") + " the service");
    App a(Device(nsQV::DI_PHONE, c.szVersion, c.bGameService));
    a.host.Launch(a.app);
    // The engine started; the answer comes with the next run of the task queue.
    if (!c.bWritable) nsQV::QvFileSystem::SetPrivateDataPath((a.dir / "missing/").c_str());
    // Launching must not answer directly; a count of zero here proves that the answer waits in the
    // queue.
    EXPECT_EQ(CountCalls(a.log, "OnGameCenterEnable"), 0);
    nsQV::RunMainThreadTasks();
    EXPECT_EQ(CallsOf(a.log, "OnGameCenterEnable"), c.reported);
    // A refused sign-in and no sign-in both leave the flag false; it is true just for the answer
    // 1.
    EXPECT_EQ(a.app.IsGameCenterAuthenticationComplete(), c.reported == CallLog{"OnGameCenterEnable 1"});
  }
}

TEST(AppDelegate, AnAnswerBeforeTheViewAppearsComesBeforeTheStart) {
  App a(Device(nsQV::DI_PHONE));
  // The delegate is called directly, without the host's Launch, so that the queue can run between
  // the launch and the view's appearance.
  a.app.DidFinishLaunching(a.host);
  nsQV::RunMainThreadTasks();
  a.app.GetViewController()->ViewDidAppear();
  const CallLog calls = CallsOf(a.log, "");
  const auto itAnswer = std::find(calls.begin(), calls.end(), "OnGameCenterEnable 1");
  const auto itStart = std::find_if(calls.begin(), calls.end(),
                                    [](const std::string& s) { return s.rfind("InitClientEngine", 0) == 0; });
  // Both entries must exist before their positions mean anything: with the start missing, its
  // iterator would be the end and the comparison below would pass.
  ASSERT_NE(itAnswer, calls.end());
  ASSERT_NE(itStart, calls.end());
  EXPECT_LT(itAnswer, itStart);
}

// The parts are built by hand here because the delegate has to die before the queue runs, while
// the log and the engine outlive it.
TEST(AppDelegate, AnAnswerAfterTheDelegateIsGoneIsDropped) {
  qvtest::TempDir dir;
  CallLog log;
  nsQV::HostOptions options = Device(nsQV::DI_PHONE);
  FakeHost host(App::Settle(dir, options), log);
  FakeEngine engine(log);
  nsQV::InstallPlatformServices(nsQV::SServiceSettings());
  {
    AppDelegate app(engine, nullptr);
    app.DidFinishLaunching(host);
  }
  nsQV::RunMainThreadTasks();
  EXPECT_EQ(CountCalls(log, "OnGameCenterEnable"), 0);
  nsQV::UninstallPlatformServices();
}

// Entering the background always reports the service gone; nothing else of the life cycle
// reaches the engine, and nothing is torn down.
TEST(AppDelegate, BackgroundReportsTheServiceUnavailableAndNothingStops) {
  for (bool bGameService : {true, false}) {
    App a(Device(nsQV::DI_PHONE, "5.0", bGameService));
    a.host.Launch(a.app);
    nsQV::RunMainThreadTasks();
    // With the service the flag is set before the background is entered, so its fall to false is a
    // real change; without it the flag was false already.
    EXPECT_EQ(a.app.IsGameCenterAuthenticationComplete(), bGameService);
    a.log.clear();
    a.host.EnterBackground();
    EXPECT_FALSE(a.app.IsGameCenterAuthenticationComplete());
    EXPECT_FALSE(a.host.RunFrame());  // no frames in the background
    a.host.EnterForeground();
    EXPECT_TRUE(a.host.RunFrame());
    a.host.Terminate();
    // One 0 is reported in both cases, even where no sign-in took place, and returning to the
    // foreground adds no second report.
    EXPECT_EQ(CallsOf(a.log, "OnGameCenterEnable"), (CallLog{"OnGameCenterEnable 0"}));
    EXPECT_EQ(CountCalls(a.log, "UnitClientEngine"), 0);
    EXPECT_EQ(CountCalls(a.log, "InitClientEngine"), 0);
    // Of the two frames asked for, the one in the background was refused and the one after the
    // return ran.
    EXPECT_EQ(CountCalls(a.log, "MainLoop"), 1);
  }
}

// The start happens once per process, so the count of one InitClientEngine needs a process in
// which no earlier test has started the engine. With no ClearToBlack among five frames, the start
// came before the first of them. The sign-in answer arrives without a call to RunMainThreadTasks
// here, so the host's Run works through the queue itself.
TEST(AppDelegate, ARunStartsOnceAndDrawsEveryFrame) {
  nsQV::HostOptions options = Device(nsQV::DI_PAD);
  options.nFrames = 5;
  App a(options);
  EXPECT_EQ(a.host.Run(a.app), 0);
  EXPECT_EQ(CountCalls(a.log, "InitClientEngine"), 1);
  EXPECT_EQ(CountCalls(a.log, "MainLoop"), 5);
  EXPECT_EQ(CountCalls(a.log, "present"), 5);
  EXPECT_EQ(CountCalls(a.log, "ClearToBlack"), 0);
  EXPECT_EQ(CountCalls(a.log, "UnitClientEngine"), 0);
  EXPECT_EQ(CallsOf(a.log, "OnGameCenterEnable"), (CallLog{"OnGameCenterEnable 1"}));
}

}  // namespace
