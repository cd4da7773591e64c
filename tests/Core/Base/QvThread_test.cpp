/*
 * Runs small jobs on real threads and checks who stops a job, who waits for it and who frees the
 * job and the thread object. A job notes each call it receives in a Journal on the test's stack,
 * and the test thread reads those counters after Kill or DestroyThread, or polls them where
 * nothing joins the thread. Polling the destroyed counter shows only that the job is gone. Tests
 * of self-freeing threads therefore also wait for the kernel to drop the thread before the Journal
 * goes out of scope.
 */
#include "Core/Base/QvThread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace nsQV;

namespace {

// What a job saw, kept outside the job so that it outlives it.
struct Journal {
  // Atomic, because the worker thread writes these while the test thread polls them.
  std::atomic<int> inits{0}, runs{0}, stops{0}, exits{0}, destroyed{0};
  std::atomic<int> threadID{0};
  std::atomic<bool> release{false};  // lets a job that ignores Stop end
};

enum class Behaviour { EndAtOnce, UntilStopped, IgnoreStop };

class CountingJob : public QvThreadJob {
 public:
  CountingJob(Journal& journal, Behaviour behaviour, bool init = true)
      : m_Journal(journal), m_eBehaviour(behaviour), m_bInit(init) {}
  ~CountingJob() override { ++m_Journal.destroyed; }

  // Recording the ID here makes it available as soon as CreateThread returns, since that call
  // waits for Init.
  bool Init() override {
    ++m_Journal.inits;
    m_Journal.threadID = OS_GetCurrentThreadID();
    return m_bInit;
  }
  // EndAtOnce matches neither loop and returns straight away; the other two behaviours each spin
  // in their own loop.
  int Run() override {
    ++m_Journal.runs;
    while (m_eBehaviour == Behaviour::UntilStopped && !m_bStop) std::this_thread::yield();
    while (m_eBehaviour == Behaviour::IgnoreStop && !m_Journal.release) std::this_thread::yield();
    return 7;
  }
  // Called from the killing thread while Run spins, hence the atomic flag. IgnoreStop jobs count
  // the call too but never look at the flag.
  void Stop() override {
    ++m_Journal.stops;
    m_bStop = true;
  }
  void Exit() override { ++m_Journal.exits; }

