// A fixture with a started script engine, and helpers that run Lua text while checking that
// nothing is left on the stack.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Core/Script/QvScriptEngine.h"

#include <lua.hpp>

// Runs `code` as a chunk and gives its first result through tostring, or "error: " and the
// message. The stack height is checked around it.
inline std::string LuaEval(lua_State* L, const std::string& code) {
  int top = lua_gettop(L);
  std::string out;
  if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    out = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
  } else {
    lua_getglobal(L, "tostring");
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    out = lua_tostring(L, -1);
  }
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), top) << code;
  return out;
}

class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pEngine = nsQV::QvIScriptEngine::CreateScriptEngine();
    ASSERT_TRUE(m_pEngine->Init());
    L = m_pEngine->Runtime();
  }
  void TearDown() override { nsQV::QvIScriptEngine::DestroyScriptEngine(); }

  std::string Eval(const std::string& code) { return LuaEval(L, code); }

  nsQV::QvIScriptEngine* m_pEngine = nullptr;
  lua_State* L = nullptr;
};

// Checks that a scope leaves the stack as it found it.
class LuaStackCheck {
 public:
  explicit LuaStackCheck(lua_State* L) : m_pState(L), m_nTop(lua_gettop(L)) {}
  ~LuaStackCheck() { EXPECT_EQ(lua_gettop(m_pState), m_nTop); }

 private:
  lua_State* m_pState;
  int m_nTop;
};
