// The QvClientEngine module: 100,000 script calls of a small bound method (a texture's GetWidth)
// beside a raw lua_CFunction doing the same work on the same texture through luaL_checkudata;
// and the same kind of call reached through the cast list (Texture2D to TextureBase) beside the
// exact type.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"
#include "bench/support/QvLuaLoop.h"

#include <string>

#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"
#include "Core/QvObjectSystem.h"
#include "Core/Script/QvScriptEngine.h"

using namespace nsQV;

namespace {

constexpr int kCalls = 100000;

int RawGetWidth(lua_State* L) {
  TextureBase* pTexture = *static_cast<TextureBase**>(luaL_checkudata(L, 1, "RawTexture"));
  lua_pushnumber(L, pTexture->GetWidth());
  return 1;
}

// The texture scripts call through the module, and the same one behind a raw userdata. Both
// live for the process: a resource goes by its renderer, and none runs here.
TextureBase* s_pTexture = nullptr;

int RawTexture(lua_State* L) {
  *static_cast<TextureBase**>(lua_newuserdata(L, sizeof(TextureBase*))) = s_pTexture;
  luaL_setmetatable(L, "RawTexture");
  return 1;
}

lua_State* State() {
  static lua_State* s_pState = [] {
    InitObjectSystem();
    lua_State* L = g_pScriptEngine->Runtime();
    luaopen_QvClientEngine(L);
    lua_settop(L, 0);
    s_pTexture = new Texture2D(64, 32, DEFMT_A8R8G8B8, 0, false);
    luaL_newmetatable(L, "RawTexture");
    lua_newtable(L);
    lua_pushcfunction(L, &RawGetWidth);
    lua_setfield(L, -2, "GetWidth");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_register(L, "RawTexture", &RawTexture);
    // The engine's texture as scripts get it from the database: not owned by the script.
    swig_module_info* pModule = SWIG_Lua_GetModule(L);
    SWIG_Lua_NewPointerObj(L, s_pTexture, SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__Texture2D"), 0);
    lua_setglobal(L, "Texture");
    SWIG_Lua_NewPointerObj(L, s_pTexture, SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__TextureBase"), 0);
    lua_setglobal(L, "Base");
    return L;
  }();
  return s_pState;
}

void RunLoop(benchmark::State& state, const char* body) { qvbench::RunLuaLoop(state, State(), body, kCalls); }

void BM_ClientGetWidth(benchmark::State& state) {
  RunLoop(state, "local t, s = Base, 0 for i = 1, n do s = s + t:GetWidth() end");
}
void BM_RawGetWidth(benchmark::State& state) {
  RunLoop(state, "local t, s = RawTexture(), 0 for i = 1, n do s = s + t:GetWidth() end");
}

void BM_ClientGetWidthThroughCast(benchmark::State& state) {
  RunLoop(state, "local t, s = Texture, 0 for i = 1, n do s = s + t:GetWidth() end");
}

}  // namespace

BENCHMARK(BM_ClientGetWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGetWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientGetWidthThroughCast)->Unit(benchmark::kMillisecond);

QV_BENCH_PAIR(BM_ClientGetWidth, BM_RawGetWidth);
QV_BENCH_PAIR(BM_ClientGetWidthThroughCast, BM_ClientGetWidth);
