// The QvCore module: 100,000 script calls of QvCore.GetTime and of Vec3 addition beside the same
// work as raw lua_CFunctions in the same Lua state, and one object-system start and stop beside
// a bare Lua state with its libraries opened and closed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <new>

#include "Core/QvCore_LuaWrap.h"
#include "Core/QvLog.h"
#include "Core/QvObjectSystem.h"
#include "Core/QvScriptEngine.h"

using namespace nsQV;

namespace {

constexpr int kCalls = 100000;

int RawGetTime(lua_State* L) {
  lua_pushnumber(L, GetTime());
  return 1;
}

// The raw vector: the struct inside the userdata, nothing checked.
int RawVecNew(lua_State* L) {
  new (lua_newuserdata(L, sizeof(Vec3)))
      Vec3(float(lua_tonumber(L, 1)), float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)));
  luaL_setmetatable(L, "RawVec3");
  return 1;
}

int RawVecAdd(lua_State* L) {
  const Vec3& a = *static_cast<Vec3*>(lua_touserdata(L, 1));
  const Vec3& b = *static_cast<Vec3*>(lua_touserdata(L, 2));
  new (lua_newuserdata(L, sizeof(Vec3))) Vec3(a + b);
  luaL_setmetatable(L, "RawVec3");
  return 1;
}

lua_State* State() {
  static lua_State* s_pState = [] {
    QvIScriptEngine* engine = QvIScriptEngine::CreateScriptEngine();
    engine->Init();
    lua_State* L = engine->Runtime();
    luaopen_QvCore(L);
    lua_settop(L, 0);
    lua_register(L, "RawGetTime", &RawGetTime);
    lua_register(L, "RawVec", &RawVecNew);
    luaL_newmetatable(L, "RawVec3");
    lua_pushcfunction(L, &RawVecAdd);
    lua_setfield(L, -2, "__add");
    lua_pop(L, 1);
    InitTime();
    return L;
  }();
  return s_pState;
}

// Compiles the loop once; each iteration of the benchmark runs it.
void RunLoop(benchmark::State& state, const char* body) {
  lua_State* L = State();
  std::string code = std::string("local n = ...  return function() ") + body + " end";
  luaL_loadstring(L, code.c_str());
  lua_pushinteger(L, kCalls);
  lua_call(L, 1, 1);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_call(L, 0, 0);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_QvCoreGetTime(benchmark::State& state) {
  RunLoop(state, "local f = QvCore.GetTime for i = 1, n do f() end");
}
void BM_RawGetTime(benchmark::State& state) { RunLoop(state, "local f = RawGetTime for i = 1, n do f() end"); }

void BM_QvCoreVec3Add(benchmark::State& state) {
  RunLoop(state, "local a, b = QvCore.Vec3(1, 2, 3), QvCore.Vec3(4, 5, 6) for i = 1, n do local c = a + b end");
}
void BM_RawVec3Add(benchmark::State& state) {
  RunLoop(state, "local a, b = RawVec(1, 2, 3), RawVec(4, 5, 6) for i = 1, n do local c = a + b end");
}

// Start and stop run once per process; the benchmark times that one run by hand.
void BM_ObjectSystemStartStop(benchmark::State& state) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    InitObjectSystem();
    UnitObjectSystem();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
void BM_BareLuaStateOpenClose(benchmark::State& state) {
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_close(L);
  }
}

}  // namespace

// Start and stop first: the call benchmarks then keep a script engine of their own.
BENCHMARK(BM_ObjectSystemStartStop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLuaStateOpenClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QvCoreGetTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGetTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QvCoreVec3Add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawVec3Add)->Unit(benchmark::kMillisecond);
