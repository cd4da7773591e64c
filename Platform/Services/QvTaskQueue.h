// Work handed back to the main thread: the answers of alerts and the completions of the game
// service. The host runs the queue between frames, so an answer never arrives inside the script
// call that asked for it.
#pragma once

#include <cstddef>
#include <functional>

namespace nsQV {

// From any thread.
void PostMainThreadTask(std::function<void()> task);

// On the main thread: runs the tasks posted before this call, oldest first; the tasks they post
// wait for the next run. Gives how many ran.
size_t RunMainThreadTasks();

}  // namespace nsQV
