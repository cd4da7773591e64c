// The scrolling state of a list element: its items (children of the list, kept in list order),
// its template and the pixel extent of the items.
#pragma once

#include <cstdint>

#include <vector>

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

  void InnerAddListItem(QvUIElement* pItem);
  void CalculateItemsRect();

  QvUIElement* m_pListItemTemplate;
  // Whether the template is the empty one made here (the one a replacing template displaces).
  bool m_bOwnTemplate = true;
  std::vector<QvUIElement*> m_vListItems;
  int32_t m_nCurSelectItemIdx = -1;
  SItemRect m_ItemRect;
};

}  // namespace nsQV
