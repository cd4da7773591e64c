// The QvClientEngine script module: the client engine's classes, functions and constants as
// scripts see them, loaded into the engine's Lua state after QvCore and sharing its types.
#pragma once

#include "ClientEngine/Script/QvClientEngineTypes.h"

namespace nsQV {

int luaopen_QvClientEngine(lua_State* L);

// Loads the module into the engine's Lua state (after the core's) and gives the client's scene
// classes their binding types, so that objects of them reach scripts as what they are.
void InitClientPortLuaSystem();
// Nothing: the module goes with the Lua state.
void UnitClientPortLuaSystem();

}  // namespace nsQV
