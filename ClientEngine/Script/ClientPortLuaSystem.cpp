#include <string>

#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"
#include "Core/Object/QvClass.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

namespace {

const char* const kSceneClasses[] = {"SkinAnimComponent", "StaticMeshComp", "StaticMeshGroupComp", "Camera",
                                     "ParticleSystem"};

}  // namespace

void InitClientPortLuaSystem() {
  lua_State* L = QvIScriptEngine::CreateScriptEngine()->Runtime();
  if (!L) return;
  const int nTop = lua_gettop(L);
  luaopen_QvClientEngine(L);
  lua_settop(L, nTop);
  swig_module_info* pModule = SWIG_Lua_GetModule(L);
  if (!pModule) return;
  for (const char* szName : kSceneClasses) {
    QvClass* pClass = FindClass(TName(szName));
    const std::string strMangled = std::string("_p_nsQV__") + szName;
    swig_type_info* pType = SWIG_MangledTypeQueryModule(pModule, pModule, strMangled.c_str());
    if (pClass && pClass->IsNative() && pType) pClass->SetCustomData(pType);
  }
}

void UnitClientPortLuaSystem() {}

}  // namespace nsQV
