/*
 * Scrolls, flings, clips and selects the items of a list element. Pointer events enter through
 * OnEvent, and a fling it starts is carried on frame by frame in OnRender; both shift the items
 * through QvUIElement::MoveListItems, which stops at the ends of the content. The QvUIElement
 * methods do nothing, or return null or zero, unless the element is a list with list data.
 * m_ItemRect caches the pixel extent of the items, so code that adds, moves or removes items has
 * to bring it up to date. Pixel y grows downward while an item's local y grows upward, hence the
 * sign changes between the two.
 */
#include "ClientEngine/UI/UIList.h"

#include <algorithm>
#include <cmath>

#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIInput.h"
#include "Core/App/QvInput.h"
#include "Core/App/QvMainLoop.h"
#include "Core/Base/QvLog.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

namespace {

constexpr double kFlingSpeed = 300.0;   // pixels per second
// Just under a sixtieth of a second, so a fling steps on each frame at 60 frames per second and on
// every second frame at 120.
constexpr float kFlingStepTime = 0.0166f;

// The range test comes before the casts: as a 16-bit value -1 would wrap to 65535 and 65536 to 0,
// and a corner off the screen could seem to be inside.
bool CornerInside(const QvUIElement* pList, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x <= 65535 && y <= 65535 && pList->Inside(uint16_t(x), uint16_t(y));
}

}  // namespace

ListData::ListData() : m_pListItemTemplate(new QvUIElement()) {}

ListData::~ListData() {
  if (m_pListItemTemplate) m_pListItemTemplate->Release();
}

void ListData::InnerAddListItem(QvUIElement* pItem) {
  m_vListItems.push_back(pItem);
  m_ItemRect.left = std::min<int32_t>(m_ItemRect.left, pItem->GetLeft());
  m_ItemRect.top = std::min<int32_t>(m_ItemRect.top, pItem->GetTop());
  m_ItemRect.right = int32_t(pItem->GetLeft()) + pItem->GetWidth();
  m_ItemRect.bottom = std::max<int32_t>(m_ItemRect.bottom, int32_t(pItem->GetTop()) + pItem->GetHeight());
}

// Rebuilds the extent from nothing, because InnerAddListItem can only widen top and bottom. The
// items are swapped out and added again in the same order, so their indices, and with them the
// selection, stay valid. With no items the rectangle stays inverted (65535 down to 0), which lets
// the first item's edges win the min and max.
void ListData::CalculateItemsRect() {
  std::vector<QvUIElement*> vItems;
  vItems.swap(m_vListItems);
  m_ItemRect = SItemRect();
  for (QvUIElement* pItem : vItems) InnerAddListItem(pItem);
}

void ListData::StopFling() {
  m_PressReleaseDelta = Vec2(0, 0);
  m_PreMoveDelta = Vec2(0, 0);
}

int ListData::FindItem(const TName& name) const {
  for (size_t i = 0; i < m_vListItems.size(); ++i)
    if (m_vListItems[i]->GetName() == name) return int(i);
  return -1;
}

QvUIElement* ListData::GetListItem(const TName& name) const {
  const int i = FindItem(name);
  return i >= 0 ? m_vListItems[size_t(i)] : nullptr;
}

const char* ListData::GetListItemName(int i) const {
  if (i < 0 || i >= GetListItemsCount()) return nullptr;
  return m_vListItems[size_t(i)]->GetName().GetString();
}

// The vector is emptied before the first release, so anything a release sets off already finds a
// list without items. The final call then resets the extent.
void ListData::ClearListItems() {
  std::vector<QvUIElement*> vItems;
  vItems.swap(m_vListItems);
  for (QvUIElement* pItem : vItems) pItem->Release();
  CalculateItemsRect();
}

// The index can outlast the items it was set for, for example 3 after the list was cleared, so it
// is checked against the current count.
QvUIElement* ListData::GetCurSelectedItem() const {
  const int32_t i = m_nCurSelectItemIdx;
  return i >= 0 && size_t(i) < m_vListItems.size() ? m_vListItems[size_t(i)] : nullptr;
}

