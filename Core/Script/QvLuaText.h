// The Lua-text form of script tables: a table constructor without whitespace, every entry ending
// in ",", which the engine writes to copy class tables into instances and to save instances, and
// reads back as data. Engine values inside write themselves as the calls that rebuild them
// ("FindObject(...)", "Vec3(...)"); the reader accepts exactly this form, and of code only those
// calls with constant arguments.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Core/Base/QvNameTemplate.h"

struct lua_State;

namespace nsQV {

using QvNameList = std::vector<TName>;

// The exclusion list of a class table copied into a new instance.
extern const QvNameList NullExcludeTableNames;

// Appends the table on top of the stack in the Lua-text form. Keys in `exclude` (any case) are
// left out at every level, with functions, keys that are neither strings nor numbers, and values
// that cannot write themselves.
void _SerializeTable(lua_State* L, std::string& out, const QvNameList& exclude);

// "return " and the table at `index`: text that LoadLuaText turns back into a copy.
std::string SerializeTableText(lua_State* L, int index, const QvNameList& exclude);

// Reads a saved text ("return " and a table in the form above) as data: pushes the table and
// returns true. Anything else is refused: nothing is pushed, nothing is run, and `error` says
// what was expected where (or what a rebuild call raised).
bool LoadLuaText(lua_State* L, const char* text, size_t size, const char* chunkName, std::string& error);

// A call that saved texts may make: `name` in the text is `function` of the module table `module`.
// "FindObject", "Vec3" (QvCore) and "LoadMesh" (QvClientEngine) are there from the start.
void AddLuaTextRebuild(const char* name, const char* module, const char* function);

// Takes string.format from the string library for quoting; done once after the libraries open so
// that a script replacing string.format cannot change saved texts.
void CaptureStringFormat(lua_State* L);

// Pushes the global `name` without running metamethods of the globals table (a strict mode
// there must not raise outside a protected call).
void PushRawGlobal(lua_State* L, const char* name);

// The error message on top; never converts in place, which could raise outside a protected call.
const char* LuaErrorText(lua_State* L);

}  // namespace nsQV
