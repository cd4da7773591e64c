// Script components beside the same work done straight on the Lua state: 1,000 components ticked
// against a Lua loop calling t:Tick() over 1,000 tables; a new instance of a 20-field class (the
// class table written as text and run again) against a C++ deep copy of the class table; saving a
// 10,000-entry table in the Lua-text form against a plain lua_next writer without its guards.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Core/IO/QvFileSystem.h"
#include "Core/Script/QvScriptEngine.h"
#include "Core/Script/QvLuaBridge.h"
#include "Core/Script/QvLuaText.h"
#include "Core/QvPropertyTypes.h"
#include "Core/Script/QvScriptComponent.h"

using namespace nsQV;

namespace {

// The Lua chunk in BM_LuaLoopTick spells the same 1000 out as a literal, so the two numbers must
// change together or its items per second come out wrong.
constexpr int kComponents = 1000;

const char* kEnemy = R"(
Enemy = {n = 0}
function Enemy:Tick() self.n = self.n + 1 end
function Enemy:Destroy() end
)";
// Twenty data fields: tags, name, ok and f1 to f17, which run from 0.25 to 4.25. The nested tags
// table is what makes DeepCopy recurse.
const char* kWide = R"(
Wide = {tags = {a = 1, b = 2}, name = 'wide', ok = true}
for i = 1, 17 do Wide['f' .. i] = i * 0.25 end
function Wide:Destroy() end
)";

// Any name but "Enemy.lua" gets the text of Wide, so a third class needs a case of its own here.
// The length leaves out the terminating zero.
bool LoadFromMemory(const char* name, QvIStream* stream) {
  const char* text = std::strcmp(name, "Enemy.lua") == 0 ? kEnemy : kWide;
  stream->CreateData(uint32_t(std::strlen(text)), text);
  return true;
}

// The static pointer makes the setup run once per process, so all the benchmarks here share one
// Lua state and its globals. The loader goes in before the classes are registered, because their
// two file names are answered from memory.
lua_State* Start() {
  static lua_State* L = nullptr;
  if (L) return L;
  QvObject::GInitArrays();
  InitPropertyClasses();
  EnableDeferredDestroyObject(false);
  InitPortLuaSystem();
  L = g_pScriptEngine->Runtime();
  QvFileSystem::SetFileLoader(nullptr, LoadFromMemory);
  RegistScriptClass("Enemy", "Enemy.lua");
  RegistScriptClass("Wide", "Wide.lua");
  return L;
}

void BM_ScriptComponentTick(benchmark::State& state) {
  Start();
  std::vector<QvScriptComponent*> components;
  for (int i = 0; i < kComponents; ++i) {
    QvObject* owner = CreateObject(QvObject::StaticGetNativeClassName(), "Enemy");
    components.push_back(AsScriptComponent(owner->FindComponent("Enemy")));
  }
  // Creating the owners stays outside the timed loop. One iteration makes 1,000 CustomTick calls,
  // so the item rate counts single ticks, not passes over the vector.
  for (auto _ : state) {
    for (QvScriptComponent* component : components) component->CustomTick();
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
  // The owners were created above and the components were only looked up on them, so it is the
  // owner that is destroyed.
  for (QvScriptComponent* component : components) DestroyObject(component->GetOwner());
}
BENCHMARK(BM_ScriptComponentTick);

void BM_LuaLoopTick(benchmark::State& state) {
  lua_State* L = Start();
  // The list is a local that TickAll keeps alive as an upvalue, so the 1,000 tables outlast the
  // chunk and the loop reads them without a global lookup.
  luaL_dostring(L, R"(
    local list = {}
    for i = 1, 1000 do list[i] = setmetatable({n = 0}, Enemy) end
    function TickAll() for i = 1, #list do local t = list[i] t:Tick() end end)");
  lua_getglobal(L, "TickAll");
  // luaL_ref pops the function and keeps it in the registry. Each iteration then fetches it by
  // integer, which keeps the lookup of the global's name out of the timing.
  const int tickAll = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, tickAll);
    lua_pcall(L, 0, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
  luaL_unref(L, LUA_REGISTRYINDEX, tickAll);
}
BENCHMARK(BM_LuaLoopTick);

void BM_InstanceFromText(benchmark::State& state) {
  Start();
  // One component serves all the iterations, so only InitScript is timed and not the creation of
  // the component.
  QvScriptComponent* component = static_cast<QvScriptComponent*>(CreateComponent("QvScriptComponent"));
  for (auto _ : state) benchmark::DoNotOptimize(component->InitScript("Wide"));
  DestroyObject(component);
}
BENCHMARK(BM_InstanceFromText);

// Copies the table at `from` into a new table on top, nested tables too.
void DeepCopy(lua_State* L, int from) {
  // `from` has to be an absolute index: the pushes below move the top, and a relative index would
  // soon point at another slot.
  lua_newtable(L);
  lua_pushnil(L);
  while (lua_next(L, from)) {
    // The key's type is tested before lua_tostring, which would turn a number key into a string in
    // place and confuse lua_next. Following an __index that leads back to its own class would
    // recurse without end. Functions are left out too, as the copy gets the class for its
    // metatable.
    const bool link = lua_type(L, -2) == LUA_TSTRING && !std::strcmp(lua_tostring(L, -2), "__index");
    if (link || lua_type(L, -1) == LUA_TFUNCTION) {
      lua_pop(L, 1);
      continue;
    }
    // With `from` at 1, the new table is at 2, the key at 3, the value at 4 and this second key at
    // 5. A nested table is thus copied from index 5 - 1 = 4 and its copy lands at 6, from where -5
    // is the new table at 2. lua_rawset pops the upper pair, and popping the value leaves the key
    // that lua_next needs.
    lua_pushvalue(L, -2);
    if (lua_istable(L, -2))
      DeepCopy(L, lua_gettop(L) - 1);
    else
      lua_pushvalue(L, -2);
    lua_rawset(L, -5);
    lua_pop(L, 1);
  }
}

void BM_InstanceDeepCopy(benchmark::State& state) {
  lua_State* L = Start();
  const int wide = GetScriptClass("Wide");
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, wide);
    DeepCopy(L, lua_gettop(L));
    // The class lies under the copy, so it is pushed again to become the copy's metatable.
    // luaL_ref then takes the copy off and the pop removes the class, which leaves the stack as it
    // was before the iteration. Releasing the reference keeps the registry from growing and leaves
    // the copy to the collector.
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
  }
}
BENCHMARK(BM_InstanceDeepCopy);

