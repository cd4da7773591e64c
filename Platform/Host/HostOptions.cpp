/*
 * Turns the command line into a settled set of options in two passes. The first walks the
 * arguments, finds each name in a table of rules and lets the rule check and store its value. The
 * second runs after the last argument, checks how the options fit together, fills in defaults and
 * makes the paths absolute. Either pass stops at its first error, and the options may then be
 * partly filled.
 */
#include "Platform/Host/HostOptions.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Host/HostPaths.h"

namespace nsQV {

namespace {

constexpr int kUsageError = 2;

const DevicePreset s_Phone = {480, 320, 2.0f};
const DevicePreset s_Pad = {1024, 768, 1.0f};

// Reads a whole decimal number from nLeast up to INT_MAX; nOut is left alone on failure.
bool ParseCount(const std::string& strName, const std::string& strValue, int nLeast, int& nOut,
                std::string& strError) {
  // strtol reports overflow only through errno and never clears it, so an old value must be wiped
  // first.
  errno = 0;
  char* pEnd = nullptr;
  const long nValue = strtol(strValue.c_str(), &pEnd, 10);
  // strtol skips leading blanks and takes a sign, so the first character must be a digit: " 5" and
  // "+5" are refused. The end check refuses "12x".
  const bool bDigits = !strValue.empty() && strValue[0] >= '0' && strValue[0] <= '9' && *pEnd == '\0';
  // Where long has 64 bits, 3000000000 parses without ERANGE, and the INT_MAX test is what keeps
  // the cast below from changing it.
  if (!bDigits || errno == ERANGE || nValue < nLeast || nValue > INT_MAX) {
    strError = strName + " needs a whole number of " + std::to_string(nLeast) + " or more, not '" + strValue + "'";
    return false;
  }
  nOut = static_cast<int>(nValue);
  return true;
}

// One option: its name, whether it takes a value, and where that goes.
struct OptionRule {
  // The full name with its dashes, compared as a whole.
  const char* szName;
  bool bTakesValue;
  // A plain function pointer, so the rules' lambdas can capture nothing and get all they need as
  // arguments. One that returns false has put the reason in strError.
  bool (*pfnApply)(const std::string& strName, const std::string& strValue, HostOptions& options,
                   std::string& strError);
};

// Refusing empty text here lets the later checks read an empty string as "not given".
bool NeedText(const std::string& strName, const std::string& strValue, std::string& strError) {
  if (!strValue.empty()) return true;
  strError = strName + " needs a value";
  return false;
}

// Adding an option takes one entry here and a line in the help text. A repeated option overwrites
// its earlier value: "--frames 5 --frames 9" leaves 9.
const OptionRule s_Rules[] = {
    {"--bundle", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       o.strBundleFolder = v;
       return NeedText(n, v, e);
     }},
    {"--documents", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       o.strDocumentsFolder = v;
       return NeedText(n, v, e);
     }},
    {"--headless", false,
     [](const std::string&, const std::string&, HostOptions& o, std::string&) {
       o.bHeadless = true;
       return true;
     }},
    {"--frames", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       // Zero passes here because a windowed run uses it for "until closed"; a headless run
       // refuses it once all options are known.
       return ParseCount(n, v, 0, o.nFrames, e);
     }},
    {"--screenshot", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       o.strScreenshot = v;
       return NeedText(n, v, e);
     }},
    {"--every", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       // At least 1, so that 0 keeps meaning "not given" and the headless host never takes a
       // remainder by zero.
       return ParseCount(n, v, 1, o.nEveryFrames, e);
     }},
    {"--touches", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       o.strTouchFile = v;
       return NeedText(n, v, e);
     }},
    {"--check-gl", false,
     [](const std::string&, const std::string&, HostOptions& o, std::string&) {
       o.bCheckGL = true;
       return true;
     }},
    {"--stats", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       o.strStatsFile = v;
       return NeedText(n, v, e);
     }},
    {"--stats-every", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       return ParseCount(n, v, 1, o.nStatsEvery, e);
     }},
    {"--device", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       if (v == "phone" || v == "pad") {
         o.eIdiom = v == "phone" ? DI_PHONE : DI_PAD;
         return true;
       }
       e = n + " is phone or pad, not '" + v + "'";
       return false;
     }},
    {"--system-version", true,
     [](const std::string& n, const std::string& v, HostOptions& o, std::string& e) {
       o.strSystemVersion = v;
       return NeedText(n, v, e);
     }},
    {"--no-game-service", false,
     [](const std::string&, const std::string&, HostOptions& o, std::string&) {
       o.bGameService = false;
       return true;
     }},
    {"--help", false,
     [](const std::string&, const std::string&, HostOptions& o, std::string&) {
       o.bHelp = true;
       return true;
     }},
};

