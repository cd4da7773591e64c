// Script calls through the binding runtime beside the same work done the plain way in the same
// Lua state: a bound method call against a raw lua_CFunction on an inline userdata (unchecked,
// and checked with luaL_checkudata on both operands as a careful hand binding does), an attribute
// read against a plain table field and against a raw __index function, a chain of member reads
// into a value the script owns against nested tables, an owned value result
// against a userdata holding the struct inline, a conversion through a 30-class hierarchy against
// direct type equality, and do_func against a cached function reference.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cstdio>
#include <new>
#include <utility>

#include "Core/Script/QvLuaBind.h"
#include "Core/Script/QvScriptEngine.h"

namespace bench {
// Trivially destructible, which is why the raw and checked metatables further down can do without
// a __gc: Lua frees the userdata block and nothing else needs releasing.
struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3() = default;
  Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec3 operator+(const Vec3& o) const { return Vec3(x + o.x, y + o.y, z + o.z); }
};
// Track holds a Span and Span holds a Vec3, all by value, so reading span.from.x steps through two
// inner structs of a single object.
struct Span {
  Vec3 from;
};
struct Track {
  Span span;
};
}  // namespace bench

QV_LUA_TYPE(bench::Vec3, "Vec3 *|bench::Vec3 *")
QV_LUA_TYPE(bench::Span, "Span *|bench::Span *")
QV_LUA_TYPE(bench::Track, "Track *|bench::Track *")

// A 30-class chain for conversions through long cast lists.
namespace bench {
// Each level derives from the one below, and the specialization for 0 ends the recursion.
// Level<29> therefore stands on top of 29 bases, 30 classes in all.
template <int N>
struct Level : Level<N - 1> {};
template <>
struct Level<0> {
  virtual ~Level() = default;
};
constexpr int kDeepest = 29;
}  // namespace bench

namespace nsQV {
// One partial specialization describes every level. Each names just its direct base, and level 0
// names none; the type Level<-1> is mentioned there but never instantiated, as conditional_t only
// picks between the two names.
template <int N>
struct QvLuaType<bench::Level<N>> {
  using Bases = std::conditional_t<N == 0, QvLuaBases<>, QvLuaBases<bench::Level<N - 1>>>;
  using Root = void;
  // Every N has its own static buffer, so the returned pointer stays valid and levels don't
  // overwrite each other. The longest name, bench::Level<29>, takes 16 characters and a terminator
  // of the 32 bytes.
  static const char* Name() {
    static char name[32];
    std::snprintf(name, sizeof name, "bench::Level<%d>", N);
    return name;
  }
  static const char* Readable() { return Name(); }
};
}  // namespace nsQV

using namespace nsQV;

namespace {

constexpr int kLoop = 1000;

int OpenBound(lua_State* L) {
  static QvLuaModule m("Bound", "bench::");
  // The module is static and its classes are declared once per process, while Open runs for every
  // Engine, since each one brings its own Lua state.
  static bool declared = false;
  if (!declared) {
    declared = true;
    m.Class<bench::Vec3>("Vec3")
        .Ctor<float, float, float>()
        .Attr("x", &bench::Vec3::x)
        .Method("Dot", &bench::Vec3::Dot)
        .Method("__add", &bench::Vec3::operator+, "operator +");
    m.Class<bench::Span>("Span").Ctor<>().Attr("from", &bench::Span::from);
    m.Class<bench::Track>("Track").Ctor<>().Attr("span", &bench::Track::span);
  }
  return m.Open(L);
}

// The raw forms: the struct lives inside the userdata, methods check nothing.
bench::Vec3* RawVec(lua_State* L, int index) { return static_cast<bench::Vec3*>(lua_touserdata(L, index)); }

// Copies the struct into memory that Lua owns. The metatable is found by name in the registry, so
// the Engine constructor must have created it before a script gets here.
void PushRaw(lua_State* L, const bench::Vec3& v) {
  new (lua_newuserdata(L, sizeof(bench::Vec3))) bench::Vec3(v);
  luaL_setmetatable(L, "RawVec3");
}

// lua_tonumber yields 0 for a missing or non-numeric argument. The constructors of the checked and
// indexed vectors also start from this function and then swap the metatable.
int RawNew(lua_State* L) {
  PushRaw(L, bench::Vec3(float(lua_tonumber(L, 1)), float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3))));
  return 1;
}