 private:
  Journal& m_Journal;
  Behaviour m_eBehaviour;
  bool m_bInit;
  std::atomic<bool> m_bStop{false};
};

// A thread is wholly gone, its last touch of its objects included, once the kernel drops it.
void WaitUntilThreadGone(int tid) {
  // Linux keeps one directory here per live thread, so stat starts to fail when the thread has
  // gone.
  std::string task = "/proc/self/task/" + std::to_string(tid);
  struct stat st;
  while (stat(task.c_str(), &st) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WaitFor(const std::atomic<int>& counter, int value) {
  while (counter < value) std::this_thread::yield();
}

TEST(ThreadIDs, KernelIdsCachedPerThreadWithSentinelsUnset) {
  EXPECT_EQ(g_nMainThreadID, -1);
  EXPECT_EQ(g_nRenderingThreadID, -1);
  int id = OS_GetCurrentThreadID();
  EXPECT_EQ(id, int(syscall(SYS_gettid)));
  EXPECT_EQ(OS_GetCurrentThreadID(), id);
  EXPECT_TRUE(pthread_equal(OS_GetCurrentThread(), pthread_self()));
  int other = 0;
  // A second thread must get its own ID rather than the one cached by the first. The join makes
  // the write to other visible here.
  std::thread([&] { other = OS_GetCurrentThreadID(); }).join();
  EXPECT_NE(other, id);
  EXPECT_GT(other, 0);
}

TEST(QvThread, RunsTheJobOnItsOwnThreadAndKillJoinsIt) {
  Journal journal;
  CountingJob job(journal, Behaviour::UntilStopped);
  // The first flag lets the thread free its own object at its end, the second lets it delete the
  // job. Both are false, so the job can live on the stack.
  QvThread* thread = QvThread::CreateThread("worker", &job, false, false, 0, TP_NORMAL);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(journal.inits, 1) << "Create returns only after Init";
  EXPECT_EQ(thread->GetThreadID(), journal.threadID);
  EXPECT_NE(thread->GetThreadID(), OS_GetCurrentThreadID());
  thread->SetProcessorAffinity(1);

  EXPECT_TRUE(thread->Kill(true, QvThread::kWaitForever));
  EXPECT_EQ(journal.stops, 1);
  EXPECT_EQ(journal.runs, 1);
  EXPECT_EQ(journal.exits, 1);
  EXPECT_EQ(thread->GetThreadID(), 0);
  QvThread::DestroyThread(thread);
  EXPECT_EQ(journal.destroyed, 0) << "the job was not the thread's to delete";
}

TEST(QvThread, FailedInitSkipsRunAndExitAndKillAfterTheEndReturns) {
  Journal journal;
  QvThread* thread =
      QvThread::CreateThread("worker", new CountingJob(journal, Behaviour::EndAtOnce, false), false, true, 0, TP_NORMAL);
  ASSERT_NE(thread, nullptr);
  WaitFor(journal.destroyed, 1);  // the thread deleted its job: it has ended
  EXPECT_EQ(journal.runs, 0);
  EXPECT_EQ(journal.exits, 0);
  EXPECT_TRUE(thread->Kill(true, 25));
  // The job is already deleted by now, so Kill must report success without calling Stop on it.
  EXPECT_EQ(journal.stops, 0);
  EXPECT_EQ(thread->GetThreadID(), 0);
  QvThread::DestroyThread(thread);
  EXPECT_EQ(journal.destroyed, 1);
}

// Jobs that end at once, on threads that free themselves: a thread must not free its object
// before Create has finished with it (caught by the address sanitizer build).
TEST(QvThread, ShortAutoDestroyJobsFreeEverythingOnce) {
  // Repeated because the order in which Create and the short thread finish varies from run to run.
  for (int i = 0; i < 20; ++i) {
    Journal journal;
    // The pointer is only compared with null: the thread may have freed the object by the time it
    // is returned.
    ASSERT_NE(QvThread::CreateThread("short", new CountingJob(journal, Behaviour::EndAtOnce), true, true, 0, TP_NORMAL),
              nullptr);
    WaitFor(journal.destroyed, 1);
    WaitUntilThreadGone(journal.threadID);
    EXPECT_EQ(journal.runs, 1);
    EXPECT_EQ(journal.exits, 1);
    EXPECT_EQ(journal.destroyed, 1);
  }
}

TEST(QvThread, KillThatWaitsFreesAnAutoDestroyThreadOnce) {
  Journal journal;
  QvThread* thread =
      QvThread::CreateThread("worker", new CountingJob(journal, Behaviour::UntilStopped), true, true, 0, TP_NORMAL);
  ASSERT_NE(thread, nullptr);
  // The object is gone once this returns, so no DestroyThread follows.
  EXPECT_TRUE(thread->Kill(true, QvThread::kWaitForever));
  EXPECT_EQ(journal.destroyed, 1);
  WaitUntilThreadGone(journal.threadID);
  EXPECT_EQ(journal.exits, 1);
}

// Kill gives up after its timeout in steps of at most 10 ms, and leaves the job and the object
// to the thread, which frees them when the job finally ends.
TEST(QvThread, KillThatTimesOutLeavesTheFreeingToTheThread) {
  struct Case {
    // A timeout of 0 must return in less than one 10 ms step. A timeout of 25 must really wait,
    // with a wide upper bound for a busy machine.
    unsigned int timeoutMs, minMs, maxMs;
  } cases[] = {{0, 0, 8}, {25, 20, 80}};
  for (const Case& c : cases) {
    Journal journal;
    QvThread* thread =
        QvThread::CreateThread("stubborn", new CountingJob(journal, Behaviour::IgnoreStop), true, true, 0, TP_NORMAL);
    ASSERT_NE(thread, nullptr);
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread->Kill(true, c.timeoutMs));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(ms, c.minMs) << c.timeoutMs;
    EXPECT_LE(ms, c.maxMs) << c.timeoutMs;
    EXPECT_EQ(journal.stops, 1);
    // Gives a wrongly early deletion time to show up in the counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(journal.destroyed, 0) << "the job still runs";

    journal.release = true;
    WaitFor(journal.destroyed, 1);
    WaitUntilThreadGone(journal.threadID);
    EXPECT_EQ(journal.exits, 1);
  }
}

TEST(QvThread, DestroyingARunningThreadStopsAndWaitsForIt) {
  Journal journal;
  QvThread* thread =
      QvThread::CreateThread("worker", new CountingJob(journal, Behaviour::UntilStopped), false, true, 0, TP_NORMAL);
  ASSERT_NE(thread, nullptr);
  // Unlike a timed Kill, this returns only after the job has ended, so the counters below need no
  // polling.
  QvThread::DestroyThread(thread);
  EXPECT_EQ(journal.stops, 1);
  EXPECT_EQ(journal.exits, 1);
  EXPECT_EQ(journal.destroyed, 1);
  QvThread::DestroyThread(nullptr);
}

}  // namespace
