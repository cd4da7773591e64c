/*
 * Turns the frame's mouse and touch actions into listener calls. The message pump treats the left
 * button and the touch as one pointer and sends an event; the elements under it are gathered,
 * descendants before their ancestors, and asked in turn until one takes it. The element that takes
 * a left press is remembered in g_pCurResponseUI, and later pointer events go to it alone until
 * the release.
 */
#include "ClientEngine/UI/UIInput.h"

#include <vector>

#include "ClientEngine/UI/UIList.h"
#include "Core/App/QvInput.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

// Holds no reference; an element clears it in OnRelease when it points to itself.
QvUIElement* g_pCurResponseUI = nullptr;

namespace {

bool PointerInside(const QvUIElement* pElement) {
  return pElement->Inside(UIPointerCoord(MousePos.x), UIPointerCoord(MousePos.y));
}

// Post-order: an element's hit descendants come before it; inactive or disabled subtrees are
// skipped. The root itself is never appended.
bool RTranslateUIEvent(QvUIElement* pElement, std::vector<QvUIElement*>& vCandidates) {
  if (!pElement->IsActive() || pElement->GetUIState() == EUI_Disable) return false;
  // A child outside the pointer can still add descendants that reach beyond its rectangle. If A,
  // its child A1 and a later sibling B are all hit, the order is A1, A, B.
  for (QvUIElement* pChild : pElement->GetChildren())
    if (RTranslateUIEvent(pChild, vCandidates)) vCandidates.push_back(pChild);
  return PointerInside(pElement);
}

void RPickUI(QvUIElement* pElement, int nDepth, QvUIElement*& pBest, int& nBestDepth) {
  for (QvUIElement* pChild : pElement->GetChildren()) {
    RPickUI(pChild, nDepth + 1, pBest, nBestDepth);
    // The strict comparison lets the first element found at a depth win.
    if (nDepth + 1 > nBestDepth && PointerInside(pChild)) {
      pBest = pChild;
      nBestDepth = nDepth + 1;
    }
  }
}

void ConsumeLeft() {
  SetMouseButton(EMB_LEFT, IA_NONE);
  SetSingleTouch(IA_NONE);
}

bool HasLooks(const QvUIElement* p) { return !p->GetPrimitives().m_vPrimitives.empty(); }

}  // namespace

uint16_t UIPointerCoord(float f) {
  // Written so that NaN gives 0 too; 12.9 gives 12.
  if (!(f > 0.0f)) return 0;
  return f >= 65535.0f ? uint16_t(65535) : uint16_t(f);
}

bool QvUIElement::OnEvent(int nEvent, bool bInside) {
  const bool bList = m_eType == EUI_List && m_pListData;
  if (bList) m_pListData->OnEvent(nEvent, this);
  for (const SUIListener& l : m_lListeners) {
    if (l.nEvent != nEvent) continue;
    // The call may release this element: nothing of it is read afterwards.
    const TName function = l.ScriptFunction, name = GetName();
    if (g_pScriptEngine) g_pScriptEngine->do_func(function.GetString(), name.GetString(), bInside);
    return true;
  }
  // A list counts as having taken the event even without a listener for it.
  return bList;
}

void QvUIElement::ListenEvent(int nEvent, const TName& function, bool bRecursive) {
  // A second function for the same event is dropped without notice. IsListenedEvent and
  // UnListenEvent compare the event alone, so replacing a function takes an UnListenEvent first.
  if (!IsEventBlind(m_eType) && !IsListenedEvent(nEvent, function)) m_lListeners.push_back(SUIListener{nEvent, function});
  if (!bRecursive) return;
  for (QvUIElement* pChild : m_vChildren) pChild->ListenEvent(nEvent, function, true);
}

void QvUIElement::UnListenEvent(int nEvent, const TName&) {
  for (auto it = m_lListeners.begin(); it != m_lListeners.end(); ++it) {
    if (it->nEvent != nEvent) continue;
    m_lListeners.erase(it);
    return;
  }
}

bool QvUIElement::IsListenedEvent(int nEvent, const TName&) const {
  for (const SUIListener& l : m_lListeners)
    if (l.nEvent == nEvent) return true;
  return false;
}

void TickUISystem() { UIMessagePump(); }

