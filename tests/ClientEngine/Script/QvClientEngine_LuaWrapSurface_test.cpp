// The QvClientEngine module's surface against the lists in data/surface/ (one file per family,
// taken together): every class with its bases, constructor, methods and attributes, every
// function and constant with its value is there, and nothing else is published. Bases may be
// QvCore classes, whose rows come from the core module's own list; the constructors of the core
// classes whose types the module carries are in its table too.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"
#include "Core/Script/QvCore/QvCore_LuaWrap.h"
#include "support/LuaTest.h"
#include "support/SurfaceCheck.h"

namespace {

// Compares the names and values a Lua module publishes with list files, in both directions. The
// C++ side opens the core module, then the client one, and runs this chunk with the core list's
// path first and the family files after it. The chunk merges the lists, looks up what they name in
// the module table and the SWIG registry, then searches both for names no list has. Problems are
// gathered and sorted instead of raised, so one run reports them together, followed by five
// totals.
const char* const kChecker = R"lua(
local corePath = ...
local files = { select(2, ...) }
local M, reg = QvClientEngine, debug.getregistry().SWIG
local problems = {}
local counts = { classes = 0, methods = 0, attributes = 0, functions = 0, constants = 0 }
local function bad(...) problems[#problems + 1] = string.format(...) end

local core = dofile(corePath)
local coreClasses = {}
for _, c in ipairs(core.classes) do coreClasses[c[1]] = c end

-- The union of the family files; a name listed by two families is a fault of the lists.
local classes, functions, constants, reflected, origin = {}, {}, {}, {}, {}
local function claim(kind, name, file)
  local key = kind .. " " .. name
  if origin[key] then bad("%s %s is listed in %s and %s", kind, name, origin[key], file) end
  origin[key] = file
end
for _, file in ipairs(files) do
  local data = dofile(file)
  local short = file:match("[^/]+$")
  for _, c in ipairs(data.classes or {}) do claim("class", c[1], short); classes[c[1]] = c end
  for _, f in ipairs(data.functions or {}) do claim("function", f, short); functions[f] = true end
  for _, r in ipairs(data.reflected or {}) do claim("reflected", r, short); reflected[#reflected + 1] = r end
  for k, v in pairs(data.constants or {}) do claim("constant", k, short); constants[k] = v end
end

local function find(name) return classes[name] or coreClasses[name] end
local function members(c, kind, out)
  out = out or {}
  local bases = c.bases or (c.base and { c.base }) or {}
  for _, b in ipairs(bases) do
    local base = find(b)
    if base then members(base, kind, out) else bad("class %s: base %s is not listed", c[1], b) end
  end
  for _, m in ipairs(c[kind] or {}) do out[m] = true end
  return out
end

local published = {}
for name, c in pairs(classes) do
  local mt = reg[name]
  if not mt then
    bad("class %s is missing", name)
  else
    counts.classes = counts.classes + 1
    counts.methods = counts.methods + #(c.methods or {})
    counts.attributes = counts.attributes + #(c.attrs or {})
    if check_class(M, name, c, mt, members(c, "methods"), members(c, "attrs"), bad) then published[name] = true end
  end
end
for name in pairs(reg) do
  if not classes[name] and not coreClasses[name] then bad("class %s is not listed", name) end
end

for _, r in ipairs(reflected) do
  for _, s in ipairs({ "_RegisteProperties", "_StaticGetNativeClass", "_StaticGetNativeClassName" }) do
    functions[r .. s] = true
  end
end
for f in pairs(functions) do
  published[f] = true
  if type(rawget(M, f)) == "function" then counts.functions = counts.functions + 1 else bad("function %s is missing", f) end
end
for k, v in pairs(constants) do
  published[k] = true
  if classes[k] or coreClasses[k] then bad("constant %s is also a class", k) end
  if rawget(QvCore, k) ~= nil then bad("constant %s is also a QvCore name", k) end
  local got = rawget(M, k)
  if got == v then counts.constants = counts.constants + 1
  else bad("constant %s is %s, not %s", k, tostring(got), tostring(v)) end
end
for name in pairs(getmetatable(M)[".get"]) do bad("variable %s is published; the module has none", name) end
-- A core class whose type this module carries has its constructor here too, as in QvCore.
for name, c in pairs(coreClasses) do
  if c.ctor and type(rawget(M, name)) == "function" then published[name] = true end
end
for name in pairs(M) do if not published[name] then bad("%s is not listed", name) end end

table.sort(problems)
return table.concat(problems, "\n"), counts.classes, counts.methods, counts.attributes, counts.functions,
  counts.constants
)lua";

// The data is found from this source file's path as compiled, so the tree has to stay in place.
// Without a slash, rfind gives npos, adding 1 wraps to 0, and the folder is empty, meaning the
// working directory.
std::string Folder() {
  std::string path = __FILE__;
  return path.substr(0, path.rfind('/') + 1);
}

// Every family file, in name order.
std::vector<std::string> SurfaceFiles() {
  const std::string folder = Folder() + "data/surface/";
  std::vector<std::string> files;
  // A folder that cannot be opened gives an empty list, which the test reports as a failure.
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The size test has to come first: for a name shorter than 4 characters, size() - 4 would
      // wrap around. A file called just .lua is skipped as well.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0) files.push_back(folder + name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps the argument order, and so the message about a name
  // listed twice, the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

class QvClientEngineSurface : public LuaTest {};

TEST_F(QvClientEngineSurface, EveryListedNameIsPublishedAndNothingElse) {
  {
    LuaStackCheck stack(L);
    // Core goes first because the checker reads the global QvCore. Two values are popped after
    // each open, although the call reports one result.
    ASSERT_EQ(nsQV::luaopen_QvCore(L), 1);
    lua_pop(L, 2);
    ASSERT_EQ(nsQV::luaopen_QvClientEngine(L), 1);
    lua_pop(L, 2);
  }
  LuaStackCheck stack(L);
  const std::vector<std::string> files = SurfaceFiles();
  ASSERT_FALSE(files.empty());
  // Both texts are joined into one chunk, so the checker can call check_class from the shared part
  // and still receives the arguments.
  ASSERT_EQ(luaL_loadstring(L, (std::string(qvtest::kSurfaceClassCheck) + kChecker).c_str()), LUA_OK);
  // This has to be pushed before the family files, since the chunk takes its first argument as the
  // core list and the rest as families.
  lua_pushstring(L, (Folder() + "../../Core/Script/QvCore/data/QvCoreSurface.lua").c_str());
  for (const std::string& file : files) lua_pushstring(L, file.c_str());
  // The arguments are the family files plus the core list; the six results are the problem text
  // and five counts. A failed call leaves only its message, so that is popped and the reads below
  // are skipped.
  if (lua_pcall(L, int(files.size()) + 1, 6, 0) != LUA_OK) {
    ADD_FAILURE() << lua_tostring(L, -1);
    lua_pop(L, 1);
    return;
  }
  // Index -6 is the first result, the problem text with one problem a line, and -5 to -1 are the
  // counts in the order returned.
  EXPECT_STREQ(lua_tostring(L, -6), "");
  // With every family listed, the whole module: its totals.
  EXPECT_EQ(lua_tointeger(L, -5), 89);   // classes
  // Methods and attributes are counted from each class's own list, so an inherited member counts
  // once, at its base.
  EXPECT_EQ(lua_tointeger(L, -4), 409);  // methods
  EXPECT_EQ(lua_tointeger(L, -3), 261);  // attributes
  // This total includes the three functions derived from each reflected name.
  EXPECT_EQ(lua_tointeger(L, -2), 184);  // functions
  EXPECT_EQ(lua_tointeger(L, -1), 298);  // constants
  lua_pop(L, 6);
}

}  // namespace
