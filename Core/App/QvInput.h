// The process-wide input state: keys, mouse buttons, pointer, wheel and the one touch of a frame,
// plus the callback slots through which the host and the client hear about input.
#pragma once

#include <cstdint>

#include "Core/Math/QvVector.h"

namespace nsQV {

enum EInputAction : int32_t { IA_NONE = 0, IA_PRESS = 1, IA_RELEASE = 2, IA_MOVE = 3, IA_DOUBLE_CLICK = 4 };
enum EMouseButton : int32_t { EMB_LEFT = 0, EMB_RIGHT = 1, EMB_MIDDLE = 2, EMB_ALL = 3 };

enum {
  QV_KEY_UNKNOWN = -1,
  QV_KEY_SPACE = 32,
  QV_KEY_SPECIAL = 256,
  QV_KEY_ESC,
  QV_KEY_F1, QV_KEY_F2, QV_KEY_F3, QV_KEY_F4, QV_KEY_F5, QV_KEY_F6, QV_KEY_F7, QV_KEY_F8, QV_KEY_F9,
  QV_KEY_F10, QV_KEY_F11, QV_KEY_F12, QV_KEY_F13, QV_KEY_F14, QV_KEY_F15, QV_KEY_F16, QV_KEY_F17,
  QV_KEY_F18, QV_KEY_F19, QV_KEY_F20, QV_KEY_F21, QV_KEY_F22, QV_KEY_F23, QV_KEY_F24, QV_KEY_F25,
  QV_KEY_UP, QV_KEY_DOWN, QV_KEY_LEFT, QV_KEY_RIGHT,
  QV_KEY_LSHIFT, QV_KEY_RSHIFT, QV_KEY_LCTRL, QV_KEY_RCTRL, QV_KEY_LALT, QV_KEY_RALT,
  QV_KEY_TAB, QV_KEY_ENTER, QV_KEY_BACKSPACE, QV_KEY_INSERT, QV_KEY_DEL, QV_KEY_PAGEUP,
  QV_KEY_PAGEDOWN, QV_KEY_HOME, QV_KEY_END,
  QV_KEY_KP_0, QV_KEY_KP_1, QV_KEY_KP_2, QV_KEY_KP_3, QV_KEY_KP_4, QV_KEY_KP_5, QV_KEY_KP_6,
  QV_KEY_KP_7, QV_KEY_KP_8, QV_KEY_KP_9,
  QV_KEY_KP_DIVIDE, QV_KEY_KP_MULTIPLY, QV_KEY_KP_SUBTRACT, QV_KEY_KP_ADD, QV_KEY_KP_DECIMAL,
  QV_KEY_KP_EQUAL, QV_KEY_KP_ENTER, QV_KEY_KP_NUM_LOCK,
  QV_KEY_CAPS_LOCK, QV_KEY_SCROLL_LOCK, QV_KEY_PAUSE, QV_KEY_LSUPER, QV_KEY_RSUPER, QV_KEY_MENU,
  QV_KEY_LAST = QV_KEY_MENU
};
static_assert(QV_KEY_F25 == 282 && QV_KEY_KP_0 == 302 && QV_KEY_MENU == 325, "key codes are fixed");

constexpr int QV_KEY_COUNT = QV_KEY_LAST + 1;
constexpr int QV_MOUSE_BUTTONS = 3;

extern uint8_t Key[QV_KEY_COUNT];  // one EInputAction per key code
extern uint8_t Mouse[QV_MOUSE_BUTTONS];
extern Vec2 MousePos;    // pixels from the top left of the view
extern Vec2 MouseDelta;  // motion since the previous event
extern int MouseWheel;

using WindowSizeCallback = void (*)(int width, int height);
using WindowDestroyCallback = void (*)();
using KeyCallback = void (*)(int key, EInputAction action);
using CharCallback = void (*)(int character, EInputAction action);
using MouseButtonCallback = void (*)(EMouseButton button, EInputAction action);
using MouseMoveCallback = void (*)(int x, int y);
using MouseWheelCallback = void (*)(int delta);
using MainLoopCallback = void (*)();

void SetWindowSizeCallback(WindowSizeCallback fn);
WindowSizeCallback GetWindowSizeCallback();
void SetWindowDestroyCallback(WindowDestroyCallback fn);
WindowDestroyCallback GetWindowDestroyCallback();
void SetKeyCallback(KeyCallback fn);
KeyCallback GetKeyCallback();
void SetCharCallback(CharCallback fn);
CharCallback GetCharCallback();
void SetMouseButtonCallback(MouseButtonCallback fn);
MouseButtonCallback GetMouseButtonCallback();
void SetMouseMoveCallback(MouseMoveCallback fn);
MouseMoveCallback GetMouseMoveCallback();
void SetMouseWheelCallback(MouseWheelCallback fn);
MouseWheelCallback GetMouseWheelCallback();
void SetMainLoopCallback(MainLoopCallback fn);
MainLoopCallback GetMainLoopCallback();

// Keys are indexed by their byte; a key that is negative as a signed byte cannot be set.
EInputAction GetKey(char key);
void SetKey(char key, EInputAction action);
// Buttons outside the three real ones read IA_NONE and are never stored.
EInputAction GetMouseButton(EMouseButton button);
void SetMouseButton(EMouseButton button, EInputAction action);
void SetMouseWheel(int n);
EInputAction GetSingleTouch();
void SetSingleTouch(EInputAction action);
int GetSingleTouchTapCount();
void SetSingleTouchTapCount(int n);

// Clears what belongs to one frame; held buttons and the pointer position stay.
void ClearKeyMouseAction();
void ResetInput();
void InitInputSystem();

}  // namespace nsQV

extern nsQV::EInputAction g_SingleTouchAction;
extern int g_SingleTouchTapCount;
