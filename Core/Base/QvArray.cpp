/*
 * Manages the raw storage behind QvTArray with realloc and byte copies, taking the element size
 * wherever bytes are counted. Callers set m_uMaxNum first and Realloc then fits the memory to it,
 * so the elements must not be touched between those two steps.
 */
#include "Core/Base/QvArray.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace nsQV {

void QvArray::Grow(uint32_t n, uint32_t size) {
  // 64-bit arithmetic: 3 * count would wrap in 32 bits long before the capacity stops fitting.
  const uint64_t num = uint64_t(m_uNum) + n;
  // For 100 elements plus 10 more this is 110 + 330 / 8 + 16 = 167, the division rounding down.
  const uint64_t capacity = num + (3 * num) / 8 + 16;
  QV_ASSERT(capacity <= UINT32_MAX);
  m_uNum = uint32_t(num);
  m_uMaxNum = uint32_t(capacity);
  Realloc(size);
}

uint32_t QvArray::Remove(uint32_t index, uint32_t num, uint32_t size) {
  QV_ASSERT((index + num) <= m_uNum && index + num >= index);  // the second rules out a wrap
  const uint32_t end = index + num;
  if (end < m_uNum) {
    char* bytes = static_cast<char*>(m_pElements);
    memmove(bytes + size_t(index) * size, bytes + size_t(end) * size, size_t(m_uNum - end) * size);
  }
  m_uNum -= num;
  return m_uNum;
}

void QvArray::Empty(uint32_t size, uint32_t capacity) {
  m_uNum = 0;
  // An unchanged capacity keeps the storage, ready to be refilled without an allocation.
  if (capacity != m_uMaxNum) {
    m_uMaxNum = capacity;
    Realloc(size);
  }
}

void QvArray::Realloc(uint32_t size) {
  // realloc with size 0 has no portable result, so a zero capacity is freed explicitly and leaves
  // a null pointer.
  if (m_uMaxNum == 0) {
    Free();
    return;
  }
  void* grown = realloc(m_pElements, size_t(m_uMaxNum) * size);
  QV_ASSERT(grown != nullptr);
  m_pElements = grown;
}

void QvArray::Free() {
  free(m_pElements);
  m_pElements = nullptr;
  m_uNum = 0;
  m_uMaxNum = 0;
}

void QvArray::CopyFrom(const QvArray& other, uint32_t size) {
  m_uNum = 0;
  if (other.m_uNum > m_uMaxNum) {
    m_uMaxNum = other.m_uNum;
    Realloc(size);
  }
  // The test keeps null pointers away from memcpy when the source has no storage.
  if (other.m_uNum > 0) memcpy(m_pElements, other.m_pElements, size_t(other.m_uNum) * size);
  m_uNum = other.m_uNum;
}

void QvArray::Swap(QvArray& other) {
  std::swap(m_pElements, other.m_pElements);
  std::swap(m_uNum, other.m_uNum);
  std::swap(m_uMaxNum, other.m_uMaxNum);
}

}  // namespace nsQV
