// Input dispatch: each frame's pointer events go to the element under the pointer, whose
// listener script functions are called as do_func(function, element name, inside); a touch
// the interface took is removed from the input state, so the game does not see it.
#pragma once

#include <cstdint>

#include "ClientEngine/UI/UIElement.h"

namespace nsQV {

enum EUIEvent : int32_t {
  UIMouseLeftPress = 0,
  UIMouseLeftRelease = 1,
  UIMouseLeftMove = 2,
  UIMouseRightPress = 3,
  UIMouseRightelease = 4,
  UIMouseRightMove = 5,
  UIListItemSelect = 6,
  UIEventCustom = 7,
};

// The element that took the last press; null for none.
extern QvUIElement* g_pCurResponseUI;

// A pointer coordinate as the pixel rectangles take it, clamped to [0, 65535].
uint16_t UIPointerCoord(float f);

// First in the client's main loop.
void TickUISystem();
void UIMessagePump();
bool SendUIEvent(int nEvent);
// Reaches the named element whatever its active flag and state; Static refuses.
bool SendUIEvent(int nEvent, const TName& name);
bool ListenUIEvent(int nEvent, const TName& element, const TName& function, bool bRecursive);
bool ListenUIEvent(int nEvent, QvUIElement* pElement, const TName& function, bool bRecursive);
void UnListenUIEvent(int nEvent, const TName& element, const TName& function);
bool IsListenedUIEvent(int nEvent, const TName& element, const TName& function);
// The deepest element under the pointer, active or not.
QvUIElement* GetFirstReponseUI();

}  // namespace nsQV
