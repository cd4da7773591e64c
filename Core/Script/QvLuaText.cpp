#include "Core/Script/QvLuaText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "Core/Base/QvAscii.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

const QvNameList NullExcludeTableNames;

namespace {

// The registry slot of the captured string.format.
const char kFormatKey = 0;

// Deeper tables could not be read back: Lua's parser refuses constructors nested this deep.
constexpr int kMaxDepth = 190;

struct Rebuild {
  std::string name, module, function;
};

std::vector<Rebuild>& Rebuilds() {
  static std::vector<Rebuild> list{
      {"FindObject", "QvCore", "FindObject"}, {"Vec3", "QvCore", "Vec3"}, {"LoadMesh", "QvClientEngine", "LoadMesh"}};
  return list;
}

bool IsReservedWord(const char* s, size_t n) {
  static const char* const kWords[] = {"and",  "break", "do",   "else", "elseif", "end",   "false",
                                       "for",  "function", "goto", "if", "in",     "local", "nil",
                                       "not",  "or",    "repeat", "return", "then", "true", "until", "while"};
  for (const char* w : kWords) {
    if (std::strlen(w) == n && std::memcmp(w, s, n) == 0) return true;
  }
  return false;
}

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool IsIdentifier(const char* s, size_t n) {
  if (n == 0 || !IsNameStart(s[0])) return false;
  for (size_t i = 1; i < n; ++i) {
    if (!IsNameStart(s[i]) && !(s[i] >= '0' && s[i] <= '9')) return false;
  }
  return !IsReservedWord(s, n);
}

bool KeyIs(const char* key, size_t n, const char* text) {
  return std::strlen(text) == n && std::memcmp(key, text, n) == 0;
}

bool SameTextNoCase(const char* a, size_t n, const QvStringA& b) {
  if (b.Length() != n) return false;
  const char* t = b.GetString();
  for (size_t i = 0; i < n; ++i) {
    if (AsciiToLower(static_cast<unsigned char>(a[i])) != AsciiToLower(static_cast<unsigned char>(t[i]))) return false;
  }
  return true;
}

bool Excluded(const QvNameList& exclude, const char* key, size_t n) {
  for (const TName& name : exclude) {
    if (name.IsValid() && SameTextNoCase(key, n, name.ToString())) return true;
  }
  return false;
}

// Six significant digits where they read back exactly, else the fewest that do.
void AppendNumber(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "(0/0)";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "(1/0)" : "(-1/0)";
    return;
  }
  // The shortest text that reads back exactly tells how many digits are needed.
  char text[40];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
  int digits = 0;
  for (const char* c = text; c < r.ptr && *c != 'e'; ++c) digits += *c >= '0' && *c <= '9';
  r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, std::max(6, digits));
  out.append(text, size_t(r.ptr - text));
}

}  // namespace

const char* LuaErrorText(lua_State* L) {
  return lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(error object is not a string)";
}

void PushRawGlobal(lua_State* L, const char* name) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushstring(L, name);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

namespace {

// Pushes string.format as captured, capturing it on first use.
void PushFormat(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kFormatKey);
  if (lua_isfunction(L, -1)) return;
  lua_pop(L, 1);
  CaptureStringFormat(L);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kFormatKey);
}

