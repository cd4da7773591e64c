/*
 * Pins the order of the main-thread queue for tasks posted from this thread, another thread and a
 * running task.
 */
#include "Platform/Services/QvTaskQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace nsQV;

TEST(MainThreadTasks, RunOldestFirstAndWhatTheyPostWaitsForTheNextRun) {
  std::string order;
  PostMainThreadTask([&] {
    order += "a";
    PostMainThreadTask([&] { order += "c"; });
  });
  // Joining at once fixes "b" as second in the queue.
  std::thread([&] { PostMainThreadTask([&] { order += "b"; }); }).join();
  EXPECT_EQ(order, "");
  EXPECT_EQ(RunMainThreadTasks(), 2u);
  EXPECT_EQ(order, "ab");
  EXPECT_EQ(RunMainThreadTasks(), 1u);
  EXPECT_EQ(order, "abc");
  EXPECT_EQ(RunMainThreadTasks(), 0u);
}
