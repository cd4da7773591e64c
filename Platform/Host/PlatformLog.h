// The platform's own log: lines on standard error, apart from the engine's WriteLog lines on
// standard output, as the device's system log is apart from the game's console.
#pragma once

namespace nsQV {

// Writes the formatted text and a newline to standard error in one write; long lines are cut.
void PlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace nsQV
