// The sample game as its own process: the built quorvel, headless, on a bundle folder, with the
// documents and the output in a test's folder. The child takes the test programs' environment and
// leak suppressions (support/TestMain.cpp), so that a report of its own is the game's.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

extern "C" const char* __lsan_default_suppressions();

namespace qvtest {

struct GameRun {
  int nStatus;  // the exit status, -1 when the process did not exit by itself
  std::string strLog;
};

inline std::string ReadWholeFile(const std::string& strPath) {
  std::ifstream file(strPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// quorvel --bundle strBundle --documents strFolder"docs" strOptions, with strEnvironment before it;
// standard output and error go to strFolder"log.txt". strFolder ends in "/".
inline GameRun RunQuorvel(const std::string& strFolder, const std::string& strBundle, const std::string& strOptions,
                          const std::string& strEnvironment = "") {
  std::ofstream(strFolder + "lsan.supp") << __lsan_default_suppressions();
  const std::string strCommand = "env LSAN_OPTIONS=suppressions=" + strFolder + "lsan.supp " + strEnvironment +
                                 " " QV_QUORVEL " --bundle " + strBundle + " --documents " + strFolder + "docs " +
                                 strOptions + " > " + strFolder + "log.txt 2>&1";
  const int nStatus = std::system(strCommand.c_str());
  return {WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, ReadWholeFile(strFolder + "log.txt")};
}

// The same, headless.
inline GameRun RunGameProcess(const std::string& strFolder, const std::string& strBundle,
                              const std::string& strOptions, const std::string& strEnvironment = "") {
  return RunQuorvel(strFolder, strBundle, "--headless " + strOptions, strEnvironment);
}

// What a sanitizer writes when it finds something (ASan, LSan, UBSan), or null.
inline const char* FindSanitizerReport(const std::string& strLog) {
  for (const char* szMark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (strLog.find(szMark) != std::string::npos) return szMark;
  return nullptr;
}

// A tap (a press, then its release on the next frame) at x, y in points of the phone's 480 x 320
// screen, as lines of a touch file. The game's one button, "Switch", is at kButtonX, kButtonY.
constexpr int kButtonX = 412, kButtonY = 282;
inline std::string TapAt(int nFrame, int x, int y) {
  const std::string strAt = " " + std::to_string(x) + " " + std::to_string(y) + " 1\n";
  return std::to_string(nFrame) + " began" + strAt + std::to_string(nFrame + 1) + " ended" + strAt;
}

}  // namespace qvtest
