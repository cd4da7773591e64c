// Script chunks through the script engine, as the game runs them: a chunk through do_buffer, or
// a script class file through its registration, and then an object built on the class, saved,
// loaded back, given its "Create" and destroyed. The engine's state is the process's one, with
// the QvCore module; each input runs within an instruction and a memory budget, and the globals
// it changes are put back afterwards, so that every input starts from the same state. Running
// leaves the stack as it was; a class registers only as a table of that name, indexed by itself;
// an object built on it saves a record that loads whole into an object that saves again, and
// destroying both leaves no object behind.
//
// Precompiled chunks are left out: Lua 5.2 runs them unchecked, so damaged bytecode is not a
// fault of the engine's.
//
// Input: a selector byte (even: a chunk, odd: a class file), then the text.
#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Core/IO/QvFileSystem.h"
#include "Core/Object/QvGC.h"
#include "Core/QvObjectSystem.h"
#include "Core/Script/QvScriptComponent.h"
#include "Core/Script/QvScriptEngine.h"
#include "fuzz/FuzzObjects.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

constexpr int kInstructionBudget = 200000;
constexpr long kMemoryBudget = 64l << 20;
const char* const kClassName = "FuzzClass";
const char* const kClassFile = "Src/FuzzClass.lua";

const uint8_t* s_pText = nullptr;
size_t s_nTextSize = 0;

bool LoadText(const char*, QvIStream* stream) {
  qvfuzz::Fill(*stream, s_pText, s_nTextSize);
  return true;
}

// What the state holds beyond what it held when the input began.
long s_nGrowth = 0;
lua_Alloc s_pEngineAlloc = nullptr;
void* s_pEngineAllocData = nullptr;

void* BudgetAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  const long before = ptr ? long(osize) : 0;
  if (nsize > size_t(before) && s_nGrowth + long(nsize) - before > kMemoryBudget) return nullptr;
  void* block = s_pEngineAlloc(ud, ptr, osize, nsize);
  if (block || nsize == 0) s_nGrowth += long(nsize) - before;
  return block;
}

void OutOfInstructions(lua_State* L, lua_Debug*) { luaL_error(L, "out of instructions"); }

lua_State* State() { return g_pScriptEngine->Runtime(); }

// The globals and the fields of the tables among them (the libraries, QvCore), as they were.
struct Snapshot {
  int nGlobals = LUA_NOREF;
  int nFields = LUA_NOREF;  // library table -> copy of its fields
};
Snapshot s_Snapshot;

// A shallow copy of the table at idx, pushed.
void PushCopy(lua_State* L, int idx) {
  idx = lua_absindex(L, idx);
  lua_newtable(L);
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -4);
  }
}

// Makes the table at target hold exactly the entries of the table at source.
void RestoreTable(lua_State* L, int target, int source) {
  target = lua_absindex(L, target);
  source = lua_absindex(L, source);
  std::vector<int> keys;
  lua_pushnil(L);
  while (lua_next(L, target)) {
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_rawget(L, source);
    const bool gone = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (gone) {
      lua_pushvalue(L, -1);
      keys.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
  }
  for (int key : keys) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, key);
    lua_pushnil(L);
    lua_rawset(L, target);
    luaL_unref(L, LUA_REGISTRYINDEX, key);
  }
  lua_pushnil(L);
  while (lua_next(L, source)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, target);
  }
}

void TakeSnapshot(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  PushCopy(L, -1);
  lua_newtable(L);
  lua_pushnil(L);
  while (lua_next(L, -3)) {
    if (lua_istable(L, -1)) {
      PushCopy(L, -1);
      lua_rawset(L, -4);
    } else {
      lua_pop(L, 1);
    }
  }
  s_Snapshot.nFields = luaL_ref(L, LUA_REGISTRYINDEX);
  s_Snapshot.nGlobals = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
}

void RestoreSnapshot(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_rawgeti(L, LUA_REGISTRYINDEX, s_Snapshot.nGlobals);
  RestoreTable(L, -2, -1);
  lua_pop(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, s_Snapshot.nFields);
  lua_pushnil(L);
  while (lua_next(L, -2)) RestoreTable(L, -2, -1), lua_pop(L, 1);
  lua_pop(L, 2);
}

