// The QvClientEngine script module: the client engine's classes, functions and constants as
// scripts see them, loaded into the engine's Lua state after QvCore and sharing its types.
#pragma once

#include "ClientEngine/Script/QvClientEngineTypes.h"
#include "Core/Script/QvCore/QvCore_LuaWrapFamilies.h"

namespace nsQV {

int luaopen_QvClientEngine(lua_State* L);

// The module is declared family by family, one file each.
void DeclareQvClientEngineResources(QvCoreDecl& d);  // resource database, textures
void DeclareQvClientEngineMaterials(QvCoreDecl& d);  // shaders, materials
void DeclareQvClientEngineMeshes(QvCoreDecl& d);     // vertex layouts, meshes, static mesh components
void DeclareQvClientEngineViews(QvCoreDecl& d);      // render views, draw batches, lights
// After the module is open.
void GuardQvClientEngineResources(lua_State* L);
void GuardQvClientEngineMaterials(lua_State* L);
void GuardQvClientEngineMeshes(lua_State* L);

}  // namespace nsQV
