// The object model with the script side started: a stand-in "QvCore" module publishing the few
// rows the bridge tests need, a temporary resource folder for class files, and a frame driver.
#pragma once

#include <string>

#include "Core/Script/QvLuaBridge.h"
#include "Core/Script/QvScriptComponent.h"
#include "support/LuaTest.h"
#include "support/ObjectTestKit.h"
#include "support/TempDir.h"

namespace qvtest {

// A value whose "Serialize" raises.
struct FaultyValue {};

// Publishes QvObject (with "Serialize" as FindObject), QvComponent, QvScriptComponent, QvClass,
// Vec3 (with "Serialize"), FaultyValue, FindObject and the class-declaring functions of the bridge.
int luaopen_TestCore(lua_State* L);

class BridgeTest : public ObjectTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a chunk and gives its first result through tostring (or "error: " and the message),
  // checking that the stack is empty before and after.
  std::string Lua(const std::string& code);
  // Sets the global `name` to the object as PushObject types it.
  void SetGlobalObject(const char* name, QvObject* object);
  // Writes a class file under the resource folder and registers the class from it.
  bool DefineClass(const char* name, const std::string& source, const char* file = nullptr);
  // One processed frame of the main loop.
  void Frame();
  // Everything the scripts appended to the global table "log", joined by " ".
  std::string ScriptLog();
  void ExpectEmptyStack() { EXPECT_EQ(lua_gettop(L), 0); }

  lua_State* L = nullptr;
  TempDir m_Dir;
};

}  // namespace qvtest