// Null when no rule has exactly this name; a shortened one such as "--frame" is not found.
const OptionRule* FindRule(const std::string& strName) {
  for (const OptionRule& rule : s_Rules)
    if (strName == rule.szName) return &rule;
  return nullptr;
}

// What the options say together, and the defaults of what they leave out.
bool Settle(HostOptions& options, bool bFramesGiven, std::string& strError) {
  // Checked after all arguments are read, so "--screenshot a.png --headless" is as good as the
  // other order.
  if (!options.bHeadless) {
    // When several are given, the message names the first in this order.
    const char* szHeadlessOnly = !options.strScreenshot.empty() ? "--screenshot"
                                 : options.nEveryFrames > 0     ? "--every"
                                 : !options.strTouchFile.empty() ? "--touches"
                                                                  : nullptr;
    if (szHeadlessOnly) {
      strError = std::string(szHeadlessOnly) + " needs --headless";
      return false;
    }
  }
  if (options.nEveryFrames > 0 && options.strScreenshot.empty()) {
    strError = "--every needs --screenshot";
    return false;
  }
  if (options.nStatsEvery > 0 && options.strStatsFile.empty()) {
    strError = "--stats-every needs --stats";
    return false;
  }
  // A stats file without a step gets a row for each frame; without a file the step stays 0.
  if (!options.strStatsFile.empty() && options.nStatsEvery == 0) options.nStatsEvery = 1;
  // The flag tells a typed 0 from the default 0: "--headless" alone gets 300 frames, while
  // "--headless --frames 0" falls to the error below.
  if (options.bHeadless && !bFramesGiven) options.nFrames = kDefaultHeadlessFrames;
  if (options.bHeadless && options.nFrames == 0) {
    strError = "--frames must be 1 or more for a headless run";
    return false;
  }
  // An empty result from the lookup is caught by the test that follows, so a settled run has a
  // bundle folder.
  if (options.strBundleFolder.empty()) options.strBundleFolder = GetExecutableFolder();
  if (options.strBundleFolder.empty()) {
    strError = "cannot find the executable's folder: give --bundle";
    return false;
  }
  if (options.strDocumentsFolder.empty()) options.strDocumentsFolder = GetDefaultDocumentsFolder();
  if (options.strDocumentsFolder.empty()) {
    strError = "no home folder to keep the documents in: give --documents";
    return false;
  }
  // The shell works from the bundle's folder: paths given from here must still lead there.
  for (std::string* pPath :
       {&options.strBundleFolder, &options.strDocumentsFolder, &options.strScreenshot, &options.strTouchFile,
        &options.strStatsFile})
    *pPath = AbsolutePath(*pPath);
  return true;
}

}  // namespace

// Any value other than DI_PAD gets the phone's screen. The reference is to a constant that lives
// as long as the program.
const DevicePreset& GetDevicePreset(EDeviceIdiom eIdiom) { return eIdiom == DI_PAD ? s_Pad : s_Phone; }

