// What the script modules publish and the application shell implements: vibration, file
// existence, scores and the leaderboard, URLs, the rating prompt, the device identity and music.
// Core calls them through this table; InstallPlatformServices (Platform/Services/
// QvPlatformServicesLinux.cpp) fills it, which the shell calls at start. The defaults are inert:
// they do nothing and answer the failure or neutral value.
#pragma once

namespace nsQV {

struct QvPlatformServices {
  void (*DeviceVibrate)();
  bool (*FileExist)(const char* name);
  bool (*ReportScore)(const char* category, long long score);
  void (*ShowLeaderBoard)(const char* category);
  void (*OpenURL)(const char* url);
  void (*ShowAppScoreWindow)(int appID);
  const char* (*GetMobileDeviceIdentity)();
  bool (*PlayMusic)(const char* name, int loops);
  void (*SetCurrentMusicState)(int state);  // an EPlayState
};

// The table in use. Replace entries (never with null), or the whole table, before the game starts.
QvPlatformServices& GetPlatformServices();
// A table of the inert defaults. FileExist answers whether the file is there (QvFileSystem::
// FileExists), and the device identity is the machine field of uname: both are already real.
QvPlatformServices DefaultPlatformServices();

// The calls as scripts make them: through the table, a null text taken as the empty text.
void DeviceVibrate();
bool FileExist(const char* name);
bool ReportScore(const char* category, long long score);
void ShowLeaderBoard(const char* category);
void OpenURL(const char* url);
void ShowAppScoreWindow(int appID);
const char* GetMobileDeviceIdentity();
bool PlayMusic(const char* name, int loops);
void SetCurrentMusicState(int state);

}  // namespace nsQV
