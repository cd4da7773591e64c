// The engine's log line, its clock, and the platform operations that exist for other targets.
#pragma once

namespace nsQV {

// Writes "[category] message\n" to standard output as one line; the formatted message is never
// used as a format again. Lines longer than the buffer are cut and still end in a newline.
void WriteLog(const char* category, const char* format, ...) __attribute__((format(printf, 2, 3)));

void InitTime();
double GetTime();  // seconds since InitTime on a monotonic clock; 0 before InitTime
void SetTime(double seconds);  // reads the clock and discards it

void QV_Sleep(double seconds);
void RealTimeSleep(double seconds);
int GetVirtualKey(int key);
void* OpenWindow(int x, int y, int width, int height, bool fullscreen);
void CloseWindow(void* window);
void SetWindowTitle(void* window, const char* title);
void GetWindowClientSize(void* window, int& width, int& height);

class QvProfilerTimer {
 public:
  QvProfilerTimer() {}
  ~QvProfilerTimer() {}
  void BeginProfile() {}
  double EndProfile() { return 0; }
};

}  // namespace nsQV

// A full fence: the command ring publishes through it when rendering runs on its own thread.
void OS_MemoryBarrier();
