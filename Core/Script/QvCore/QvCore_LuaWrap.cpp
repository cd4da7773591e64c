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
  std::string text(size_t(n), '\0');
  std::snprintf(text.data(), text.size() + 1, format, x, y, z);
  return text;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

swig_type_info* FindType(lua_State* L, const std::string& mangled) {
  swig_module_info* module = SWIG_Lua_GetModule(L);
  return module ? SWIG_MangledTypeQueryModule(module, module, mangled.c_str()) : nullptr;
}

// A script's Release that frees the object also empties the userdata it was called on, so that
// its collection cannot free the object a second time. Other calls go to the declared method.
template <class R>
int ReleaseAndForget(lua_State* L) {
  swig_lua_ud_node* node = lua_gettop(L) == 1 ? SWIG_Lua_GetNode(L, 1) : nullptr;
  void* p = nullptr;
  if (node && node->ptr &&
      SWIG_Lua_ConvertPtr(L, 1, &p, FindType(L, QvLuaDescOf<R>().mangled), 0) == 0 && p &&
      static_cast<R*>(p)->GetRefCount() == 0) {
    node->own = 0;
    node->ptr = nullptr;
    static_cast<R*>(p)->Release();
    return 0;
  }
  int argc = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, argc, LUA_MULTRET);
  return lua_gettop(L);
}

template <class R>
void GuardRelease(lua_State* L, const char* className) {
  SWIG_Lua_get_class_metatable(L, className);
  lua_getfield(L, -1, ".fn");
  lua_getfield(L, -1, "Release");
  lua_remove(L, -2);
  lua_pushcclosure(L, &ReleaseAndForget<R>, 1);
  SWIG_Lua_set_class_method(L, "Release");
  lua_pop(L, 1);
}

}  // namespace

std::string QuoteLuaText(const char* text, size_t length) {
  std::string out = "\"";
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c == '\n') {
      out += '\\';
      out += char(c);
    } else if (c < 32 || c == 127) {
      char code[8];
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
  GuardRelease<QvRefObject>(L, "QvRefObject");
  GuardRelease<QvRefObjectSafeThread>(L, "QvRefObjectSafeThread");
  return n;
}

}  // namespace nsQV
