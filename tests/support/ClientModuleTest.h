// Tests of the QvClientEngine module from Lua: the object system runs for the whole program
// (QvCoreTest.h), and each test opens the module on its Lua state over a fixture Base of its choice (a resource
// folder, a skin folder...). `Eval` runs a chunk and gives its result as text; the globals E and
// C name the two modules.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"
#include "Core/Script/QvLuaRuntime.h"
#include "Core/Script/QvScriptEngine.h"
#include "support/LuaTest.h"
#include "support/QvCoreTest.h"  // the object system, started once for the program

namespace qvtest {

template <class Base>
class ClientModuleTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_NE(nsQV::g_pScriptEngine, nullptr);
    L = nsQV::g_pScriptEngine->Runtime();
    const int nTop = lua_gettop(L);
    EXPECT_EQ(nsQV::luaopen_QvClientEngine(L), 1);
    lua_settop(L, nTop);
    Eval("E, C = QvClientEngine, QvCore");
  }
  void TearDown() override {
    Eval("collectgarbage()");
    Base::TearDown();
  }

  std::string Eval(const std::string& code) { return ::LuaEval(L, code); }

  // What the global of that name holds, as the engine object it is; null when it holds none.
  template <class T>
  T* Global(const char* szName) {
    lua_getglobal(L, szName);
    void* p = nullptr;
    const int rc = nsQV::SWIG_Lua_ConvertPtr(L, -1, &p, nullptr, 0);
    lua_pop(L, 1);
    return rc == 0 ? static_cast<T*>(p) : nullptr;
  }

  lua_State* L = nullptr;
};

}  // namespace qvtest
