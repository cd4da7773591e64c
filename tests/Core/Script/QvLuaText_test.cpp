/*
 * Checks the text form in which Lua tables are saved and the reader that turns it back into
 * tables. A test builds a table from a Lua expression, has the writer turn it into text, and
 * compares that with a golden string or hands it to the loader, after which the table sits in the
 * global `loaded` for further checks in Lua. The plain writer starts at the opening brace, while
 * the loader demands a leading `return `, so a test that joins the two by hand adds it. The
 * helpers expect an empty Lua stack on entry and on exit.
 */
#include "Core/Script/QvLuaText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BridgeTestKit.h"

namespace {

using namespace nsQV;
using qvtest::BridgeTest;

class QvLuaTextTest : public BridgeTest {
 protected:
  // The Lua-text form of the table the expression gives.
  std::string Save(const std::string& expression, const QvNameList& exclude = NullExcludeTableNames) {
    ExpectEmptyStack();
    // The prefix makes the bare expression a chunk, and asking for one result leaves exactly the
    // table on top of the stack, where the writer reads it.
    EXPECT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), LUA_OK);
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    std::string out;
    // The writer leaves the table on the stack, so it has to be popped before the stack can be
    // empty again.
    _SerializeTable(L, out, exclude);
    lua_pop(L, 1);
    ExpectEmptyStack();
    return out;
  }

  // Loads the text; on success the table goes to the global `loaded`.
  std::string Load(const std::string& text) {
    ExpectEmptyStack();
    std::string error;
    // The loader's stack contract differs by outcome: nothing is left behind on failure, one table
    // on success, which lua_setglobal then pops.
    if (!LoadLuaText(L, text.data(), text.size(), "test", error)) {
      ExpectEmptyStack();
      return "error: " + error;
    }
    lua_setglobal(L, "loaded");
    ExpectEmptyStack();
    return "ok";
  }

  // Saves the global `t`, loads the text back and compares it with `t` entry by entry.
  void ExpectRoundTrip(const std::string& build) {
    // The appended `return true` proves that the build code ran to its end. It must set a global
    // `t` whose tables form no cycle, since the comparison below recurses without remembering
    // where it has been.
    ASSERT_EQ(Lua(build + " return true"), "true");
    ExpectEmptyStack();
    lua_getglobal(L, "t");
    std::string text = SerializeTableText(L, -1, NullExcludeTableNames);
    lua_pop(L, 1);
    ASSERT_EQ(Load(text), "ok") << text;
    // The first loop finds entries that were lost or changed, the second finds extra ones. NaN
    // differs from itself, so two values that both do so count as the same.
    EXPECT_EQ(Lua(R"(
      local function same(a, b)
        if type(a) ~= 'table' or type(b) ~= 'table' then
          return a == b or (a ~= a and b ~= b)
        end
        for k, v in pairs(a) do if not same(v, b[k]) then return false end end
        for k in pairs(b) do if a[k] == nil then return false end end
        return true
      end
      return same(t, loaded))"),
              "true")
        << text;
  }
};

TEST_F(QvLuaTextTest, SingleEntriesHaveTheirGoldenText) {
  // Each table keeps at most one entry per level, because Lua gives no fixed order for pairs and a
  // longer text could not be compared literally. Every written entry ends in a comma, the last one
  // too. The digits matter: 1234567 printed with six digits would become 1.23457e+06. An `__index`
  // is left out when it holds a table, as the class link does, but `{__index=1}` is kept as
  // ordinary data.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{hp=10}", "{hp=10,}"},
      {"{name='a'}", "{name=\"a\",}"},
      {"{ok=true}", "{ok=true,}"},
      {"{off=false}", "{off=false,}"},
      {"{[1]=2.5}", "{[1]=2.5,}"},
      {"{v=0.5}", "{v=0.5,}"},
      {"{v=100000}", "{v=100000,}"},
      {"{v=1e-05}", "{v=1e-05,}"},
      {"{v=-3}", "{v=-3,}"},
      // Exact wherever six digits are not.
      {"{v=1234567}", "{v=1234567,}"},
      {"{v=0.123456789}", "{v=0.123456789,}"},
      {"{v=0.1}", "{v=0.1,}"},
      {"{v=0/0}", "{v=(0/0),}"},
      {"{v=1/0}", "{v=(1/0),}"},
      {"{v=-1/0}", "{v=(-1/0),}"},
      // Number keys: integers of the int32 range as they are, others as numbers.
      {"{[-7]='x'}", "{[-7]=\"x\",}"},
      {"{[2.7]=1}", "{[2.7]=1,}"},
      {"{[2^40]=1}", "{[1099511627776]=1,}"},
      {"{[1/0]=1}", "{[(1/0)]=1,}"},
      // Keys that are no Lua names are quoted.
      {"{['a b']=1}", "{[\"a b\"]=1,}"},
      {"{['end']=1}", "{[\"end\"]=1,}"},
      {"{['1st']=1}", "{[\"1st\"]=1,}"},
      {"{_under_1=1}", "{_under_1=1,}"},
      {"{s='two\\nlines \"quoted\" \\0'}", "{s=\"two\\\nlines \\\"quoted\\\" \\0\",}"},
      {"{t={x=1}}", "{t={x=1,},}"},
      {"{t={}}", "{t={},}"},
      {"{pos=QvCore.Vec3(1,2,3)}", "{pos=Vec3(1.000000,2.000000,3.000000),}"},
      // Left out whole: functions, keys of other kinds, the class link, the engine's fields.
      {"{f=print}", "{}"},
      {"{[true]=1}", "{}"},
      {"{[{}]=1}", "{}"},
      {"{co=coroutine.create(print)}", "{}"},
      {"{__index={x=1}}", "{}"},
      {"{UnSerializeFields={'a'}}", "{}"},
      {"{gameObject=QvCore.Vec3(1,2,3)}", "{}"},
      {"{stateObject=QvCore.Vec3(1,2,3)}", "{}"},
      {"{__index=1}", "{__index=1,}"},
      {"{t={__index={}}}", "{t={},}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Save(c.first), c.second) << c.first;
}

TEST_F(QvLuaTextTest, ExclusionsIgnoreCaseAndApplyAtEveryLevel) {
  const QvNameList exclude{TName("cache"), TName("Other")};
  // Whole names are compared: `cache` excludes `CACHE`, also inside the nested `t`, but not
  // `cached`. The number key 1 is no name and stays.
  EXPECT_EQ(Save("{CACHE=1}", exclude), "{}");
  EXPECT_EQ(Save("{t={cache={1}}}", exclude), "{t={},}");
  EXPECT_EQ(Save("{other=print}", exclude), "{}");
  EXPECT_EQ(Save("{cached=1}", exclude), "{cached=1,}");
  EXPECT_EQ(Save("{[1]=2}", exclude), "{[1]=2,}");
}

TEST_F(QvLuaTextTest, ManyEntriesAndAwkwardValuesRoundTrip) {
  // Values at the edges: 1/3 needs more than six digits, 5e-324 is the smallest double above zero,
  // and 2^31 is the first key past the int32 range. The bytes end in `\001` followed by the digit
  // 1; an escape shortened to `\1` would join that digit and read back as byte 11.
  ExpectRoundTrip(R"(t = {1, 2, 3, hp = 10, name = 'x', ok = false, third = 1/3, big = 2^53, tiny = 5e-324,
                       neg = -0.0, nan = 0/0, inf = 1/0, [2.5] = 'half', [-2^31] = 'min', [2^31] = 'past',
                       nested = {a = {b = {c = 'deep'}}}, list = {'a', 'b'}, ['a b'] = 1, ['while'] = 2,
                       ['\0x'] = 'nul', [''] = 'empty', bytes = '\1\2\255\r\n\0011'})");
  ExpectRoundTrip("t = {} for i = 1, 200 do t[i] = i * 0.1 t['k' .. i] = -i / 7 end");
}

TEST_F(QvLuaTextTest, KeysAreDataNeverCode) {
  // Written bare, the first key would assign `a`, call os.exit and comment out the rest. The
  // second tries to close its own quotes, the single backslash would escape the closing quote, and
  // `]]` would end a long bracket.
  ExpectRoundTrip(R"(t = {['a=os.exit(1)--'] = 1, ['x"]=os.exit(1)--'] = 2, ['\\'] = 3, ["]]"] = 4})");
  EXPECT_EQ(Lua("return loaded['a=os.exit(1)--']"), "1");
}

TEST_F(QvLuaTextTest, CyclesAreCutAndSharedTablesCopied) {
  testing::internal::CaptureStdout();
  // A field that leads back to a table still being written is dropped and logged, while the tables
  // around it are kept.
  EXPECT_EQ(Save("(function() local t = {} t.self = t return t end)()"), "{}");
  EXPECT_EQ(Save("(function() local t = {inner = {}} t.inner.back = t return t end)()"), "{inner={},}");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[CoreError] Skip table field [self]: the table contains itself"), std::string::npos) << log;
  EXPECT_NE(log.find("[CoreError] Skip table field [back]"), std::string::npos) << log;

  // A table reached twice on separate paths is no cycle. It is written out in both places, so
  // identity is lost: `a` and `b` come back as two equal tables.
  ExpectRoundTrip("local s = {v = 1} t = {a = s, b = s}");
  EXPECT_EQ(Lua("return loaded.a ~= loaded.b and loaded.b.v == 1"), "true");
}

TEST_F(QvLuaTextTest, TablesTooDeepToReadBackAreCut) {
  testing::internal::CaptureStdout();
  // The writer stops at a depth the loader still accepts; otherwise 500 levels would save without
  // complaint and fail on loading.
  std::string text =
      Save("(function() local t = {} local c = t for i = 1, 500 do c.n = {} c = c.n end return t end)()");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("nested too deeply"), std::string::npos);
  EXPECT_EQ(Load("return " + text), "ok");
}

TEST_F(QvLuaTextTest, FailedSerializeSkipsItsEntry) {
  testing::internal::CaptureStdout();
  // A value that cannot be written costs its own entry, and the enclosing table still comes out as
  // valid text.
  EXPECT_EQ(Save("{bad=QvCore.FaultyValue()}"), "{}");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[CoreError] Serialize field [bad] failed!"), std::string::npos) << log;
  EXPECT_NE(log.find("no text for this value"), std::string::npos) << log;
}

TEST_F(QvLuaTextTest, QuotingUsesTheFormatCapturedAtStart) {
  // The first check proves that the replacement is in force, so correct quoting afterwards shows
  // that the writer does not look up string.format at the time of the save.
  EXPECT_EQ(Lua("string.format = function() return 'changed' end return string.format('%q', 'a')"), "changed");
  EXPECT_EQ(Save("{s='a'}"), "{s=\"a\",}");
}

TEST_F(QvLuaTextTest, SavedTextsAreReadAsDataWithOnlyTheRebuildCalls) {
  QvObject* hero = CreateObject("QvObject");
  hero->SetName("Hero");
  RegisteObject(hero);
  // The rebuild calls work although the game defined none of them as globals.
  EXPECT_EQ(Lua("return FindObject == nil and Vec3 == nil"), "true");
  // An object that cannot be found yields nil, so `n` is simply absent from the table and the text
  // is not refused.
  EXPECT_EQ(Load("return {p=Vec3(1,2.5,-3.000000),o=FindObject(\"Hero\"),n=FindObject(\"Nobody\"),}"), "ok");
  EXPECT_EQ(Lua("return loaded.p.y .. ' ' .. loaded.o:GetName() .. ' ' .. tostring(loaded.n)"), "2.5 Hero nil");
  EXPECT_EQ(Load("return {v=Vec3(inf,-nan,-inf),}"), "ok");  // what printf's %f writes for them
  EXPECT_EQ(Lua("return loaded.v.x == 1/0 and loaded.v.y ~= loaded.v.y and loaded.v.z == -1/0"), "true");
  // Cleared so that the nil check after the refusals proves that none of them stored a table.
  Lua("loaded = nil");

  // Anything but the writer's form is refused before it can run, loop or allocate.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"while true do end return {}", "'return ' expected at byte 0"},
      {"error('boom')", "'return ' expected at byte 0"},
      {"return {x=os.exit(3),}", "a value or a rebuild call expected at byte 12"},
      {"return {x=print('hi'),}", "a value or a rebuild call expected at byte 15"},
      {"return {x=(\"x\"):rep(2^31),}", "a number expected at byte 10"},
      {"return {p=Vec3,}", "'(' expected at byte 14"},
      {"return {m=LoadMesh(\"a.mesh\"),}", "a rebuild call its module publishes expected at byte 18"},
      {"return {o=FindObject(FindObject(\"x\")),}", "a number expected at byte 21"},
      {"return {x=_G,}", "a value or a rebuild call expected at byte 12"},
      {"return 5", "'{' expected at byte 7"},
      {"return {", "a name expected at byte 8"},
      {"return {x=1}", "',' expected at byte 11"},
      {"return { x=1,}", "a name expected at byte 8"},
      {"return {x=1,} while true do end", "the end expected at byte 13"},
      {"return {end=1,}", "a name expected at byte 8"},
      {"return {[(0/0)]=1,}", "a key that is a number expected at byte 14"},
      {"return {s=\"a\\tb\",}", "an escape the writer makes expected at byte 14"},
      {"return {s=\"a", "the closing quote expected at byte 12"},
      {"return {v=1.,}", "a digit after the point expected at byte 10"},
  };
  // Offsets count from zero: in `return {x=1}` the brace is byte 7 and `x` byte 8, so the absent
  // comma is reported at byte 11, where the closing brace stands.
  for (const auto& c : refused) EXPECT_EQ(Load(c.first), "error: [test] is no saved table: " + c.second) << c.first;
  EXPECT_EQ(Lua("return loaded"), "nil");
  // A rebuild call that fails refuses the text with its own message.
  EXPECT_NE(Load("return {v=Vec3(\"a\",\"b\",\"c\"),}").find("Vec3"), std::string::npos);

  // Each `{t=` takes three bytes after the seven of `return `, so the 191st brace is at 7 + 190 *
  // 3 = 577. The loader refuses there, with 190 tables already open.
  std::string deep = "return ";
  for (int i = 0; i < 191; ++i) deep += "{t=";
  deep += "{}";
  for (int i = 0; i < 191; ++i) deep += ",}";
  EXPECT_EQ(Load(deep), "error: [test] is no saved table: tables nested less deeply expected at byte 577");

  // Text only: a precompiled chunk is refused like any other text.
  EXPECT_EQ(Lua("dumped = string.dump(function() return {} end) return #dumped > 0"), "true");
  lua_getglobal(L, "dumped");
  size_t size = 0;
  const char* bytes = lua_tolstring(L, -1, &size);
  // Built with the explicit size, because a precompiled chunk can contain zero bytes that would
  // cut a C string short.
  std::string binary(bytes, size);
  lua_pop(L, 1);
  EXPECT_EQ(Load(binary), "error: [test] is no saved table: 'return ' expected at byte 0");
}

}  // namespace
