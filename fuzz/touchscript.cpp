// Touch files through the host's touch-script reader, as text and as a file. A text either fails
// with the line it names and no touch, or gives one touch per line that holds more than blanks
// and a comment, none holding a NUL, each a frame of 1 or more, a finite location and a tap
// count of 0 or more; written back one per line, the touches read again the very same.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Host/TouchScript.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

const char* const kPhases[] = {"began", "moved", "ended", "cancelled"};

std::string s_strFile;

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    for (const char* text :
         {"# frame  phase      x      y      taps\n10       began      240    160    1\n"
          "11       moved      250.5  160    1\n12       ended      250.5  160    1\n",
          "\n  # only a comment\r\n3\tcancelled\t-1e3\t0x10\t0 # trailing\n1 began 0 0 2\n",
          "5 began 1 2\n"}) {
      seeds.emplace_back(text, text + std::strlen(text));
    }
    return seeds;
  }();
  return s_seeds;
}

// Lines with more than blanks once the comment is cut, counted apart from the reader; a NUL in
// one of them is counted apart, as no field may hold one.
size_t TouchLines(const std::string& text, size_t& nuls) {
  size_t count = 0, start = 0;
  nuls = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    bool content = false;
    for (size_t i = start; i < end && text[i] != '#'; ++i) {
      content = content || text[i] == '\0' || !std::strchr(" \t\r", text[i]);
      nuls += text[i] == '\0';
    }
    count += content;
    start = end + 1;
  }
  return count;
}

std::string Written(const std::vector<ScriptedTouch>& touches) {
  std::string text;
  for (const ScriptedTouch& t : touches) {
    char line[128];
    std::snprintf(line, sizeof line, "%d %s %.9g %.9g %d\n", t.nFrame, kPhases[t.ePhase], double(t.touch.fX),
                  double(t.touch.fY), t.touch.nTapCount);
    text += line;
  }
  return text;
}

bool Same(const std::vector<ScriptedTouch>& a, const std::vector<ScriptedTouch>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].nFrame != b[i].nFrame || a[i].ePhase != b[i].ePhase || a[i].touch.nTapCount != b[i].touch.nTapCount ||
        std::memcmp(&a[i].touch.fX, &b[i].touch.fX, sizeof(float)) != 0 ||
        std::memcmp(&a[i].touch.fY, &b[i].touch.fY, sizeof(float)) != 0)
      return false;
  }
  return true;
}

void Start() { s_strFile = "/tmp/fuzz_touchscript." + std::to_string(getpid()); }

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptedTouch> touches{ScriptedTouch()};
  std::string error;
  const bool bParsed = ParseTouchScript(text, touches, error);
  if (!bParsed) {
    QV_ASSERT(touches.empty() && error.compare(0, 5, "line ") == 0);
  } else {
    size_t nuls = 0;
    QV_ASSERT(touches.size() == TouchLines(text, nuls) && nuls == 0);
    for (const ScriptedTouch& t : touches) {
      QV_ASSERT(t.nFrame >= 1 && t.touch.nTapCount >= 0 && unsigned(t.ePhase) <= TP_CANCELLED);
      QV_ASSERT(std::isfinite(t.touch.fX) && std::isfinite(t.touch.fY));
    }
    std::vector<ScriptedTouch> again;
    QV_ASSERT(ParseTouchScript(Written(touches), again, error) && Same(touches, again));
  }

  FILE* file = std::fopen(s_strFile.c_str(), "wb");
  QV_ASSERT(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0);
  std::vector<ScriptedTouch> loaded;
  std::string loadError;
  const bool bLoaded = LoadTouchScript(s_strFile, loaded, loadError);
  QV_ASSERT(bLoaded == bParsed);
  QV_ASSERT(Same(loaded, touches));
  std::remove(s_strFile.c_str());
  return 0;
}
