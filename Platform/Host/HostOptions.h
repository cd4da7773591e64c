// The host's command line: what a device would know of itself (idiom and screen, system version,
// whether its game service is there), where the bundle and the documents are, and how a headless
// run goes. The shell and the engine read no options: these stand in for the platform.
#pragma once

#include <string>

namespace nsQV {

enum EDeviceIdiom { DI_PHONE, DI_PAD };

// The device's screen in landscape: size in points and pixels per point.
struct DevicePreset {
  int nWidthPoints;
  int nHeightPoints;
  float fContentScale;
};
// Phone: 480 x 320 points at scale 2. Pad: 1024 x 768 points at scale 1.
const DevicePreset& GetDevicePreset(EDeviceIdiom eIdiom);

constexpr int kDefaultHeadlessFrames = 300;

struct HostOptions {
  std::string strBundleFolder;     // holds RunGame/; default the executable's folder
  std::string strDocumentsFolder;  // default GetDefaultDocumentsFolder(), made on first use
  bool bHeadless = false;
  int nFrames = 0;              // frames to draw; 0: until the window closes (windowed only)
  std::string strScreenshot;    // headless: PNG of the last frame, or of every nEveryFrames-th frame
  int nEveryFrames = 0;         // 0: the last frame only
  std::string strTouchFile;     // headless: scripted touches (Platform/Host/TouchScript.h)
  bool bCheckGL = false;        // a GL error at the end of a frame fails the run
  std::string strStatsFile;     // the frame observer's CSV of counters (see HostFrameObserver)
  int nStatsEvery = 0;          // a row every nStatsEvery-th frame; 1 when a stats file is given
  EDeviceIdiom eIdiom = DI_PHONE;
  std::string strSystemVersion = "5.0";
  bool bGameService = true;
  bool bHelp = false;
};

// Reads argv[1..argc-1] into options, filling the defaults of what is not given. Returns 0 when
// the options are sound (options.bHelp says whether the help was asked for); otherwise 2, the
// exit status for a usage error, with a one-line message naming the option in strError.
int ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& strError);

// The --help text.
std::string HostOptionsHelp(const char* szProgram);

// The path of the frame's screenshot when every k-th frame is written: the frame number (six
// digits) goes before the file name's extension, "shot.png" giving "shot-000030.png".
std::string NumberedScreenshotPath(const std::string& strPath, int nFrame);

}  // namespace nsQV
