/*
 * Brings the object system up and down, guarded by a flag so that a repeated start or stop does
 * nothing. A stop asked for while Lua is executing is only marked; the frame-end hook installed at
 * start carries it out later.
 */
#include "Core/QvObjectSystem.h"

#include "Core/Object/QvClass.h"
#include "Core/Script/QvCore/QvCore_LuaWrap.h"
#include "Core/Object/QvGC.h"
#include "Core/Base/QvLog.h"
#include "Core/Script/QvLuaBridge.h"
#include "Core/App/QvMainLoop.h"
#include "Core/QvPropertyTypes.h"
#include "Core/Script/QvScriptEngine.h"
#include "Core/Base/QvThread.h"

namespace nsQV {

namespace {

bool s_bObjectSystemUp = false;
bool s_bStopPending = false;

void StopNow() {
  // The flags are cleared first, so a stop requested again during the teardown returns at once.
  s_bStopPending = false;
  s_bObjectSystemUp = false;
  SetObjectSystemRunning(false);
  EnableDeferredDestroyObject(false);
  ExitGC();
  QvObject::GExitArrays();
  UnitPortLuaSystem();
  // The name table was the first thing taken into use and is given up last.
  TName::SetTableInUse(false);
}

}  // namespace

bool IsScriptRunning() {
  lua_State* L = g_pScriptEngine ? g_pScriptEngine->Runtime() : nullptr;
  lua_Debug ar;
  // Level 0 of the Lua stack is the running function, so lua_getstack fails exactly when nothing
  // is executing.
  return L && lua_getstack(L, 0, &ar) != 0;
}

void InitObjectSystem() {
  if (s_bObjectSystemUp) return;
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
  SetFrameEndHook(&RunPendingObjectSystemStop);  // a stop a script asked for, once no script runs
  SetObjectSystemRunning(true);
  s_bObjectSystemUp = true;
}

void UnitObjectSystem() {
  if (!s_bObjectSystemUp) return;
  if (IsScriptRunning()) {
    s_bStopPending = true;
    return;
  }
  StopNow();
}

void RunPendingObjectSystemStop() {
  if (s_bStopPending && !IsScriptRunning()) StopNow();
}

bool IsObjectSystemStopPending() { return s_bStopPending; }

}  // namespace nsQV
