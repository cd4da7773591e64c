// The platform functions as scripts reach them: installed into the platform-services table and
// called through the QvCore module, with a headless presenter, recorded URLs and the platform log
// captured from standard error.
#include "Platform/Services/QvPlatformServicesLinux.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>

#include "Core/App/QvMainLoop.h"
#include "Core/App/QvPlatformServices.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/QvObjectSystem.h"
#include "Platform/Services/QvAlert.h"
#include "Platform/Services/QvGameService.h"
#include "Platform/Services/QvMusic.h"
#include "Platform/Host/MainThreadQueue.h"
#include "Platform/Services/QvURLOpener.h"
#include "support/LuaTest.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

// Sets the object system up once for the whole run, before any fixture asks the script engine for
// its runtime.
class ObjectSystemEnvironment : public testing::Environment {
 public:
  void SetUp() override { InitObjectSystem(); }
  void TearDown() override { UnitObjectSystem(); }
};
// Registration happens during static initialisation, ahead of the test run. Googletest takes
// ownership and deletes the environment, so nothing here frees it.
const auto* const g_pEnvironment = testing::AddGlobalTestEnvironment(new ObjectSystemEnvironment);

// Gives each test freshly installed services over its own temporary folders. Scripts go through
// Eval, and work that the services put off runs when the test runs the main-thread queue.
class PlatformServices : public testing::Test {
 protected:
  void SetUp() override {
    L = g_pScriptEngine->Runtime();
    QvFileSystem::SetPrivateDataPath(dir.MakeDir("Documents/").c_str());
    QvFileSystem::SetResourcePath(dir.MakeDir("RunGame/").c_str());
    settings.strBundlePath = dir.Path();
    settings.strStoreScheme = "store-test";
    settings.strStoreHost = "example.test";
    settings.strStoreProductType = "Kind";
    settings.strURLOpener.clear();
    InstallPlatformServices(settings);
    // Short name for the module, used by the script chunks in the tests.
    Eval("C = QvCore");
  }
  void TearDown() override {
    UninstallPlatformServices();
    // Drains what a test left queued; otherwise the next test would run those tasks and its task
    // counts would be off.
    RunMainThreadTasks();
    QvFileSystem::SetPrivateDataPath("");
    QvFileSystem::SetResourcePath("");
  }

  std::string Eval(const std::string& code) { return LuaEval(L, code); }
  // The chunk's result and what it wrote to the platform log.
  std::string Eval(const std::string& code, std::string& log) {
    testing::internal::CaptureStderr();
    std::string result = Eval(code);
    log = testing::internal::GetCapturedStderr();
    return result;
  }
  // Runs the queued tasks and returns what they wrote to the platform log, for outcomes that are
  // logged only later.
  std::string Tasks() {
    testing::internal::CaptureStderr();
    RunMainThreadTasks();
    return testing::internal::GetCapturedStderr();
  }
  // Reports are refused until the local player is signed in, and that happens only when the queue
  // runs. No callback is needed, since the state is read from the service.
  void SignIn() {
    GetGameService()->Authenticate(nullptr);
    RunMainThreadTasks();
    ASSERT_TRUE(GetGameService()->IsAuthenticated());
  }

  qvtest::TempDir dir;
  SServiceSettings settings;
  lua_State* L = nullptr;
};

}  // namespace

TEST_F(PlatformServices, ScoresWaitForTheLocalPlayerWhoseSignInArrivesFromTheQueue) {
  std::string log;
  EXPECT_EQ(Eval("return C.ReportScore('best', 10)", log), "false");
  EXPECT_EQ(log, "You must authenticate the local player first.\n");

  Eval("seen = 'none' function OnGameCenterEnable(v) seen = v end");
  // The C++ function passes the answer on to the script function of the same name, which sees true
  // as 1.
  GetGameService()->Authenticate([](bool authenticated) { OnGameCenterEnable(authenticated); });
  EXPECT_FALSE(GetGameService()->IsAuthenticated());
  EXPECT_EQ(Eval("return seen"), "none");
  EXPECT_EQ(RunMainThreadTasks(), 1u);
  EXPECT_TRUE(GetGameService()->IsAuthenticated());
  EXPECT_EQ(Eval("return seen"), "1");

  EXPECT_EQ(Eval("return C.ReportScore('best', 1200)", log), "true");
  EXPECT_EQ(log, "Sccuessfule to ReportScore Category= best Score=1200\n");
  EXPECT_EQ(Eval("return C.ReportScore(nil, -5)", log), "true");
  // A nil category is reported as empty text, which leaves two spaces before Score.
  EXPECT_EQ(log, "Sccuessfule to ReportScore Category=  Score=-5\n");
  EXPECT_EQ(GetGameService()->Scores("best"), std::vector<long long>{1200});
}