// m_bMove tells a drag from a tap: a move with a vertical part sets it, and the release then
// either measures a fling or, when it is unset, selects the item under the pointer.
void ListData::OnEvent(int nEvent, QvUIElement* pList) {
  if (nEvent == UIMouseLeftPress) {
    m_PressPos = MousePos;
    // A release outside the list never arrives: the press starts afresh.
    m_bMove = false;
    StopFling();
  } else if (nEvent == UIMouseLeftMove) {
    if (MouseDelta.y != 0.0f) {
      pList->MoveListItems(MouseDelta);
      m_bMove = true;
    }
    // Recorded after MoveListItems, which may call StopFling and zero this field. It is written
    // even for a move without a vertical part, so a release is measured from the latest move.
    m_PreMoveDelta = Vec2(float(GetTime()), MousePos.y);
  } else if (nEvent == UIMouseLeftRelease && m_bMove) {
    m_bMove = false;
    // Speed between the last move and the release, not over the whole drag: 6 pixels in 0.01
    // seconds is 600 and flings, while a pointer held still before letting go gives 0 and does
    // not.
    const double dSpeed = (double(m_PreMoveDelta.y) - MousePos.y) / (GetTime() - double(m_PreMoveDelta.x));
    WriteLog("ClientError", "MOUSE MOVE accel=%f", dSpeed);
    if (std::fabs(dSpeed) >= kFlingSpeed) {
      // Each fling step moves a tenth of the whole press-to-release distance, so a 200 pixel drag
      // starts with steps of 20.
      m_PressReleaseDelta = Vec2((MousePos.x - m_PressPos.x) * 0.1f, (MousePos.y - m_PressPos.y) * 0.1f);
      m_fAccumulateTime = 0.0f;
    }
  } else if (nEvent == UIMouseLeftRelease) {
    const uint16_t x = UIPointerCoord(MousePos.x), y = UIPointerCoord(MousePos.y);
    for (size_t i = 0; i < m_vListItems.size(); ++i) {
      QvUIElement* pItem = m_vListItems[i];
      if (!pItem->Inside(x, y)) continue;
      if (pItem->GetPrimitives().m_vPrimitives.size() >= 2) pItem->SetUIState(EUI_Press);
      // Read before the index is overwritten below, otherwise the old item could not be put back
      // to its default look.
      QvUIElement* pPrevious = pList->GetCurSelectedItem();
      if (pPrevious && pPrevious != pItem && !pPrevious->GetPrimitives().m_vPrimitives.empty())
        pPrevious->SetUIState(EUI_Default);
      m_nCurSelectItemIdx = int32_t(i);
      for (const SUIListener& l : pList->GetListeners()) {
        if (l.nEvent != UIListItemSelect) continue;
        if (g_pScriptEngine) g_pScriptEngine->do_func(l.ScriptFunction.GetString(), pItem->GetName().GetString(), true);
        // Only the first select listener is called. Both loops end right after the script call, so
        // items or listeners it changes are not iterated any further.
        break;
      }
      break;
    }
  }
}

void ListData::OnRender(QvUIElement* pList) {
  if (m_PressReleaseDelta.x != 0.0f || m_PressReleaseDelta.y != 0.0f) {
    m_fAccumulateTime += float(GetFrameTime());
    if (m_fAccumulateTime >= kFlingStepTime) {
      // At either end of the content this call zeroes m_PressReleaseDelta through StopFling, and
      // the decay below then leaves it at zero.
      pList->MoveListItems(m_PressReleaseDelta);
      // A long hitch ends the fling instead of reversing it.
      const float fDecay = std::min(std::max(m_fAccumulateTime, 0.0f), 1.0f);
      // The share lost equals the seconds accumulated: a step of 20 after 0.0167 seconds shrinks
      // to about 19.67. At one second or more the whole step is gone.
      m_PressReleaseDelta.x -= m_PressReleaseDelta.x * fDecay;
      m_PressReleaseDelta.y -= m_PressReleaseDelta.y * fDecay;
      if (m_PressReleaseDelta.x == 0.0f) m_PreMoveDelta.x = 0.0f;
      if (m_PressReleaseDelta.y == 0.0f) m_PreMoveDelta.y = 0.0f;
      m_fAccumulateTime = 0.0f;
    }
  }
  // An item is shown when its top-left or bottom-right corner lies in the list. This runs after
  // the fling has moved the items and before the tree walk reaches them, so it decides what is
  // drawn in the same frame.
  for (QvUIElement* pItem : m_vListItems) {
    const int32_t left = pItem->GetLeft(), top = pItem->GetTop();
    pItem->Active(CornerInside(pList, left, top) ||
                  CornerInside(pList, left + pItem->GetWidth(), top + pItem->GetHeight()));
  }
}

