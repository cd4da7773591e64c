/*
 * Collects tasks from any thread under one lock and runs them in batches on the caller's thread.
 */
#include "Platform/Services/QvTaskQueue.h"

#include <deque>
#include <mutex>
#include <utility>

namespace nsQV {

namespace {
std::mutex s_lock;
std::deque<std::function<void()>> s_tasks;
}  // namespace

void PostMainThreadTask(std::function<void()> task) {
  std::lock_guard<std::mutex> hold(s_lock);
  s_tasks.push_back(std::move(task));
}

size_t RunMainThreadTasks() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    // Swapping lets the tasks run without the lock, so a task may post another without
    // deadlocking.
    due.swap(s_tasks);
  }
  for (auto& task : due) task();
  return due.size();
}

}  // namespace nsQV
