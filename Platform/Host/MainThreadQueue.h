// Work handed to the main thread and run between frames by the host's frame pump: the way
// answers that arrive later (sign-in, score reports, alert buttons, a closed leaderboard) reach
// the engine, which runs on the main thread only.
#pragma once

#include <cstddef>
#include <functional>

namespace nsQV {

// Queues fn from any thread.
void PostToMain(std::function<void()> fn);

// Runs, on the main thread, the tasks posted before the call, in posting order. A task posted
// while they run waits for the next call, so a task that posts itself cannot stall a frame.
// Returns how many ran.
size_t RunMainThreadTasks();

}  // namespace nsQV
