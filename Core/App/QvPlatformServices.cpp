/*
 * Routes platform calls through one process-wide table of function pointers, which starts with the
 * defaults built here and can be changed through the reference that GetPlatformServices returns.
 * The forwarders at the end replace null texts and then call their entry without testing it, which
 * is why a null entry would crash the call.
 */
#include "Core/App/QvPlatformServices.h"

#include <sys/utsname.h>

#include <cstdio>

#include "Core/IO/QvFileSystem.h"

namespace nsQV {

namespace {

void NoVibrate() {}
bool NoScore(const char*, long long) { return false; }
void NoLeaderBoard(const char*) {}
void NoURL(const char*) {}
void NoScoreWindow(int) {}
bool NoMusic(const char*, int) { return false; }
void NoMusicState(int) {}

const char* MachineName() {
  // Static, so the returned pointer stays valid after the call, and zeroed at start, so a failing
  // first uname yields an empty text.
  static char s_szMachine[sizeof(utsname::machine)];
  utsname info;
  if (uname(&info) == 0) {
    snprintf(s_szMachine, sizeof s_szMachine, "%s", info.machine);
  }
  return s_szMachine;
}

const char* Text(const char* text) { return text ? text : ""; }

}  // namespace

QvPlatformServices DefaultPlatformServices() {
  // Filled by position, so the order must match the struct's fields: NoLeaderBoard and NoURL have
  // the same type, and the compiler would accept them swapped.
  return {&NoVibrate, &QvFileSystem::FileExists, &NoScore, &NoLeaderBoard, &NoURL,
          &NoScoreWindow, &MachineName, &NoMusic, &NoMusicState};
}

QvPlatformServices& GetPlatformServices() {
  static QvPlatformServices s_Services = DefaultPlatformServices();
  return s_Services;
}

void DeviceVibrate() { GetPlatformServices().DeviceVibrate(); }
bool FileExist(const char* name) { return GetPlatformServices().FileExist(Text(name)); }
bool ReportScore(const char* category, long long score) { return GetPlatformServices().ReportScore(Text(category), score); }
void ShowLeaderBoard(const char* category) { GetPlatformServices().ShowLeaderBoard(Text(category)); }
void OpenURL(const char* url) { GetPlatformServices().OpenURL(Text(url)); }
void ShowAppScoreWindow(int appID) { GetPlatformServices().ShowAppScoreWindow(appID); }
const char* GetMobileDeviceIdentity() { return GetPlatformServices().GetMobileDeviceIdentity(); }
bool PlayMusic(const char* name, int loops) { return GetPlatformServices().PlayMusic(Text(name), loops); }
void SetCurrentMusicState(int state) { GetPlatformServices().SetCurrentMusicState(state); }

}  // namespace nsQV