void Start() {
  InitObjectSystem();
  EnableDeferredDestroyObject(false);
  qvfuzz::KeepObjectsReachableAtExit();
  QvFileSystem::SetFileLoader(nullptr, LoadText);
  lua_State* L = State();
  // What would reach outside the process or end it.
  QV_ASSERT(luaL_dostring(L, "io = nil package.loadlib = nil for _, f in ipairs{'execute', 'exit', 'remove', "
                             "'rename', 'tmpname', 'getenv'} do os[f] = nil end") == LUA_OK);
  s_pEngineAlloc = lua_getallocf(L, &s_pEngineAllocData);
  lua_setallocf(L, BudgetAlloc, s_pEngineAllocData);
  TakeSnapshot(L);
}

Bytes Tagged(uint8_t selector, const char* text) {
  Bytes seed(1, selector);
  seed.insert(seed.end(), text, text + std::strlen(text));
  return seed;
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = {
      Tagged(0, "local t = {} for i = 1, 10 do t[i] = i * i end x = #t"),
      Tagged(0, "error('on purpose')"),
      Tagged(0, "local function f(n) if n < 2 then return n end return f(n - 1) + f(n - 2) end y = f(12)"),
      Tagged(0, "local s = string.rep('ab', 100) z = s:gsub('a', '%%1') .. string.format('%5.2f', 1/3)"),
      Tagged(0, "local o = QvCore and QvCore.CreateObject and QvCore.CreateObject('QvObject') if o then QvCore.DestroyObject(o) end"),
      Tagged(1, "FuzzClass = {hp = 10, name = 'orc', tags = {boss = false, [2] = 3.5}, list = {1, 2, 3}}\n"
                "function FuzzClass:Create() self.hp = self.hp + 1 end\n"
                "function FuzzClass:Destroy() self.hp = 0 end\n"),
      Tagged(1, "FuzzClass = {UnSerializeFields = {'cache'}, cache = {}, n = 1}\n"
                "function SetDefaultField(self, class) self.n = 2 end\n"),
      Tagged(1, "FuzzClass = 7"),
      Tagged(1, "local broken = {"),
  };
  return s_seeds;
}

void Class(lua_State* L) {
  if (!RegistScriptClass(kClassName, kClassFile)) {
    QV_ASSERT(GetScriptClass(kClassName) == InvalidScriptObj);
    return;
  }
  // Raw reads: a script may have given the globals or the class a metatable.
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushstring(L, kClassName);
  lua_rawget(L, -2);
  QV_ASSERT(lua_istable(L, -1));
  lua_pushliteral(L, "__index");
  lua_rawget(L, -2);
  QV_ASSERT(lua_rawequal(L, -1, -2));
  lua_pop(L, 3);

  const uint32_t live = GetLiveObjectCount();
  QvObject* object = CreateObject("QvObject", kClassName);
  QV_ASSERT(object != nullptr);
  QvDataBuffer record;
  QvBinWriter writer(&record);
  if (writer.DumpObject(object)) {
    QvBinReader reader(&record);
    QvObject* copy = reader.LoadObject();
    QV_ASSERT(copy != nullptr && !reader.IsFailed() && reader.Remaining() == 0);
    QvDataBuffer again;
    QvBinWriter rewriter(&again);
    QV_ASSERT(rewriter.DumpObject(copy));
    DestroyObject(copy);
  }
  QvScriptComponent::DeferredInvokeScriptComponentCreate();
  if (QvComponent* component = object->FindComponent(kClassName)) component->CustomTick();
  DestroyObject(object);
  QV_ASSERT(GetLiveObjectCount() == live);
  UnRegistScriptClass(kClassName);
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || (size > 1 && data[1] == LUA_SIGNATURE[0])) return 0;
  lua_State* L = State();
  const int top = lua_gettop(L);
  const Bytes text(data + 1, data + size);  // exactly the input's bytes
  s_pText = text.data();
  s_nTextSize = text.size();
  s_nGrowth = 0;
  const std::vector<QvObject*> before = qvfuzz::LiveObjects();
  lua_sethook(L, OutOfInstructions, LUA_MASKCOUNT, kInstructionBudget);
  if (data[0] % 2 == 0) {
    g_pScriptEngine->do_buffer(reinterpret_cast<const char*>(text.data()), text.size(), "fuzz");
  } else {
    Class(L);
  }
  // Objects the input made and kept go with it.
  for (QvObject* object : qvfuzz::LiveObjects()) {
    if (std::find(before.begin(), before.end(), object) == before.end()) DestroyObject(object);
  }
  lua_sethook(L, nullptr, 0, 0);
  QV_ASSERT(lua_gettop(L) == top);
  RestoreSnapshot(L);
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
