// The QvCore script module: the core's classes, functions, variables and constants as scripts
// see them. The binding types of the core's types, which the client module shares by name, are
// in QvCoreTypes.h.
#pragma once

#include <string>

#include "Core/Script/QvCore/QvCoreTypes.h"

namespace nsQV {

int luaopen_QvCore(lua_State* L);

// The text forms engine values give scripts: running them rebuilds the value.
std::string SerializeObject(const QvObject* object);  // FindObject("name")
std::string SerializeVec3(const Vec3& v);             // Vec3(x,y,z), six decimals
std::string Vec3ToString(const Vec3& v);              // (x,y,z)
// The text quoted as Lua's string.format("%q") quotes it.
std::string QuoteLuaText(const char* text, size_t length);

}  // namespace nsQV
