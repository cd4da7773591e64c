/*
 * Follows ViewController through load, appearance, frames, touches and unload, mostly over a fake
 * host and engine whose calls land in one CallLog. Loading makes the GL context, the first
 * appearance starts the engine, and after that frames run the main loop where they cleared to
 * black before. The start happens once per process, so tests that expect it need a process in
 * which the engine has not started yet. The last test runs the real engine on the headless host
 * and checks the pixels.
 */
#include "Launcher/ViewController.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "ClientEngine/Render/RenderInterface.h"
#include "Core/App/QvMainLoop.h"
#include "Core/App/QvPlatformServices.h"
#include "Launcher/AppDelegate.h"
#include "Launcher/EngineEntry.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/MainThreadQueue.h"
#include "Platform/Services/QvAlert.h"
#include "Platform/Services/QvPlatformServicesLinux.h"
#include "ClientEngine/Render/Renderer.h"
#include "support/ClientBundle.h"
#include "support/ShellFakes.h"
#include "support/TempDir.h"

namespace {

using nsQV::HostTouch;
using nsQV::ViewController;
using qvtest::CallLog;
using qvtest::CallsOf;
using qvtest::CountCalls;
using qvtest::FakeEngine;
using qvtest::FakeHost;

// The expected device model is read from the running system, so the tests hold on any processor
// type.
std::string Machine() {
  struct utsname name = {};
  uname(&name);
  return name.machine;
}

// Resolves symbolic links, so that two spellings of one folder compare equal. A path that cannot
// be resolved gives an empty string.
std::string RealPath(const std::string& strPath) {
  char sz[PATH_MAX];
  return realpath(strPath.c_str(), sz) ? sz : "";
}

// The location is in points, as the host delivers it; the controller does the scaling to pixels.
HostTouch At(float fX, float fY, int nTaps = 1) {
  HostTouch touch;
  touch.fX = fX;
  touch.fY = fY;
  touch.nTapCount = nTaps;
  return touch;
}

// Where a Shell's controller finds its device, bundle and documents (relative paths are in the
// Shell's temporary folder).
struct Place {
  Place(nsQV::EDeviceIdiom eIdiom_ = nsQV::DI_PHONE, std::string strDocuments_ = "", std::string strBundle_ = "bundle/",
        bool bMakeBundle_ = true)
      : eIdiom(eIdiom_), strDocuments(std::move(strDocuments_)), strBundle(std::move(strBundle_)), bMakeBundle(bMakeBundle_) {}
  nsQV::EDeviceIdiom eIdiom;
  std::string strDocuments;  // full path; empty: "docs/saves", not made yet
  std::string strBundle;
  bool bMakeBundle;
};

// A controller over the fake host and engine.
struct Shell {
  // The view is set in the body because the controller, the last member, exists only by then.
  explicit Shell(const Place& place = Place()) : options(MakeOptions(dir, place)), host(options, log), engine(log) {
    host.SetView(&controller);
  }
  // Without bMakeBundle the bundle path is composed but no folder is made, which is how a test
  // gets a folder that cannot be entered.
  static nsQV::HostOptions MakeOptions(const qvtest::TempDir& dir, const Place& place) {
    nsQV::HostOptions options;
    options.strBundleFolder = place.bMakeBundle ? dir.MakeDir(place.strBundle) : dir / place.strBundle;
    options.strDocumentsFolder = place.strDocuments.empty() ? dir / "docs/saves" : place.strDocuments;
    options.eIdiom = place.eIdiom;
    return options;
  }
  // Empties the log at the end, so a test that begins here sees just the calls it causes itself.
  void LoadAndAppear() {
    controller.ViewDidLoad();
    controller.ViewDidAppear();
    log.clear();
  }

