/*
 * Turns the text of a touch file into a list of touches, stopping at the first bad line. Loading
 * reads the whole file into one string and hands it to the parser, which cuts off comments, skips
 * blank lines and passes the others to a reader that splits and checks the five fields. Reasons
 * for failure travel upwards through strings, each layer putting its own context in front: field,
 * then line number, then path.
 */
#include "Platform/Host/TouchScript.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace nsQV {

namespace {

bool ReadPhase(const std::string& strWord, ETouchPhase& ePhase) {
  static const struct {
    const char* szName;
    ETouchPhase ePhase;
  } s_Phases[] = {{"began", TP_BEGAN}, {"moved", TP_MOVED}, {"ended", TP_ENDED}, {"cancelled", TP_CANCELLED}};
  for (const auto& phase : s_Phases)
    if (strWord == phase.szName) {
      ePhase = phase.ePhase;
      return true;
    }
  return false;
}

// The number read ends the word: a NUL inside a damaged word ends the C text early.
bool AtEnd(const std::string& strWord, const char* pEnd) { return pEnd == strWord.c_str() + strWord.size(); }

// errno is cleared first because strtol sets it on overflow but never resets it. The INT_MAX test
// matters where long is wider than int: 3000000000 parses there without ERANGE, yet would not fit
// nOut.
bool ReadWhole(const std::string& strWord, int nLeast, int& nOut) {
  errno = 0;
  char* pEnd = nullptr;
  const long nValue = strtol(strWord.c_str(), &pEnd, 10);
  if (strWord.empty() || !AtEnd(strWord, pEnd) || errno == ERANGE || nValue < nLeast || nValue > INT_MAX) return false;
  nOut = static_cast<int>(nValue);
  return true;
}

// strtof accepts "inf" and "nan", and turns "1e50" into infinity, so the finite test rejects all
// three. Negative locations pass.
bool ReadPoints(const std::string& strWord, float& fOut) {
  char* pEnd = nullptr;
  const float fValue = strtof(strWord.c_str(), &pEnd);
  if (strWord.empty() || !AtEnd(strWord, pEnd) || !std::isfinite(fValue)) return false;
  fOut = fValue;
  return true;
}

// One line's touch; false with the reason when it is not one.
bool ReadTouch(const std::string& strLine, ScriptedTouch& touch, std::string& strWhy) {
  std::istringstream words(strLine);
  std::string strFrame, strPhase, strX, strY, strTaps, strMore;
  words >> strFrame >> strPhase >> strX >> strY >> strTaps;
  // Extraction fills the words in order, so an empty last word means at least one field is absent.
  if (strTaps.empty()) {
    strWhy = "needs five fields: frame phase x y taps";
    return false;
  }
  if (words >> strMore) {
    strWhy = "has more than five fields";
    return false;
  }
  if (!ReadWhole(strFrame, 1, touch.nFrame)) {
    strWhy = "the frame '" + strFrame + "' is not a whole number of 1 or more";
    return false;
  }
  if (!ReadPhase(strPhase, touch.ePhase)) {
    strWhy = "the phase '" + strPhase + "' is not began, moved, ended or cancelled";
    return false;
  }
  if (!ReadPoints(strX, touch.touch.fX) || !ReadPoints(strY, touch.touch.fY)) {
    strWhy = "the location '" + strX + " " + strY + "' is not two numbers";
    return false;
  }
  if (!ReadWhole(strTaps, 0, touch.touch.nTapCount)) {
    strWhy = "the tap count '" + strTaps + "' is not a whole number of 0 or more";
    return false;
  }
  return true;
}

}  // namespace

bool ParseTouchScript(const std::string& strText, std::vector<ScriptedTouch>& touches, std::string& strError) {
  touches.clear();
  std::istringstream lines(strText);
  std::string strLine;
  for (int nLine = 1; std::getline(lines, strLine); ++nLine) {
    // The comment goes before the blank test, so a line holding only a comment is skipped too.
    // Skipped lines still count in nLine, and "\r" keeps blank lines with CRLF endings blank.
    const size_t nComment = strLine.find('#');
    if (nComment != std::string::npos) strLine.erase(nComment);
    if (strLine.find_first_not_of(" \t\r") == std::string::npos) continue;
    ScriptedTouch touch;
    std::string strWhy;
    if (!ReadTouch(strLine, touch, strWhy)) {
      strError = "line " + std::to_string(nLine) + ": " + strWhy;
      touches.clear();
      return false;
    }
    touches.push_back(touch);
  }
  return true;
}

bool LoadTouchScript(const std::string& strPath, std::vector<ScriptedTouch>& touches, std::string& strError) {
  touches.clear();
  // C streams: a folder or a failing disk gives an error code here, not an exception.
  FILE* pFile = fopen(strPath.c_str(), "rb");
  std::string strText;
  if (pFile) {
    char buffer[4096];
    size_t nRead;
    while ((nRead = fread(buffer, 1, sizeof(buffer), pFile)) > 0) strText.append(buffer, nRead);
  }
  // Saved before fclose, which may overwrite errno.
  const int nError = errno;
  // fread returns 0 both at the end and on an error; only ferror tells them apart. An empty file
  // is therefore a success with no touches.
  const bool bRead = pFile && !ferror(pFile);
  if (pFile) fclose(pFile);
  if (!bRead) {
    strError = "cannot read the touch file " + strPath + ": " + strerror(nError);
    return false;
  }
  if (ParseTouchScript(strText, touches, strError)) return true;
  strError = strPath + ", " + strError;
  return false;
}

}  // namespace nsQV
