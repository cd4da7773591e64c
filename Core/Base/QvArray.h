// The core's growable arrays. Elements are moved as raw bytes and no constructor or destructor
// runs on them, so only trivially copyable types are stored. Capacity grows by 11/8 plus 16 and
// never shrinks except through Empty.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Core/Base/QvAssert.h"

namespace nsQV {

// Untyped storage; every call that touches the bytes takes the element size.
class QvArray {
 public:
  void* m_pElements = nullptr;
  uint32_t m_uNum = 0;
  uint32_t m_uMaxNum = 0;

  constexpr QvArray() = default;
  QvArray(const QvArray&) = delete;
  QvArray& operator=(const QvArray&) = delete;

  // Appends n uninitialised elements; returns the index of the last one (new count - 1).
  uint32_t Add(uint32_t n, uint32_t size) {
    if (n > m_uMaxNum - m_uNum) Grow(n, size);  // count <= capacity, so no wrap
    else m_uNum += n;
    return m_uNum - 1;
  }
  // Removes n elements at index, moving the later ones down; returns the new count.
  uint32_t Remove(uint32_t index, uint32_t n, uint32_t size);
  // Zeroes the count; a different capacity reallocates the storage (0 frees it).
  void Empty(uint32_t size, uint32_t capacity = 0);
  // Fits the storage to m_uMaxNum elements, freeing it when the capacity is 0.
  void Realloc(uint32_t size);

 protected:
  void Grow(uint32_t n, uint32_t size);
  void Free();
  void CopyFrom(const QvArray& other, uint32_t size);
  void Swap(QvArray& other);
};

template <typename T>
class QvTArray : public QvArray {
  static_assert(std::is_trivially_copyable_v<T>, "QvTArray moves its elements as raw bytes");

 public:
  constexpr QvTArray() = default;
  QvTArray(const QvTArray& other) : QvArray() { CopyFrom(other, sizeof(T)); }
  QvTArray(QvTArray&& other) noexcept : QvArray() { Swap(other); }
  QvTArray& operator=(const QvTArray& other) {
    if (this != &other) CopyFrom(other, sizeof(T));
    return *this;
  }
  QvTArray& operator=(QvTArray&& other) noexcept {
    Swap(other);
    return *this;
  }
  ~QvTArray() {
    if (m_pElements) Free();
  }

  uint32_t Add(uint32_t n) { return QvArray::Add(n, sizeof(T)); }
  uint32_t Remove(uint32_t index, uint32_t n = 1) { return QvArray::Remove(index, n, sizeof(T)); }
  void Empty(uint32_t capacity = 0) { QvArray::Empty(sizeof(T), capacity); }
  void Realloc() { QvArray::Realloc(sizeof(T)); }
  // Raises the capacity to at least `capacity` elements without changing the count.
  void Reserve(uint32_t capacity) {
    if (capacity <= m_uMaxNum) return;
    m_uMaxNum = capacity;
    Realloc();
  }

  // The returned reference lives until the array next grows.
  T& AddItem() {
    const uint32_t index = Add(1);  // first: growth moves the storage
    return Data()[index];
  }
  T& AddItem(const T& value) {
    const T copy = value;  // value may live in this array's storage
    T& slot = AddItem();
    slot = copy;
    return slot;
  }

  // Removes the first element equal to value; false when there is none.
  bool RemoveItem(const T& value) {
    for (uint32_t i = 0; i < m_uNum; ++i) {
      if (Data()[i] == value) {
        Remove(i);
        return true;
      }
    }
    return false;
  }
  bool Contains(const T& value) const {
    for (const T& item : *this) {
      if (item == value) return true;
    }
    return false;
  }

  T& operator[](uint32_t index) {
    QV_ASSERT(index < m_uNum);
    return Data()[index];
  }
  const T& operator[](uint32_t index) const {
    QV_ASSERT(index < m_uNum);
    return Data()[index];
  }

  uint32_t Num() const { return m_uNum; }
  T* Data() { return static_cast<T*>(m_pElements); }
  const T* Data() const { return static_cast<const T*>(m_pElements); }
  T* begin() { return Data(); }
  T* end() { return Data() + m_uNum; }
  const T* begin() const { return Data(); }
  const T* end() const { return Data() + m_uNum; }
};

}  // namespace nsQV