int RawDot(lua_State* L) {
  lua_pushnumber(L, RawVec(L, 1)->Dot(*RawVec(L, 2)));
  return 1;
}

int RawAdd(lua_State* L) {
  PushRaw(L, *RawVec(L, 1) + *RawVec(L, 2));
  return 1;
}

// luaL_checkudata compares the value's metatable with the one registered under this name and
// raises a Lua error on a mismatch, so it never returns null. CheckedDot and CheckedAdd pay for it
// twice per call, once per operand.
bench::Vec3* CheckedVec(lua_State* L, int index) {
  return static_cast<bench::Vec3*>(luaL_checkudata(L, index, "CheckedVec3"));
}

void PushChecked(lua_State* L, const bench::Vec3& v) {
  new (lua_newuserdata(L, sizeof(bench::Vec3))) bench::Vec3(v);
  luaL_setmetatable(L, "CheckedVec3");
}

int CheckedDot(lua_State* L) {
  lua_pushnumber(L, CheckedVec(L, 1)->Dot(*CheckedVec(L, 2)));
  return 1;
}

int CheckedAdd(lua_State* L) {
  PushChecked(L, *CheckedVec(L, 1) + *CheckedVec(L, 2));
  return 1;
}

// A raw __index for the attribute read: the key compared by hand.
int RawIndex(lua_State* L) {
  const char* key = lua_tostring(L, 2);
  // Testing the second character for the terminator accepts exactly "x" and not a longer key
  // starting with it. Any other key falls through to return 0, which the script sees as nil.
  if (key && key[0] == 'x' && key[1] == 0) {
    lua_pushnumber(L, RawVec(L, 1)->x);
    return 1;
  }
  return 0;
}

// The comma fold runs left to right, so Level<0> is declared first and each base precedes the
// class derived from it.
template <int... N>
void DeclareLevels(QvLuaModule& m, std::integer_sequence<int, N...>) {
  (m.Class<bench::Level<N>>(nsQV::QvLuaType<bench::Level<N>>::Name()), ...);
}

// A module of the chain; leaves userdata of every level in the global "levels".
void OpenLevels(lua_State* L) {
  static QvLuaModule m("Levels", "bench::");
  // Static objects, because the module's functions hand out their addresses and the module is
  // reused by later engines.
  static bench::Level<bench::kDeepest> s_Deepest;
  static bench::Level<0> s_Root;
  static bool declared = false;
  if (!declared) {
    declared = true;
    DeclareLevels(m, std::make_integer_sequence<int, bench::kDeepest + 1>{});
    m.Function("Deepest", [] { return &s_Deepest; }).Function("Root", [] { return &s_Root; });
  }
  m.Open(L);
  // Drops whatever Open left on the stack; ConvertLoop reaches the module through the global
  // "Levels".
  lua_settop(L, 0);
}

// Each variant is passed to the same Lua function, so the loop's own cost is equal on both sides
// of a pair. With (1, 2, 3) and (4, 5, 6), Dot gives 4 + 10 + 18 = 32, and dot returns 32000 for
// 1000 passes.
const char kScript[] = R"(
  bv, bw = Bound.Vec3(1, 2, 3), Bound.Vec3(4, 5, 6)
  rv, rw = RawVec3(1, 2, 3), RawVec3(4, 5, 6)
  cv, cw = CheckedVec3(1, 2, 3), CheckedVec3(4, 5, 6)
  tv = {x = 1, y = 2, z = 3}
  iv = RawIndexed(1, 2, 3)
  bt = Bound.Track() bt.span.from.x = 1
  tt = {span = {from = {x = 1}}}
  function dot(n, v, w) local s = 0 for i = 1, n do s = s + v:Dot(w) end return s end
  function field(n, v) local s = 0 for i = 1, n do s = s + v.x end return s end
  function chain(n, v) local s = 0 for i = 1, n do s = s + v.span.from.x end return s end
  function add(n, v, w) local r for i = 1, n do r = v + w end return r end
  function tick(n) ticks = (ticks or 0) + n end
)";

