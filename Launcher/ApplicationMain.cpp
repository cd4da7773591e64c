#include "Launcher/ApplicationMain.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Launcher/AppDelegate.h"
#include "Launcher/EngineEntry.h"
#include "Launcher/FrameStats.h"
#include "Launcher/ViewController.h"
#include "Platform/Host/HostFactory.h"
#include "Platform/Host/SDLHost.h"
#include "Platform/Services/QvAlert.h"
#include "Platform/Services/QvPlatformServicesLinux.h"

namespace nsQV {

namespace {

// Without a screen an alert is answered "Remind me later", which opens nothing; an alert of one
// button gets that one.
constexpr int kHeadlessAlertAnswer = 1;

// A launch whose view got no context has nothing to show: the run ends at once.
class ShellAppDelegate final : public AppDelegate {
 public:
  using AppDelegate::AppDelegate;
  void DidFinishLaunching(GLViewHost& host) override {
    AppDelegate::DidFinishLaunching(host);
    if (!host.HasContext()) host.RequestTerminate();
  }
};

bool IsFolder(const std::string& strPath) {
  struct stat info;
  return stat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::unique_ptr<QvAlertPresenter> MakePresenter(GLViewHost& host) {
  if (auto* pWindow = dynamic_cast<SDLHost*>(&host)) return std::make_unique<QvMessageBoxPresenter>(pWindow->GetWindow());
  return std::make_unique<QvHeadlessPresenter>(kHeadlessAlertAnswer);
}

}  // namespace

int ApplicationMain(int argc, const char* const* argv) {
  const char* szProgram = argc > 0 && argv[0] && *argv[0] ? argv[0] : "quorvel";
  HostOptions options;
  std::string strError;
  if (const int nStatus = ParseHostOptions(argc, argv, options, strError)) {
    fprintf(stderr, "%s: %s (--help lists the options)\n", szProgram, strError.c_str());
    return nStatus;
  }
  if (options.bHelp) {
    fputs(HostOptionsHelp(szProgram).c_str(), stdout);
    return 0;
  }
  const std::string strGame = options.strBundleFolder + "/RunGame";
  if (!IsFolder(strGame)) {
    fprintf(stderr, "%s: no game in %s: %s/ is missing (--bundle names the folder that holds RunGame/)\n", szProgram,
            options.strBundleFolder.c_str(), strGame.c_str());
    return 1;
  }
  std::unique_ptr<GLViewHost> pHost = CreateGLViewHost(options, strError);
  if (!pHost) {
    fprintf(stderr, "%s: %s\n", szProgram, strError.c_str());
    return 1;
  }
  FrameStats stats;
  if (!options.strStatsFile.empty()) {
    if (!stats.Open(options.strStatsFile, options.nStatsEvery, strError)) {
      fprintf(stderr, "%s: %s\n", szProgram, strError.c_str());
      return 1;
    }
    pHost->SetFrameObserver(&stats);
  }

  SServiceSettings settings;
  settings.strBundlePath = options.strBundleFolder;
  if (options.bHeadless) settings.strURLOpener.clear();  // nobody to show a page to: URLs are recorded
  InstallPlatformServices(settings);
  int nStatus = 0;
  {
    const std::unique_ptr<QvAlertPresenter> pPresenter = MakePresenter(*pHost);
    ShellAppDelegate app(GetEngineEntry(), pPresenter.get());
    nStatus = pHost->Run(app);
    if (const ViewController* pView = app.GetViewController(); pView && pView->StartedWithoutGame()) {
      fprintf(stderr, "%s: the start-up script RunGame/Src/InitScript.lua gave no game (its error is in the log)\n",
              szProgram);
      nStatus = 1;
    }
    // The process ends with the run: its view unloads, so the engine stops with its context
    // current and nothing it made outlives it.
    if (ViewController* pView = app.GetViewController()) pView->ViewDidUnload();
    if (!pHost->HasContext()) {
      fprintf(stderr, "%s: no OpenGL ES 2.0 context: %s\n", szProgram, pHost->GetError().c_str());
      nStatus = 1;
    }
  }
  UninstallPlatformServices();
  return nStatus;
}

}  // namespace nsQV