  // Members are built in this order: the options need the folder, the host needs the options and
  // the log, and the controller needs the host and the engine.
  qvtest::TempDir dir;
  nsQV::HostOptions options;
  CallLog log;
  FakeHost host;
  FakeEngine engine;
  ViewController controller{host, engine, nullptr};
};

TEST(ViewController, LoadMakesTheContextCurrentAndLogsTheDeviceModel) {
  Shell shell;
  // Set to 30 beforehand, so the 60 found after loading must come from the controller.
  shell.host.SetPreferredFramesPerSecond(30);
  testing::internal::CaptureStderr();
  shell.controller.ViewDidLoad();
  const std::string strErr = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shell.log, (CallLog{"create context", "make current"}));
  EXPECT_TRUE(shell.host.IsCurrent());
  EXPECT_EQ(nsQV::g_pViewController, &shell.controller);
  EXPECT_EQ(shell.host.GetPreferredFramesPerSecond(), 60);
  EXPECT_EQ(strErr, "version " + Machine() + "\n");
  EXPECT_EQ(shell.controller.GetDeviceModel(), Machine());
}

TEST(ViewController, FirstAppearanceStartsTheEngineInOrder) {
  Shell shell;
  int nFont = 0;
  // The address of a local integer serves as a distinct font pointer; it is compared here and not
  // read through.
  shell.engine.m_pFont = reinterpret_cast<nsQV::QvFont*>(&nFont);
  shell.controller.ViewDidLoad();
  shell.log.clear();
  shell.controller.ViewDidAppear();
  const std::string strDocuments = shell.dir / "docs/saves/";
  // The order carries meaning: the paths are set before the engine starts and loads its script,
  // and the surface size is read before InitClientEngine because it is passed to it. The documents
  // folder was given without a final slash and the private data path has one.
  EXPECT_EQ(shell.log, (CallLog{"SetShaderPath Shaders/GLES/", "SetResourcePath RunGame/",
                                "log [ClientError] strPrivateDataPath=" + strDocuments,
                                "SetPrivateDataPath " + strDocuments, "GetSurfaceSize", "SetMainLoopCallback",
                                "InitClientEngine Src/InitScript.lua 960x640 wnd=0 mt=0", "LoadFont MiniHei.TTF",
                                "log [ClientError] DEVICE NAME = " + Machine()}));
  // The shader, resource and script paths are relative, so they resolve only with the bundle as
  // the working folder.
  EXPECT_EQ(RealPath("."), RealPath(shell.options.strBundleFolder));
  // Neither "docs" nor "saves" existed, so the missing parent folder was created as well.
  EXPECT_TRUE(shell.dir.Exists("docs/saves"));
  EXPECT_EQ(nsQV::pFont, shell.engine.m_pFont);

  // Again: the device name only; no restart, no second font.
  shell.log.clear();
  shell.controller.ViewDidAppear();
  EXPECT_EQ(shell.log, (CallLog{"log [ClientError] DEVICE NAME = " + Machine()}));
}

TEST(ViewController, AFailedStartStillRunsFramesAndLoadsTheFont) {
  Shell shell;
  shell.engine.m_bInitResult = false;
  shell.controller.ViewDidLoad();
  shell.controller.ViewDidAppear();
  const CallLog started = CallsOf(shell.log, "");
  const auto itInit = std::find(started.begin(), started.end(), "InitClientEngine Src/InitScript.lua 960x640 wnd=0 mt=0");
  ASSERT_NE(itInit, started.end());
  // Both entries after the start must exist before they are read.
  ASSERT_LT(itInit + 2, started.end());
  EXPECT_EQ(*(itInit + 1), "log [ClientError] setupGL failed!!!");
  EXPECT_EQ(*(itInit + 2), "LoadFont MiniHei.TTF");
  shell.log.clear();
  shell.controller.DrawInRect();
  shell.controller.DrawInRect();
  // Frames choose the main loop because a start was attempted, whatever its result; a failure does
  // not send them back to clearing.
  EXPECT_EQ(shell.log, (CallLog{"MainLoop", "MainLoop"}));
}

TEST(ViewController, FramesClearToBlackUntilTheStartThenRunTheMainLoop) {
  Shell shell;
  shell.controller.ViewDidLoad();
  shell.log.clear();
  for (int i = 0; i < 3; ++i) shell.controller.DrawInRect();
  EXPECT_EQ(shell.log, (CallLog{"ClearToBlack", "ClearToBlack", "ClearToBlack"}));
  shell.controller.ViewDidAppear();
  shell.log.clear();
  for (int i = 0; i < 3; ++i) shell.controller.DrawInRect();
  EXPECT_EQ(shell.log, (CallLog{"MainLoop", "MainLoop", "MainLoop"}));
}