class Engine {
 public:
  // The modules, metatables and constructor functions must all be in place before do_buffer at the
  // end, as the script creates its test values while it loads.
  Engine() {
    QvIScriptEngine* engine = QvIScriptEngine::CreateScriptEngine();
    engine->Init();
    L = engine->Runtime();
    OpenBound(L);
    lua_settop(L, 0);
    luaL_newmetatable(L, "RawVec3");
    // Here __index is a table, so Lua finds Dot without calling into C. The first setfield puts
    // Dot into that table, the second puts the table into the metatable.
    lua_newtable(L);
    lua_pushcfunction(L, RawDot);
    lua_setfield(L, -2, "Dot");
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "__add");
    lua_pop(L, 1);
    lua_register(L, "RawVec3", RawNew);
    luaL_newmetatable(L, "CheckedVec3");
    lua_newtable(L);
    lua_pushcfunction(L, CheckedDot);
    lua_setfield(L, -2, "Dot");
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, CheckedAdd);
    lua_setfield(L, -2, "__add");
    lua_pop(L, 1);
    lua_register(L, "CheckedVec3", [](lua_State* S) {
      RawNew(S);
      // Replaces the RawVec3 metatable that RawNew has just set; without this luaL_checkudata
      // would reject the value.
      luaL_setmetatable(S, "CheckedVec3");
      return 1;
    });
    luaL_newmetatable(L, "RawIndexedVec3");
    // Here __index is a C function, so every read of x costs a call into C, unlike the plain
    // table's field.
    lua_pushcfunction(L, RawIndex);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_register(L, "RawIndexed", [](lua_State* S) {
      RawNew(S);
      luaL_setmetatable(S, "RawIndexedVec3");
      return 1;
    });
    // The size leaves out the string's terminating zero.
    engine->do_buffer(kScript, sizeof kScript - 1, "bench");
  }
  ~Engine() { QvIScriptEngine::DestroyScriptEngine(); }

  // Runs the script function `fn` over kLoop iterations with the two named globals.
  void Loop(benchmark::State& state, const char* fn, const char* a, const char* b) {
    // One benchmark iteration is a single call that loops 1000 times in the script, which spreads
    // the cost of entering Lua. Pass null for b when the function takes one value: nargs is then
    // 2, otherwise 3. For "add" the result is no number and lua_tonumber gives 0, which is
    // harmless because the value is only consumed.
    for (auto _ : state) {
      lua_getglobal(L, fn);
      lua_pushinteger(L, kLoop);
      lua_getglobal(L, a);
      int nargs = 2;
      if (b) {
        lua_getglobal(L, b);
        ++nargs;
      }
      lua_call(L, nargs, 1);
      benchmark::DoNotOptimize(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
  }

  lua_State* L;
};

// The temporary Engine is built before Loop starts timing and destroyed after it returns, so each
// run gets a fresh Lua state and its setup is not measured.
void BM_MethodCall_Bound(benchmark::State& state) { Engine().Loop(state, "dot", "bv", "bw"); }
void BM_MethodCall_Raw(benchmark::State& state) { Engine().Loop(state, "dot", "rv", "rw"); }
void BM_MethodCall_RawChecked(benchmark::State& state) { Engine().Loop(state, "dot", "cv", "cw"); }
void BM_AttributeRead_Bound(benchmark::State& state) { Engine().Loop(state, "field", "bv", nullptr); }
void BM_AttributeRead_TableField(benchmark::State& state) { Engine().Loop(state, "field", "tv", nullptr); }
void BM_AttributeRead_RawIndex(benchmark::State& state) { Engine().Loop(state, "field", "iv", nullptr); }
void BM_ChainRead_Bound(benchmark::State& state) { Engine().Loop(state, "chain", "bt", nullptr); }
void BM_ChainRead_TableFields(benchmark::State& state) { Engine().Loop(state, "chain", "tt", nullptr); }
// Each pass makes a new vector and lets go of the last one, so allocation and garbage collection
// are part of the figure.
void BM_OwnedResult_Bound(benchmark::State& state) { Engine().Loop(state, "add", "bv", "bw"); }
void BM_OwnedResult_RawUserdata(benchmark::State& state) { Engine().Loop(state, "add", "rv", "rw"); }
void BM_OwnedResult_RawChecked(benchmark::State& state) { Engine().Loop(state, "add", "cv", "cw"); }

// Converting a userdata of the deepest class against the root type: its cast list holds all 30
// classes, and the entry used last moves to the front.
void ConvertLoop(benchmark::State& state, const char* make, bool typed) {
  Engine e;
  OpenLevels(e.L);
  swig_module_info* module = SWIG_Lua_GetModule(e.L);
  // The name is the mangled form of a pointer to bench::Level<0>, with the colons turned into
  // underscores, and must follow the class if that is renamed.
  swig_type_info* root = SWIG_MangledTypeQueryModule(module, module, "_p_bench__Level<0>");
  lua_getglobal(e.L, "Levels");
  lua_getfield(e.L, -1, make);
  // The userdata stays on top of the stack for the whole loop; neither branch pops it.
  lua_call(e.L, 0, 1);
  for (auto _ : state) {
    void* p = nullptr;
    if (typed) {
      benchmark::DoNotOptimize(SWIG_Lua_ConvertPtr(e.L, -1, &p, root, 0));
    } else {
      // Plain equality works only for an object whose exact type is the root, hence "Root" as its
      // maker; an object from "Deepest" would give null here.
      swig_lua_ud_node* node = SWIG_Lua_GetNode(e.L, -1);
      p = node->type == root ? node->ptr : nullptr;
    }
    benchmark::DoNotOptimize(p);
  }
  lua_settop(e.L, 0);
  state.SetItemsProcessed(state.iterations());
}

void BM_ConvertPtr_Deepest(benchmark::State& state) { ConvertLoop(state, "Deepest", true); }
void BM_ConvertPtr_DirectTypeEquality(benchmark::State& state) { ConvertLoop(state, "Root", false); }

void BM_DoFunc_ByName(benchmark::State& state) {
  Engine e;
  // Relies on CreateScriptEngine giving back the engine that e has set up, since tick is defined
  // in that one.
  for (auto _ : state) QvIScriptEngine::CreateScriptEngine()->do_func("tick", 1u);
  state.SetItemsProcessed(state.iterations());
}

void BM_DoFunc_CachedReference(benchmark::State& state) {
  Engine e;
  lua_getglobal(e.L, "tick");
  // luaL_ref pops the function and keeps it in the registry, so the loop fetches it by integer and
  // skips the global lookup by name. The reference is released while e, and with it the Lua state,
  // is still alive.
  int ref = luaL_ref(e.L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(e.L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(e.L, 1);
    lua_pcall(e.L, 1, 0, 0);
  }
  luaL_unref(e.L, LUA_REGISTRYINDEX, ref);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_MethodCall_Bound);
BENCHMARK(BM_MethodCall_Raw);
BENCHMARK(BM_MethodCall_RawChecked);
BENCHMARK(BM_AttributeRead_Bound);
BENCHMARK(BM_AttributeRead_TableField);
BENCHMARK(BM_AttributeRead_RawIndex);
BENCHMARK(BM_ChainRead_Bound);
BENCHMARK(BM_ChainRead_TableFields);
BENCHMARK(BM_OwnedResult_Bound);
BENCHMARK(BM_OwnedResult_RawUserdata);
BENCHMARK(BM_OwnedResult_RawChecked);
BENCHMARK(BM_ConvertPtr_Deepest);
BENCHMARK(BM_ConvertPtr_DirectTypeEquality);
BENCHMARK(BM_DoFunc_ByName);
BENCHMARK(BM_DoFunc_CachedReference);

// A bound benchmark may appear in several pairs: here against the unchecked form as the lower
// limit and against the checked form as the like-for-like case.
QV_BENCH_PAIR(BM_MethodCall_Bound, BM_MethodCall_Raw);
QV_BENCH_PAIR(BM_MethodCall_Bound, BM_MethodCall_RawChecked);
QV_BENCH_PAIR(BM_AttributeRead_Bound, BM_AttributeRead_RawIndex);
QV_BENCH_PAIR(BM_AttributeRead_Bound, BM_AttributeRead_TableField);
QV_BENCH_PAIR(BM_ChainRead_Bound, BM_ChainRead_TableFields);
QV_BENCH_PAIR(BM_OwnedResult_Bound, BM_OwnedResult_RawUserdata);
QV_BENCH_PAIR(BM_OwnedResult_Bound, BM_OwnedResult_RawChecked);
QV_BENCH_PAIR(BM_ConvertPtr_Deepest, BM_ConvertPtr_DirectTypeEquality);
QV_BENCH_PAIR(BM_DoFunc_ByName, BM_DoFunc_CachedReference);
