/*
 * Keeps list items in a bounded, growing byte buffer and leaves copying, comparing and storing
 * each item to the element descriptor. Bind sets the descriptor and caches its element size and
 * kind, which the typed accessors check before they touch m_Buffer. A list therefore needs
 * InitList, or a copy from a bound list, before it can take items. Object items are added and
 * released with Master() as their holder, so both sides of the reference count have to name the
 * same object.
 */
#include "Core/Object/QvPropertyList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "Core/Base/QvAssert.h"
#include "Core/Base/QvLog.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

MemBuffer::MemBuffer(uint32_t size) { GrowOrThrow(size); }

void MemBuffer::Release() {
  std::free(m_pBuffer);
  m_pBuffer = nullptr;
  m_nSize = m_nUsedSize = 0;
}

// realloc keeps the old block when it fails, so the fields change only after success and a refused
// size leaves the buffer usable. Bytes gained are uninitialised until Grow, TryExpand or
// GrowGeometric clears them.
bool MemBuffer::Reallocate(uint64_t size) {
  if (size == 0) return true;
  if (size > QV_MAX_BUFFER_BYTES) {
    WriteLog("CoreError", "Cann't make a buffer of %llu bytes", static_cast<unsigned long long>(size));
    return false;
  }
  auto* buffer = static_cast<unsigned char*>(std::realloc(m_pBuffer, size_t(size)));
  if (!buffer) return false;
  m_pBuffer = buffer;
  m_nSize = uint32_t(size);
  return true;
}

// Growth the engine or a script asks for directly: past the bound, or without the memory, it is
// an error that reaches a calling script as a Lua error.
void MemBuffer::GrowOrThrow(uint64_t size) {
  if (Reallocate(size)) return;
  if (size > QV_MAX_BUFFER_BYTES) throw std::length_error("a buffer of " + std::to_string(size) + " bytes is past the bound");
  throw std::bad_alloc();
}

bool MemBuffer::TryExpand(uint32_t n) {
  if (m_nSize - m_nUsedSize >= n) return true;
  if (!Reallocate(uint64_t(m_nUsedSize) + n)) return false;
  std::memset(m_pBuffer + m_nUsedSize, 0, n);
  return true;
}

void MemBuffer::Grow(uint32_t n) {
  GrowOrThrow(uint64_t(m_nUsedSize) + n);
  std::memset(m_pBuffer + m_nUsedSize, 0, n);
}

void MemBuffer::GrowGeometric(uint32_t n) {
  const uint64_t need = uint64_t(m_nUsedSize) + n;
  const uint32_t old = m_nSize;
  // Doubling is capped at the bound, so a size is refused only when need itself exceeds it. A
  // 100-byte buffer with 96 used and 12 wanted grows to 200 bytes; an empty one wanting 4 grows to
  // 16.
  const uint64_t doubled = std::min<uint64_t>(std::max<uint64_t>(uint64_t(m_nSize) * 2, 16), QV_MAX_BUFFER_BYTES);
  GrowOrThrow(std::max(need, doubled));
  // Only newly allocated bytes are zeroed. Spare bytes below the old size can hold earlier data,
  // which is why CopyItems and CustomSerialize clear the slots they take.
  std::memset(m_pBuffer + old, 0, m_nSize - old);
}

QV_IMPLEMENT_CLASS(QvPropertyList)
void QvPropertyList::RegisteProperties() {}

QvPropertyList::QvPropertyList() { SetFlags(QVOF_IGNORE_GC); }

QvPropertyList::~QvPropertyList() {
  // Clear and ForgetOwnerCell both read m_pListProperty, so an owned descriptor is destroyed last.
  Clear();
  ForgetOwnerCell();
  if (m_bOwnsListProperty) nsQV::DestroyObject(m_pListProperty);
}

// A list destroyed by anyone but its value leaves no dangling pointer in its owner.
void QvPropertyList::ForgetOwnerCell() {
  if (!m_pOwner || !m_pListProperty || m_pOwner->IsBeingDestroyed()) return;
  bool native = false;
  m_pOwner->GetNativeClass()->ForEachNativeProperty([&](QvProperty* prop) {
    native = prop == m_pListProperty;
    return !native;
  });
  for (uint32_t i = 0, n = std::max(m_pListProperty->m_nDim, 1u); i < n; ++i) {
    auto** cell = static_cast<QvObject**>(PropertyElementAddress(m_pOwner, m_pListProperty, native, i));
    if (cell && *cell == this) *cell = nullptr;
  }
}

QvProperty* QvPropertyList::ItemProperty() const { return m_pListProperty ? m_pListProperty->m_pPropType : nullptr; }

void QvPropertyList::InitList(QvObject* owner, QvListProperty* listProperty) {
  QV_ASSERT(owner);
  m_pOwner = owner;
  // Old items are cleared while the old descriptor is still bound, since releasing them goes
  // through it; only then may an owned copy of it be destroyed.
  if (m_pListProperty && listProperty && !(m_pListProperty->GetName() == listProperty->GetName())) Clear();
  if (m_bOwnsListProperty && m_pListProperty != listProperty) {
    nsQV::DestroyObject(m_pListProperty);
    m_bOwnsListProperty = false;
  }
  Bind(listProperty);
}