TEST(ViewController, WithoutAContextTheEngineDoesNotStart) {
  Shell shell;
  shell.host.m_bContextCanBeMade = false;
  testing::internal::CaptureStderr();
  shell.controller.ViewDidLoad();
  shell.controller.ViewDidAppear();
  const std::string strErr = testing::internal::GetCapturedStderr();
  EXPECT_NE(strErr.find("Failed to create ES context\n"), std::string::npos) << strErr;
  EXPECT_NE(strErr.find("No GL context: the engine is not started\n"), std::string::npos) << strErr;
  EXPECT_EQ(CountCalls(shell.log, "InitClientEngine"), 0);
  EXPECT_EQ(CountCalls(shell.log, "GetSurfaceSize"), 0);
  // The private data path would also be logged during a start, so a device name alone shows that
  // the start was left before its first steps.
  EXPECT_EQ(CallsOf(shell.log, "log "), (CallLog{"log [ClientError] DEVICE NAME = " + Machine()}));
  // The host draws nothing without a context; unloading stops nothing.
  EXPECT_FALSE(shell.host.RunFrame());
  shell.controller.ViewDidUnload();
  EXPECT_EQ(CountCalls(shell.log, "UnitClientEngine"), 0);
}

// The touch in pixels is the location in points times the content scale: 2 on a phone, 1 on a pad.
TEST(ViewController, TouchesReachTheInputStateInPixels) {
  // Static, because the callback is a plain function pointer and its lambda cannot capture locals.
  static int s_nMoves = 0, s_nMoveX = 0, s_nMoveY = 0;
  for (const auto& [eIdiom, fScale] : {std::pair{nsQV::DI_PHONE, 2.0f}, std::pair{nsQV::DI_PAD, 1.0f}}) {
    SCOPED_TRACE(fScale);
    Shell shell{Place(eIdiom)};
    shell.LoadAndAppear();

    shell.host.DeliverTouch(nsQV::TP_BEGAN, At(10, 20, 2));
    // The point (10, 20) becomes 20,40 on the phone and 10,20 on the pad. Position and tap count
    // are set before the touch state, so they are already current when the state changes.
    EXPECT_EQ(shell.log, (CallLog{"SetMousePos " + std::to_string(int(10 * fScale)) + "," + std::to_string(int(20 * fScale)),
                                  "SetSingleTouchTapCount 2", "SetSingleTouch 1"}));
    // This location stays in points, unlike the position given to the engine.
    EXPECT_EQ(nsQV::originalLocation, nsQV::Vec2(10, 20));

    // A move of (3.7, -2.2) pixels: the callback gets the delta truncated.
    s_nMoves = 0;
    shell.engine.m_pfnMouseMove = [](int x, int y) {
      ++s_nMoves;
      s_nMoveX = x;
      s_nMoveY = y;
    };
    const nsQV::Vec2 start = shell.engine.m_MousePos;
    shell.log.clear();
    // Dividing by the scale gives the same pixel move on both devices. On the phone x is 10 + 1.85
    // = 11.85 points, or 23.7 pixels, which is 3.7 past the start at 20; y is 18.9 points, or 37.8
    // pixels, which is 2.2 short of 40.
    shell.host.DeliverTouch(nsQV::TP_MOVED, At(10 + 3.7f / fScale, 20 - 2.2f / fScale, 2));
    // The earlier position must be saved before the new one is set, or the delta would come out as
    // zero.
    EXPECT_EQ(nsQV::LastMousePos, start);
    // Scaling and subtracting in float leaves small rounding errors, hence the tolerance. The
    // comparison with the difference of the two stored positions is exact, as it repeats the same
    // subtraction.
    EXPECT_NEAR(shell.engine.m_MouseDelta.x, 3.7f, 1e-4);
    EXPECT_NEAR(shell.engine.m_MouseDelta.y, -2.2f, 1e-4);
    EXPECT_EQ(shell.engine.m_MouseDelta, shell.engine.m_MousePos - start);
    EXPECT_EQ(s_nMoves, 1);
    EXPECT_EQ(s_nMoveX, 3);
    // Truncation goes towards zero, so -2.2 becomes -2 and not -3.
    EXPECT_EQ(s_nMoveY, -2);
    // SetSingleTouchTapCount begins with the same text, so a single match also shows that a move
    // sends no tap count.
    EXPECT_EQ(CallsOf(shell.log, "SetSingleTouch"), (CallLog{"SetSingleTouch 3"}));
    EXPECT_EQ(CountCalls(shell.log, "SetMousePos"), 1);

    // Ended sets no tap count; cancelled is not handled; began keeps the delta.
    shell.log.clear();
    // The touch carries three taps, which must not show up in the log.
    shell.host.DeliverTouch(nsQV::TP_ENDED, At(5, 6, 3));
    EXPECT_EQ(shell.log, (CallLog{"SetMousePos " + std::to_string(int(5 * fScale)) + "," + std::to_string(int(6 * fScale)),
                                  "SetSingleTouch 2"}));
    EXPECT_EQ(nsQV::originalLocation, nsQV::Vec2(5, 6));
    shell.log.clear();
    shell.host.DeliverTouch(nsQV::TP_CANCELLED, At(7, 8));
    EXPECT_TRUE(shell.log.empty());
    EXPECT_EQ(nsQV::originalLocation, nsQV::Vec2(5, 6));
    shell.host.DeliverTouch(nsQV::TP_BEGAN, At(1, 1));
    EXPECT_EQ(CountCalls(shell.log, "SetMouseDelta"), 0);

    // No callback installed: the move still reaches the input state.
    shell.engine.m_pfnMouseMove = nullptr;
    shell.log.clear();
    shell.host.DeliverTouch(nsQV::TP_MOVED, At(2, 2));
    EXPECT_EQ(CallsOf(shell.log, "SetSingleTouch"), (CallLog{"SetSingleTouch 3"}));
    // Still the one call from the earlier move: the callback is fetched again for a move and
    // skipped when it is null.
    EXPECT_EQ(s_nMoves, 1);
  }
}

