#include "ClientEngine/UI/UIList.h"

#include <algorithm>

#include "ClientEngine/UI/UIElement.h"

namespace nsQV {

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

void ListData::CalculateItemsRect() {
  std::vector<QvUIElement*> vItems;
  vItems.swap(m_vListItems);
  m_ItemRect = SItemRect();
  for (QvUIElement* pItem : vItems) InnerAddListItem(pItem);
}

}  // namespace nsQV
