/*
 * Gives reflected descriptors their neutral defaults and turns a descriptor into a member address.
 * After a descriptor is read, CustomSerialize restores its stride and checks its element count.
 * PropertyElementAddress then uses m_nOffset either as bytes into the object or as a slot number,
 * as the caller's native flag says. The stream helpers turn a length past the end into a failed
 * reader, a state SerializeItems tests before each item.
 */
#include "Core/Object/QvProperty.h"

#include <algorithm>

#include "Core/Object/QvClass.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

QV_IMPLEMENT_CLASS(QvProperty)

void QvProperty::RegisteProperties() {
  QvClass* pClass = StaticGetNativeClass();
  pClass->AddNativeProperty("Offset", "QvUInt64", QV_OFFSET(QvProperty, m_nOffset), 1, "Base");
  pClass->AddNativeProperty("Dim", "QvUInt", QV_OFFSET(QvProperty, m_nDim), 1, "Base");
  pClass->AddNativeProperty("Size", "QvUInt", QV_OFFSET(QvProperty, m_nSize), 1, "Base");
  pClass->AddNativeProperty("Group", "QvName", QV_OFFSET(QvProperty, m_Group), 1, "Base");
  pClass->AddNativeProperty("SerializeCount", "QvUInt", QV_OFFSET(QvProperty, m_nSerializeCount), 1, "Base");
  pClass->AddNativeProperty("Flag", "QvUInt", QV_OFFSET(QvProperty, m_nFlags), 1, "Base");
}

QvProperty::QvProperty() { SetFlags(QVOF_IGNORE_GC); }

void* QvProperty::CreatePropertyValue(QvObject*) { return nullptr; }
void* QvProperty::CreatePropertyValue(QvObject*, const void*, uint32_t) { return nullptr; }
void QvProperty::DestroyPropertyValue(QvObject*, void*) {}
void QvProperty::CloneValue(QvObject*, void*, const void*) {}
bool QvProperty::CompareValue(const void*, const void*) { return false; }
void* QvProperty::GetValue(void*, uint32_t) { return nullptr; }
void QvProperty::SetValue(QvObject*, void*, const void*, uint32_t) {}
void QvProperty::SetValues(QvObject*, void*, const void*, uint32_t) {}
void QvProperty::SerializePropertyValue(QvSerializer&, void*, bool, QvObject*) {}

bool QvProperty::AcceptsDim(uint32_t dim) const {
  if (dim <= QV_MAX_PROPERTY_DIM) return true;
  WriteLog("CoreError", "Cann't declare property [%s] with %u elements", GetName().GetString(), dim);
  return false;
}

bool QvProperty::CustomSerialize(QvSerializer& serializer) {
  if (!serializer.IsReader()) return true;
  m_nSize = ElementSize();
  // The qualified call bypasses overrides, so a stricter limit in a derived descriptor is not
  // tested here. A count of 65536 passes and 65537 fails.
  return QvProperty::AcceptsDim(m_nDim);  // the bound every kind shares; a file sets no other
}

void QvProperty::SerializeItems(QvSerializer& serializer, void* first, uint32_t count, QvObject* owner) {
  const uint32_t size = ElementSize();
  // Only a failed reader ends the run early, leaving the items after that point untouched; a
  // writer goes through all of them.
  for (uint32_t i = 0; i < count && !(serializer.IsReader() && serializer.IsFailed()); ++i) {
    SerializePropertyValue(serializer, static_cast<char*>(first) + size_t(i) * size, true, owner);
  }
}

void QvProperty::SkipValue(QvSerializer& serializer) {
  const uint32_t count = m_nSerializeCount;
  m_nSerializeCount = 0;  // a count of 0 is how a descriptor reads past what it stored
  SerializePropertyValue(serializer, nullptr, true, nullptr);
  m_nSerializeCount = count;
}

// A native value with offset 40 and size 4 has element 2 at byte 48 of the object. For a dynamic
// value the index applies to the block its cell points to. The index is not compared with m_nDim,
// so callers must keep it in range.
void* PropertyElementAddress(QvObject* object, QvProperty* prop, bool native, uint32_t index) {
  if (native) return reinterpret_cast<char*>(object) + prop->m_nOffset + size_t(index) * prop->m_nSize;
  void** cell = object->GetDynamicCell(uint32_t(prop->m_nOffset));
  if (!cell) return nullptr;
  if (prop->m_nDim == 1 && prop->HoldsObjects()) return cell;  // the cell holds the object itself
  return *cell ? static_cast<char*>(*cell) + size_t(index) * prop->m_nSize : nullptr;
}

void SkipBytes(QvSerializer& serializer, uint64_t n) {
  if (n == 0 || serializer.IsWriter()) return;
  if (n < serializer.Remaining()) {
    serializer.Jump(uint32_t(n));
    return;
  }
  if (n > serializer.Remaining()) {
    FailReader(serializer);
    return;
  }
  unsigned char scratch[256];  // the tail exactly: read it, as Jump would stop on the last byte
  while (n > 0) {
    const uint32_t step = uint32_t(std::min<uint64_t>(n, sizeof scratch));
    serializer.Read(scratch, step);
    n -= step;
  }
}

void FailReader(QvSerializer& serializer) {
  if (serializer.IsReader()) serializer.Jump(serializer.Remaining() + 1);
}

void* GetNativeMemberAddr(QvObject* object, uint64_t offset) {
  if (!object) return nullptr;
  bool inside = false;
  object->GetNativeClass()->ForEachNativeProperty([&](QvProperty* prop) {
    const uint64_t bytes = uint64_t(std::max(prop->m_nDim, 1u)) * prop->ElementSize();
    // inside is reassigned for each property, so the lambda returns false on a match to end the
    // walk and keep the result. With offset 40, Dim 3 and 4-byte elements, 40 to 51 match and 52
    // does not.
    inside = offset >= prop->m_nOffset && offset < prop->m_nOffset + bytes;
    return !inside;
  });
  return inside ? reinterpret_cast<char*>(object) + offset : nullptr;
}

void* GetDynamicMemberAddr(QvObject* object, uint64_t offset) {
  // The offset is compared at full width before it is narrowed, so 2^32 + 1 is refused instead of
  // becoming slot 1.
  return object && offset < object->GetDynamicValueNum() ? object->GetDynamicValue(uint32_t(offset)) : nullptr;
}

}  // namespace nsQV
