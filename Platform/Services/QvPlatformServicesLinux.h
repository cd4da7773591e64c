// The shell's platform functions on this machine, and the one call that puts them into the
// platform-services table. The view controller's part (the view for alerts and the leaderboard,
// the end of an audio interruption) is reached through the functions below; it tells scripts of
// the game service's availability with OnGameCenterEnable (Core/App/QvMainLoop.h).
#pragma once

#include <string>

#include "Platform/Services/QvServiceSettings.h"

namespace nsQV {

class QvAlertPresenter;
class QvGameService;
class QvMusicService;
class QvURLOpener;

// The application id given to the last rate-the-app prompt.
extern int g_appID;

// Fills the platform-services table (file existence and the device identity keep the table's
// own, which are already real). Installing again replaces the services.
void InstallPlatformServices(const SServiceSettings& settings);
// The table back to its defaults; the music stops and the audio device closes.
void UninstallPlatformServices();

// Set by the view controller once its view exists; alerts and leaderboards need it. Null
// detaches it. The presenter stays the caller's.
void SetAlertPresenter(QvAlertPresenter* presenter);

// The sound came back after an interruption: the music plays again.
void EndMusicInterruption();

// The store's review page of the application that the rate-the-app prompt opens.
std::string ReviewURL(const SServiceSettings& settings, int appID);

// The installed services (null before InstallPlatformServices).
QvGameService* GetGameService();
QvMusicService* GetMusicService();
QvURLOpener* GetURLOpener();

}  // namespace nsQV
