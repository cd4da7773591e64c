/*
 * Checks the engine that owns the Lua state and runs scripts in it, from calling global functions
 * to executing buffers, files and strings. The return values differ: do_buffer and do_file give 1
 * on success and 0 on failure, do_string gives 0 on success and 1 on failure, and do_func gives 0
 * in all the cases tested. Failed buffers, files and strings print a line to standard output,
 * which the tests capture and compare, whereas do_func stays silent. Most tests use the engine and
 * state `L` from the fixture; those at the end work without a state.
 */
#include "Core/Script/QvScriptEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvStream.h"
#include "support/LuaTest.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

std::string Stdout(const std::function<void()>& run) {
  // Google Test allows one capture of standard output at a time, so calls to this helper must not
  // be nested.
  testing::internal::CaptureStdout();
  run();
  return testing::internal::GetCapturedStdout();
}

// The count comes from select('#'), which includes nil arguments that the length of `a` could
// miss. Calling f('elem', true) leaves `2 string:elem boolean:true` in `rec`. The loop limit is
// evaluated once, so `rec` can turn into a string inside the loop.
const char kRecorder[] =
    "function f(...) local a = {...} calls = (calls or 0) + 1 rec = select('#', ...)"
    " for i = 1, rec do rec = rec .. ' ' .. type(a[i]) .. ':' .. tostring(a[i]) end end";

}  // namespace

class ScriptEngine : public LuaTest {};

TEST_F(ScriptEngine, InitTwiceKeepsTheFirstState) {
  EXPECT_TRUE(m_pEngine->Init());
  // A second Init succeeds but must not replace the state, since pointers such as `L` would then
  // be left dangling.
  EXPECT_EQ(m_pEngine->Runtime(), L);
  EXPECT_EQ(QvIScriptEngine::CreateScriptEngine(), m_pEngine);
  EXPECT_EQ(Eval("return type(string) .. type(table) .. type(math) .. type(io) .. type(os) .. type(coroutine)"),
            "tabletabletabletabletabletable");
}

TEST_F(ScriptEngine, DoFuncFormsPassTheirArguments) {
  // The size leaves out the terminating zero, which is not part of the script.
  ASSERT_EQ(m_pEngine->do_buffer(kRecorder, sizeof kRecorder - 1, "recorder"), 1);
  struct Case {
    std::function<int()> call;
    const char* expected;
  } cases[] = {
      {[&] { return m_pEngine->do_func("f"); }, "0"},
      {[&] { return m_pEngine->do_func("f", "hello"); }, "1 string:hello"},
      {[&] { return m_pEngine->do_func("f", "elem", true); }, "2 string:elem boolean:true"},
      {[&] { return m_pEngine->do_func("f", "elem", false); }, "2 string:elem boolean:false"},
      {[&] { return m_pEngine->do_func("f", 4294967295u); }, "1 number:4294967295"},
      {[&] { return m_pEngine->do_func("f", 0u); }, "1 number:0"},
      {[&] { return m_pEngine->do_func("f", static_cast<QvObject*>(nullptr)); }, "1 nil:nil"},
  };
  // The largest unsigned value must arrive as 4294967295; passed through a signed int it would
  // become -1. A null object arrives as nil but still counts as one argument.
  for (const Case& c : cases) {
    LuaStackCheck check(L);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(Eval("return rec"), c.expected);
  }
  // One call for each of the seven cases, so no form calls the function twice or skips it.
  EXPECT_EQ(Eval("return calls"), "7");
}

TEST_F(ScriptEngine, DoFuncIsSilentWhenThereIsNothingToCall) {
  // Besides a name with no value there are globals of other types. `callable` could be invoked
  // through its `__call`, but do_func accepts real functions only, so `called` stays nil.
  Eval("t = {} n = 5 s = 'f' callable = setmetatable({}, {__call = function() called = true end})");
  for (const char* name : {"missing", "t", "n", "s", "callable"}) {
    LuaStackCheck check(L);
    EXPECT_EQ(Stdout([&] { EXPECT_EQ(m_pEngine->do_func(name, "x"), 0); }), "") << name;
  }
  EXPECT_EQ(Eval("return called"), "nil");
}

