// Object-system start and stop, one start per test process: what start leaves in place, in what
// order, and a stop that a running script asks for.
#include "Core/QvObjectSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/Object/QvClass.h"
#include "Core/App/QvInput.h"
#include "Core/App/QvMainLoop.h"
#include "Core/Script/QvScriptEngine.h"
#include "Core/Base/QvThread.h"

#include <lua.hpp>

using namespace nsQV;

namespace {

// Turns an invalid name into an empty string, so the tables below can write "" for a class without
// a parent.
std::string Name(const TName& name) { return name.IsValid() ? name.GetString() : ""; }

TEST(QvObjectSystem, StartBuildsTheCoreInItsFixedOrderAndStopTakesItDown) {
  // Holds only before the first start in a process, so this test cannot follow another one that
  // has started the system.
  EXPECT_EQ(g_nMainThreadID, -1);
  InitObjectSystem();
  EXPECT_EQ(g_nMainThreadID, OS_GetCurrentThreadID());
  EXPECT_TRUE(IsObjectSystemRunning());

  // A type can be asked for by its short name or its class name with the same result. "Component"
  // has a property class of its own but shares the object list class.
  struct TypeRow {
    const char* type;
    const char* property;
    const char* list;
  } rows[] = {
      {"float", "QvFloatProperty", "QvFloats"},    {"QvFloat", "QvFloatProperty", "QvFloats"},
      {"vec3", "QvVec3Property", "QvVec3s"},       {"int64", "QvUInt64Property", "QvUInt64s"},
      {"byte", "QvByteProperty", "QvBytes"},       {"function", "QvFunctionProperty", "QvFunctions"},
      {"Object", "QvObjectProperty", "QvObjects"}, {"QvObject", "QvObjectProperty", "QvObjects"},
      {"Component", "QvComponentProperty", "QvObjects"},
  };
  for (const TypeRow& r : rows) {
    EXPECT_EQ(Name(QvClass::GetPropertyTypeClassName(r.type)), r.property) << r.type;
    EXPECT_EQ(Name(QvClass::GetPropertyListTypeClassName(r.type)), r.list) << r.type;
  }

  // The row order matters here, because the loop below compares each class's slot with that of the
  // row before it.
  struct ClassRow {
    const char* name;
    const char* parent;
  } classes[] = {
      {"QvObject", ""},                {"QvClass", "QvObject"},
      {"QvProperty", "QvObject"},      {"QvObjectProperty", "QvProperty"},
      {"QvListProperty", "QvObjectProperty"}, {"QvComponentProperty", "QvObjectProperty"},
      {"QvComponent", "QvObject"},
  };
  uint32_t lastSlot = 0;
  for (const ClassRow& c : classes) {
    QvClass* pClass = FindClass(c.name);
    ASSERT_NE(pClass, nullptr) << c.name;
    EXPECT_EQ(Name(pClass->m_strParent), c.parent) << c.name;
    EXPECT_TRUE(pClass->IsNative());
    // Made in this order after the class of classes: the slots say so.
    if (pClass != FindClass("QvObject") && pClass != FindClass("QvClass")) {
      EXPECT_GT(pClass->GetIndex(), lastSlot) << c.name;
    }
    // Also updated for the two rows the check leaves out, so QvProperty has to come after the slot
    // of QvClass.
    lastSlot = pClass->GetIndex();
  }
  // For these only existence and parent are checked, so their rows may stand in any order.
  ClassRow later[] = {
      {"QvFunctionProperty", "QvNameProperty"},     {"QvFunctions", "QvNames"},
      {"QvScriptComponent", "QvComponent"},         {"QvStateComponent", "QvScriptComponent"},
      {"QvTransformComponent", "QvComponent"},      {"QvGameObject", "QvTransformComponent"},
  };
  for (const ClassRow& c : later) {
    ASSERT_NE(FindClass(c.name), nullptr) << c.name;
    EXPECT_EQ(Name(FindClass(c.name)->m_strParent), c.parent) << c.name;
  }
  QvObject* hero = CreateObject("QvGameObject");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(Name(hero->GetNativeClassName()), "QvGameObject");
  // Destroyed by hand before the stop, which later expects an object count of zero.
  DestroyObject(hero);
  // Children are chained newest first.
  EXPECT_EQ(Name(FindClass("QvObjectProperty")->m_strChild), "QvComponentProperty");
  // The links hold class names, not pointers: the parent names its newest child, and each child
  // names the next older one.
  EXPECT_EQ(Name(FindClass("QvComponentProperty")->m_strNext), "QvListProperty");
  EXPECT_EQ(FindClass("QvObject")->GetParent(), nullptr);
  // Native properties are declared and versions taken, also for the three appended classes.
  EXPECT_NE(FindClass("QvObject")->FindNativeProperty("Name"), nullptr);
  EXPECT_NE(FindClass("QvComponent")->FindNativeProperty("Priority"), nullptr);
  for (const char* name : {"QvObject", "QvComponent", "QvFloats", "QvVec3Property", "QvVec3s", "QvFunctions"}) {
    ASSERT_NE(FindClass(name), nullptr) << name;
    EXPECT_NE(FindClass(name)->m_pNativePropertyVersion, nullptr) << name;
  }

  ASSERT_NE(g_pScriptEngine, nullptr);
  lua_State* L = g_pScriptEngine->Runtime();
  // The global kept still refers to the new object when the stop begins, so the zero leak count
  // below also covers objects that a script holds. A result of 0 means the script ran and its
  // asserts passed.
  EXPECT_EQ(g_pScriptEngine->do_string("assert(type(QvCore) == 'table') kept = QvCore.CreateObject('QvObject')"
                                       " assert(swig_type(kept) == 'nsQV::QvObject *|QvObject *')"),
            0);
  // Running a script must leave the Lua stack balanced. The state is not used after this, as the
  // stop takes the engine down.
  EXPECT_EQ(lua_gettop(L), 0);

  ::testing::internal::CaptureStdout();
  // The object count and leak report are printed during the stop, so the capture has to be started
  // before it.
  UnitObjectSystem();
  std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[CoreInfo] Sum Obj count:= "), std::string::npos) << log;
  EXPECT_NE(log.find(" leak object:= 0\n"), std::string::npos) << log;
  EXPECT_EQ(GetObjectCount(), 0u);
  EXPECT_EQ(g_pScriptEngine, nullptr);
  EXPECT_FALSE(IsObjectSystemRunning());
  // Class objects stay until the process ends.
  ASSERT_NE(FindClass("QvComponent"), nullptr);
  EXPECT_EQ(Name(FindClass("QvComponent")->m_strParent), "QvObject");
}

TEST(QvObjectSystem, AStopAskedForByAScriptWaitsForTheMainLoopCallbackToReturn) {
  InitObjectSystem();
  // Static, so that the lambda can write it without a capture.
  static bool s_bEngineAfterScript = false;
  SetFrameRate(0);
  SetMainLoopCallback([] {
    g_pScriptEngine->do_string("QvCore.UnitObjectSystem() after = 'still running'");
    // Evaluated after the script has returned but still inside the callback: the engine must exist
    // and the stop must only be pending.
    s_bEngineAfterScript = g_pScriptEngine != nullptr && IsObjectSystemStopPending();
  });
  ::testing::internal::CaptureStdout();
  // Runs the callback and, once that has returned, carries out the pending stop, so the engine is
  // gone when this call ends.
  MainLoop();
  std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(s_bEngineAfterScript);
  EXPECT_EQ(g_pScriptEngine, nullptr);
  EXPECT_FALSE(IsObjectSystemStopPending());
  EXPECT_EQ(GetObjectCount(), 0u);
  EXPECT_NE(log.find("leak object:= 0"), std::string::npos) << log;
  // Must be cleared before the next MainLoop, because the callback uses g_pScriptEngine, which is
  // now null.
  SetMainLoopCallback(nullptr);
  // Stopped: further frames and stops do nothing.
  MainLoop();
  UnitObjectSystem();
}

TEST(QvObjectSystem, AStopAskedForOutsideAFrameRunsAtTheNextFrame) {
  InitObjectSystem();
  // No frame is running here, yet the request is still only recorded. Stopping at once would
  // destroy the engine while it is executing this script.
  EXPECT_EQ(g_pScriptEngine->do_string("QvCore.UnitObjectSystem()"), 0);
  EXPECT_TRUE(IsObjectSystemStopPending());
  ASSERT_NE(g_pScriptEngine, nullptr);
  ::testing::internal::CaptureStdout();
  // The frame picks up the pending stop even though this test sets no callback.
  MainLoop();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_pScriptEngine, nullptr);
}

}  // namespace
