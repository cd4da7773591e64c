// Property lists: a growable run of items of one element type, the value of a list property.
// Items sit back to back in a MemBuffer; the list descriptor's element descriptor handles them,
// so object items are counted against the list's owner like any object value. The typed lists
// give scripts typed item access; a list that no descriptor initialised refuses every item call.
#pragma once

#include <cstdint>

#include "Core/Object/QvObject.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class QvListProperty;
class QvProperty;

// A byte buffer: m_nSize bytes allocated, the first m_nUsedSize in use.
// The most bytes one buffer holds. A larger size, from a script or summed from a file's counts,
// is refused with a "CoreError" line and a std::length_error (a script gets a Lua error).
constexpr uint32_t QV_MAX_BUFFER_BYTES = 256u << 20;

struct MemBuffer {
  MemBuffer() = default;
  explicit MemBuffer(uint32_t size);
  ~MemBuffer() { Release(); }
  MemBuffer(const MemBuffer&) = delete;
  MemBuffer& operator=(const MemBuffer&) = delete;

  unsigned char* Buffer() const { return m_pBuffer; }
  uint32_t Size() const { return m_nSize; }
  uint32_t UsedSize() const { return m_nUsedSize; }
  void Clear() { m_nUsedSize = 0; }  // the memory stays
  void Release();
  // Room for n more bytes, growing to exactly that and zero-filling the new bytes.
  void Expand(uint32_t n) {
    if (m_nSize - m_nUsedSize < n) Grow(n);
  }
  // The next n bytes, taken into use.
  unsigned char* ReqestBuffer(uint32_t n) {
    Expand(n);
    unsigned char* bytes = m_pBuffer + m_nUsedSize;
    m_nUsedSize += n;
    return bytes;
  }
  // Expand for a size that comes from outside: false, with nothing changed, when the buffer
  // cannot hold n more bytes or the memory is not there.
  bool TryExpand(uint32_t n);
  // Room for n more bytes, growing geometrically: for appending item by item.
  void Reserve(uint32_t n) {
    if (m_nSize - m_nUsedSize < n) GrowGeometric(n);
  }

  unsigned char* m_pBuffer = nullptr;
  uint32_t m_nSize = 0;
  uint32_t m_nUsedSize = 0;

 private:
  bool Reallocate(uint64_t size);
  void GrowOrThrow(uint64_t size);
  void Grow(uint32_t n);
  void GrowGeometric(uint32_t n);
};

class QvPropertyList : public QvObject {
  QV_CLASS(QvPropertyList, QvObject)

  QvPropertyList();
  ~QvPropertyList() override;

  bool CustomCompare(const QvObject& other) override;
  void CustomCopy(const QvObject& other) override;
  bool CustomSerialize(QvSerializer& serializer) override;

  // Binds the list to its owner and descriptor; a descriptor of another name empties it first.
  void InitList(QvObject* owner, QvListProperty* listProperty);
  uint32_t ItemCount() const;
  // Removes the item at index (releasing an object item) and returns the new count.
  uint32_t DelItem(uint32_t index);
  void Clear();
  // The other list's items appended as copies, when both hold the same kind of element.
  void CopyItems(const QvPropertyList& other);

  QvListProperty* GetListProperty() const { return m_pListProperty; }
  QvObject* GetOwner() const { return m_pOwner; }
  // The element descriptor, or null for a list no descriptor initialised.
  QvProperty* ItemProperty() const;
  const MemBuffer& GetBuffer() const { return m_Buffer; }
  // Whether the items are object cells, as the descriptor said when it was bound.
  bool HasObjectItems() const { return m_bObjectItems; }

  QvListProperty* m_pListProperty = nullptr;
  QvObject* m_pOwner = nullptr;
  MemBuffer m_Buffer;

 protected:
  // Who item references are counted against: the owner, or the list itself when it has none.
  QvObject* Master() { return m_pOwner ? m_pOwner : this; }
  // Typed item access, refused unless the element descriptor's elements are `size` bytes.
  bool GetItemBytes(void* destination, uint32_t index, uint32_t size) const;
  bool SetItemBytes(const void* source, uint32_t index, uint32_t size);
  bool AddItemBytes(const void* source, uint32_t size);

 private:
  void ForgetOwnerCell();
  void Bind(QvListProperty* listProperty);

  bool m_bOwnsListProperty = false;  // a descriptor cloned for a list copied on its own
  // The element descriptor's element size and kind, taken when the descriptor is bound.
  uint32_t m_nItemSize = 0;
  bool m_bObjectItems = false;
};

template <typename T>
class TValueList : public QvPropertyList {
 public:
  // The item, or the zero value past the end.
  T GetItem(uint32_t index) const;
  bool SetItem(const T& value, uint32_t index) { return SetItemBytes(&value, index, sizeof(T)); }
  bool AddItem(const T& value) { return AddItemBytes(&value, sizeof(T)); }
};

#define QV_VALUE_LIST(X, T)        \
  class X : public TValueList<T> { \
    QV_CLASS(X, TValueList<T>)     \
  };
QV_VALUE_LIST(QvBytes, unsigned char)
QV_VALUE_LIST(QvInts, int)
QV_VALUE_LIST(QvUInts, unsigned int)
QV_VALUE_LIST(QvUInt64s, unsigned long long)
QV_VALUE_LIST(QvBools, bool)
QV_VALUE_LIST(QvFloats, float)
QV_VALUE_LIST(QvVec3s, Vec3)
#undef QV_VALUE_LIST

class QvNames : public QvPropertyList {
  QV_CLASS(QvNames, QvPropertyList)
  // The name's text (as first interned), or the empty text past the end.
  const char* GetItem(uint32_t index) const;
  bool SetItem(const char* text, uint32_t index);
  bool AddItem(const char* text);  // a null text adds the empty name
};

class QvFunctions : public QvNames {
  QV_CLASS(QvFunctions, QvNames)
};

class QvObjects : public QvPropertyList {
  QV_CLASS(QvObjects, QvPropertyList)
  QvObject* GetItem(uint32_t index) const;
  // Replaces an item that is not null; false for a null item or an index past the end.
  bool SetItem(QvObject* object, uint32_t index);
  // Counted against the list's owner when it has one, so clearing releases what adding counted.
  bool AddItem(QvObject* owner, QvObject* item);
};

}  // namespace nsQV