TEST_F(ScriptEngine, DoFuncDropsErrorsAndKeepsTheStack) {
  Eval("function bad(x) error('boom ' .. tostring(x)) end");
  int top = lua_gettop(L);
  std::string out = Stdout([&] {
    // Three failing calls per round make 3000 in total, so even one stack slot left behind per
    // error would add up visibly.
    for (unsigned i = 0; i < 1000; ++i) {
      m_pEngine->do_func("bad", i);
      m_pEngine->do_func("bad");
      m_pEngine->do_func("bad", "t", true);
    }
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptEngine, DoFuncSurvivesAStrictGlobalTable) {
  // With this metatable, reading an undefined global raises an error. Outside a protected call
  // that would reach Lua's panic handler and end the process, so the lookup of the function must
  // be covered as well.
  Eval("setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k) end})");
  LuaStackCheck check(L);
  EXPECT_EQ(m_pEngine->do_func("nowhere"), 0);
}

TEST_F(ScriptEngine, DoBufferRunsAndReportsFailures) {
  const char ok[] = "ran = 42";
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(m_pEngine->do_buffer(ok, sizeof ok - 1, "ok.lua"), 1); }), "");
  EXPECT_EQ(Eval("return ran"), "42");

  struct Case {
    const char* code;
    const char* line;
  } cases[] = {
      {"x = = 1",
       "[CoreError] Failed to luaL_loadbuffer with lua file [Src/Bad.lua], error info is: "
       "[[string \"Src/Bad.lua\"]:1: unexpected symbol near '=']\n"},
      {"error('run failed')",
       "[CoreError] Failed to luaL_loadbuffer with lua file [Src/Bad.lua], error info is: "
       "[[string \"Src/Bad.lua\"]:1: run failed]\n"},
      {"error({})",
       "[CoreError] Failed to luaL_loadbuffer with lua file [Src/Bad.lua], error info is: "
       "[(error object is not a string)]\n"},
  };
  for (const Case& c : cases) {
    LuaStackCheck check(L);
    // The chunk name has no `@` or `=` in front, so Lua shows it as `[string "Src/Bad.lua"]`. An
    // error value that is a table has no text, and a fixed phrase takes its place.
    EXPECT_EQ(Stdout([&] { EXPECT_EQ(m_pEngine->do_buffer(c.code, std::strlen(c.code), "Src/Bad.lua"), 0); }), c.line);
  }
  EXPECT_EQ(Eval("return 1 + 1"), "2");  // the state stays usable
}

TEST_F(ScriptEngine, DoBufferDropsTheChunkResults) {
  LuaStackCheck check(L);
  const char code[] = "return 1, 2, 3";
  // The three values returned by the chunk must not stay on the stack; success is reported through
  // the return value alone.
  EXPECT_EQ(m_pEngine->do_buffer(code, sizeof code - 1, "results"), 1);
}

// Resource files under a temporary resource path; the chunk name is the path as given.
class ScriptFiles : public ScriptEngine {
 protected:
  void SetUp() override {
    // The base class comes first because the tests need its engine; the files are then written and
    // the resource path is pointed at their directory.
    ScriptEngine::SetUp();
    m_Dir.MakeDir("Src/");
    m_Dir.WriteFile("Src/Good.lua", "loaded = 'yes'");
    m_Dir.WriteFile("Src/Syntax.lua", "local = 1");
    m_Dir.WriteFile("Src/Run.lua", "error('bad file')");
    m_Dir.WriteFile("Src/Empty.lua", "");
    QvFileSystem::SetResourcePath(m_Dir.Path().c_str());
  }
  void TearDown() override {
    // The path and the loader are static settings of the file system, so they would leak into
    // later tests if they were not reset.
    QvFileSystem::SetResourcePath("");
    QvFileSystem::SetFileLoader(nullptr, nullptr);
    ScriptEngine::TearDown();
  }
  qvtest::TempDir m_Dir;
};

TEST_F(ScriptFiles, RunsReportsAndRefuses) {
  struct Case {
    const char* path;
    int result;
    const char* line;
  } cases[] = {
      {"Src/Good.lua", 1, ""},
      {"Src/Empty.lua", 1, ""},
      {"Src/Syntax.lua", 0,
       "[CoreError] Failed to luaL_loadbuffer with lua file [Src/Syntax.lua], error info is: "
       "[[string \"Src/Syntax.lua\"]:1: <name> expected near '=']\n"},
      {"Src/Run.lua", 0,
       "[CoreError] Failed to luaL_loadbuffer with lua file [Src/Run.lua], error info is: "
       "[[string \"Src/Run.lua\"]:1: bad file]\n"},
      {"Src/Missing.lua", 0,
       "[CoreError] Failed to luaL_loadbuffer with lua file [Src/Missing.lua], error info is: "
       "[cannot open Src/Missing.lua]\n"},
      {"Src/", 0,
       "[CoreError] Failed to luaL_loadbuffer with lua file [Src/], error info is: [cannot open Src/]\n"},
  };
  for (const Case& c : cases) {
    LuaStackCheck check(L);
    // An empty file is a valid chunk and succeeds. A directory is reported in the same words as a
    // file that does not exist.
    EXPECT_EQ(Stdout([&] { EXPECT_EQ(m_pEngine->do_file(c.path), c.result) << c.path; }), c.line) << c.path;
  }
  EXPECT_EQ(Eval("return loaded"), "yes");
}

