// A command round trip on a game object ("Exit" on one state's instance, "Enter" on the other's)
// beside the same two method calls made with the raw Lua API on the same instances.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <lua.hpp>

#include "Core/IO/QvFileSystem.h"
#include "Core/Script/QvScriptEngine.h"
#include "Core/Scene/QvGameObject.h"
#include "Core/Script/QvLuaBridge.h"
#include "Core/QvPropertyTypes.h"

using namespace nsQV;

namespace {

// Two states that count their events; "go" leads from A to B, "back" from B to A.
QvGameObject* StartGameObject() {
  static QvGameObject* s_pGameObject = [] {
    QvObject::GInitArrays();
    InitPropertyClasses();
    InitPortLuaSystem();
    char folder[] = "/tmp/qv_states_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    QvFileSystem::SetResourcePath((std::string(folder) + "/").c_str());
    for (const char* name : {"A", "B"}) {
      const std::string path = std::string(folder) + "/" + name + ".lua";
      FILE* file = std::fopen(path.c_str(), "w");
      std::fprintf(file,
                   "%s = {n = 0}\n"
                   "function %s:Exit() self.n = self.n + 1 end\n"
                   "function %s:Enter(arg) self.n = self.n + 1 end\n",
                   name, name, name);
      std::fclose(file);
      if (!RegistScriptClass(name, (std::string(name) + ".lua").c_str())) std::abort();
      std::remove(path.c_str());  // registered classes keep no hold on their files
    }
    rmdir(folder);
    auto* go = static_cast<QvGameObject*>(CreateObject("QvGameObject"));
    if (!go->AddState("A") || !go->AddState("B")) std::abort();
    go->AddTransition("go", "A", "B");
    go->AddTransition("back", "B", "A");
    return go;
  }();
  return s_pGameObject;
}

void BM_ExecuteCmdRoundTrip(benchmark::State& state) {
  QvGameObject* go = StartGameObject();
  const TName forth("go"), back("back");
  for (auto _ : state) {
    go->ExecuteCmd(forth);
    go->ExecuteCmd(back);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ExecuteCmdRoundTrip);

void CallMethod(lua_State* L, int instance, const char* method, int nargs) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, instance);
  lua_getfield(L, -1, method);
  lua_insert(L, -2);
  if (nargs == 2) lua_pushnil(L);
  if (lua_pcall(L, nargs, 0, 0) != LUA_OK) lua_pop(L, 1);
}

void BM_RawExitAndEnterCalls(benchmark::State& state) {
  QvGameObject* go = StartGameObject();
  lua_State* L = g_pScriptEngine->Runtime();
  const int a = go->FindState("A")->GetScript(), b = go->FindState("B")->GetScript();
  for (auto _ : state) {
    CallMethod(L, a, "Exit", 1);
    CallMethod(L, b, "Enter", 2);
    CallMethod(L, b, "Exit", 1);
    CallMethod(L, a, "Enter", 2);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RawExitAndEnterCalls);

}  // namespace

QV_BENCH_PAIR(BM_ExecuteCmdRoundTrip, BM_RawExitAndEnterCalls);
