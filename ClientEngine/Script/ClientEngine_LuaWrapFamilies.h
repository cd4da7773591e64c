// The QvClientEngine module is declared family by family, one file each, as QvCore is; the
// module's loader calls these entry points in the order of the module.
#pragma once

#include "ClientEngine/Script/QvClientEngineTypes.h"
#include "Core/Script/QvCore/QvCore_LuaWrapFamilies.h"
#include "Core/Script/QvLuaBind.h"

namespace nsQV {

void DeclareQvClientEngineResources(QvCoreDecl& d);  // resource database, textures
void DeclareQvClientEngineMaterials(QvCoreDecl& d);  // shaders, materials
void DeclareQvClientEngineStates(QvCoreDecl& d);     // render states and descriptors, parameter builders
void DeclareQvClientEngineBackEnd(QvCoreDecl& d);    // the back end's functions
void DeclareQvClientEngineRecords(QvCoreDecl& d);    // plain records of materials, shaders, profiling
void DeclareQvClientEngineMeshes(QvCoreDecl& d);     // vertex layouts, meshes, static mesh components
void DeclareQvClientEngineViews(QvCoreDecl& d);      // render views, draw batches, lights
void DeclareQvClientEngineCameras(QvCoreDecl& d);    // cameras, render targets, frame buffers
void DeclareQvClientEngineFonts(QvCoreDecl& d);      // fonts and their glyph caches
void DeclareQvClientEngineSkins(QvCoreDecl& d);      // animations, skeletons, skin meshes, skin components
void DeclareQvClientEngineEffects(QvCoreDecl& d);    // debug lines
void DeclareQvClientEngineRenderer(QvCoreDecl& d);   // renderer, start parameters, client start and stop, sound
void DeclareQvClientEngineParticles(QvCoreDecl& d);  // particle systems, effects, EPA_ constants
void DeclareQvClientEngineUI(QvCoreDecl& d);         // user interface

// Once the module is open: the Release of the reference-counted classes a script may own.
void GuardQvClientEngineResources(lua_State* L);
void GuardQvClientEngineMaterials(lua_State* L);
void GuardQvClientEngineMeshes(lua_State* L);
void GuardQvClientEngineSkins(lua_State* L);
void GuardQvClientEngineUI(lua_State* L);

}  // namespace nsQV