TEST_F(ScriptFiles, LoadsThroughTheInstalledLoader) {
  // The loader answers for a single name and returns false for the rest.
  QvFileSystem::SetFileLoader(nullptr, [](const char* name, QvIStream* stream) {
    if (std::strcmp(name, "mem.lua") != 0) return false;
    const char text[] = "fromMemory = 7";
    stream->CreateData(sizeof text - 1, text);
    return true;
  });
  LuaStackCheck check(L);
  EXPECT_EQ(m_pEngine->do_file("mem.lua"), 1);
  EXPECT_EQ(Eval("return fromMemory"), "7");
  // This file does exist under the resource path, yet it cannot be opened: once a loader is
  // installed, its refusal is final and the disk is not tried.
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(m_pEngine->do_file("Src/Good.lua"), 0); }),
            "[CoreError] Failed to luaL_loadbuffer with lua file [Src/Good.lua], error info is: "
            "[cannot open Src/Good.lua]\n");
}

TEST_F(ScriptEngine, DoStringHasTheReversedSense) {
  {
    // The inner scope ends this check before the failing calls get one of their own.
    LuaStackCheck check(L);
    EXPECT_EQ(Stdout([&] { EXPECT_EQ(m_pEngine->do_string("return 1, 2"), 0); }), "");
  }
  LuaStackCheck check(L);
  // Level 0 tells Lua's error function to add no position, so the bare `nope` appears after the
  // prefix.
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(m_pEngine->do_string("error('nope', 0)"), 1); }), "[C++]:err in dostring: nope\n");
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(m_pEngine->do_string("for"), 1); }),
            "[C++]:err in dostring: [string \"for\"]:1: <name> expected near <eof>\n");
}

TEST_F(ScriptEngine, ObjectFormUsesTheInstalledPusher) {
  // The engine leaves the conversion of objects into Lua values to this function, which here
  // pushes a recognisable text instead of a real object.
  SetScriptObjectPusher([](lua_State* state, QvObject* object) {
    lua_pushfstring(state, "object %p", static_cast<void*>(object));
  });
  Eval("function tick(o) seen = o end");
  // An invented address is enough, because the pointer is only printed and never dereferenced.
  QvObject* fake = reinterpret_cast<QvObject*>(0x1234);
  EXPECT_EQ(ExecuteSriptFunction("tick", fake), 0);
  char expected[64];
  std::snprintf(expected, sizeof expected, "object %p", static_cast<void*>(fake));
  EXPECT_EQ(Eval("return seen"), expected);
  // The pusher is installed through a free function and would otherwise stay in force after this
  // test.
  SetScriptObjectPusher(nullptr);
}

TEST(ScriptEngineWithoutState, EveryFormIsANoOp) {
  // Init is not called, so there is no state. Each form must return its usual value for nothing
  // done, which for do_string is 1, and Term must cope with having nothing to close.
  QvLuaScriptEngine engine;
  EXPECT_EQ(engine.Runtime(), nullptr);
  EXPECT_EQ(engine.do_func("f"), 0);
  EXPECT_EQ(engine.do_func("f", "t"), 0);
  EXPECT_EQ(engine.do_func("f", "t", true), 0);
  EXPECT_EQ(engine.do_func("f", static_cast<QvObject*>(nullptr)), 0);
  EXPECT_EQ(engine.do_func("f", 1u), 0);
  EXPECT_EQ(engine.do_buffer("x=1", 3, "c"), 0);
  EXPECT_EQ(engine.do_file("anything.lua"), 0);
  EXPECT_EQ(engine.do_string("x=1"), 1);
  engine.Term();
}

TEST(ScriptEngineLifecycle, DestroyClearsTheGlobal) {
  QvIScriptEngine::DestroyScriptEngine();  // nothing to destroy
  QvIScriptEngine* engine = QvIScriptEngine::CreateScriptEngine();
  // The factory also publishes the engine in the global pointer, which DestroyScriptEngine has to
  // clear so that nobody finds a deleted engine.
  EXPECT_EQ(g_pScriptEngine, engine);
  EXPECT_EQ(engine->Runtime(), nullptr);  // created without a state
  QvIScriptEngine::DestroyScriptEngine();
  EXPECT_EQ(g_pScriptEngine, nullptr);
}

TEST(ScriptAllocator, FreesOnZeroAndReallocatesOtherwise) {
  // The arguments follow Lua's allocator interface: user data, block, old size, new size. A null
  // block with a new size asks for fresh memory.
  void* p = VIZ_frealloc(nullptr, nullptr, 0, 16);
  ASSERT_NE(p, nullptr);
  // Marks the last byte of the old block; finding it again after growing from 16 to 4096 bytes
  // shows that the whole content was carried over.
  static_cast<char*>(p)[15] = 'x';
  p = VIZ_frealloc(nullptr, p, 16, 4096);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<char*>(p)[15], 'x');
  // A new size of zero must free the block and return null, as Lua requires of its allocator.
  EXPECT_EQ(VIZ_frealloc(nullptr, p, 4096, 0), nullptr);
  // luaL_ref returns this same value when it is given nil, so a reference to nil is an invalid
  // script object without any extra test.
  EXPECT_EQ(InvalidScriptObj, LUA_REFNIL);
}
