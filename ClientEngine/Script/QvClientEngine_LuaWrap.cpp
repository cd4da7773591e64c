/*
 * Fills one script module with the client engine's declarations, family by family, the first time
 * it is called, then opens that module in the given Lua state and applies the release guards
 * there.
 */
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"

#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

int luaopen_QvClientEngine(lua_State* L) {
  static QvLuaModule s_Module("QvClientEngine");
  static bool s_bDeclared = false;
  if (!s_bDeclared) {
    s_bDeclared = true;
    QvCoreDecl d(s_Module);
    DeclareQvClientEngineResources(d);
    DeclareQvClientEngineMaterials(d);
    DeclareQvClientEngineMeshes(d);
    DeclareQvClientEngineViews(d);
    DeclareQvClientEngineCameras(d);
    DeclareQvClientEngineFonts(d);
    DeclareQvClientEngineSkins(d);
    DeclareQvClientEngineEffects(d);
    DeclareQvClientEngineParticles(d);
  }
  int n = s_Module.Open(L);
  // The guards act on the Lua state and not on the module, so they stay outside the once-only
  // block and run at each call.
  GuardQvClientEngineResources(L);
  GuardQvClientEngineMaterials(L);
  GuardQvClientEngineMeshes(L);
  GuardQvClientEngineSkins(L);
  return n;
}

}  // namespace nsQV
