// A profiling mark for scripts: the time it was made and the text it is filed under.
#pragma once

#include "Core/Base/QvLog.h"
#include "Core/Base/QvString.h"

namespace nsQV {

struct AutoProfileTime {
  // Logs nothing when it goes: a collector runs at times of its own.
  explicit AutoProfileTime(const char* szPrefix) : time(GetTime()), prestr(szPrefix) {}

  double time;
  QvStringA prestr;
};

}  // namespace nsQV
