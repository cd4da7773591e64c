/*
 * The base of the property descriptors: it describes its own fields as native properties and gives
 * each value operation a neutral default for derived descriptors to override.
 * PropertyElementAddress turns a descriptor and an object into the address of one element, for
 * native and dynamic properties alike.
 */
#include "Core/QvProperty.h"

#include "Core/QvClass.h"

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

// These defaults ignore their arguments: they yield null or false, or leave the value untouched.
void* QvProperty::CreatePropertyValue(QvObject*) { return nullptr; }
void* QvProperty::CreatePropertyValue(QvObject*, const void*, uint32_t) { return nullptr; }
void QvProperty::DestroyPropertyValue(QvObject*, void*) {}
void QvProperty::CloneValue(QvObject*, void*, const void*) {}
bool QvProperty::CompareValue(const void*, const void*) { return false; }
void* QvProperty::GetValue(void*, uint32_t) { return nullptr; }
void QvProperty::SetValue(QvObject*, void*, const void*, uint32_t) {}
void QvProperty::SetValues(QvObject*, void*, const void*, uint32_t) {}
void QvProperty::SerializePropertyValue(QvSerializer&, void*, bool, QvObject*) {}

bool QvProperty::HoldsObjects() const {
  // Built on the first call rather than during static initialization, then reused.
  static const TName objectProperty("QvObjectProperty");
  return GetNativeClass()->Is(objectProperty);
}

void* PropertyElementAddress(QvObject* object, QvProperty* prop, bool native, uint32_t index) {
  // For a native property m_nOffset counts bytes: offset 16, size 4 and index 2 give the object's
  // address plus 24.
  if (native) return reinterpret_cast<char*>(object) + prop->m_nOffset + size_t(index) * prop->m_nSize;
  // For a dynamic property the same field is the number of a cell, not a byte offset.
  void** cell = object->GetDynamicCell(uint32_t(prop->m_nOffset));
  if (!cell) return nullptr;
  if (prop->m_nDim == 1 && prop->HoldsObjects()) return cell;  // the cell holds the object itself
  // Other values lie in a separate block the cell points to; an empty cell has no elements, hence
  // null. The index is not checked here, so callers keep it below m_nDim.
  return *cell ? static_cast<char*>(*cell) + size_t(index) * prop->m_nSize : nullptr;
}

}  // namespace nsQV
