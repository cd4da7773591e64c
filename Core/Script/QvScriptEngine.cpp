/*
 * Runs script code in one Lua state that a process-wide engine object owns. CreateScriptEngine
 * makes the object and hooks it up, but the state exists only from Init until Term, and calls
 * outside that span return without touching Lua. Calls by name go through DoFunc, which repeats
 * the lookup, the argument pushes and the call inside one protected call; chunks from files end in
 * do_buffer. These paths put the stack height back with StackRestore, so results and error
 * messages left by a call are dropped on return.
 */
#include "Core/Script/QvScriptEngine.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "Core/IO/QvFileSystem.h"
#include "Core/Base/QvLog.h"
#include "Core/Base/QvMemoryPool.h"
#include "Core/Script/QvLuaRuntime.h"

namespace nsQV {

QvIScriptEngine* g_pScriptEngine = nullptr;

namespace {

QvPushObjectFn s_pfnPushObject = nullptr;

// Restores the stack height it found when it goes out of scope.
class StackRestore {
 public:
  explicit StackRestore(lua_State* L) : m_pState(L), m_nTop(lua_gettop(L)) {}
  ~StackRestore() { lua_settop(m_pState, m_nTop); }

 private:
  lua_State* m_pState;
  int m_nTop;
};

// The error message on top; never converts in place, which could raise outside a protected call.
const char* ErrorText(lua_State* L) {
  return lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(error object is not a string)";
}

// The arguments of one do_func form; pushed inside the protected call so that nothing the lookup
// or the pushes raise can escape.
struct FuncCall {
  const char* name;
  // One of the FORM_ values; it decides which of the fields below are read, and the others hold
  // fillers.
  int form;
  const char* text;
  bool flag;
  QvObject* object;
  unsigned int number;
};

enum { FORM_NONE, FORM_TEXT, FORM_TEXT_FLAG, FORM_OBJECT, FORM_NUMBER };

int ProtectedFuncCall(lua_State* L) {
  const FuncCall& call = *static_cast<const FuncCall*>(lua_touserdata(L, 1));
  lua_getglobal(L, call.name);
  // A missing global and a value of another type both end here quietly, even a table that could be
  // called through a metatable.
  if (!lua_isfunction(L, -1)) return 0;
  int nargs = 0;
  switch (call.form) {
    case FORM_TEXT: lua_pushstring(L, call.text); nargs = 1; break;
    case FORM_TEXT_FLAG:
      lua_pushstring(L, call.text);
      lua_pushboolean(L, call.flag);
      nargs = 2;
      break;
    case FORM_OBJECT: PushScriptObject(L, call.object); nargs = 1; break;
    case FORM_NUMBER: lua_pushnumber(L, static_cast<lua_Number>(call.number)); nargs = 1; break;
    default: break;
  }
  lua_call(L, nargs, 0);
  return 0;
}

int DoFunc(lua_State* L, const FuncCall& call) {
  if (!L || !call.name) return 0;
  StackRestore restore(L);
  // Neither push allocates: a C function without upvalues and a light userdata are plain values,
  // so no memory error can arise before lua_pcall. The descriptor is passed by address and only
  // has to live until lua_pcall returns.
  lua_pushcfunction(L, ProtectedFuncCall);
  lua_pushlightuserdata(L, const_cast<FuncCall*>(&call));
  lua_pcall(L, 1, 0, 0);
  return 0;
}

// The stream loader answers false for an empty file as for a missing one; an empty file is
// still a chunk (it runs and does nothing). An installed loader's answer is taken as it is.
bool IsEmptyResourceFile(const char* path) {
  if (g_pfnLoadStreamFile) return false;
  const char* prefix = QvFileSystem::GetResourcePath();
  // The path is appended as it stands, so a separator has to come from the prefix or from the path
  // itself.
  std::string full = std::string(prefix ? prefix : "") + path;
  struct stat info;
  return ::stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

}  // namespace

// Without a block, Lua's old size tells the kind of value, not a size.
void* VIZ_frealloc(void*, void* ptr, size_t osize, size_t nsize) {
  // Growing a block from 40 to 64 bytes notes +24. A new 64-byte block for a table arrives with
  // osize 5, the type tag, and must note the full +64.
  const std::ptrdiff_t held = ptr ? std::ptrdiff_t(osize) : 0;
  if (nsize == 0) {
    std::free(ptr);
    QvMemoryPool::NoteHeld(-held);
    return nullptr;
  }
  void* block = std::realloc(ptr, nsize);
  // A failed realloc leaves the old block alive, so the count stays as it was and null tells Lua
  // that memory ran out.
  if (block) QvMemoryPool::NoteHeld(std::ptrdiff_t(nsize) - held);
  return block;
}

QvIScriptEngine* QvIScriptEngine::CreateScriptEngine() {
  if (!g_pScriptEngine) {
    g_pScriptEngine = new QvLuaScriptEngine();
    g_ScriptHooks.CallBoundFunction = &ExecuteSriptFunction;
  }
  return g_pScriptEngine;
}

void QvIScriptEngine::DestroyScriptEngine() {
  if (!g_pScriptEngine) return;
  // Closing the state runs pending finalizers, so it happens while the global pointer is still
  // set. The destructor calls Term again, which then finds no state and does nothing.
  g_pScriptEngine->Term();
  delete g_pScriptEngine;
  g_pScriptEngine = nullptr;
  g_ScriptHooks.CallBoundFunction = nullptr;
}

QvLuaScriptEngine::~QvLuaScriptEngine() { Term(); }

bool QvLuaScriptEngine::Init() {
  if (m_pState) return true;
  m_pState = lua_newstate(VIZ_frealloc, nullptr);
  if (!m_pState) return false;
  luaL_openlibs(m_pState);
  return true;
}

void QvLuaScriptEngine::Term() {
  if (!m_pState) return;
  lua_close(m_pState);
  m_pState = nullptr;
}

int QvLuaScriptEngine::do_func(const char* name) { return DoFunc(m_pState, {name, FORM_NONE, nullptr, false, nullptr, 0}); }

int QvLuaScriptEngine::do_func(const char* name, const char* text) {
  return DoFunc(m_pState, {name, FORM_TEXT, text, false, nullptr, 0});
}

int QvLuaScriptEngine::do_func(const char* name, const char* text, bool flag) {
  return DoFunc(m_pState, {name, FORM_TEXT_FLAG, text, flag, nullptr, 0});
}

int QvLuaScriptEngine::do_func(const char* name, QvObject* object) {
  return DoFunc(m_pState, {name, FORM_OBJECT, nullptr, false, object, 0});
}

int QvLuaScriptEngine::do_func(const char* name, unsigned int number) {
  return DoFunc(m_pState, {name, FORM_NUMBER, nullptr, false, nullptr, number});
}

int QvLuaScriptEngine::do_buffer(const char* data, unsigned long size, const char* chunkName) {
  lua_State* L = m_pState;
  if (!L) return 0;
  StackRestore restore(L);
  // Null data runs as an empty chunk. Whichever step fails leaves its message on top of the stack,
  // where ErrorText reads it before the height is restored.
  if (luaL_loadbufferx(L, data ? data : "", data ? size : 0, chunkName, nullptr) != LUA_OK ||
      lua_pcall(L, 0, 0, 0) != LUA_OK) {
    WriteLog("CoreError", "Failed to luaL_loadbuffer with lua file [%s], error info is: [%s]", chunkName ? chunkName : "",
             ErrorText(L));
    return 0;
  }
  return 1;
}

int QvLuaScriptEngine::do_file(const char* path) {
  if (!m_pState || !path) return 0;
  QvDataBuffer buffer;
  if (!QvFileSystem::LoadStreamFile(path, &buffer) && !IsEmptyResourceFile(path)) {
    WriteLog("CoreError", "Failed to luaL_loadbuffer with lua file [%s], error info is: [cannot open %s]", path, path);
    return 0;
  }
  return do_buffer(reinterpret_cast<const char*>(buffer.GetData(0)), buffer.GetSize(), path);
}

int QvLuaScriptEngine::do_string(const std::string& text) {
  lua_State* L = m_pState;
  if (!L) return 1;
  StackRestore restore(L);
  // The text ends at its first zero byte, unlike do_buffer, which goes by the given size. Values
  // the chunk returns are accepted and then discarded.
  if (luaL_loadstring(L, text.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
    std::printf("[C++]:err in dostring: %s\n", ErrorText(L));
    std::fflush(stdout);
    return 1;
  }
  return 0;
}

// Passing null brings back the lookup by binding type in PushScriptObject.
void SetScriptObjectPusher(QvPushObjectFn push) { s_pfnPushObject = push; }

void PushScriptObject(lua_State* L, QvObject* object) {
  if (s_pfnPushObject) {
    s_pfnPushObject(L, object);
    return;
  }
  swig_module_info* module = SWIG_Lua_GetModule(L);
  swig_type_info* type = module ? SWIG_MangledTypeQueryModule(module, module, "_p_nsQV__QvObject") : nullptr;
  if (type)
    SWIG_Lua_NewPointerObj(L, object, type, 0);
  else
    lua_pushnil(L);
}

int ExecuteSriptFunction(const char* name, QvObject* object) {
  // This may create the engine but does not call Init; without a state do_func just returns 0.
  return QvIScriptEngine::CreateScriptEngine()->do_func(name, object);
}

}  // namespace nsQV