// Takes a ready-made item at the position it already has. Attaching and listing are checked
// separately by name, so a child not yet listed is only listed, and adding an item again changes
// nothing.
void QvUIElement::AddListItem(QvUIElement* pItem) {
  if (m_eType != EUI_List || !m_pListData || !pItem || pItem->m_eType != EUI_ListItem) return;
  if (!FindChild(pItem->GetName())) Attach(pItem);
  if (m_pListData->FindItem(pItem->GetName()) < 0) m_pListData->InnerAddListItem(pItem);
}

QvUIElement* QvUIElement::AddListItem(const TName& name) {
  if (m_eType != EUI_List || !m_pListData || !m_pListData->m_pListItemTemplate || FindChild(name)) return nullptr;
  const QvUIElement* pTemplate = m_pListData->m_pListItemTemplate;
  QvUIElement* pItem = pTemplate->Clone();
  pItem->SetName(name);
  Attach(pItem);
  // Stacks the clone below the earlier items: with a template 40 high and three items it moves
  // down by 120. The count has to be read before the clone itself is added.
  pItem->local.t.y += -float(pTemplate->GetHeight()) * float(m_pListData->m_vListItems.size());
  m_pListData->InnerAddListItem(pItem);
  return pItem;
}

void QvUIElement::DelListItem(const TName& name) {
  if (m_eType != EUI_List || !m_pListData || !m_pListData->m_pListItemTemplate) return;
  QvUIElement* pItem = FindChild(name);
  if (!pItem) return;
  std::vector<QvUIElement*>& vItems = m_pListData->m_vListItems;
  auto it = std::find(vItems.begin(), vItems.end(), pItem);
  // A child that is not among the items stays attached. The items that remain keep their
  // positions, so the gap is not closed here.
  if (it != vItems.end()) {
    vItems.erase(it);
    Detach(pItem);
  }
  m_pListData->CalculateItemsRect();
}

void QvUIElement::ClearListItems() {
  if (m_eType == EUI_List && m_pListData) m_pListData->ClearListItems();
}

QvUIElement* QvUIElement::GetListItem(const TName& name) const {
  return m_eType == EUI_List && m_pListData ? m_pListData->GetListItem(name) : nullptr;
}

const char* QvUIElement::GetListItemName(int i) const {
  return m_eType == EUI_List && m_pListData ? m_pListData->GetListItemName(i) : nullptr;
}

int QvUIElement::GetListItemsCount() const {
  return m_eType == EUI_List && m_pListData ? m_pListData->GetListItemsCount() : 0;
}

void QvUIElement::SetListItemTemplate(QvUIElement* pTemplate) {
  if (m_eType != EUI_List || !m_pListData || pTemplate == m_pListData->m_pListItemTemplate) return;
  // Only the template made with the list is the list's to release; a script's stays its own.
  if (m_pListData->m_bOwnTemplate && m_pListData->m_pListItemTemplate) m_pListData->m_pListItemTemplate->Release();
  m_pListData->m_pListItemTemplate = pTemplate;
  m_pListData->m_bOwnTemplate = false;
}

QvUIElement* QvUIElement::GetCurSelectedItem() const {
  return m_eType == EUI_List && m_pListData ? m_pListData->GetCurSelectedItem() : nullptr;
}

// Shifts all items by the drag or stops them at an end. With the list from 100 to 300 and items
// from 100 to 500, a delta of -20 raises local y by 20 and the items span 80 to 480. A delta of
// +20 would pull the first item below the top edge, so nothing moves.
void QvUIElement::MoveListItems(const Vec2& delta) {
  if (m_eType != EUI_List || !m_pListData) return;
  ListData& list = *m_pListData;
  const float T = m_nTop, B = float(m_nTop) + m_nHeight;
  const float fTop = float(list.m_ItemRect.top), fBottom = float(list.m_ItemRect.bottom);
  // Taken before the checks, since in a fling delta refers to m_PressReleaseDelta itself and
  // StopFling zeroes it.
  float fOffset = -delta.y;
  if (fTop + delta.y > T) {
    list.StopFling();
    fOffset = 0.0f;
  }
  // The items already start below the top edge, so they are raised by exactly the gap.
  if (T < fTop) {
    list.StopFling();
    fOffset = fTop - T;
  }
  // Has the last word over the top checks: items too short to fill the list stay where they are.
  if (fBottom + delta.y < B) {
    list.StopFling();
    fOffset = 0.0f;
  } else if (fOffset != 0.0f && fBottom < B) {
    list.StopFling();
    fOffset = fBottom - B;
  }
  for (QvUIElement* pItem : list.m_vListItems) pItem->local.t.y += fOffset;
  list.CalculateItemsRect();
}

}  // namespace nsQV