// Calls the userdata's "Serialize" method: no result when it has none.
int CallSerialize(lua_State* L) {
  lua_getfield(L, 1, "Serialize");
  if (!lua_isfunction(L, -1)) return 0;
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

class TextWriter {
 public:
  TextWriter(lua_State* L, std::string& out, const QvNameList& exclude) : L(L), m_out(out), m_exclude(exclude) {
    PushFormat(L);
    m_nFormat = lua_gettop(L);
  }
  ~TextWriter() { lua_remove(L, m_nFormat); }

  void Table(int t) {
    m_vPath.push_back(lua_topointer(L, t));
    m_out += '{';
    lua_pushnil(L);
    while (lua_next(L, t)) {
      size_t mark = m_out.size();
      if (Entry())
        m_out += ',';
      else
        m_out.resize(mark);
      lua_pop(L, 1);
    }
    m_out += '}';
    m_vPath.pop_back();
  }

 private:
  // The entry with its key at -2 and its value at -1; false leaves it out.
  bool Entry() {
    const int vt = lua_type(L, -1);
    if (vt == LUA_TFUNCTION) return false;
    const int kt = lua_type(L, -2);
    size_t n = 0;
    const char* key = nullptr;
    if (kt == LUA_TNUMBER) {
      double k = lua_tonumber(L, -2);
      m_out += '[';
      if (k == std::trunc(k) && k >= INT32_MIN && k <= INT32_MAX) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int32_t(k));
        m_out += text;
      } else {
        AppendNumber(m_out, k);
      }
      m_out += "]=";
    } else if (kt == LUA_TSTRING) {
      key = lua_tolstring(L, -2, &n);
      if (Excluded(m_exclude, key, n)) return false;
      if (vt == LUA_TTABLE && (KeyIs(key, n, "__index") || KeyIs(key, n, "UnSerializeFields")))
        return false;
      if (vt == LUA_TUSERDATA && (KeyIs(key, n, "gameObject") || KeyIs(key, n, "stateObject")))
        return false;
      if (IsIdentifier(key, n)) {
        m_out.append(key, n);
      } else {
        m_out += '[';
        if (!Quote(-2)) return false;
        m_out += ']';
      }
      m_out += '=';
    } else {
      return false;
    }
    return Value(key);
  }

  bool Value(const char* key) {
    switch (lua_type(L, -1)) {
      case LUA_TBOOLEAN: m_out += lua_toboolean(L, -1) ? "true" : "false"; return true;
      case LUA_TNUMBER: AppendNumber(m_out, lua_tonumber(L, -1)); return true;
      case LUA_TSTRING: return Quote(-1);
      case LUA_TTABLE: return Nested(key);
      case LUA_TUSERDATA: return Userdata(key);
      default: return false;
    }
  }

  bool Nested(const char* key) {
    const void* table = lua_topointer(L, -1);
    for (const void* p : m_vPath) {
      if (p == table) {
        WriteLog("CoreError", "Skip table field [%s]: the table contains itself", key ? key : "?");
        return false;
      }
    }
    if (int(m_vPath.size()) >= kMaxDepth || !lua_checkstack(L, 4)) {
      WriteLog("CoreError", "Skip table field [%s]: tables nested too deeply", key ? key : "?");
      return false;
    }
    Table(lua_gettop(L));
    return true;
  }

  bool Userdata(const char* key) {
    lua_pushcfunction(L, CallSerialize);
    lua_pushvalue(L, -2);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
      WriteLog("CoreError", "Serialize field [%s] failed! %s", key ? key : "?",
               LuaErrorText(L));
      lua_pop(L, 1);
      return false;
    }
    bool ok = lua_type(L, -1) == LUA_TSTRING;
    if (ok) {
      size_t n = 0;
      const char* text = lua_tolstring(L, -1, &n);
      m_out.append(text, n);
    } else if (!lua_isnil(L, -1)) {
      WriteLog("CoreError", "Serialize field [%s] failed! it gave no text", key ? key : "?");
    }
    lua_pop(L, 1);
    return ok;
  }

  // string.format("%q", value at index).
  bool Quote(int index) {
    lua_pushvalue(L, index);
    lua_pushvalue(L, m_nFormat);
    lua_pushliteral(L, "%q");
    lua_pushvalue(L, -3);
    bool ok = lua_pcall(L, 2, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING;
    if (ok) {
      size_t n = 0;
      const char* text = lua_tolstring(L, -1, &n);
      m_out.append(text, n);
    }
    lua_pop(L, 2);
    return ok;
  }

  lua_State* L;
  std::string& m_out;
  const QvNameList& m_exclude;
  std::vector<const void*> m_vPath;  // the tables being written, outermost first
  int m_nFormat = 0;
};

}  // namespace

void _SerializeTable(lua_State* L, std::string& out, const QvNameList& exclude) {
  if (!lua_istable(L, -1) || !lua_checkstack(L, 8)) return;
  int t = lua_gettop(L);
  TextWriter writer(L, out, exclude);
  writer.Table(t);
}

std::string SerializeTableText(lua_State* L, int index, const QvNameList& exclude) {
  std::string text("return ");
  lua_pushvalue(L, index);
  _SerializeTable(L, text, exclude);
  lua_pop(L, 1);
  return text;
}

bool LoadLuaText(lua_State* L, const char* text, size_t size, const char* chunkName, std::string& error) {
  if (luaL_loadbufferx(L, text, size, chunkName, "t") != LUA_OK) {
    error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return false;
  }
  const std::vector<Rebuild>& rebuilds = Rebuilds();
  lua_createtable(L, 0, int(rebuilds.size()));
  for (const Rebuild& r : rebuilds) {
    PushRawGlobal(L, r.module.c_str());
    if (lua_istable(L, -1)) {
      lua_pushstring(L, r.function.c_str());
      lua_rawget(L, -2);
      lua_setfield(L, -3, r.name.c_str());
    }
    lua_pop(L, 1);
  }
  lua_setupvalue(L, -2, 1);  // a main chunk's one upvalue is its environment
  if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
    error = LuaErrorText(L);
    lua_pop(L, 1);
    return false;
  }
  if (!lua_istable(L, -1)) {
    error = std::string("the text gave ") + luaL_typename(L, -1) + ", not a table";
    lua_pop(L, 1);
    return false;
  }
  return true;
}

void AddLuaTextRebuild(const char* name, const char* module, const char* function) {
  for (Rebuild& r : Rebuilds()) {
    if (r.name == name) {
      r.module = module;
      r.function = function;
      return;
    }
  }
  Rebuilds().push_back({name, module, function});
}

void CaptureStringFormat(lua_State* L) {
  PushRawGlobal(L, "string");
  if (lua_istable(L, -1))
    lua_getfield(L, -1, "format");
  else
    lua_pushnil(L);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kFormatKey);
  lua_pop(L, 1);
}

}  // namespace nsQV
