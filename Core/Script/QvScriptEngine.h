// The one Lua 5.2 state of the process, and the ways the engine runs script code in it: chunks
// from files, buffers and texts, and global script functions called by name.
#pragma once

#include <string>

#include "Core/Object/QvHooks.h"

struct lua_State;

namespace nsQV {

class QvObject;

// The registry reference that stands for no script table: Lua's own reference for nil.

class QvIScriptEngine {
 public:
  virtual bool Init() = 0;
  virtual void Term() = 0;
  virtual lua_State* Runtime() = 0;

  // Call the global function `name` when it is one; errors are dropped and the result is always 0.
  virtual int do_func(const char* name) = 0;
  virtual int do_func(const char* name, const char* text) = 0;
  virtual int do_func(const char* name, const char* text, bool flag) = 0;
  virtual int do_func(const char* name, QvObject* object) = 0;
  virtual int do_func(const char* name, unsigned int number) = 0;

  // 1 when the chunk loaded and ran, else 0 with a "CoreError" line.
  virtual int do_file(const char* path) = 0;
  // The opposite sense: 0 on success, 1 on failure with a line on standard output.
  virtual int do_string(const std::string& text) = 0;
  virtual int do_buffer(const char* data, unsigned long size, const char* chunkName) = 0;

  virtual ~QvIScriptEngine() {}

  static QvIScriptEngine* CreateScriptEngine();
  static void DestroyScriptEngine();
};

class QvLuaScriptEngine : public QvIScriptEngine {
 public:
  bool Init() override;
  void Term() override;
  lua_State* Runtime() override { return m_pState; }

  int do_func(const char* name) override;
  int do_func(const char* name, const char* text) override;
  int do_func(const char* name, const char* text, bool flag) override;
  int do_func(const char* name, QvObject* object) override;
  int do_func(const char* name, unsigned int number) override;

  int do_file(const char* path) override;
  int do_string(const std::string& text) override;
  int do_buffer(const char* data, unsigned long size, const char* chunkName) override;

  ~QvLuaScriptEngine() override;

 private:
  lua_State* m_pState = nullptr;
};

extern QvIScriptEngine* g_pScriptEngine;

// Lua's allocator: size 0 frees, anything else reallocates.
void* VIZ_frealloc(void* ud, void* ptr, size_t osize, size_t nsize);

// Pushes an engine object as the script sees it (a userdata typed by its native class, not owned
// by the script). The object bridge installs the real one; until then objects go through the
// binding type "_p_nsQV__QvObject" when a loaded module publishes it, else as nil.
using QvPushObjectFn = void (*)(lua_State* L, QvObject* object);
void SetScriptObjectPusher(QvPushObjectFn push);
void PushScriptObject(lua_State* L, QvObject* object);

int ExecuteSriptFunction(const char* name, QvObject* object);

}  // namespace nsQV