void QvPropertyList::Bind(QvListProperty* listProperty) {
  m_pListProperty = listProperty;
  const QvProperty* item = ItemProperty();
  m_nItemSize = item ? item->ElementSize() : 0;
  m_bObjectItems = item && item->HoldsObjects();
}

uint32_t QvPropertyList::ItemCount() const { return m_pListProperty ? m_pListProperty->ItemCount(m_Buffer) : 0; }

uint32_t QvPropertyList::DelItem(uint32_t index) {
  return m_pListProperty ? m_pListProperty->DelItem(Master(), m_Buffer, index) : 0;
}

void QvPropertyList::Clear() {
  QvProperty* item = ItemProperty();
  if (!item) return;
  if (item->HoldsObjects()) {
    auto** objects = reinterpret_cast<QvObject**>(m_Buffer.Buffer());
    for (uint32_t i = 0, n = ItemCount(); i < n; ++i) {
      // The cell is emptied before the release, so code that runs during it and walks this list
      // finds null instead of the object being let go.
      QvObject* object = objects[i];
      objects[i] = nullptr;
      item->DestroyPropertyValue(Master(), object);
    }
  }
  m_Buffer.Release();
}

void QvPropertyList::CopyItems(const QvPropertyList& other) {
  QvProperty* item = ItemProperty();
  QvProperty* source = other.ItemProperty();
  if (!item || !source || item->GetNativeClass() != source->GetNativeClass()) return;
  const uint32_t size = item->ElementSize();
  for (uint32_t i = 0, n = other.ItemCount(); i < n; ++i) {
    m_Buffer.Reserve(size);
    // Growth can move the buffer, so the slot is fetched anew for each item.
    unsigned char* slot = m_Buffer.ReqestBuffer(size);
    std::memset(slot, 0, size);
    item->CloneValue(Master(), slot, other.m_Buffer.Buffer() + size_t(i) * size);
  }
}

void QvPropertyList::CustomCopy(const QvObject& other) {
  if (!other.GetNativeClass()->Is(QvPropertyList::StaticGetNativeClassName())) return;
  const auto& source = static_cast<const QvPropertyList&>(other);
  if (&source == this) return;
  Clear();
  if (!m_pListProperty && source.m_pListProperty) {
    // A list copied on its own has no value to take a descriptor from: it keeps a copy.
    Bind(static_cast<QvListProperty*>(source.m_pListProperty->Clone()));
    m_bOwnsListProperty = m_pListProperty != nullptr;
  }
  CopyItems(source);
}

bool QvPropertyList::CustomCompare(const QvObject& other) {
  if (!other.GetNativeClass()->Is(QvPropertyList::StaticGetNativeClassName())) return false;
  const auto& list = static_cast<const QvPropertyList&>(other);
  if (m_Buffer.UsedSize() != list.m_Buffer.UsedSize()) return false;
  QvProperty* item = ItemProperty();
  if (!item) return true;
  if (!list.ItemProperty() || item->GetNativeClass() != list.ItemProperty()->GetNativeClass()) return false;
  const uint32_t size = item->ElementSize();
  for (uint32_t i = 0, n = ItemCount(); i < n; ++i) {
    if (!item->CompareValue(m_Buffer.Buffer() + size_t(i) * size, list.m_Buffer.Buffer() + size_t(i) * size)) {
      return false;
    }
  }
  return true;
}

bool QvPropertyList::CustomSerialize(QvSerializer& serializer) {
  QvProperty* item = ItemProperty();
  uint32_t count = ItemCount();
  if (serializer.IsWriter()) {
    serializer << count;
    // A list without a descriptor counts 0, so it is written as an empty list and the null item is
    // not used.
    if (count) item->SerializeItems(serializer, m_Buffer.Buffer(), count, Master());
    return true;
  }
  if (!item) return false;  // nothing says how its items are stored
  // Every stored item takes at least one byte, a block or a text four.
  const uint32_t size = item->ElementSize();
  if (!serializer.SerializeCount(count, item->HoldsObjects() ? 4 : std::min(size, 4u))) return false;
  if (count == 0) return true;
  const uint64_t bytes = uint64_t(count) * size;
  // The product is 64-bit and cannot wrap. Checking it here turns an oversized count into a failed
  // read, where Reserve would throw. With 240 MiB in use, 16 MiB more still fits.
  if (bytes > QV_MAX_BUFFER_BYTES - m_Buffer.UsedSize()) {
    FailReader(serializer);
    return false;
  }
  m_Buffer.Reserve(uint32_t(bytes));
  unsigned char* items = m_Buffer.ReqestBuffer(uint32_t(bytes));
  std::memset(items, 0, bytes);  // items read are appended after those the list has
  item->SerializeItems(serializer, items, count, Master());
  return !serializer.IsFailed();
}

