/*
 * Paces and runs frames: a MainLoop call adds the time since the previous one, and once the
 * minimum interval is reached it updates the deltas, delivers script create events, destroys
 * pending objects, then runs the main-loop callback, the frame-end hook and the input clearing.
 * The deltas are set before these steps, so GetFrameTime called from within them describes the
 * current frame.
 */
#include "Core/App/QvMainLoop.h"

#include <cmath>

#include "Core/Object/QvHooks.h"
#include "Core/App/QvInput.h"
#include "Core/Base/QvLog.h"
#include "Core/Object/QvObject.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

double g_fFrameRate = 0;
double g_dFrameTime = 0;
double g_dLastTime = 0;
double g_dActualDeltaTime = 0;
double g_dDeltaTime = 0;
float g_fFrameTimeMultiplier = 1.0f;
bool g_bTickEngine = true;
bool g_bGameTimeState = true;

extern MainLoopCallback g_pfnOnMainLoop;

namespace {
double sLastFrameCtrlTime = 0;
FrameClock s_pfnClock = GetTime;
bool s_bObjectSystemRunning = false;
void (*s_pfnFrameEnd)() = nullptr;
bool s_bInMainLoop = false;
}  // namespace

void MainLoop() {
  // A script may call MainLoop from inside a frame; the outer frame still owns everything.
  if (s_bInMainLoop || !s_bObjectSystemRunning) return;
  s_bInMainLoop = true;

  const double now = s_pfnClock();
  g_dFrameTime += now - sLastFrameCtrlTime;
  sLastFrameCtrlTime = now;
  // With SetFrameRate(50) the interval is 0.02 s: calls 0.008 s apart are skipped at 0.008 and
  // 0.016 and run at 0.024, and the extra 0.004 is dropped when the sum is zeroed. NaN needs its
  // own tests because it compares false and would let the frame through.
  if (g_dFrameTime < g_fFrameRate || std::isnan(g_dFrameTime) || std::isnan(g_fFrameRate)) {
    QV_Sleep(0);
    s_bInMainLoop = false;
    return;
  }

  // Skipped calls leave g_dLastTime alone, so this delta covers their time too.
  g_dActualDeltaTime = now - g_dLastTime;
  g_dDeltaTime = g_bGameTimeState ? g_dActualDeltaTime : +0.0;
  g_dLastTime = now;

  if (g_ScriptHooks.DeliverCreateEvents) g_ScriptHooks.DeliverCreateEvents();
  DestroyPendingObjects();
  if (g_pfnOnMainLoop) g_pfnOnMainLoop();
  if (s_pfnFrameEnd) s_pfnFrameEnd();
  // Has to follow the callback and the hook, which may still read this frame's input.
  if (g_bTickEngine) ClearKeyMouseAction();
  g_dFrameTime = 0;
  s_bInMainLoop = false;
}

double GetFrameTime() { return double(g_fFrameTimeMultiplier) * g_dDeltaTime; }
double GetActualFrameTime() { return g_dActualDeltaTime; }
void SetFrameTimeMultiplier(float multiplier) { g_fFrameTimeMultiplier = multiplier; }
float GetFrameTimeMultiplier() { return g_fFrameTimeMultiplier; }
void EnableTickEngine(bool enable) { g_bTickEngine = enable; }
bool IsTickEngine() { return g_bTickEngine; }
void SetGameTimeState(bool running) { g_bGameTimeState = running; }
void SetFrameRate(unsigned n) { g_fFrameRate = n == 0 ? 0.0 : 1.0 / double(n); }

void OnGameCenterEnable(bool enabled) {
  QvIScriptEngine::CreateScriptEngine()->do_func("OnGameCenterEnable", enabled ? 1u : 0u);
}

void SetObjectSystemRunning(bool running) {
  // A start sets a new time base: the frame clock starts from it again, as at the first start.
  if (running && !s_bObjectSystemRunning) g_dFrameTime = g_dLastTime = sLastFrameCtrlTime = 0;
  s_bObjectSystemRunning = running;
}
void SetFrameEndHook(void (*pfnFrameEnd)()) { s_pfnFrameEnd = pfnFrameEnd; }
bool IsObjectSystemRunning() { return s_bObjectSystemRunning; }
// Null puts GetTime back, so MainLoop can call the clock without a test.
void SetFrameClock(FrameClock clock) { s_pfnClock = clock ? clock : GetTime; }

}  // namespace nsQV
