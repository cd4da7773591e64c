// The client engine's start, frame and stop: InitClientEngine brings up the core and every client
// service and makes the game's root object "Dad" from the start-up script; ClientMainLoop is the
// main loop's per-frame callback; UnitClientEngine takes everything down in reverse. The engine
// starts at most once per process. Main thread only.
#pragma once

#include "ClientEngine/Render/DisplayMode.h"
#include "Core/Base/QvNameTemplate.h"

namespace nsQV {

class QvObject;

struct SInitParam {
  TName InitSriptFile;      // the start-up script under the resource folder
  DisplayMode RendererMode;  // the renderer's start mode
};

// The game's root object, from the start until the stop.
extern QvObject* Dad;

// Returns the renderer's start result; a failed renderer undoes nothing and the engine runs on.
// A second call, also after a stop, logs a "ClientError" line and returns false.
bool InitClientEngine(SInitParam& param);
// The frame: the user interface, the root's tick and, while the engine ticks, the launched
// particle effects, sound and rendering. Inert once the engine is stopped; a stop a script asked
// for runs at its end.
void ClientMainLoop();
// Stops everything and leaves the main loop without its callback; again, nothing happens.
void UnitClientEngine();

// What a script's UnitClientEngine does: the Lua state must not close under the running script,
// so the stop runs at the end of the current (or the next) frame.
void RequestUnitClientEngine();
bool IsClientEngineStopRequested();

// Whether the start ran a start-up script that gave the script class "Dad": without it the engine
// runs on with a root that does nothing.
bool HasStartUpScript();

}  // namespace nsQV
