// The QvCore module: 100,000 script calls of QvCore.GetTime and of Vec3 addition beside the same
// work as raw lua_CFunctions in the same Lua state; the attribute chain go.m_tmLocal.trans.x
// beside the same chain of plain tables; an overloaded call (Lerp) beside a one-form one (ATan2);
// and one object-system start and stop beside a bare Lua state opened and closed.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"
#include "bench/support/QvLuaLoop.h"

#include <chrono>
#include <new>

#include "Core/Script/QvCore/QvCore_LuaWrap.h"
#include "Core/Base/QvLog.h"
#include "Core/QvObjectSystem.h"
#include "Core/Script/QvScriptEngine.h"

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

double g_dStartSeconds = 0;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The started object system's Lua state, with the raw functions beside the module.
lua_State* State() {
  static lua_State* s_pState = [] {
    auto start = std::chrono::steady_clock::now();
    InitObjectSystem();
    g_dStartSeconds = Seconds(start);
    lua_State* L = g_pScriptEngine->Runtime();
    lua_register(L, "RawGetTime", &RawGetTime);
    lua_register(L, "RawVec", &RawVecNew);
    luaL_newmetatable(L, "RawVec3");
    lua_pushcfunction(L, &RawVecAdd);
    lua_setfield(L, -2, "__add");
    lua_pop(L, 1);
    return L;
  }();
  return s_pState;
}

void RunLoop(benchmark::State& state, const char* body) { qvbench::RunLuaLoop(state, State(), body, kCalls); }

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

void BM_QvCoreAttributeChain(benchmark::State& state) {
  RunLoop(state, "local go = QvCore.CreateObject('QvGameObject') local s = 0"
                 " for i = 1, n do s = s + go.m_tmLocal.trans.x end QvCore.DestroyObject(go)");
}
void BM_PlainTableChain(benchmark::State& state) {
  RunLoop(state, "local go = { m_tmLocal = { trans = { x = 0 } } } local s = 0"
                 " for i = 1, n do s = s + go.m_tmLocal.trans.x end");
}

void BM_QvCoreOverloadedLerp(benchmark::State& state) {
  RunLoop(state, "local f = QvCore.Lerp for i = 1, n do f(0, 1, 0.5) end");
}
void BM_QvCoreSingleFormATan2(benchmark::State& state) {
  RunLoop(state, "local f = QvCore.ATan2 for i = 1, n do f(0, 1) end");
}

// Start and stop run once per process: the first benchmark reports the start that State() timed,
// the last one times the stop.
void BM_ObjectSystemStart(benchmark::State& state) {
  State();
  for (auto _ : state) state.SetIterationTime(g_dStartSeconds);
}
void BM_ObjectSystemStop(benchmark::State& state) {
  State();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    UnitObjectSystem();
    state.SetIterationTime(Seconds(start));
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

BENCHMARK(BM_ObjectSystemStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLuaStateOpenClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QvCoreGetTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGetTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QvCoreVec3Add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawVec3Add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QvCoreAttributeChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QvCoreOverloadedLerp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QvCoreSingleFormATan2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectSystemStop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

QV_BENCH_PAIR(BM_ObjectSystemStart, BM_BareLuaStateOpenClose);
QV_BENCH_PAIR(BM_QvCoreGetTime, BM_RawGetTime);
QV_BENCH_PAIR(BM_QvCoreVec3Add, BM_RawVec3Add);
QV_BENCH_PAIR(BM_QvCoreAttributeChain, BM_PlainTableChain);
QV_BENCH_PAIR(BM_QvCoreOverloadedLerp, BM_QvCoreSingleFormATan2);