// The range 0 to 5 takes in values on and around the two landscape orientations, so the others are
// seen to be refused on both devices.
TEST(ViewController, OnlyLandscapeOrientations) {
  for (nsQV::EDeviceIdiom eIdiom : {nsQV::DI_PHONE, nsQV::DI_PAD}) {
    Shell shell{Place(eIdiom)};
    for (int nOrientation = 0; nOrientation <= 5; ++nOrientation)
      EXPECT_EQ(shell.controller.ShouldAutorotateToInterfaceOrientation(nOrientation),
                nOrientation == nsQV::IO_LANDSCAPE_RIGHT || nOrientation == nsQV::IO_LANDSCAPE_LEFT)
          << nOrientation;
  }
}

TEST(ViewController, PrivateDataPathEndsInOneSlash) {
  qvtest::TempDir dir;
  const std::string strBase = dir / "docs";
  // One slash is added or surplus ones are cut, and the root stays "/" rather than becoming "//".
  // The accented name is split into two literals because a hex escape takes as many digits as it
  // can: "\xA9" directly followed by "es" would swallow the e.
  const std::pair<std::string, std::string> cases[] = {
      {strBase, strBase + "/"},
      {strBase + "/", strBase + "/"},
      {strBase + "///", strBase + "/"},
      {"/", "/"},
      {strBase + "/Donn\xC3\xA9" "es", strBase + "/Donn\xC3\xA9" "es/"},  // UTF-8 bytes as they are
  };
  for (const auto& [strFolder, strExpected] : cases) {
    // The path comes from the host's options, so it is known without loading the view.
    Shell shell(Place(nsQV::DI_PHONE, strFolder));
    EXPECT_EQ(shell.controller.GetPrivateDataPath(), strExpected) << strFolder;
  }
}

