// Threads: a POSIX thread running one job, and the thread ids every thread check compares.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace nsQV {

// The id of the thread that runs the game; -1 until the object system starts.
extern int g_nMainThreadID;
// The only thread allowed to run render-side code; -1 until the renderer starts.
extern int g_nRenderingThreadID;

// The kernel id of the calling thread (never 0 or -1, which stay free as sentinels).
int OS_GetCurrentThreadID();
pthread_t OS_GetCurrentThread();
// Affinity is left to the scheduler here.
void OS_SetProcessorAffinity(pthread_t thread, unsigned int mask);

enum EThreadPriority {
  TP_LOW = 0,
  TP_NORMAL = 1,
  TP_HIGH = 2,
};

class QvThreadJob {
 public:
  virtual bool Init() = 0;  // false skips Run and Exit
  virtual int Run() = 0;
  virtual void Stop() = 0;  // called from another thread: ask Run to return
  virtual void Exit() = 0;
  virtual ~QvThreadJob() {}
};

// Made only through CreateThread. An auto-destroy thread frees itself when its job ends; a
// delete-job thread deletes its job then. Whoever ends last frees: Kill never frees a job or a
// thread object the thread still uses, it leaves that to the thread.
class QvThread {
 public:
  static QvThread* CreateThread(const char* name, QvThreadJob* job, bool autoDestroy, bool deleteJob,
                                unsigned int stackSize, EThreadPriority priority);
  static void DestroyThread(QvThread* thread);

  // Starts the thread and returns once the job's Init has run on it.
  bool Create(const char* name, QvThreadJob* ThreadJob, bool autoDestroy, bool deleteJob,
              unsigned int stackSize, EThreadPriority priority);
  // Asks the job to stop and, with wait, polls for its end in steps of at most 10 ms
  // (0xFFFFFFFF waits forever). True when the thread was seen to have ended.
  bool Kill(bool wait, unsigned int timeoutMs);
  int GetThreadID() const;  // the thread's kernel id while created, else 0
  void SetProcessorAffinity(unsigned int mask);

  static constexpr unsigned int kWaitForever = 0xFFFFFFFF;

 private:
  QvThread() = default;
  ~QvThread();
  QvThread(const QvThread&) = delete;
  QvThread& operator=(const QvThread&) = delete;

  static void* _ThreadProc(void* pThis);
  int Run();
  bool StopAndWait(bool wait, unsigned int timeoutMs);

  pthread_t ThreadHandle{};
  EThreadPriority Priority = TP_NORMAL;
  QvThreadJob* ThreadJob = nullptr;  // guarded by m_Lock once the thread runs
  bool bAutoDestroy = false;
  bool bDeleteJob = false;
  std::atomic<bool> bThreadCreated{false};
  std::atomic<bool> bThreadFinished{false};
  std::atomic<bool> bThreadStarted{false};
  std::atomic<int> m_nThreadID{0};

  // Ownership hand-over between the thread's end and Create, Kill or the destructor.
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_bLaunched = false;       // a thread exists (it may have ended)
  bool m_bCreateReturned = false;  // the thread frees nothing before Create is done with it
  int m_nWaiters = 0;              // Kills or a destructor waiting: they free, not the thread
};

}  // namespace nsQV
