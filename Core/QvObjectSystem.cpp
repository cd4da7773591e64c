#include "Core/QvObjectSystem.h"

#include "Core/Object/QvClass.h"
#include "Core/Script/QvCore/QvCore_LuaWrap.h"
#include "Core/Object/QvGC.h"
#include "Core/Base/QvLog.h"
#include "Core/Script/QvLuaBridge.h"
#include "Core/App/QvMainLoop.h"
#include "Core/Object/QvPropertyTypes.h"
#include "Core/Script/QvScriptEngine.h"
#include "Core/Base/QvThread.h"

namespace nsQV {

namespace {

bool g_bObjectSystemUp = false;
bool g_bStopPending = false;

bool ScriptRunning() {
  lua_State* L = g_pScriptEngine ? g_pScriptEngine->Runtime() : nullptr;
  lua_Debug ar;
  return L && lua_getstack(L, 0, &ar) != 0;
}

void StopNow() {
  g_bStopPending = false;
  g_bObjectSystemUp = false;
  SetObjectSystemRunning(false);
  EnableDeferredDestroyObject(false);
  ExitGC();
  QvObject::GExitArrays();
  UnitPortLuaSystem();
  TName::SetTableInUse(false);
}

}  // namespace

void InitObjectSystem() {
  if (g_bObjectSystemUp) return;
  TName::SetTableInUse(true);
  g_nMainThreadID = OS_GetCurrentThreadID();
  InitTime();
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  InitGC();

  // The property type table, then the core's native classes, their native properties and
  // versions, in their fixed order.
  InitPropertyClasses();
  SetCoreScriptModule(&luaopen_QvCore);
  InitPortLuaSystem();
  SetObjectSystemRunning(true);
  g_bObjectSystemUp = true;
}

void UnitObjectSystem() {
  if (!g_bObjectSystemUp) return;
  if (ScriptRunning()) {
    g_bStopPending = true;
    return;
  }
  StopNow();
}

void RunPendingObjectSystemStop() {
  if (g_bStopPending && !ScriptRunning()) StopNow();
}

bool IsObjectSystemStopPending() { return g_bStopPending; }

}  // namespace nsQV