TEST_F(PlatformServices, AReportThatCannotBeStoredAnswersFalse) {
  SignIn();
  // A folder in the file's place defeats the write even for root, whom permission bits would not
  // stop.
  dir.MakeDir("Documents/" + settings.strScoreFile + "/");  // a folder where the file should go
  std::string log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Eval("return C.ReportScore('best', 3)", log), "false");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(log, "Failed to report the error! Error = the score file cannot be written\n");
}

TEST_F(PlatformServices, ADeferredReportAnswersFalseAndLogsItsOutcomeFromTheQueue) {
  settings.bDeferredScoreReports = true;
  // Installed again before signing in, so that the sign-in is made on the service that defers its
  // reports.
  InstallPlatformServices(settings);
  SignIn();
  std::string log;
  // False here means only that the outcome is not known yet: nothing is stored until the queue
  // runs, and the success line is logged then.
  EXPECT_EQ(Eval("return C.ReportScore('best', 77)", log), "false");
  EXPECT_EQ(log, "");
  EXPECT_TRUE(GetGameService()->Scores("best").empty());
  EXPECT_EQ(Tasks(), "Sccuessfule to ReportScore Category= best Score=77\n");
  EXPECT_EQ(GetGameService()->Scores("best"), std::vector<long long>{77});
}

TEST_F(PlatformServices, TheLeaderBoardListsTheStoredScoresOnceTheViewExists) {
  SignIn();
  QvHeadlessPresenter view(0);
  std::string log;
  // 'laps' is reported last and so becomes the default category that the nil call below shows.
  Eval("C.ReportScore('best', 5) C.ReportScore('best', 50) C.ReportScore('best', 20) C.ReportScore('laps', 7)", log);
  Eval("C.ShowLeaderBoard('best')");  // no view yet: nothing
  SetAlertPresenter(&view);
  Eval("C.ShowLeaderBoard('best') C.ShowLeaderBoard(nil) C.ShowLeaderBoard('empty')");
  // Three and not four: the call made before the view existed was dropped, not kept for later.
  ASSERT_EQ(view.Shown().size(), 3u);
  EXPECT_EQ(view.Shown()[0].strTitle, "Leaderboard best");
  EXPECT_EQ(view.Shown()[0].strMessage, "1.  50\n2.  20\n3.  5\n");
  EXPECT_EQ(view.Shown()[0].buttons, std::vector<std::string>{"Done"});
  EXPECT_EQ(view.Shown()[1].strTitle, "Leaderboard laps");  // the default: the last one reported
  EXPECT_EQ(view.Shown()[1].strMessage, "1.  7\n");
  EXPECT_EQ(view.Shown()[2].strMessage, "No scores yet.");
  // Each board is an alert with one button, so each leaves one answer in the queue.
  EXPECT_EQ(RunMainThreadTasks(), 3u);  // each dismissed
}

TEST_F(PlatformServices, TheRatePromptCallsOnAppScoreResultFromTheQueueAndOnlyRateNowOpensTheStore) {
  Eval("C.ShowAppScoreWindow(5)");  // no view yet: remembered, nothing shown
  // The id is stored even though there is no view to show the prompt on.
  EXPECT_EQ(g_appID, 5);
  Eval("answers = '' function OnAppScoreResult(i) answers = answers .. i .. ';' end");
  const std::string review =
      "store-test://example.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Kind&id=-42";
  // Button 0 is "Rate Now" and opens one URL; the other two are answered without opening any.
  const struct {
    int button;
    size_t opened;
  } cases[] = {{0, 1}, {1, 0}, {2, 0}};
  for (const auto& c : cases) {
    // A new install starts with an empty list of opened URLs, so each pass counts only its own.
    InstallPlatformServices(settings);
    QvHeadlessPresenter view(c.button);
    SetAlertPresenter(&view);
    Eval("answers = ''");
    // The chunk reads answers straight after the prompt returns, so an answer given inside the
    // call would show up here.
    EXPECT_EQ(Eval("C.ShowAppScoreWindow(-42) return answers"), "") << "answered inside the call";
    ASSERT_EQ(view.Shown().size(), 1u);
    EXPECT_EQ(view.Shown()[0].strTitle, "If you like Tambrel, please rate it.Thanks!");
    EXPECT_EQ(view.Shown()[0].strMessage, "");
    EXPECT_EQ(view.Shown()[0].buttons, (std::vector<std::string>{"Rate Now", "Remind me later", "No, Thanks"}));
    EXPECT_EQ(GetURLOpener()->Opened().size(), 0u);
    RunMainThreadTasks();
    // The semicolon after each answer makes a second call visible: button 1 must give "1;" and not
    // "1;1;".
    EXPECT_EQ(Eval("return answers"), std::to_string(c.button) + ";");
    ASSERT_EQ(GetURLOpener()->Opened().size(), c.opened) << c.button;
    if (c.opened) {
      EXPECT_EQ(GetURLOpener()->Opened()[0], review);
    }
  }
  // The largest 32-bit int must appear in full, just as the negative id above keeps its sign.
  EXPECT_EQ(ReviewURL(settings, 2147483647), "store-test://example.test/WebObjects/MZStore.woa/wa/"
                                             "viewContentsUserReviews?type=Kind&id=2147483647");
}

