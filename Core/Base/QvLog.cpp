/*
 * Formats log lines and failure reports, keeps the clock and gives the other platform operations
 * empty bodies. WriteLog formats the message in one buffer, then joins it to its category in a
 * second and writes that with a single fwrite. The clock needs InitTime first, which sets the base
 * and scale that GetTime reads.
 */
#include "Core/Base/QvLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Core/Base/QvAssert.h"

namespace nsQV {

namespace {
constexpr size_t kLogBuffer = 1020;

int64_t s_nTimeBase = 0;
double s_fResolution = 0;

int64_t NowMicroseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Backs a cut up to the start of a UTF-8 sequence so a cut line stays valid text.
size_t Utf8Boundary(const char* text, size_t len) {
  while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) --len;
  return len;
}
}  // namespace

void AssertFailed(const char* condition, const char* function, const char* file, int line) {
  fflush(stdout);
  fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", condition, function, file, line);
  fflush(stderr);
  abort();
}

void WriteLog(const char* category, const char* format, ...) {
  char message[kLogBuffer] = {};
  va_list args;
  va_start(args, format);
  if (format) vsnprintf(message, sizeof message, format, args);
  va_end(args);

  char line[kLogBuffer] = {};
  int head = snprintf(line, sizeof line, "[%s] ", category ? category : "");
  if (head < 0) return;
  // Caps a long category at 1018 bytes, which leaves the message no room but still fits the
  // newline.
  size_t used = size_t(head) < sizeof line - 2 ? size_t(head) : sizeof line - 2;
  size_t room = sizeof line - 2 - used;  // keeps space for the newline and the terminator
  size_t len = strlen(message);
  // The head is at least the 3 bytes of "[] ", so room is at most 1015. A message that vsnprintf
  // cut at 1019 bytes is therefore cut again here, on a sequence boundary.
  if (len > room) len = Utf8Boundary(message, room);
  memcpy(line + used, message, len);
  used += len;
  line[used++] = '\n';
  fwrite(line, 1, used, stdout);
  fflush(stdout);
}

void InitTime() {
  s_fResolution = 1e-6;
  s_nTimeBase = NowMicroseconds();
}

// Until InitTime runs the scale is 0, which turns any reading into 0.
double GetTime() { return double(NowMicroseconds() - s_nTimeBase) * s_fResolution; }

void SetTime(double) { (void)NowMicroseconds(); }

void QV_Sleep(double) {}
void RealTimeSleep(double) {}
int GetVirtualKey(int) { return 0; }
void* OpenWindow(int, int, int, int, bool) { return nullptr; }
void CloseWindow(void*) {}
void SetWindowTitle(void*, const char*) {}
void GetWindowClientSize(void*, int&, int&) {}

}  // namespace nsQV

void OS_MemoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }
