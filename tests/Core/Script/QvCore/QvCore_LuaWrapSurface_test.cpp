// The QvCore module's surface against the list in data/QvCoreSurface.lua: every class, method,
// attribute, function, variable and constant is there with the right kind and value, and nothing
// else is published.
#include <gtest/gtest.h>

#include <string>

#include "Core/Script/QvCore/QvCore_LuaWrap.h"
#include "support/LuaTest.h"
#include "support/SurfaceCheck.h"

namespace {

// Lua chunk that runs with kSurfaceClassCheck in front of it, which supplies check_class. It takes
// the list's path as its argument and returns the sorted problem text and four counts. Problems
// are gathered, not raised, so one run reports them together; sorting is needed because pairs has
// no fixed order. Inherited members are collected through c.base, so a base must itself be listed.
// Key constants get 256 plus their position, the first one 257, so the order of data.keys matters.
// Variables are tested by assigning their own value back.
const char* const kChecker = R"lua(
local data = dofile(...)
local M, reg = QvCore, debug.getregistry().SWIG
local getters, setters = getmetatable(M)[".get"], getmetatable(M)[".set"]
local problems, counts = {}, { classes = 0, functions = 0, variables = 0, constants = 0 }
local function bad(...) problems[#problems + 1] = string.format(...) end

local classes = {}
for _, c in ipairs(data.classes) do classes[c[1]] = c end
local function members(c, kind, out)
  out = out or {}
  if c.base then members(classes[c.base], kind, out) end
  for _, m in ipairs(c[kind] or {}) do out[m] = true end
  return out
end

local published = {}  -- every name the module table may hold
for _, c in ipairs(data.classes) do
  local name, mt = c[1], reg[c[1]]
  if not mt then
    bad("class %s is missing", name)
  else
    counts.classes = counts.classes + 1
    if check_class(M, name, c, mt, members(c, "methods"), members(c, "attrs"), bad) then published[name] = true end
  end
end
for name in pairs(reg) do if not classes[name] then bad("class %s is not listed", name) end end

local functions = {}
for _, f in ipairs(data.functions) do functions[f] = true end
local statics = { "_RegisteProperties", "_StaticGetNativeClass", "_StaticGetNativeClassName" }
for _, c in ipairs(data.reflected) do for _, s in ipairs(statics) do functions[c .. s] = true end end
for f in pairs(functions) do
  published[f] = true
  if type(rawget(M, f)) == "function" then counts.functions = counts.functions + 1 else bad("function %s is missing", f) end
end
local constants = {}
for k, v in pairs(data.constants) do constants[k] = v end
for i, k in ipairs(data.keys) do constants["QV_KEY_" .. k] = 256 + i end
for k, v in pairs(constants) do
  published[k] = true
  local got = rawget(M, k)
  if got == v then counts.constants = counts.constants + 1
  else bad("constant %s is %s, not %s", k, tostring(got), tostring(v)) end
end

for _, v in ipairs(data.variables) do
  local name = v[1]
  if type(getters[name]) ~= "function" or type(setters[name]) ~= "function" then
    bad("variable %s is missing", name)
  else
    counts.variables = counts.variables + 1
    local ok, err = pcall(function() M[name] = M[name] end)
    if v.readonly and (ok or not tostring(err):find("This variable is immutable", 1, true)) then
      bad("variable %s can be written", name)
    elseif not v.readonly and not ok then
      bad("variable %s cannot be written: %s", name, tostring(err))
    end
  end
end
local variables = {}
for _, v in ipairs(data.variables) do variables[v[1]] = true end
for name in pairs(getters) do if not variables[name] then bad("variable %s is not listed", name) end end
for name in pairs(M) do if not published[name] then bad("%s is not listed", name) end end

table.sort(problems)
return table.concat(problems, "\n"), counts.classes, counts.functions, counts.variables, counts.constants
)lua";

class QvCoreSurface : public LuaTest {};

TEST_F(QvCoreSurface, EveryListedNameIsPublishedAndNothingElse) {
  {
    LuaStackCheck stack(L);
    ASSERT_EQ(nsQV::luaopen_QvCore(L), 1);
    // The returned 1 is not the number of values left behind: two are popped. The checker needs
    // neither, since it reaches the module through the global QvCore.
    lua_pop(L, 2);
  }
  LuaStackCheck stack(L);
  // Beside this file: the list is part of the test's source.
  std::string path = __FILE__;
  // Adding 1 keeps the slash, and turns npos into 0 when __FILE__ has no folder, which leaves a
  // path relative to the working directory.
  path = path.substr(0, path.rfind('/') + 1) + "data/QvCoreSurface.lua";
  // The class check must come first, because the checker calls check_class from the same chunk.
  ASSERT_EQ(luaL_loadstring(L, (std::string(qvtest::kSurfaceClassCheck) + kChecker).c_str()), LUA_OK);
  lua_pushstring(L, path.c_str());
  ASSERT_EQ(lua_pcall(L, 1, 5, 0), LUA_OK) << lua_tostring(L, -1);
  // The five results lie at -5 to -1 in return order, the problem text deepest.
  EXPECT_STREQ(lua_tostring(L, -5), "");
  // Only entries that passed are counted, so these totals also notice a name dropped from both the
  // module and the list.
  EXPECT_EQ(lua_tointeger(L, -4), 58);   // classes
  // Includes the three static functions generated for each reflected class.
  EXPECT_EQ(lua_tointeger(L, -3), 256);  // functions
  EXPECT_EQ(lua_tointeger(L, -2), 21);   // variables
  EXPECT_EQ(lua_tointeger(L, -1), 102);  // constants
  lua_pop(L, 5);
}

}  // namespace
