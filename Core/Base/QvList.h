// A doubly linked list used as a stack of values: the object table keeps its free slots in one.
// The list owns its nodes.
#pragma once

#include <cstdint>

#include "Core/Base/QvAssert.h"

namespace nsQV {

template <typename T>
class QvList {
 public:
  struct Node {
    T value;
    Node* pNext;
    Node* pPrev;
  };

  uint32_t m_uNum = 0;
  Node* m_pFirst = nullptr;
  Node* m_pLast = nullptr;

  constexpr QvList() = default;
  QvList(const QvList&) = delete;
  QvList& operator=(const QvList&) = delete;
  ~QvList() { Clear(); }

  // Appends at the end; returns the new count.
  uint32_t AddItem(const T& value) {
    Node* node = new Node{value, nullptr, m_pLast};
    if (m_pLast)
      m_pLast->pNext = node;
    else
      m_pFirst = node;
    m_pLast = node;
    return ++m_uNum;
  }

  // Removes the last node and returns its value.
  T Pop() {
    QV_ASSERT(m_uNum > 0);
    Node* node = m_pLast;
    m_pLast = node->pPrev;
    if (m_pLast) {
      m_pLast->pNext = nullptr;
    } else {
      QV_ASSERT(m_uNum == 1);
      m_pFirst = nullptr;
    }
    --m_uNum;
    T value = node->value;
    delete node;
    return value;
  }

  void Clear() {
    for (Node* node = m_pFirst; node;) {
      Node* next = node->pNext;
      delete node;
      node = next;
    }
    m_uNum = 0;
    m_pFirst = m_pLast = nullptr;
  }

  uint32_t Num() const { return m_uNum; }
};

}  // namespace nsQV
