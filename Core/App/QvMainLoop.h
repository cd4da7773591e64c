// The frame: MainLoop runs once per host frame, decides whether a frame is due, measures it,
// runs the core's per-frame work and the main-loop callback, then clears the frame's input.
#pragma once

namespace nsQV {

extern double g_fFrameRate;  // the minimum frame interval in seconds; 0 means no limit
extern double g_dFrameTime;  // time accumulated since the last processed frame
extern double g_dLastTime;
extern double g_dActualDeltaTime;
extern double g_dDeltaTime;  // the game part of the frame: 0 while game time is frozen
extern float g_fFrameTimeMultiplier;
extern bool g_bTickEngine;
extern bool g_bGameTimeState;

void MainLoop();

double GetFrameTime();  // the game frame time times the multiplier
double GetActualFrameTime();
void SetFrameTimeMultiplier(float multiplier);
float GetFrameTimeMultiplier();
void EnableTickEngine(bool enable);
bool IsTickEngine();
void SetGameTimeState(bool running);
void SetFrameRate(unsigned n);  // 0: no limit

// Tells the scripts whether the platform's game service is there.
void OnGameCenterEnable(bool enabled);

// MainLoop does nothing while the object system is down: the host keeps drawing after a stop.
void SetObjectSystemRunning(bool running);
bool IsObjectSystemRunning();
// Runs at the end of each processed frame, after the callback, when no script is running: the
// object system, which stands above the main loop, puts its pending stop here
// (Core/QvObjectSystem.cpp).
void SetFrameEndHook(void (*pfnFrameEnd)());

// The clock MainLoop reads; GetTime unless replaced (tests drive frames with a fake one).
using FrameClock = double (*)();
void SetFrameClock(FrameClock clock);

}  // namespace nsQV
