/*
 * Fills one static QvCore module through the family declarers on the first luaopen_QvCore call,
 * then opens it and sets the release guards on every call, since those act on the given Lua state.
 * The other functions turn engine values into script text, look up binding types, and track object
 * lifetime: QvLuaStamp records an object's slot and serial, which QvLuaAlive later compares with
 * the object table.
 */
#include "Core/Script/QvCore/QvCore_LuaWrap.h"

#include <cstdio>

#include "Core/Script/QvCore/QvCore_LuaWrapFamilies.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

// Reference-counted values a script made are released when collected, never deleted outright:
// a holder may still count on them.
template <>
void QvLuaDestroy<QvRefObject>(void* p) {
  static_cast<QvRefObject*>(p)->Release();
}
template <>
void QvLuaDestroy<QvRefObjectSafeThread>(void* p) {
  static_cast<QvRefObjectSafeThread*>(p)->Release();
}

namespace {

std::string Format(const char* format, double x, double y, double z) {
  int n = std::snprintf(nullptr, 0, format, x, y, z);
  // The first pass only measures. The second writes n characters plus a terminator, which lands on
  // the string's own trailing null.
  std::string text(size_t(n), '\0');
  std::snprintf(text.data(), text.size() + 1, format, x, y, z);
  return text;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

swig_type_info* QvLuaFindType(lua_State* L, const std::string& mangled) {
  swig_module_info* module = SWIG_Lua_GetModule(L);
  return module ? SWIG_MangledTypeQueryModule(module, module, mangled.c_str()) : nullptr;
}

std::string QuoteLuaText(const char* text, size_t length) {
  std::string out = "\"";
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c == '\n') {
      out += '\\';
      out += char(c);
    } else if (c < 32 || c == 127) {
      char code[8];
      // Lua reads up to three digits after a backslash, so a following digit would be swallowed:
      // byte 1 before '2' becomes \0012, because \12 would read back as a newline.
      bool digitNext = i + 1 < length && IsDigit(static_cast<unsigned char>(text[i + 1]));
      std::snprintf(code, sizeof code, digitNext ? "\\%03d" : "\\%d", int(c));
      out += code;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string SerializeObject(const QvObject* object) {
  const QvStringA& name = object->GetName().ToString();
  return "FindObject(" + QuoteLuaText(name.GetString(), name.Size()) + ")";
}

std::string SerializeVec3(const Vec3& v) { return Format("Vec3(%f,%f,%f)", v.x, v.y, v.z); }
std::string Vec3ToString(const Vec3& v) { return Format("(%f,%f,%f)", v.x, v.y, v.z); }

void QvLuaStamp(const QvObject* object, unsigned& slot, unsigned& serial) {
  slot = object->GetIndex();
  serial = object->GetSerial();
}

// The table holds only live objects, so the serial is read only once the slot vouches for it.
bool QvLuaAlive(const QvObject* object, unsigned slot, unsigned serial) {
  // The serial catches a new object that took over both the slot and the address of the old one.
  return slot < GetObjectCount() && GetObjectByIdx(slot) == object && object->GetSerial() == serial;
}

int luaopen_QvCore(lua_State* L) {
  static QvLuaModule s_Module("QvCore");
  static bool s_bDeclared = false;
  if (!s_bDeclared) {
    s_bDeclared = true;
    QvCoreDecl d(s_Module);
    DeclareQvCoreMath(d);
    DeclareQvCoreObjects(d);
    DeclareQvCoreRuntime(d);
  }
  int n = s_Module.Open(L);
  QvLuaGuardRelease<QvRefObject>(L, "QvRefObject");
  QvLuaGuardRelease<QvRefObjectSafeThread>(L, "QvRefObjectSafeThread");
  return n;
}

}  // namespace nsQV