// The resource folder is the working folder however long its path; one that cannot be entered is
// logged and the start goes on.
TEST(ViewController, TheResourceFolderBecomesTheWorkingFolder) {
  // Nested folders of 200 characters take the path past 1100, while a single name stays within the
  // 255 bytes that Linux file systems usually allow.
  std::string strLong = "bundle/";
  while (strLong.size() < 1100) strLong += std::string(200, 'f') + "/";
  Shell deep(Place(nsQV::DI_PHONE, "", strLong));
  deep.LoadAndAppear();
  EXPECT_EQ(RealPath("."), RealPath(deep.options.strBundleFolder));
}

TEST(ViewController, AResourceFolderThatCannotBeEnteredIsLogged) {
  Shell missing(Place(nsQV::DI_PHONE, "", "missing", false));
  testing::internal::CaptureStderr();
  missing.controller.ViewDidLoad();
  missing.controller.ViewDidAppear();
  const std::string strErr = testing::internal::GetCapturedStderr();
  EXPECT_NE(strErr.find("Cannot make " + missing.options.strBundleFolder + " the working folder: No such file or directory\n"),
            std::string::npos)
      << strErr;
  // The failed change of folder is reported, but the engine is still asked to start once.
  EXPECT_EQ(CountCalls(missing.log, "InitClientEngine"), 1);
}

TEST(ViewController, UnloadStopsTheEngineOnceWithTheContextCurrent) {
  Shell shell;
  shell.LoadAndAppear();
  shell.host.ClearCurrent();  // another context took over
  shell.log.clear();
  shell.controller.ViewDidUnload();
  // The context is made current before the engine stops, since its GL calls need one, and is let
  // go only afterwards.
  EXPECT_EQ(shell.log, (CallLog{"make current", "UnitClientEngine", "clear current"}));
  EXPECT_FALSE(shell.host.IsCurrent());

  // A second stop is no stop; frames after it clear; appearing again does not restart.
  shell.log.clear();
  shell.controller.ViewDidUnload();
  EXPECT_EQ(CountCalls(shell.log, "UnitClientEngine"), 0);
  // The unload cleared the current context, so it is made current again before a frame is drawn.
  shell.host.MakeCurrent();
  shell.log.clear();
  shell.controller.DrawInRect();
  shell.controller.ViewDidAppear();
  // The engine is stopped, so the frame clears, yet it also counts as started, so appearing again
  // logs the device name and nothing more.
  EXPECT_EQ(shell.log, (CallLog{"ClearToBlack", "log [ClientError] DEVICE NAME = " + Machine()}));

  // The started flag is the process's: a new controller does not start the engine again.
  FakeEngine engine(shell.log);
  // A second controller with its own engine object writes to the same log, so a start from either
  // one would be seen.
  ViewController again(shell.host, engine, nullptr);
  again.ViewDidLoad();
  again.ViewDidAppear();
  EXPECT_EQ(CountCalls(shell.log, "InitClientEngine"), 0);
}

TEST(ViewController, UnloadBeforeTheStartStopsNothing) {
  Shell shell;
  shell.controller.ViewDidLoad();
  shell.controller.ViewDidUnload();
  EXPECT_EQ(CountCalls(shell.log, "UnitClientEngine"), 0);
  // The context is released even though there was no engine to stop.
  EXPECT_EQ(shell.log.back(), "clear current");
}

TEST(ViewController, IsTheViewOfAlertsWhileItsViewIsLoaded) {
  nsQV::SServiceSettings settings;
  settings.strURLOpener.clear();
  nsQV::InstallPlatformServices(settings);
  nsQV::QvHeadlessPresenter presenter(1);
  {
    Shell shell;
    // The Shell's own controller has no presenter, so a second one is made over the same host and
    // engine with the presenter under test.
    ViewController controller(shell.host, shell.engine, &presenter);
    nsQV::ShowAppScoreWindow(7);
    // Before loading, the controller is not yet the view of alerts, so the request shows nothing.
    EXPECT_TRUE(presenter.Shown().empty());
    controller.ViewDidLoad();
    nsQV::ShowAppScoreWindow(7);
    ASSERT_EQ(presenter.Shown().size(), 1u);
    EXPECT_EQ(presenter.Shown()[0].strTitle, "If you like Tambrel, please rate it.Thanks!");
    controller.ViewDidUnload();
    nsQV::ShowAppScoreWindow(7);
    EXPECT_EQ(presenter.Shown().size(), 1u);
    // Loaded once more so that the controller is destroyed while registered; its destructor then
    // has to take it out of g_pViewController.
    controller.ViewDidLoad();
  }
  // Gone with the controller.
  EXPECT_EQ(nsQV::g_pViewController, nullptr);
  nsQV::ShowAppScoreWindow(7);
  EXPECT_EQ(presenter.Shown().size(), 1u);
  // Pending tasks run while the services are still installed, so none is left for a later test.
  nsQV::RunMainThreadTasks();
  nsQV::UninstallPlatformServices();
}