// Each argument is split into name and value, matched to a rule and applied. For "--frames=120"
// the '=' is at 8, giving "--frames" and "120"; for "--frames 120" the value comes from the next
// argument, which the loop then skips.
int ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& strError) {
  // Starts from the defaults, so nothing from an earlier call carries over.
  options = HostOptions();
  bool bFramesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string strArg = argv[i];
    const size_t nEquals = strArg.find('=');
    // Without an '=' the position is npos and substr returns the whole argument. Only the first
    // '=' splits: "--bundle=a=b" has the value "a=b".
    const std::string strName = strArg == "-h" ? "--help" : strArg.substr(0, nEquals);
    // "-h" is the one short form, and only when it stands alone: "-h=1" becomes the unknown name
    // "-h".
    const OptionRule* pRule = strArg.rfind("--", 0) == 0 || strArg == "-h" ? FindRule(strName) : nullptr;
    if (!pRule) {
      strError = strArg.rfind("-", 0) == 0 ? "unknown option " + strName : "unexpected argument '" + strArg + "'";
      return kUsageError;
    }
    std::string strValue;
    if (nEquals != std::string::npos) {
      // A switch refuses even an empty value, as in "--headless=". For an option that takes one,
      // "--frames=" passes an empty string on to the rule, which rejects it.
      if (!pRule->bTakesValue) {
        strError = strName + " takes no value";
        return kUsageError;
      }
      strValue = strArg.substr(nEquals + 1);
    } else if (pRule->bTakesValue) {
      if (i + 1 >= argc) {
        strError = strName + " needs a value";
        return kUsageError;
      }
      // The next argument is taken as the value whatever it starts with, and the index moves so
      // that it is not read as an option too.
      strValue = argv[++i];
    }
    if (!pRule->pfnApply(strName, strValue, options, strError)) return kUsageError;
    // Remembered apart from the number, which cannot show whether a 0 was typed.
    bFramesGiven |= strName == "--frames";
  }
  // Help skips the settling, so it works without a usable folder, and the defaults filled there
  // stay unset. A bad argument still fails, before or after the "--help".
  if (options.bHelp) return 0;
  return Settle(options, bFramesGiven, strError) ? 0 : kUsageError;
}

std::string HostOptionsHelp(const char* szProgram) {
  char szUsage[256];
  // A null or empty program name gets the fallback, and snprintf cuts a name too long for the
  // buffer.
  snprintf(szUsage, sizeof(szUsage), "usage: %s [options]\n", szProgram && *szProgram ? szProgram : "quorvel");
  return std::string(szUsage) +
         "Runs the game in the bundle folder's RunGame/ in a window, or headless.\n"
         "\n"
         "  --bundle DIR           the folder that holds RunGame/ (default: the executable's folder)\n"
         "  --documents DIR        where the game saves (default: $XDG_DATA_HOME/quorvel, or\n"
         "                         ~/.local/share/quorvel; made on first use)\n"
         "  --device phone|pad     phone: 480x320 points at scale 2; pad: 1024x768 at scale 1\n"
         "                         (default: phone)\n"
         "  --frames N             draw N frames, then end (default: until the window closes;\n"
         "                         headless 300)\n"
         "  --headless             no window: an off-screen GL view\n"
         "  --screenshot FILE      headless: write the last frame to FILE as PNG\n"
         "  --every K              headless: write every K-th frame instead, its number before\n"
         "                         FILE's extension (shot.png: shot-000030.png, ...)\n"
         "  --touches FILE         headless: scripted touches, one per line:\n"
         "                         frame phase x y taps, with phase began, moved, ended or\n"
         "                         cancelled, x and y in points from the top left, # comments\n"
         "  --check-gl             end the run with status 1 at the first frame that leaves a GL\n"
         "                         error, naming it and the frame\n"
         "  --stats FILE           write FILE as CSV: frame, resident memory in KiB, live objects\n"
         "                         and the collector's live references, one row per frame\n"
         "  --stats-every N        a row every N-th frame instead (needs --stats)\n"
         "  --system-version TEXT  the system version the game sees (default: 5.0)\n"
         "  --no-game-service      the device has no game service\n"
         "  --help, -h             this text\n"
         "\n"
         "An option's value may also follow an '=' (--frames=120).\n";
}

std::string NumberedScreenshotPath(const std::string& strPath, int nFrame) {
  char szNumber[16];
  // Six digits is the least width, not a limit: 30 gives "-000030" and 1234567 keeps its seven
  // digits. The longest int with its sign still fits the buffer.
  snprintf(szNumber, sizeof(szNumber), "-%06d", nFrame);
  // A dot that starts the file name (".hidden") begins no extension.
  const size_t nSlash = strPath.rfind('/');
  const size_t nNameStart = nSlash == std::string::npos ? 0 : nSlash + 1;
  const size_t nDot = strPath.rfind('.');
  // A dot before the name belongs to a folder: "out.d/shot" becomes "out.d/shot-000030", with the
  // number at the end.
  if (nDot == std::string::npos || nDot <= nNameStart) return strPath + szNumber;
  return strPath.substr(0, nDot) + szNumber + strPath.substr(nDot);
}

}  // namespace nsQV
