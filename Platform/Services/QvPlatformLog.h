// The shell's own messages, apart from the engine's log: one line each on standard error.
#pragma once

namespace nsQV {

// Formats with printf rules and writes the line with a newline in one write; a line longer than
// the buffer is cut and still ends in a newline.
void PlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace nsQV