// Both values pass straight to the engine, and no view has to be loaded for it.
TEST(ViewController, GameServiceAvailabilityReachesTheScripts) {
  Shell shell;
  shell.controller.EnableGameCenter(true);
  shell.controller.EnableGameCenter(false);
  EXPECT_EQ(shell.log, (CallLog{"OnGameCenterEnable 1", "OnGameCenterEnable 0"}));
}

// The real engine on the headless host: it starts with the drawable's size and draws the start-up
// script's clear colour from the first frame; once the view unloads the engine has stopped (its
// root got "Destroy") and frames are black.
TEST(ViewController, OnTheHeadlessHostTheEngineDrawsUntilTheViewUnloads) {
  qvtest::TempDir dir;
  qvtest::WriteClientBundle(dir, R"(
Dad = {}
function Dad:Create()
  QvClientEngine.GetRenderer():GetDefaultRenderView():SetClearColor(QvCore.Color(1, 0, 0, 1))
end
function Dad:Destroy() QvCore.INFO("Destroy") end
)");
  nsQV::HostOptions options;
  options.bHeadless = true;
  options.nFrames = 2;
  options.strScreenshot = dir / "last.png";
  options.strBundleFolder = dir.Path();
  options.strDocumentsFolder = dir / "docs";
  options.bGameService = false;
  nsQV::HeadlessHost host(options, {});
  nsQV::AppDelegate app(nsQV::GetEngineEntry(), nullptr);
  // The capture spans the run and the later unload, so the "Destroy" message from the script ends
  // up in it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(host.Run(app), 0);
  // Reads the frame anew at each call, so it serves both before and after the unload.
  const auto Middle = [&host] {
    const std::vector<uint8_t>& frame = host.GetGLView().GetFrame();
    EXPECT_EQ(frame.size(), 960u * 640u * 4u);
    // Row 320, column 480 of a frame 960 pixels wide with 4 bytes a pixel: (307200 + 480) * 4 =
    // byte 1230720 of 2457600.
    const size_t nMiddle = (320u * 960u + 480u) * 4u;
    // A failed EXPECT does not stop the test, so a short frame gives an empty result here instead
    // of a read past its end.
    return frame.size() < nMiddle + 4 ? std::vector<uint8_t>{}
                                      : std::vector<uint8_t>(frame.begin() + nMiddle, frame.begin() + nMiddle + 4);
  };
  EXPECT_EQ(Middle(), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(nsQV::g_DisplayMode.nWidth, 960u);
  EXPECT_EQ(nsQV::g_DisplayMode.nHeight, 640u);

  app.GetViewController()->ViewDidUnload();
  EXPECT_EQ(nsQV::Dad, nullptr);
  // The run is over and the unload released the context, so the test repeats the host's steps for
  // a frame by hand: context, drawable, drawing, then presenting, which updates the frame that is
  // read back.
  ASSERT_TRUE(host.MakeCurrent());
  host.BindDrawable();
  app.GetViewController()->DrawInRect();
  host.Present();
  // Black after red shows that the frame was drawn anew without the script's clear colour, and
  // alpha stays opaque.
  EXPECT_EQ(Middle(), (std::vector<uint8_t>{0, 0, 0, 255}));
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("[LuaInfo] Destroy\n"), std::string::npos) << strOut;
}

}  // namespace
