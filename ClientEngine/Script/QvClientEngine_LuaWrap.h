// The QvClientEngine script module: the client engine's classes, functions and constants as
// scripts see them, loaded into the engine's Lua state after QvCore and sharing its types.
#pragma once

#include "ClientEngine/Script/QvClientEngineTypes.h"

namespace nsQV {

int luaopen_QvClientEngine(lua_State* L);

}  // namespace nsQV
