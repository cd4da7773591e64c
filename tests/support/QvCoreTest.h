// The object system started once for the whole test program, and a fixture that runs Lua text
// against its script engine with the QvCore module as `C`.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Core/QvObjectSystem.h"
#include "Core/Script/QvScriptEngine.h"
#include "support/LuaTest.h"

namespace qvtest {

class ObjectSystemEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { nsQV::InitObjectSystem(); }
  void TearDown() override { nsQV::UnitObjectSystem(); }
};
inline ::testing::Environment* const g_pObjectSystemEnvironment =
    ::testing::AddGlobalTestEnvironment(new ObjectSystemEnvironment);

class QvCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nsQV::g_pScriptEngine, nullptr);
    L = nsQV::g_pScriptEngine->Runtime();
    Eval("C = QvCore");
  }

  std::string Eval(const std::string& code) { return LuaEval(L, code); }

  // What the chunk printed on standard output.
  std::string Output(const std::string& code) {
    ::testing::internal::CaptureStdout();
    Eval(code);
    return ::testing::internal::GetCapturedStdout();
  }

  lua_State* L = nullptr;
};

}  // namespace qvtest
