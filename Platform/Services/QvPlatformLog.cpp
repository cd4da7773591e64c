#include "Platform/Services/QvPlatformLog.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace nsQV {

void PlatformLog(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (length < 0) return;
  if (size_t(length) > sizeof line - 2) length = int(sizeof line - 2);
  line[length++] = '\n';
  ssize_t written = ::write(STDERR_FILENO, line, size_t(length));
  (void)written;  // nowhere left to report a failed write to standard error
}

}  // namespace nsQV
