/*
 * Keeps posted tasks in a locked list that the main thread empties one batch at a time.
 */
#include "Platform/Host/MainThreadQueue.h"

#include <mutex>
#include <utility>
#include <vector>

namespace nsQV {

namespace {
std::mutex s_QueueLock;
std::vector<std::function<void()>> s_Tasks;
}  // namespace

void PostToMain(std::function<void()> fn) {
  // Calling an empty std::function would throw when the batch runs.
  if (!fn) return;
  std::lock_guard<std::mutex> lock(s_QueueLock);
  s_Tasks.push_back(std::move(fn));
}

size_t RunMainThreadTasks() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(s_QueueLock);
    tasks.swap(s_Tasks);
  }
  // Run with the lock released, so a task can post another without deadlock.
  for (auto& task : tasks) task();
  return tasks.size();
}

}  // namespace nsQV