// Leaves one table on top of the stack for the caller to pop: 5,000 array entries and 5,000 string
// keys, such as t[1] = 0.5 and t.key1 = 'value 1'.
void PushBigTable(lua_State* L) {
  luaL_dostring(L, R"(
    local t = {}
    for i = 1, 5000 do t[i] = i * 0.5 t['key' .. i] = 'value ' .. i end
    return t)");
}

void BM_SaveTable(benchmark::State& state) {
  lua_State* L = Start();
  PushBigTable(L);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = SerializeTableText(L, -1, NullExcludeTableNames);
    // The table doesn't change between iterations, so the size of the last text stands for each of
    // them in the byte rate.
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
  lua_pop(L, 1);
}
BENCHMARK(BM_SaveTable);

// The same walk writing keys and values with printf and a byte-wise quote, no guards.
void PlainSave(lua_State* L, int t, std::string& out) {
  char text[64];
  out += '{';
  lua_pushnil(L);
  while (lua_next(L, t)) {
    // Number keys are written as integers and string keys bare, so the keys must be whole numbers
    // or valid Lua names, and values numbers or strings, as in PushBigTable. Its first entries
    // come out as [1]=0.5, and key1="value 1", in whatever order lua_next gives them.
    if (lua_type(L, -2) == LUA_TNUMBER) {
      std::snprintf(text, sizeof text, "[%d]=", int(lua_tonumber(L, -2)));
      out += text;
    } else {
      out += lua_tostring(L, -2);
      out += '=';
    }
    if (lua_type(L, -1) == LUA_TNUMBER) {
      // Seventeen significant digits are enough to read any double back unchanged.
      std::snprintf(text, sizeof text, "%.17g", lua_tonumber(L, -1));
      out += text;
    } else {
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      out += '"';
      for (size_t i = 0; i < n; ++i) {
        // In a Lua string a backslash before a real line break stands for that line break, so all
        // three characters take the same prefix.
        if (s[i] == '"' || s[i] == '\\' || s[i] == '\n') out += '\\';
        out += s[i];
      }
      out += '"';
    }
    out += ',';
    lua_pop(L, 1);
  }
  out += '}';
}

void BM_SaveTablePlain(benchmark::State& state) {
  lua_State* L = Start();
  PushBigTable(L);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text("return ");
    // PlainSave pushes keys while it walks, so it gets the table's absolute index and not -1.
    PlainSave(L, lua_gettop(L), text);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
  lua_pop(L, 1);
}
BENCHMARK(BM_SaveTablePlain);

}  // namespace

QV_BENCH_PAIR(BM_ScriptComponentTick, BM_LuaLoopTick);
QV_BENCH_PAIR(BM_InstanceFromText, BM_InstanceDeepCopy);
QV_BENCH_PAIR(BM_SaveTable, BM_SaveTablePlain);
