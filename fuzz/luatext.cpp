// Saved Lua texts through the text reader, in a fresh state of bounded memory per input. A text
// the reader accepts runs no Lua code (only the rebuild calls it names, here one that keeps its
// arguments), leaves exactly its table on the stack, and writes back to a text the reader
// accepts again, into a table equal to the first entry by entry, which writes a text as long
// (the entries may come in another order). A refused text leaves the stack as it was. Closing the
// state gives back every byte it took.
#include <lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/Script/QvLuaText.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

// A state may take this much; past it allocations fail, as on a device out of memory.
constexpr size_t kStateBytes = 64u << 20;

struct Budget {
  size_t nUsed = 0;
};

void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
  Budget& budget = *static_cast<Budget*>(ud);
  const size_t nOld = ptr ? osize : 0;
  if (nsize == 0) {
    budget.nUsed -= nOld;
    std::free(ptr);
    return nullptr;
  }
  if (nsize > nOld && budget.nUsed - nOld + nsize > kStateBytes) return nullptr;
  void* block = std::realloc(ptr, nsize);
  if (block) budget.nUsed = budget.nUsed - nOld + nsize;
  return block;
}

// Lua functions called while the reader ran.
int s_nLuaCalls = 0;

void CountLuaCalls(lua_State* L, lua_Debug* ar) {
  if (lua_getinfo(L, "S", ar) && ar->what[0] != 'C') ++s_nLuaCalls;
}

// "Keep(...)": a userdata holding its arguments, whose Serialize writes the call again.
int KeepSerialize(lua_State* L) {
  lua_getuservalue(L, 1);
  std::string text = "Keep(";
  const int n = int(lua_rawlen(L, -1));
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += ',';
    lua_rawgeti(L, -1, i);
    if (lua_type(L, -1) == LUA_TNUMBER) {
      char number[40];
      std::snprintf(number, sizeof number, "%.17g", lua_tonumber(L, -1));
      text += number;
    } else {
      lua_getglobal(L, "string");
      lua_getfield(L, -1, "format");
      lua_pushliteral(L, "%q");
      lua_pushvalue(L, -4);
      lua_call(L, 2, 1);
      text += lua_tostring(L, -1);
      lua_pop(L, 2);
    }
    lua_pop(L, 1);
  }
  text += ')';
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int Keep(lua_State* L) {
  const int n = lua_gettop(L);
  lua_newuserdata(L, 1);
  lua_createtable(L, n, 0);
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, i);
    lua_rawseti(L, -2, i);
  }
  lua_setuservalue(L, -2);
  luaL_setmetatable(L, "FuzzKeep");
  return 1;
}

lua_State* NewState(Budget& budget) {
  lua_State* L = lua_newstate(Allocate, &budget);
  if (!L) return nullptr;
  luaL_openlibs(L);
  CaptureStringFormat(L);
  luaL_newmetatable(L, "FuzzKeep");
  lua_newtable(L);
  lua_pushcfunction(L, KeepSerialize);
  lua_setfield(L, -2, "Serialize");
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, Keep);
  lua_setfield(L, -2, "Keep");
  lua_setglobal(L, "FuzzRebuild");
  return L;
}

// Entries the writer leaves out by design: a class's own tables and an instance's owners.
bool LeftOut(lua_State* L, int key, int value) {
  if (lua_type(L, key) != LUA_TSTRING) return false;
  const std::string name = lua_tostring(L, key);
  if (lua_istable(L, value)) return name == "__index" || name == "UnSerializeFields";
  if (lua_isuserdata(L, value)) return name == "gameObject" || name == "stateObject";
  return false;
}

std::string SerializeText(lua_State* L, int index) {
  lua_getfield(L, index, "Serialize");
  lua_pushvalue(L, index);
  lua_call(L, 1, 1);
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return text;
}

bool Same(lua_State* L, int a, int b);

// Every entry of a the writer keeps is in b alike.
bool Within(lua_State* L, int a, int b) {
  lua_pushnil(L);
  while (lua_next(L, a)) {
    const int value = lua_gettop(L);
    if (!LeftOut(L, value - 1, value)) {
      lua_pushvalue(L, value - 1);
      lua_rawget(L, b);
      const bool same = Same(L, value, lua_gettop(L));
      lua_pop(L, 1);
      if (!same) {
        lua_pop(L, 2);
        return false;
      }
    }
    lua_pop(L, 1);
  }
  return true;
}

bool Same(lua_State* L, int a, int b) {
  if (lua_type(L, a) != lua_type(L, b)) return false;
  switch (lua_type(L, a)) {
    case LUA_TNUMBER: {
      const double x = lua_tonumber(L, a), y = lua_tonumber(L, b);
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    case LUA_TTABLE: return Within(L, a, b) && Within(L, b, a);
    case LUA_TUSERDATA: return SerializeText(L, a) == SerializeText(L, b);
    default: return lua_rawequal(L, a, b) != 0;
  }
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    Budget budget;
    lua_State* L = NewState(budget);
    for (const char* build :
         {"return {}", "return {a=1,b='two',c=true,[3]=-0.5,[\"not a name\"]={x={y={}}}}",
          "return {n=0/0,p=1/0,m=-1/0,[1e300]=1e-300,[2^31]=7,s='\\0\\1\\n\\\"\\\\\\127\\255'}",
          "return {v=FuzzRebuild.Keep(1.5,'x',0/0,-1/0),list={1,2,3,{4}}}"}) {
      QV_ASSERT(luaL_dostring(L, build) == LUA_OK);
      const std::string text = SerializeTableText(L, -1, NullExcludeTableNames);
      lua_pop(L, 1);
      seeds.emplace_back(text.begin(), text.end());
    }
    lua_close(L);
    return seeds;
  }();
  return s_seeds;
}

void Start() { AddLuaTextRebuild("Keep", "FuzzRebuild", "Keep"); }

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes copy(data, data + size);  // exactly the input's bytes, so a read past them is seen
  const char* text = copy.empty() ? nullptr : reinterpret_cast<const char*>(copy.data());
  Budget budget;
  lua_State* L = NewState(budget);
  QV_ASSERT(L != nullptr);
  s_nLuaCalls = 0;
  lua_sethook(L, CountLuaCalls, LUA_MASKCALL, 0);
  std::string error;
  const bool loaded = LoadLuaText(L, text, size, "fuzz", error);
  lua_sethook(L, nullptr, 0, 0);
  QV_ASSERT(s_nLuaCalls == 0);
  QV_ASSERT(lua_gettop(L) == (loaded ? 1 : 0));
  QV_ASSERT(loaded || !error.empty());
  if (loaded) {
    QV_ASSERT(lua_istable(L, 1));
    const std::string written = SerializeTableText(L, 1, NullExcludeTableNames);
    QV_ASSERT(LoadLuaText(L, written.data(), written.size(), "rewritten", error));
    QV_ASSERT(lua_gettop(L) == 2 && Same(L, 1, 2));
    QV_ASSERT(SerializeTableText(L, 2, NullExcludeTableNames).size() == written.size());
  }
  lua_close(L);
  QV_ASSERT(budget.nUsed == 0);
  return 0;
}
