/*
 * Holds the latest action of the keys, mouse buttons, wheel and one touch in globals that are read
 * and written directly or through the functions here. The key, button and wheel setters store the
 * value first and then call their callback if one is set, so the callback already sees the new
 * state. ClearKeyMouseAction wipes what belongs to one frame, so code that reacts to input has to
 * read it before that call.
 */
#include "Core/App/QvInput.h"

#include <cstring>

namespace nsQV {

uint8_t Key[QV_KEY_COUNT];
uint8_t Mouse[QV_MOUSE_BUTTONS];
Vec2 MousePos = Vec2::ZERO;
Vec2 MouseDelta = Vec2::ZERO;
int MouseWheel = 0;

namespace {
WindowSizeCallback g_pfnOnWindowSize = nullptr;
WindowDestroyCallback g_pfnOnWindowDestroy = nullptr;
KeyCallback g_pfnOnKey = nullptr;
CharCallback g_pfnOnChar = nullptr;
MouseButtonCallback g_pfnOnMouseButton = nullptr;
MouseMoveCallback g_pfnOnMouseMove = nullptr;
MouseWheelCallback g_pfnOnMouseWheel = nullptr;

// Rejects negative values and EMB_ALL, whose value 3 would index one past the three entries of
// Mouse.
bool IsRealButton(EMouseButton button) { return button >= EMB_LEFT && button < QV_MOUSE_BUTTONS; }
}  // namespace

// Has external linkage, unlike the slots above, because the main loop's source declares it extern
// and calls it directly.
MainLoopCallback g_pfnOnMainLoop = nullptr;  // called by the main loop

void SetWindowSizeCallback(WindowSizeCallback fn) { g_pfnOnWindowSize = fn; }
WindowSizeCallback GetWindowSizeCallback() { return g_pfnOnWindowSize; }
void SetWindowDestroyCallback(WindowDestroyCallback fn) { g_pfnOnWindowDestroy = fn; }
WindowDestroyCallback GetWindowDestroyCallback() { return g_pfnOnWindowDestroy; }
void SetKeyCallback(KeyCallback fn) { g_pfnOnKey = fn; }
KeyCallback GetKeyCallback() { return g_pfnOnKey; }
void SetCharCallback(CharCallback fn) { g_pfnOnChar = fn; }
CharCallback GetCharCallback() { return g_pfnOnChar; }
void SetMouseButtonCallback(MouseButtonCallback fn) { g_pfnOnMouseButton = fn; }
MouseButtonCallback GetMouseButtonCallback() { return g_pfnOnMouseButton; }
void SetMouseMoveCallback(MouseMoveCallback fn) { g_pfnOnMouseMove = fn; }
MouseMoveCallback GetMouseMoveCallback() { return g_pfnOnMouseMove; }
void SetMouseWheelCallback(MouseWheelCallback fn) { g_pfnOnMouseWheel = fn; }
MouseWheelCallback GetMouseWheelCallback() { return g_pfnOnMouseWheel; }
void SetMainLoopCallback(MainLoopCallback fn) { g_pfnOnMainLoop = fn; }
MainLoopCallback GetMainLoopCallback() { return g_pfnOnMainLoop; }

// The unsigned cast keeps a negative char from indexing before the table: -1 reads entry 255 of
// 326.
EInputAction GetKey(char key) { return EInputAction(Key[static_cast<uint8_t>(key)]); }

void SetKey(char key, EInputAction action) {
  // A byte of 128 or more turns negative here, as 200 becomes -56, and is then neither stored nor
  // reported to the callback.
  const int8_t code = static_cast<int8_t>(key);
  if (code < 0) return;
  Key[code] = uint8_t(action);
  if (g_pfnOnKey) g_pfnOnKey(code, action);
}

EInputAction GetMouseButton(EMouseButton button) {
  return IsRealButton(button) ? EInputAction(Mouse[button]) : IA_NONE;
}

void SetMouseButton(EMouseButton button, EInputAction action) {
  if (!IsRealButton(button)) return;
  Mouse[button] = uint8_t(action);
  if (g_pfnOnMouseButton) g_pfnOnMouseButton(button, action);
}

void SetMouseWheel(int n) {
  MouseWheel = n;
  if (g_pfnOnMouseWheel) g_pfnOnMouseWheel(n);
}

EInputAction GetSingleTouch() { return g_SingleTouchAction; }
void SetSingleTouch(EInputAction action) { g_SingleTouchAction = action; }
int GetSingleTouchTapCount() { return g_SingleTouchTapCount; }
void SetSingleTouchTapCount(int n) { g_SingleTouchTapCount = n; }

void ClearKeyMouseAction() {
  MouseDelta = Vec2::ZERO;
  // Held keys are wiped too, whereas a button in IA_PRESS survives the loop below until another
  // action replaces it.
  memset(Key, IA_NONE, sizeof Key);
  for (uint8_t& button : Mouse) {
    if (button == IA_RELEASE || button == IA_DOUBLE_CLICK) button = IA_NONE;
  }
  g_SingleTouchAction = IA_NONE;
  g_SingleTouchTapCount = 0;
  MouseWheel = 0;
}

void ResetInput() {
  MousePos = Vec2::ZERO;
  ClearKeyMouseAction();
}

void InitInputSystem() { ResetInput(); }

}  // namespace nsQV

nsQV::EInputAction g_SingleTouchAction = nsQV::IA_NONE;
int g_SingleTouchTapCount = 0;