TEST_F(PlatformServices, URLsAreOpenedUnlessEmptyNilOrAnOption) {
  std::string log;
  // Text starting with a dash is refused because an opener program would take it as an option. Nil
  // is logged as empty text, and the semicolon and space in the accepted URL pass unchanged.
  Eval("C.OpenURL(nil) C.OpenURL('') C.OpenURL('--help') C.OpenURL('https://example.org/?a=1;b c')"
       " C.OpenURL('mailto:a@example.org')",
       log);
  EXPECT_EQ(GetURLOpener()->Opened(),
            (std::vector<std::string>{"https://example.org/?a=1;b c", "mailto:a@example.org"}));
  EXPECT_EQ(log, "OpenURL refused []\nOpenURL refused []\nOpenURL refused [--help]\n");
}

TEST_F(PlatformServices, MusicGoesThroughTheTable) {
  dir.WriteFile("RunGame/Theme.wav", qvtest::WavTone(5.0));
  EXPECT_EQ(Eval("return tostring(C.FileExist('Theme.wav')) .. tostring(C.FileExist('Other.wav'))"), "truefalse");
  // Endless looping keeps the five-second tone from ending by itself during the checks.
  EXPECT_TRUE(PlayMusic("Theme.wav", -1));
  EXPECT_TRUE(GetMusicService()->IsSessionActive());
  SetCurrentMusicState(0);
  EXPECT_FALSE(GetMusicService()->IsSessionActive());
  // Holding the music ends the session but keeps the player, which is what lets the interruption's
  // end resume it. A null name, further down, drops the player as well.
  EXPECT_TRUE(GetMusicService()->HasPlayer());
  EndMusicInterruption();
  EXPECT_TRUE(GetMusicService()->IsSessionActive());
  EXPECT_FALSE(PlayMusic(nullptr, 0));
  EXPECT_FALSE(GetMusicService()->HasPlayer());
}

TEST_F(PlatformServices, VibrationAndTheDeviceIdentity) {
  std::string log;
  Eval("C.DeviceVibrate()", log);
  // SDL can count haptic devices only while this subsystem is up; the matching quit below gives
  // back this reference. The log line is checked only on machines without such a device.
  SDL_InitSubSystem(SDL_INIT_HAPTIC);
  if (SDL_NumHaptics() == 0) {
    EXPECT_EQ(log, "Vibrate: no haptic device\n");
  }
  SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  utsname info;
  ASSERT_EQ(uname(&info), 0);
  EXPECT_EQ(Eval("return C.GetMobileDeviceIdentity()"), info.machine);
}

TEST_F(PlatformServices, UninstallingPutsTheInertDefaultsBack) {
  // Signing in and setting a view first means the silence below comes from the uninstall and not
  // from a missing precondition.
  SignIn();
  QvHeadlessPresenter view(0);
  SetAlertPresenter(&view);
  UninstallPlatformServices();
  std::string log;
  EXPECT_EQ(Eval("C.ShowLeaderBoard('best') C.OpenURL('https://example.org') C.ShowAppScoreWindow(3)"
                 " return tostring(C.ReportScore('best', 1))",
                 log),
            "false");
  // Not even the sign-in reminder is logged, so the calls no longer reach the service.
  EXPECT_EQ(log, "");
  EXPECT_TRUE(view.Shown().empty());
  EXPECT_EQ(GetGameService(), nullptr);
  EXPECT_EQ(GetMusicService(), nullptr);
  EXPECT_FALSE(PlayMusic("Theme.wav", 0));
}