void UIMessagePump() {
  const EInputAction eLeft = GetMouseButton(EMB_LEFT), eTouch = GetSingleTouch();
  auto Is = [&](EInputAction a) { return eLeft == a || eTouch == a; };
  if (Is(IA_PRESS)) {
    if (SendUIEvent(UIMouseLeftPress)) ConsumeLeft();
  } else if (Is(IA_RELEASE)) {
    if (SendUIEvent(UIMouseLeftRelease)) ConsumeLeft();
    // Ends the pressed look even when the pointer was let go outside the element and the event
    // above reached nobody.
    if (g_pCurResponseUI && g_pCurResponseUI->GetUIState() != EUI_Disable) {
      if (HasLooks(g_pCurResponseUI)) g_pCurResponseUI->SetUIState(EUI_Default);
      g_pCurResponseUI = nullptr;
    }
  } else if (Is(IA_MOVE)) {
    if (g_pCurResponseUI && g_pCurResponseUI->GetUIState() != EUI_Disable)
      g_pCurResponseUI->SetUIState(PointerInside(g_pCurResponseUI) ? EUI_Press : EUI_Default);
    // A drag that began on an element is consumed even if nobody takes this event.
    if (SendUIEvent(UIMouseLeftMove) || g_pCurResponseUI) ConsumeLeft();
  }
  // The results are ignored, so right-button input stays in the input state.
  switch (GetMouseButton(EMB_RIGHT)) {
    case IA_PRESS: SendUIEvent(UIMouseRightPress); break;
    case IA_RELEASE: SendUIEvent(UIMouseRightelease); break;
    case IA_MOVE: SendUIEvent(UIMouseRightMove); break;
    default: break;
  }
}

bool SendUIEvent(int nEvent) {
  if (!g_2DUIRoot) return false;
  // Our own list: a listener may dispatch again or change the tree while this one runs.
  std::vector<QvUIElement*> vCandidates;
  RTranslateUIEvent(g_2DUIRoot, vCandidates);
  for (QvUIElement* pElement : vCandidates) {
    if (IsEventBlind(pElement->GetType())) continue;
    // Anything but a left press goes to the responder alone, and only while the pointer is over
    // it, because the candidates come from the hit test.
    if (nEvent != UIMouseLeftPress && pElement != g_pCurResponseUI) continue;
    if (!pElement->OnEvent(nEvent, true)) continue;
    // A listener that released its element (deleted only at a later frame) leaves no responder.
    if (pElement->IsPendingRelease()) {
      if (g_pCurResponseUI == pElement) g_pCurResponseUI = nullptr;
    } else if (pElement->GetUIState() == EUI_Disable) {
      // The listener disabled its own element, so the branches below must not overwrite that
      // state.
      g_pCurResponseUI = nullptr;
    } else if (nEvent == UIMouseLeftRelease) {
      if (HasLooks(pElement)) pElement->SetUIState(EUI_Default);
    } else if (nEvent == UIMouseLeftPress) {
      g_pCurResponseUI = pElement;
      if (pElement->GetPrimitives().m_vPrimitives.size() >= 2) pElement->SetUIState(EUI_Press);
    }
    return true;
  }
  return false;
}

bool SendUIEvent(int nEvent, const TName& name) {
  QvUIElement* pElement = GetUIElement(name);
  if (!pElement || pElement->GetType() == EUI_Static) return false;
  // Calls the element directly: g_pCurResponseUI and the look state are not touched here.
  return pElement->OnEvent(nEvent, PointerInside(pElement));
}

bool ListenUIEvent(int nEvent, const TName& element, const TName& function, bool bRecursive) {
  return ListenUIEvent(nEvent, GetUIElement(element), function, bRecursive);
}

bool ListenUIEvent(int nEvent, QvUIElement* pElement, const TName& function, bool bRecursive) {
  if (!pElement) return false;
  pElement->ListenEvent(nEvent, function, bRecursive);
  // True means the element was found; an event-blind one still registers nothing for itself.
  return true;
}

void UnListenUIEvent(int nEvent, const TName& element, const TName& function) {
  if (QvUIElement* pElement = GetUIElement(element)) pElement->UnListenEvent(nEvent, function);
}

bool IsListenedUIEvent(int nEvent, const TName& element, const TName& function) {
  QvUIElement* pElement = GetUIElement(element);
  return pElement && pElement->IsListenedEvent(nEvent, function);
}

QvUIElement* GetFirstReponseUI() {
  if (!g_2DUIRoot) return nullptr;
  QvUIElement* pBest = nullptr;
  int nBestDepth = 0;
  RPickUI(g_2DUIRoot, 0, pBest, nBestDepth);
  return pBest;
}

}  // namespace nsQV
