// The Lua shared by the modules' surface tests: one class's metatable against its listed rows.
// Put in front of a checker's text, it defines
//   check_class(M, name, c, mt, fn, get, bad) -> has a constructor
// with M the module table, c the listed class, mt its metatable, fn and get the sets of listed
// methods and attributes (bases included) and bad(format, ...) the collector of problems.
#pragma once

namespace qvtest {

constexpr const char* kSurfaceClassCheck = R"lua(
local function check_class(M, name, c, mt, fn, get, bad)
  if mt[".type"] ~= name then bad("class %s has type %s", name, tostring(mt[".type"])) end
  local ctor = type(rawget(M, name)) == "function"
  if ctor ~= (c.ctor == true) then bad("class %s: constructor %s", name, ctor and "unexpected" or "missing") end
  for m in pairs(fn) do if type(mt[".fn"][m]) ~= "function" then bad("method %s:%s is missing", name, m) end end
  for a in pairs(get) do if type(mt[".get"][a]) ~= "function" then bad("attribute %s.%s is missing", name, a) end end
  for m in pairs(mt[".fn"]) do if not fn[m] then bad("method %s:%s is not listed", name, m) end end
  for a in pairs(mt[".get"]) do if not get[a] then bad("attribute %s.%s is not listed", name, a) end end
  return ctor
end
)lua";

}  // namespace qvtest
