/*
 * Writes a Lua table as text and reads such text back without running it as Lua code. TextWriter
 * walks the table depth first and appends to one string, cutting back an entry that turns out not
 * to be writable. On the way back ReadSavedTable moves a cursor through the text while ReadTable,
 * ReadKey and ReadValue build the result on the Lua stack, under one protected call made by
 * LoadLuaText. Both sides share IsIdentifier and kMaxDepth, so a change to what the writer emits
 * needs the matching change in the reader.
 */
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

// `name` is the word in the text. ReadCall looks up `function` in `module` for each call it reads,
// so a function replaced there takes effect at once.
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

// The writer leaves a key bare when this holds, and ReadName refuses a bare word when it does not.
// "a1" passes; "", "1a" and "end" do not.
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
  // Counts the digits before the exponent. 1234567 gives "1.234567e+06", seven digits, and so is
  // written "1234567", where six would have lost the last one; 0.1 gives one digit and is written
  // with precision 6 as "0.1".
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
  // Still nil when there is no string library. Quote's protected call then fails, and entries that
  // need quoting are left out.
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kFormatKey);
}

// Calls the userdata's "Serialize" method: no result when it has none.
int CallSerialize(lua_State* L) {
  // The lookup may run an __index metamethod and the method is script code, so Userdata runs this
  // under lua_pcall. When nothing is returned, lua_pcall fills in nil and the entry is dropped
  // without a log line.
  lua_getfield(L, 1, "Serialize");
  if (!lua_isfunction(L, -1)) return 0;
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

// Holds string.format in a stack slot from construction to destruction. Whatever the methods push
// above that slot they pop again, which keeps m_nFormat and the absolute table indices valid.
class TextWriter {
 public:
  TextWriter(lua_State* L, std::string& out, const QvNameList& exclude) : L(L), m_out(out), m_exclude(exclude) {
    PushFormat(L);
    m_nFormat = lua_gettop(L);
  }
  ~TextWriter() { lua_remove(L, m_nFormat); }

  // `t` has to be an absolute index, since the loop pushes above it. m_vPath holds just the tables
  // still open, so a table reached twice side by side is written twice and comes back as two
  // tables; one inside itself is refused in Nested.
  void Table(int t) {
    m_vPath.push_back(lua_topointer(L, t));
    m_out += '{';
    lua_pushnil(L);
    while (lua_next(L, t)) {
      // Entry may have written the key before the value proves unwritable: for a coroutine under
      // "co" the text already ends in "co=", and the resize takes it back to the mark.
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
      // Whole keys in the int32 range are written as integers: 1000000 becomes [1000000]=, where
      // AppendNumber would give 1e+06. The range test precedes the cast, because converting a
      // double out of range is undefined; infinity fails it and goes to AppendNumber.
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
      // RegistScriptClass points a class's __index at the class itself, which Nested would
      // otherwise report as a cycle. An instance without UnSerializeFields finds the list through
      // its class, so the copy does without it.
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
    // The outermost table counts as one, as in ReadTable, so both sides allow 190 levels and
    // nothing written here is refused for its depth.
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
      // Goes in unquoted, so it has to be something ReadValue takes, such as Vec3(1,2,3). Other
      // text makes LoadLuaText refuse the whole saved table, not just this field.
      m_out.append(text, n);
    } else if (!lua_isnil(L, -1)) {
      WriteLog("CoreError", "Serialize field [%s] failed! it gave no text", key ? key : "?");
    }
    lua_pop(L, 1);
    return ok;
  }

  // string.format("%q", value at index).
  bool Quote(int index) {
    // Copies the value first, while a relative index still points at it. Once the function and
    // "%q" are pushed the copy is at -3; the call leaves one result or error above it, hence the
    // two pops.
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

namespace {

// The reader of saved texts: the writer's form and nothing else, read as data. It runs as a C
// function under lua_pcall, so that a failed allocation or a failing rebuild call comes back as
// an error; it keeps nothing with a destructor on the C++ stack. A refusal names what it
// expected and where.
struct TextSource {
  const char* begin;
  const char* at;
  const char* end;
  const char* chunkName;
  const char* refusal;
};

bool Refuse(TextSource& src, const char* expected) {
  // Keeps the first reason and returns false. Each failing path of the reader passes here, which
  // gives ReadSavedTable a reason to print.
  if (!src.refusal) src.refusal = expected;
  return false;
}

bool Take(TextSource& src, const char* literal) {
  const size_t n = std::strlen(literal);
  if (size_t(src.end - src.at) < n || std::memcmp(src.at, literal, n) != 0) return false;
  src.at += n;
  return true;
}

bool Expect(TextSource& src, const char* literal, const char* expected) {
  return Take(src, literal) || Refuse(src, expected);
}

char Peek(const TextSource& src) { return src.at < src.end ? *src.at : '\0'; }

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A number as AppendNumber writes it: "(0/0)", "(1/0)", "(-1/0)" or a decimal. Inside a rebuild
// call, written by printf's %f, it may also be "inf" or "nan" with a sign.
bool ReadNumber(TextSource& src, bool printfWords, double& value) {
  if (Take(src, "(0/0)")) {
    value = std::nan("");
    return true;
  }
  if (Take(src, "(1/0)")) {
    value = HUGE_VAL;
    return true;
  }
  if (Take(src, "(-1/0)")) {
    value = -HUGE_VAL;
    return true;
  }
  const char* first = src.at;
  const char* p = first;
  if (p < src.end && *p == '-') ++p;
  // Accepted for call arguments alone. As a table value "inf" starts like a name and goes to
  // ReadCall, and "-inf" is refused for want of a digit.
  if (printfWords && size_t(src.end - p) >= 3 && (std::memcmp(p, "inf", 3) == 0 || std::memcmp(p, "nan", 3) == 0)) {
    const bool negative = p != first;
    value = p[0] == 'i' ? (negative ? -HUGE_VAL : HUGE_VAL) : std::nan("");
    src.at = p + 3;
    return true;
  }
  const char* digits = p;
  while (p < src.end && IsDigitChar(*p)) ++p;
  // Digits are required on both sides of a point: "0.5" passes while ".5" and "5." are refused,
  // although Lua would accept them.
  if (p == digits) return Refuse(src, "a number");
  if (p < src.end && *p == '.') {
    const char* fraction = ++p;
    while (p < src.end && IsDigitChar(*p)) ++p;
    if (p == fraction) return Refuse(src, "a digit after the point");
  }
  if (p < src.end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < src.end && (*p == '+' || *p == '-')) ++p;
    const char* exponent = p;
    while (p < src.end && IsDigitChar(*p)) ++p;
    if (p == exponent) return Refuse(src, "an exponent");
  }
  const std::from_chars_result r = std::from_chars(first, p, value);
  if (r.ptr != p) return Refuse(src, "a number");  // out of range, which the writer never gives
  src.at = p;
  return true;
}

// A text as string.format's "%q" writes it; pushes the text.
bool ReadQuoted(lua_State* L, TextSource& src) {
  if (!Take(src, "\"")) return Refuse(src, "a quoted text");
  // The buffer may keep data on the Lua stack, so the loop pushes nothing of its own. A refusal
  // can leave it unfinished, because the error that follows unwinds the stack.
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  while (src.at < src.end && *src.at != '"') {
    unsigned char c = static_cast<unsigned char>(*src.at++);
    if (c < 32) return Refuse(src, "an escape for a control character");
    if (c == '\\') {
      if (src.at == src.end) break;
      const char e = *src.at++;
      if (e == '"' || e == '\\' || e == '\n') {
        c = static_cast<unsigned char>(e);
      } else if (IsDigitChar(e)) {
        int code = e - '0';
        // Takes up to three digits in all, as Lua does: \0651 is byte 65 followed by the character
        // 1, while \0 before a letter is a zero byte.
        for (int k = 0; k < 2 && src.at < src.end && IsDigitChar(*src.at); ++k) code = code * 10 + (*src.at++ - '0');
        if (code > 255) return Refuse(src, "a byte value");
        c = static_cast<unsigned char>(code);
      } else {
        return Refuse(src, "an escape the writer makes");
      }
    }
    luaL_addchar(&buffer, static_cast<char>(c));
  }
  if (!Take(src, "\"")) return Refuse(src, "the closing quote");
  luaL_pushresult(&buffer);
  return true;
}

bool ReadName(TextSource& src, const char*& name, size_t& n) {
  const char* p = src.at;
  while (p < src.end && (IsNameStart(*p) || (p > src.at && IsDigitChar(*p)))) ++p;
  name = src.at;
  n = size_t(p - src.at);
  if (!IsIdentifier(name, n)) return Refuse(src, "a name");
  src.at = p;
  return true;
}

// A rebuild call with constant arguments; pushes what the call gives.
bool ReadCall(lua_State* L, TextSource& src) {
  const char* name = nullptr;
  size_t n = 0;
  if (!ReadName(src, name, n)) return false;
  const Rebuild* rebuild = nullptr;
  for (const Rebuild& r : Rebuilds()) {
    if (KeyIs(name, n, r.name.c_str())) rebuild = &r;
  }
  if (!rebuild) return Refuse(src, "a value or a rebuild call");
  // Both lookups are raw, so no __index code runs and the function has to be a field of the module
  // table itself. It is pushed before the arguments, where lua_call expects it.
  PushRawGlobal(L, rebuild->module.c_str());
  if (lua_istable(L, -1)) {
    lua_pushstring(L, rebuild->function.c_str());
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  if (!lua_isfunction(L, -1)) return Refuse(src, "a rebuild call its module publishes");
  if (!Expect(src, "(", "'('")) return false;
  int args = 0;
  // Arguments are numbers and quoted texts, with no tables, booleans or inner calls. Vec3(1,2,3)
  // pushes three numbers and leaves args at 3. A comma right before ')' is refused, while a table
  // needs one after each entry.
  while (!Take(src, ")")) {
    if (args > 0 && !Expect(src, ",", "',' or ')'")) return false;
    if (!lua_checkstack(L, 2)) return Refuse(src, "fewer arguments");
    double number = 0;
    if (Peek(src) == '"') {
      if (!ReadQuoted(L, src)) return false;
    } else if (ReadNumber(src, true, number)) {
      lua_pushnumber(L, number);
    } else {
      return false;
    }
    ++args;
  }
  // An error raised here fails the whole text through LoadLuaText's lua_pcall. A call without a
  // result gives nil, and storing nil leaves the field absent.
  lua_call(L, args, 1);
  return true;
}

bool ReadTable(lua_State* L, TextSource& src, int depth);

bool ReadValue(lua_State* L, TextSource& src, int depth) {
  const char c = Peek(src);
  double number = 0;
  if (c == '{') return ReadTable(L, src, depth + 1);
  if (c == '"') return ReadQuoted(L, src);
  // Tried before names, so a rebuild name that begins with "true" or "false" could not be reached.
  if (Take(src, "true")) {
    lua_pushboolean(L, 1);
  } else if (Take(src, "false")) {
    lua_pushboolean(L, 0);
  } else if (IsNameStart(c)) {
    return ReadCall(L, src);
  } else if (ReadNumber(src, false, number)) {
    lua_pushnumber(L, number);
  } else {
    return false;
  }
  return true;
}

bool ReadKey(lua_State* L, TextSource& src) {
  if (Take(src, "[")) {
    double number = 0;
    if (Peek(src) == '"') {
      if (!ReadQuoted(L, src)) return false;
    } else if (ReadNumber(src, false, number)) {
      // Lua raises an error when NaN is stored as a key; refusing it here reports the byte
      // position instead.
      if (std::isnan(number)) return Refuse(src, "a key that is a number");
      lua_pushnumber(L, number);
    } else {
      return false;
    }
    return Expect(src, "]", "']'");
  }
  const char* name = nullptr;
  size_t n = 0;
  if (!ReadName(src, name, n)) return false;
  lua_pushlstring(L, name, n);
  return true;
}

bool ReadTable(lua_State* L, TextSource& src, int depth) {
  if (depth > kMaxDepth || !lua_checkstack(L, 6)) return Refuse(src, "tables nested less deeply");
  if (!Expect(src, "{", "'{'")) return false;
  lua_newtable(L);
  while (!Take(src, "}")) {
    if (!ReadKey(L, src) || !Expect(src, "=", "'='") || !ReadValue(L, src, depth) || !Expect(src, ",", "','"))
      return false;
    // Pops key and value and leaves the table on top for the next entry. When a key occurs twice,
    // the later value stays.
    lua_rawset(L, -3);
  }
  return true;
}

int ReadSavedTable(lua_State* L) {
  TextSource& src = *static_cast<TextSource*>(lua_touserdata(L, 1));
  // Text left over after the closing brace is refused too, so a saved text holds exactly one
  // table.
  if (Expect(src, "return ", "'return '") && ReadTable(L, src, 1) && (src.at == src.end || Refuse(src, "the end")))
    return 1;
  return luaL_error(L, "[%s] is no saved table: %s expected at byte %d", src.chunkName, src.refusal,
                    int(src.at - src.begin));
}

}  // namespace

bool LoadLuaText(lua_State* L, const char* text, size_t size, const char* chunkName, std::string& error) {
  TextSource src{text, text, text + size, chunkName ? chunkName : "?", nullptr};
  lua_pushcfunction(L, ReadSavedTable);
  lua_pushlightuserdata(L, &src);
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
    error = LuaErrorText(L);
    lua_pop(L, 1);
    return false;
  }
  return true;
}

void AddLuaTextRebuild(const char* name, const char* module, const char* function) {
  // A known name is redirected instead of entered twice, so the built-in calls can be replaced as
  // well.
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
  // Pops the function and leaves `string` for the pop below. A second capture overwrites the slot,
  // so one made after a script has replaced string.format would take the replacement.
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kFormatKey);
  lua_pop(L, 1);
}

}  // namespace nsQV
