#include "Core/Base/QvThread.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Core/Base/QvAssert.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

int g_nMainThreadID = -1;
int g_nRenderingThreadID = -1;

namespace {
// Every thread check asks for the id, so each thread makes the system call once.
thread_local int t_nThreadID = 0;
}  // namespace

int OS_GetCurrentThreadID() {
  if (t_nThreadID == 0) t_nThreadID = int(gettid());
  return t_nThreadID;
}

pthread_t OS_GetCurrentThread() { return pthread_self(); }

void OS_SetProcessorAffinity(pthread_t, unsigned int) {}

QvThread* QvThread::CreateThread(const char* name, QvThreadJob* job, bool autoDestroy, bool deleteJob,
                                 unsigned int stackSize, EThreadPriority priority) {
  QvThread* thread = new QvThread;
  if (!thread->Create(name, job, autoDestroy, deleteJob, stackSize, priority)) {
    DestroyThread(thread);
    return nullptr;
  }
  return thread;
}

void QvThread::DestroyThread(QvThread* thread) { delete thread; }

// The name, stack size and priority are left to the system's defaults.
bool QvThread::Create(const char*, QvThreadJob* ThreadJob, bool autoDestroy, bool deleteJob, unsigned int,
                      EThreadPriority priority) {
  QV_ASSERT(ThreadJob);
  this->ThreadJob = ThreadJob;
  Priority = priority;
  bAutoDestroy = autoDestroy;
  bDeleteJob = deleteJob;
  bThreadFinished = false;
  bThreadStarted = false;
  bThreadCreated = true;  // before the thread runs, so the job itself sees its thread created

  int err = pthread_create(&ThreadHandle, nullptr, &QvThread::_ThreadProc, this);
  if (err != 0) {
    WriteLog("CoreError", "Failed to create thread! (err=%d, %s)", err, strerror(err));
    bThreadCreated = false;
    if (bDeleteJob) {
      delete this->ThreadJob;
      this->ThreadJob = nullptr;
    }
    return false;
  }
  pthread_detach(ThreadHandle);

  while (!bThreadStarted) usleep(10000);
  bool created = bThreadCreated;
  // Notified under the lock: once it is released the thread may free this object.
  std::lock_guard<std::mutex> lock(m_Lock);
  m_bLaunched = true;
  m_bCreateReturned = true;
  m_Changed.notify_all();
  return created;
}

void* QvThread::_ThreadProc(void* pThis) {
  QV_ASSERT(pThis);
  static_cast<QvThread*>(pThis)->Run();
  return nullptr;
}

int QvThread::Run() {
  QV_ASSERT(ThreadJob);
  m_nThreadID = OS_GetCurrentThreadID();
  bool run = ThreadJob->Init();
  bThreadStarted = true;
  int result = 1;
  if (run) {
    result = ThreadJob->Run();
    ThreadJob->Exit();
  }

  std::unique_lock<std::mutex> lock(m_Lock);
  // From finished on, the lock stays held until the thread is done with this object.
  m_Changed.wait(lock, [this] { return m_bCreateReturned; });
  if (bDeleteJob) {
    delete ThreadJob;
    ThreadJob = nullptr;
  }
  bThreadFinished = true;
  // A waiting Kill or destructor frees the object itself once it sees the end.
  bool destroy = bAutoDestroy && m_nWaiters == 0;
  if (destroy) bThreadCreated = false;
  lock.unlock();
  if (destroy) delete this;
  return result;
}

// With the lock held on entry and on return; released while polling, and the caller counts as a
// waiter meanwhile so that the thread does not free the object under it.
bool QvThread::StopAndWait(bool wait, unsigned int timeoutMs) {
  if (bThreadFinished) return true;
  if (ThreadJob) ThreadJob->Stop();
  if (!wait) return false;
  ++m_nWaiters;
  m_Lock.unlock();
  unsigned int remaining = timeoutMs;
  while (!bThreadFinished) {
    unsigned int step = 10;
    if (timeoutMs != kWaitForever) {
      if (remaining == 0) break;
      step = std::min(remaining, 10u);
      remaining -= step;
    }
    usleep(step * 1000);
  }
  m_Lock.lock();
  --m_nWaiters;
  return bThreadFinished;
}

bool QvThread::Kill(bool wait, unsigned int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_Lock);
  if (!bThreadFinished) QV_ASSERT(bThreadCreated && ThreadJob && "Did you forget to call Create()?");
  bool finishedBefore = bThreadFinished;
  bool finished = StopAndWait(wait, timeoutMs);
  bThreadCreated = false;
  // A thread that ended while we waited left the freeing to the last waiter; one that is still
  // running deletes its job and, with auto-destroy, itself when it ends.
  bool destroy = finished && !finishedBefore && bAutoDestroy && m_nWaiters == 0;
  lock.unlock();
  if (destroy) delete this;
  return finished;
}

QvThread::~QvThread() {
  std::unique_lock<std::mutex> lock(m_Lock);
  if (m_bLaunched) StopAndWait(true, kWaitForever);
  if (bDeleteJob && ThreadJob) delete ThreadJob;  // a job that never ran
}

int QvThread::GetThreadID() const { return bThreadCreated ? m_nThreadID.load() : 0; }

void QvThread::SetProcessorAffinity(unsigned int mask) { OS_SetProcessorAffinity(ThreadHandle, mask); }

}  // namespace nsQV
