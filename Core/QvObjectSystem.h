// Object-system start and stop: the object table, the class of classes, the collector, the
// property type table, the core's native classes and the script engine with the QvCore module,
// brought up in one fixed order and taken down again.
#pragma once

namespace nsQV {

// Once per process, on the thread that becomes the main thread.
void InitObjectSystem();
// Called while a script runs, it only marks the stop, which then runs once the main-loop
// callback has returned: the Lua state must not close under the running script.
void UnitObjectSystem();
// Runs a marked stop when no script is running; MainLoop calls it after its callback.
void RunPendingObjectSystemStop();
bool IsObjectSystemStopPending();
// Whether a script function is running on the engine's Lua state (a stop must wait for it).
bool IsScriptRunning();

}  // namespace nsQV
