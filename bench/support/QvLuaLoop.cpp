/*
 * Compiles the body once into a closure pinned in the registry, then times only fetching and
 * calling it.
 */
#include "bench/support/QvLuaLoop.h"

#include <string>

#include <lua.hpp>

namespace qvbench {

void RunLuaLoop(benchmark::State& state, lua_State* L, const char* body, int nCalls) {
  const std::string code = std::string("local n = ...  return function() ") + body + " end";
  luaL_loadstring(L, code.c_str());
  lua_pushinteger(L, nCalls);
  lua_call(L, 1, 1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_call(L, 0, 0);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  // The body must loop n times itself for this rate to hold.
  state.SetItemsProcessed(state.iterations() * nCalls);
}

}  // namespace qvbench
