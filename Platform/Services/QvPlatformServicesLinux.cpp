/*
 * Owns the one set of services and connects the platform-services table to it. The installed
 * entries look the set up through s_pServices when they are called, so uninstalling puts the
 * default table back before destroying the set. Alerts and leaderboards go to a presenter that is
 * set separately. The rate-the-app prompt stores its id and shows an alert; the answer then opens
 * the review page if asked to and tells the scripts which button was chosen.
 */
#include "Platform/Services/QvPlatformServicesLinux.h"

#include <memory>

#include "Core/App/QvPlatformServices.h"
#include "Core/Script/QvScriptEngine.h"
#include "Platform/Services/QvAlert.h"
#include "Platform/Services/QvGameService.h"
#include "Platform/Services/QvMusic.h"
#include "Platform/Services/QvURLOpener.h"
#include "Platform/Services/QvVibration.h"

namespace nsQV {

int g_appID = 0;

namespace {

struct SServices {
  explicit SServices(const SServiceSettings& settings)
      : settings(settings),
        music(settings.strBundlePath),
        game(settings.strScoreFile, settings.bDeferredScoreReports),
        opener(settings.strURLOpener) {}
  SServiceSettings settings;
  QvMusicService music;
  QvGameService game;
  QvURLOpener opener;
};

std::unique_ptr<SServices> s_pServices;
// Borrowed, not owned: reinstalling the services keeps it, uninstalling clears it.
QvAlertPresenter* s_pPresenter = nullptr;

const char* const kAppScoreTitle = "If you like Tambrel, please rate it.Thanks!";

// The index follows the button list in ShowAppScoreAlert, so 0 is "Rate Now", and scripts get the
// same index. The answer can arrive after the services are uninstalled, hence the check.
void OnAppScoreClicked(int button) {
  if (button == 0 && s_pServices) s_pServices->opener.Open(ReviewURL(s_pServices->settings, g_appID).c_str());
  if (g_pScriptEngine) g_pScriptEngine->do_func("OnAppScoreResult", unsigned(button));  // none after a stop
}

void ShowAppScoreAlert(int appID) {
  // The id is kept even when there is no presenter to show the prompt.
  g_appID = appID;
  if (!s_pPresenter) return;
  ShowAlert(*s_pPresenter, {kAppScoreTitle, "", {"Rate Now", "Remind me later", "No, Thanks"}}, &OnAppScoreClicked);
}

}  // namespace

std::string ReviewURL(const SServiceSettings& settings, int appID) {
  // The parts are joined without escaping, so the settings must already be in URL form.
  return settings.strStoreScheme + "://" + settings.strStoreHost +
         "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=" + settings.strStoreProductType +
         "&id=" + std::to_string(appID);
}

void InstallPlatformServices(const SServiceSettings& settings) {
  s_pServices.reset();  // one mixer device at a time
  s_pServices = std::make_unique<SServices>(settings);
  QvPlatformServices& table = GetPlatformServices();
  table.DeviceVibrate = &Vibrate;
  table.ReportScore = [](const char* category, long long score) { return s_pServices->game.ReportScore(category, score); };
  table.ShowLeaderBoard = [](const char* category) { s_pServices->game.ShowLeaderBoard(category, s_pPresenter); };
  table.OpenURL = [](const char* url) { s_pServices->opener.Open(url); };
  table.ShowAppScoreWindow = &ShowAppScoreAlert;
  table.PlayMusic = [](const char* name, int loops) { return s_pServices->music.PlayMusic(name, loops); };
  table.SetCurrentMusicState = [](int state) { s_pServices->music.SetCurrentMusicState(state); };
}

void UninstallPlatformServices() {
  GetPlatformServices() = DefaultPlatformServices();
  s_pServices.reset();
  s_pPresenter = nullptr;
  CloseVibration();
}

void SetAlertPresenter(QvAlertPresenter* presenter) { s_pPresenter = presenter; }

void EndMusicInterruption() {
  if (s_pServices) s_pServices->music.EndInterruption();
}

// These pointers end with the next install or uninstall, so fetch them again rather than keep
// them.
QvGameService* GetGameService() { return s_pServices ? &s_pServices->game : nullptr; }
QvMusicService* GetMusicService() { return s_pServices ? &s_pServices->music : nullptr; }
QvURLOpener* GetURLOpener() { return s_pServices ? &s_pServices->opener : nullptr; }

}  // namespace nsQV
