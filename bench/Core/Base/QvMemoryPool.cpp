// Resident memory after a scene of 1,000,000 objects is made and torn down from a script: the
// objects, their userdata and the script table holding them go; the object table and the
// userdata-record pool stay, as they must. Beside it, the same number of plain blocks of an
// object's size made and freed while one block of records the size of the pool stays. Reported
// as counters: resident megabytes before, at the peak and after, and what stays above before.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Core/Object/QvObject.h"
#include "Core/QvObjectSystem.h"
#include "Core/Script/QvLuaRuntime.h"
#include "Core/Script/QvScriptEngine.h"

#include <lua.hpp>
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

constexpr int kObjects = 1000000;

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void Run(benchmark::State& state, lua_State* L, const char* code) {
  if (luaL_dostring(L, code) == LUA_OK) return;
  state.SkipWithError(lua_tostring(L, -1));
  lua_pop(L, 1);
}

void Report(benchmark::State& state, double before, double peak, double after) {
  state.counters["MB_before"] = before;
  state.counters["MB_peak"] = peak;
  state.counters["MB_after"] = after;
  state.counters["MB_kept"] = after - before;
}

void BM_PlainBlocksMadeAndFreed(benchmark::State& state) {
  for (auto _ : state) {
    const double before = ResidentMegabytes();
    std::unique_ptr<swig_lua_ud_node[]> records(new swig_lua_ud_node[kObjects]());
    std::vector<char*> blocks(kObjects);
    for (char*& block : blocks) block = new char[sizeof(QvObject)]();
    const double peak = ResidentMegabytes();
    for (char* block : blocks) delete[] block;
    blocks = {};
    benchmark::DoNotOptimize(records.get());
    Report(state, before, peak, ResidentMegabytes());
  }
}
BENCHMARK(BM_PlainBlocksMadeAndFreed)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScriptSceneMadeAndTornDown(benchmark::State& state) {
  InitObjectSystem();
  lua_State* L = g_pScriptEngine->Runtime();
  for (auto _ : state) {
    Run(state, L, "collectgarbage() collectgarbage()");
    const double before = ResidentMegabytes();
    Run(state, L, "scene = {} for i = 1, 1000000 do scene[i] = QvCore.CreateObject('QvObject') end");
    const double peak = ResidentMegabytes();
    Run(state, L, "for i = 1, #scene do QvCore.DestroyObject(scene[i]) end QvCore.DestroyPendingObjects()"
               " scene = nil collectgarbage() collectgarbage()");
    Report(state, before, peak, ResidentMegabytes());
  }
  UnitObjectSystem();
}
BENCHMARK(BM_ScriptSceneMadeAndTornDown)->Iterations(1)->Unit(benchmark::kMillisecond);

QV_BENCH_PAIR(BM_ScriptSceneMadeAndTornDown, BM_PlainBlocksMadeAndFreed);

}  // namespace
