/*
 * Runs the Lua bridge tests on a reduced "QvCore" module and on a clock that moves when a test
 * asks for a frame. SetUp names luaopen_TestCore as the core module, starts the script system and
 * takes its Lua state, which the other methods then share. DefineClass puts class source into the
 * temporary resource folder and registers it, and Frame steps the clock and runs the main loop.
 * Scripts report back through the global table log, which ScriptLog reads.
 */
#include "support/BridgeTestKit.h"

#include <cstdio>
#include <stdexcept>

#include "Core/Script/QvCore/QvCore_LuaWrap.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/App/QvMainLoop.h"
#include "Core/QvPropertyTypes.h"
#include "Core/Math/QvVector.h"

QV_LUA_TYPE(qvtest::FaultyValue, "qvtest::FaultyValue *|FaultyValue *")

namespace qvtest {

namespace {

// Not reset between tests: the time keeps rising for the whole process, so tests can rely on
// differences but not on absolute values.
double s_dClock = 0;
double FakeClock() { return s_dClock; }

std::string SerializeObject(QvObject& object) { return "FindObject(\"" + std::string(object.GetName().GetString()) + "\")"; }

std::string SerializeVec3(const Vec3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "Vec3(%f,%f,%f)", v.x, v.y, v.z);
  return text;
}

const char* NameOf(QvObject& object) { return object.GetName().GetString(); }
bool Attach(QvObject& object, const char* scriptClass) { return object.AttachScriptComponent(TName(scriptClass), 100); }
std::string FailToSerialize(const FaultyValue&) { throw std::runtime_error("no text for this value"); }

}  // namespace

int luaopen_TestCore(lua_State* L) {
  static QvLuaModule m("QvCore", "nsQV::");
  // The module object outlives each Lua state, so its rows are declared on the first call and
  // later calls just open it on the new state.
  static bool declared = false;
  if (!declared) {
    declared = true;
    m.Class<QvObject>("QvObject").Method("Serialize", &SerializeObject).Method("GetName", &NameOf).Method("AttachScriptComponent", &Attach);
    m.Class<QvClass>("QvClass");
    m.Class<QvComponent>("QvComponent");
    m.Class<QvScriptComponent>("QvScriptComponent");
    m.Class<Vec3>("Vec3").Ctor<float, float, float>().Attr("x", &Vec3::x).Attr("y", &Vec3::y).Attr("z", &Vec3::z)
        .Method("Serialize", &SerializeVec3);
    m.Class<FaultyValue>("FaultyValue").Ctor<>().Method("Serialize", &FailToSerialize);
    m.Function("FindObject", &GetObject)
        .Function("CreateClassObject", &CreateClassObject)
        .Function("AddClassDynamicProperty", &AddClassDynamicProperty)
        .Function("AddClassDynamicFunction", &AddClassDynamicFunction);
  }
  return m.Open(L);
}

// The real descriptors, not the object kit's stand-ins: the accessors read typed values.
void BridgeTest::SetUp() {
  InstallTestCollector();
  QvObject::GInitArrays();
  InitPropertyClasses();
  for (QvClass* pClass : {TestComp::StaticGetNativeClass(), QvScriptComponent::StaticGetNativeClass()}) {
    if (!pClass->m_pNativePropertyVersion) pClass->RefreshVersion();
  }
  SetCoreScriptModule(luaopen_TestCore);
  InitPortLuaSystem();
  ASSERT_NE(g_pScriptEngine, nullptr);
  L = g_pScriptEngine->Runtime();
  ASSERT_NE(L, nullptr);
  m_Dir.MakeDir("Src/");
  QvFileSystem::SetResourcePath(m_Dir.Path().c_str());
  // A fresh table for each test, so ScriptLog shows no entries of an earlier one.
  LuaEval(L, "log = {}");
  SetFrameClock(FakeClock);
  SetObjectSystemRunning(true);
}

void BridgeTest::TearDown() {
  // The base part runs first, while the Lua state still exists; the script system is stopped after
  // it.
  ObjectTest::TearDown();
  SetObjectSystemRunning(false);
  SetFrameClock(nullptr);
  UnitPortLuaSystem();
  QvFileSystem::SetResourcePath("");
}

std::string BridgeTest::Lua(const std::string& code) {
  ExpectEmptyStack();
  return LuaEval(L, code);
}

void BridgeTest::SetGlobalObject(const char* name, QvObject* object) {
  PushObject(L, object);
  lua_setglobal(L, name);
  ExpectEmptyStack();
}

bool BridgeTest::DefineClass(const char* name, const std::string& source, const char* file) {
  // DefineClass("Foo", source) writes and registers "Src/Foo.lua"; a given file replaces that
  // whole path.
  std::string path = file ? file : std::string("Src/") + name + ".lua";
  m_Dir.WriteFile(path, source);
  bool ok = RegistScriptClass(name, path.c_str());
  ExpectEmptyStack();
  return ok;
}

void BridgeTest::Frame() {
  // The clock moves before the loop runs, so each frame sees a step of 1/30.
  s_dClock += 1.0 / 30;
  MainLoop();
  ExpectEmptyStack();
}

// An empty log gives an empty text; an entry that table.concat cannot join gives LuaEval's "error:
// " text instead.
std::string BridgeTest::ScriptLog() { return Lua("return table.concat(log, ' ')"); }

}  // namespace qvtest
