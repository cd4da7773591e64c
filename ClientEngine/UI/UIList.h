// The scrolling state of a list element: its items (children of the list, kept in list order),
// its template and the pixel extent of the items.
#pragma once

#include <cstdint>

#include <vector>

#include "Core/Base/QvNameTemplate.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class QvUIElement;

struct SItemRect {
  int32_t left = 65535, top = 65535, right = 0, bottom = 0;
};

class ListData {
 public:
  // The template must not live in a tree: the list data releases it.
  ListData();
  ~ListData();

  // Press, move and release from the list's OnEvent: drags scroll, fast releases fling, taps
  // select and call the list's UIListItemSelect listener.
  void OnEvent(int nEvent, QvUIElement* pList);
  // Once per frame as the list is batched: the fling's step and decay, then clipping.
  void OnRender(QvUIElement* pList);
  void InnerAddListItem(QvUIElement* pItem);
  void CalculateItemsRect();
  void StopFling();
  int FindItem(const TName& name) const;
  QvUIElement* GetListItem(const TName& name) const;
  // Null for an index outside the items, on either side.
  const char* GetListItemName(int i) const;
  int GetListItemsCount() const { return int(m_vListItems.size()); }
  // Releases every item; their release detaches them from the list.
  void ClearListItems();
  // Null when the selection index names no item.
  QvUIElement* GetCurSelectedItem() const;

  QvUIElement* m_pListItemTemplate;
  // Whether the template is the empty one made here (the one a replacing template displaces).
  bool m_bOwnTemplate = true;
  std::vector<QvUIElement*> m_vListItems;
  int32_t m_nCurSelectItemIdx = -1;
  bool m_bMove = false;
  Vec2 m_PressPos;
  Vec2 m_PressReleaseDelta;
  Vec2 m_PreMoveDelta;  // x: time of the last drag, y: pointer y then
  float m_fAccumulateTime = 0.0f;
  SItemRect m_ItemRect;
};

}  // namespace nsQV
