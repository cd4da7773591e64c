/*
 * Checks the queue that carries closures to the main thread: PostToMain appends from any thread,
 * and RunMainThreadTasks runs a batch on the calling thread and returns how many ran. The tests
 * pin the order of tasks, the limit of one batch per pass, and the handover from worker threads.
 */
#include "Platform/Host/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MainThreadQueueTest, TasksRunInPostingOrderOncePerPass) {
  std::string strOrder;
  for (char c : std::string("abc")) nsQV::PostToMain([&strOrder, c] { strOrder += c; });
  nsQV::PostToMain(nullptr);  // nothing to run: not queued
  EXPECT_EQ(nsQV::RunMainThreadTasks(), 3u);
  EXPECT_EQ(strOrder, "abc");
  EXPECT_EQ(nsQV::RunMainThreadTasks(), 0u);
  EXPECT_EQ(strOrder, "abc");
}

TEST(MainThreadQueueTest, ATaskPostedByATaskWaitsForTheNextPass) {
  int nRuns = 0;
  std::function<void()> again = [&] {
    ++nRuns;
    nsQV::PostToMain(again);
  };
  nsQV::PostToMain(again);
  // A pass takes just the tasks queued when it began. This task posts itself again while running,
  // so a pass that drained until empty would never return.
  EXPECT_EQ(nsQV::RunMainThreadTasks(), 1u);
  EXPECT_EQ(nRuns, 1);
  EXPECT_EQ(nsQV::RunMainThreadTasks(), 1u);
  EXPECT_EQ(nRuns, 2);
}

// Answers come from other threads; every one arrives on the main thread, each thread's in order.
TEST(MainThreadQueueTest, TasksPostedFromOtherThreadsAllRunInTheirThreadsOrder) {
  constexpr int kThreads = 4, kEach = 500;
  // No lock is needed: workers only post, and the vectors are changed by tasks on this thread.
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < kEach; ++i) nsQV::PostToMain([&seen, t, i] { seen[t].push_back(i); });
    });
  // Workers may still be posting while this loop drains, so a pass may return 0; the loop ends at
  // 4 * 500 = 2000 tasks.
  size_t nRun = 0;
  while (nRun < static_cast<size_t>(kThreads * kEach)) nRun += nsQV::RunMainThreadTasks();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(nsQV::RunMainThreadTasks(), 0u);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

}  // namespace
