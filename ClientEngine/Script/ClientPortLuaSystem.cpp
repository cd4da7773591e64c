#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"
#include "Core/Script/QvLuaBridge.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

namespace {

// The client's scene classes, which scripts get as what they are.
const char* const kSceneClasses[] = {"SkinAnimComponent", "StaticMeshComp", "StaticMeshGroupComp", "Camera",
                                     "ParticleSystem"};

}  // namespace

void InitClientPortLuaSystem() {
  lua_State* L = QvIScriptEngine::CreateScriptEngine()->Runtime();
  if (!L) return;
  const int nTop = lua_gettop(L);
  luaopen_QvClientEngine(L);
  lua_settop(L, nTop);
  BindNativeClassTypes(L, kSceneClasses, sizeof kSceneClasses / sizeof kSceneClasses[0]);
}

void UnitClientPortLuaSystem() {}

}  // namespace nsQV
