// The QvClientEngine module is declared family by family, one file each, as QvCore is; the
// module's loader calls these entry points in the order of the module.
#pragma once

#include "ClientEngine/Script/QvClientEngineTypes.h"
#include "Core/Script/QvCore/QvCore_LuaWrapFamilies.h"
#include "Core/Script/QvLuaBind.h"

namespace nsQV {

void DeclareQvClientEngineResources(QvCoreDecl& d);  // resource database, textures
void DeclareQvClientEngineMaterials(QvCoreDecl& d);  // shaders, materials
void DeclareQvClientEngineMeshes(QvCoreDecl& d);     // vertex layouts, meshes, static mesh components
void DeclareQvClientEngineViews(QvCoreDecl& d);      // render views, draw batches, lights
void DeclareQvClientEngineCameras(QvCoreDecl& d);    // cameras, render targets, frame buffers
void DeclareQvClientEngineFonts(QvCoreDecl& d);      // fonts and their glyph caches
void DeclareQvClientEngineSkins(QvCoreDecl& d);      // skeletons, skin meshes, skin-animation components
void DeclareQvClientEngineEffects(QvCoreDecl& d);    // debug lines
void DeclareQvClientEngineParticles(QvCoreDecl& d);  // particle systems, effects, EPA_ constants

// Once the module is open: the Release of the reference-counted classes a script may own.
void GuardQvClientEngineResources(lua_State* L);
void GuardQvClientEngineMaterials(lua_State* L);
void GuardQvClientEngineMeshes(lua_State* L);
void GuardQvClientEngineSkins(lua_State* L);

}  // namespace nsQV