bool QvPropertyList::GetItemBytes(void* destination, uint32_t index, uint32_t size) const {
  // Object cells are refused even when the size fits, as an 8-byte pointer would match unsigned
  // long long. With 20 bytes used and size 4, index 4 is the last one accepted.
  if (m_nItemSize != size || m_bObjectItems || index >= m_Buffer.UsedSize() / size) return false;
  std::memcpy(destination, m_Buffer.Buffer() + size_t(index) * size, size);
  return true;
}

bool QvPropertyList::SetItemBytes(const void* source, uint32_t index, uint32_t size) {
  return m_nItemSize == size && !m_bObjectItems && m_pListProperty->SetItem(Master(), m_Buffer, source, index);
}

bool QvPropertyList::AddItemBytes(const void* source, uint32_t size) {
  if (m_nItemSize != size || m_bObjectItems) return false;
  // Growing geometrically first keeps ReqestBuffer from reallocating on each append: 1000
  // four-byte items added to an empty list take 9 growths, from 16 up to 4096 bytes.
  m_Buffer.Reserve(size);
  ItemProperty()->SetValue(Master(), m_Buffer.ReqestBuffer(size), source, 0);
  return true;
}

template <typename T>
T TValueList<T>::GetItem(uint32_t index) const {
  T value;
  // The result of GetItemBytes can be ignored because a refused read leaves these zeros as the
  // answer.
  std::memset(static_cast<void*>(&value), 0, sizeof value);
  GetItemBytes(&value, index, sizeof(T));
  if constexpr (std::is_same_v<T, bool>) {
    // A stored byte other than 0 or 1 is not a valid bool, so bit 0 is tested instead: 3 reads as
    // true, 2 as false.
    unsigned char byte;
    std::memcpy(&byte, &value, 1);
    return (byte & 1) != 0;
  } else {
    return value;
  }
}

// GetItem is defined in this source file, so a new element type needs its own instantiation here
// to link.
template class TValueList<unsigned char>;
template class TValueList<int>;
template class TValueList<unsigned int>;
template class TValueList<unsigned long long>;
template class TValueList<bool>;
template class TValueList<float>;
template class TValueList<Vec3>;

#define QV_IMPLEMENT_VALUE_LIST(X)                                                                          \
  QV_IMPLEMENT_CLASS_WITH_PARENT(X, &QvPropertyList::StaticGetNativeClass,                                 \
                                 QvPropertyList::StaticGetNativeClassName())                               \
  void X::RegisteProperties() {}
QV_IMPLEMENT_VALUE_LIST(QvBytes)
QV_IMPLEMENT_VALUE_LIST(QvInts)
QV_IMPLEMENT_VALUE_LIST(QvUInts)
QV_IMPLEMENT_VALUE_LIST(QvUInt64s)
QV_IMPLEMENT_VALUE_LIST(QvBools)
QV_IMPLEMENT_VALUE_LIST(QvFloats)
QV_IMPLEMENT_VALUE_LIST(QvVec3s)
#undef QV_IMPLEMENT_VALUE_LIST

QV_IMPLEMENT_CLASS(QvNames)
void QvNames::RegisteProperties() {}

const char* QvNames::GetItem(uint32_t index) const {
  TName name("");
  GetItemBytes(&name, index, sizeof(TName));
  return name.GetString();
}

bool QvNames::SetItem(const char* text, uint32_t index) {
  const TName name(text ? text : "");
  return SetItemBytes(&name, index, sizeof(TName));
}

bool QvNames::AddItem(const char* text) {
  const TName name(text ? text : "");
  return AddItemBytes(&name, sizeof(TName));
}

QV_IMPLEMENT_CLASS(QvFunctions)
void QvFunctions::RegisteProperties() {}

QV_IMPLEMENT_CLASS(QvObjects)
void QvObjects::RegisteProperties() {}

namespace {
// False also covers an unbound list, so callers can use m_pListProperty once this holds.
bool HoldsObjectItems(const QvProperty* item) { return item && item->HoldsObjects(); }
}  // namespace

QvObject* QvObjects::GetItem(uint32_t index) const {
  QvObject* object = nullptr;
  if (HoldsObjectItems(ItemProperty())) m_pListProperty->GetItem(m_Buffer, &object, index);
  return object;
}

bool QvObjects::SetItem(QvObject* object, uint32_t index) {
  if (!HoldsObjectItems(ItemProperty()) || !GetItem(index)) return false;
  // The object pointer itself is the source here, not the address of a variable as in the value
  // lists.
  return m_pListProperty->SetItem(Master(), m_Buffer, object, index);
}

bool QvObjects::AddItem(QvObject*, QvObject* item) {
  return HoldsObjectItems(ItemProperty()) && m_pListProperty->AddItem(Master(), m_Buffer, item) != nullptr;
}

}  // namespace nsQV
