/*
 * Formats a line into a fixed buffer and writes it to standard error without stdio buffering.
 */
#include "Platform/Host/PlatformLog.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace nsQV {

void PlatformLog(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  const int nWritten = vsnprintf(line, sizeof(line) - 1, format, args);
  va_end(args);
  if (nWritten < 0) return;
  // At most 1022 characters of text are kept, which leaves room for the newline.
  size_t nLen = static_cast<size_t>(nWritten) < sizeof(line) - 2 ? static_cast<size_t>(nWritten) : sizeof(line) - 2;
  line[nLen++] = '\n';
  if (write(STDERR_FILENO, line, nLen) < 0) return;
}

}  // namespace nsQV
