/*
 * Implements the descriptors of plain value types, whose values are flat blocks of m_nDim
 * elements, and the typed get and set of a property by name. A native value sits inside its object
 * at a byte offset, while a dynamic one is a heap block reached through a cell, and both the
 * serializing code and the accessors choose between the two. Blocks are created filled with the
 * descriptor's default, and the element helpers at the top give bool, float and Vec3 their own
 * copy or comparison rules.
 */
#include "Core/Object/QvValueProperty.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Core/Object/QvClass.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

// SkipElements and SerializeItems use sizeof(T) as the stored width of an element, so padding in
// Vec3, for instance, would change what records hold.
static_assert(sizeof(TName) == 4 && sizeof(bool) == 1 && sizeof(Vec3) == 12, "element widths");

namespace {
template <typename T>
void StoreElement(T* destination, const T* source) {
  std::memcpy(destination, source, sizeof(T));
}
// Masking differs from the usual non-zero test: a byte of 3 is stored as 1, but a byte of 2 as 0.
template <>
void StoreElement<bool>(bool* destination, const bool* source) {
  unsigned char byte;
  std::memcpy(&byte, source, 1);  // any byte may arrive here; only its low bit is a bool
  byte &= 1;
  std::memcpy(destination, &byte, 1);
}

template <typename T>
bool SameElement(const T* a, const T* b) {
  return std::memcmp(a, b, sizeof(T)) == 0;
}
// Compares by the same low bit that StoreElement keeps, so bytes 3 and 1 are equal: their XOR is
// 2, whose low bit is 0.
template <>
bool SameElement<bool>(const bool* a, const bool* b) {
  unsigned char x, y;
  std::memcpy(&x, a, 1);
  std::memcpy(&y, b, 1);
  return ((x ^ y) & 1) == 0;
}
// Numeric comparison, not bitwise: 0.0 equals -0.0, and a NaN differs even from itself.
template <>
bool SameElement<float>(const float* a, const float* b) {
  return *a == *b;
}
template <>
bool SameElement<Vec3>(const Vec3* a, const Vec3* b) {
  return a->x == b->x && a->y == b->y && a->z == b->z;
}

template <typename T>
T ZeroElement() {
  T zero;
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  return zero;
}
template <>
TName ZeroElement<TName>() {
  return TName("");
}
}  // namespace

// m_nSize is the width of one element, not of the whole block.
template <typename T>
TValueProperty<T>::TValueProperty() : m_DefaultValue(ZeroElement<T>()) {
  m_nSize = sizeof(T);
}

// Fills every element with the default. The block comes from malloc and must go back through
// DestroyPropertyValue, which uses free; the null returned for no elements is fine there too.
template <typename T>
void* TValueProperty<T>::CreatePropertyValue(QvObject*) {
  if (m_nDim == 0) return nullptr;  // the empty block
  T* block = static_cast<T*>(std::malloc(size_t(m_nDim) * sizeof(T)));
  QV_ASSERT(block);
  for (uint32_t i = 0; i < m_nDim; ++i) StoreElement(block + i, &m_DefaultValue);
  return block;
}

// Elements beyond `count` keep the default: with m_nDim 4 and two source values, elements 2 and 3
// are still m_DefaultValue.
template <typename T>
void* TValueProperty<T>::CreatePropertyValue(QvObject* owner, const void* source, uint32_t count) {
  void* block = CreatePropertyValue(owner);
  SetValues(owner, block, source, count);
  return block;
}

template <typename T>
void TValueProperty<T>::DestroyPropertyValue(QvObject*, void* value) {
  std::free(value);
}

// Copies a single element whatever m_nDim is; a null on either side makes it do nothing.
template <typename T>
void TValueProperty<T>::CloneValue(QvObject*, void* destination, const void* source) {
  if (destination && source) StoreElement(static_cast<T*>(destination), static_cast<const T*>(source));
}

// A null operand never compares equal, not even to another null.
template <typename T>
bool TValueProperty<T>::CompareValue(const void* a, const void* b) {
  return a && b && SameElement(static_cast<const T*>(a), static_cast<const T*>(b));
}

// A single-element property ignores the index, so index 7 still yields its element. With more
// elements an index out of range gives null, which SetValue takes as nothing to store.
template <typename T>
void* TValueProperty<T>::GetValue(void* value, uint32_t index) {
  if (!value || m_nDim == 1) return value;
  return index < m_nDim ? static_cast<T*>(value) + index : nullptr;
}

template <typename T>
void TValueProperty<T>::SetValue(QvObject*, void* value, const void* source, uint32_t index) {
  if (T* element = static_cast<T*>(GetValue(value, index)); element && source) {
    StoreElement(element, static_cast<const T*>(source));
  }
}

// Copies no more than the block holds: 5 source values into m_nDim 3 store 3. The source must have
// at least that many elements, and the rest of the block is left as it was.
template <typename T>
void TValueProperty<T>::SetValues(QvObject*, void* value, const void* source, uint32_t count) {
  if (!value || !source || count == 0) return;
  const uint32_t n = m_nDim == 1 ? 1 : std::min(count, m_nDim);
  for (uint32_t i = 0; i < n; ++i) StoreElement(static_cast<T*>(value) + i, static_cast<const T*>(source) + i);
}

// Moves a reader past elements that have no place in the current layout. Names have no fixed
// stored width, so they are read one by one, while other types are passed over by size: 3 Vec3
// elements are 36 bytes.
template <typename T>
void TValueProperty<T>::SkipElements(QvSerializer& serializer, uint32_t count) {
  if (serializer.IsWriter()) return;
  if constexpr (std::is_same_v<T, TName>) {
    // Read as plain texts: a skipped name has no business in the name table.
    for (uint32_t i = 0; i < count && !serializer.IsFailed(); ++i) {
      QvStringA text;
      serializer << text;
    }
  } else {
    SkipBytes(serializer, uint64_t(count) * sizeof(T));
  }
}

// Transfers the elements that still fit, then skips the rest of what was stored. A version with
// m_nDim 8 and m_nSerializeCount 5 reads 5 elements and skips 3, which leaves the reader at the
// start of the next value.
template <typename T>
void TValueProperty<T>::SerializePropertyValue(QvSerializer& serializer, void* address, bool inPlace, QvObject*) {
  if (m_nSerializeCount == 0) {
    SkipElements(serializer, m_nDim);
    return;
  }
  // In place, `address` is the value itself, as for native properties; otherwise it is the cell
  // that points to the block.
  T* value = static_cast<T*>(inPlace || !address ? address : *static_cast<void**>(address));
  if (m_nDim == 1 && value) {  // the common case: one element, nothing to skip
    serializer << *value;
    return;
  }
  const uint32_t n = m_nDim == 1 ? 1 : std::min(m_nSerializeCount, m_nDim);
  for (uint32_t i = 0; i < n; ++i) {
    T element;
    // Without a block, a writer sends the default for each element, and a reader still consumes
    // each one and discards it.
    StoreElement(&element, value ? value + i : &m_DefaultValue);
    serializer << element;
    if (value && serializer.IsReader()) StoreElement(value + i, &element);
  }
  SkipElements(serializer, m_nDim - n);
}

// The caller must supply `count` contiguous elements; neither m_nDim nor m_nSerializeCount is
// consulted here.
template <typename T>
void TValueProperty<T>::SerializeItems(QvSerializer& serializer, void* first, uint32_t count, QvObject*) {
  T* items = static_cast<T*>(first);
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, TName>) {
    // A bool keeps its low bit, a name travels as its text: one by one.
    for (uint32_t i = 0; i < count; ++i) serializer << items[i];
  } else {
    // Little-endian elements back to back are their own wire form.
    const uint64_t bytes = uint64_t(count) * sizeof(T);
    // Write and Read are given a 32-bit length. For Vec3 the largest count that passes is
    // 357913941, or 4294967292 bytes.
    QV_ASSERT(bytes <= UINT32_MAX);
    if (serializer.IsWriter()) {
      serializer.Write(reinterpret_cast<const unsigned char*>(items), uint32_t(bytes));
    } else {
      serializer.Read(reinterpret_cast<unsigned char*>(items), uint32_t(bytes));
    }
  }
}

// Affects blocks created later; existing ones keep their values.
template <typename T>
void TValueProperty<T>::SetDefaultValue(const T& value) {
  StoreElement(&m_DefaultValue, &value);
}

template <typename T>
T TValueProperty<T>::GetDefaultValue() const {
  T value;
  StoreElement(&value, &m_DefaultValue);
  return value;
}

// The member templates are defined in this source file, so each element type must be instantiated
// here for other sources to link against it.
template class TValueProperty<unsigned char>;
template class TValueProperty<int>;
template class TValueProperty<unsigned int>;
template class TValueProperty<unsigned long long>;
template class TValueProperty<bool>;
template class TValueProperty<float>;
template class TValueProperty<Vec3>;
template class TValueProperty<TName>;

// QvProperty is given as the reflected parent explicitly instead of through X::Super. The default
// itself is registered as a one-element native property of the descriptor.
#define QV_IMPLEMENT_VALUE_PROPERTY(X, TYPE_NAME)                                                        \
  QV_IMPLEMENT_CLASS_WITH_PARENT(X, &QvProperty::StaticGetNativeClass, QvProperty::StaticGetNativeClassName()) \
  void X::RegisteProperties() {                                                                          \
    StaticGetNativeClass()->AddNativeProperty("DefaultValue", TYPE_NAME, QV_OFFSET(X, m_DefaultValue), 1, "Base"); \
  }

QV_IMPLEMENT_VALUE_PROPERTY(QvByteProperty, "QvByte")
QV_IMPLEMENT_VALUE_PROPERTY(QvIntProperty, "QvInt")
QV_IMPLEMENT_VALUE_PROPERTY(QvUIntProperty, "QvUInt")
QV_IMPLEMENT_VALUE_PROPERTY(QvUInt64Property, "QvUInt64")
QV_IMPLEMENT_VALUE_PROPERTY(QvBoolProperty, "QvBool")
QV_IMPLEMENT_VALUE_PROPERTY(QvFloatProperty, "QvFloat")
QV_IMPLEMENT_VALUE_PROPERTY(QvVec3Property, "QvVec3")
QV_IMPLEMENT_VALUE_PROPERTY(QvNameProperty, "QvName")
#undef QV_IMPLEMENT_VALUE_PROPERTY

QV_IMPLEMENT_CLASS(QvFunctionProperty)
void QvFunctionProperty::RegisteProperties() {}
void* QvFunctionProperty::GetValue(void* value, uint32_t index) { return QvNameProperty::GetValue(value, index); }

namespace {
// The descriptor `name` of an object when its elements are Ts, and whether it is native.
template <typename T>
QvProperty* FindTypedProperty(QvObject* object, const TName& name, bool& native) {
  if (!object) return nullptr;
  // A bound script class is preferred, since the native class alone does not know the dynamic
  // properties scripts declare.
  const QvClass* pClass = object->GetClass() ? object->GetClass() : object->GetNativeClass();
  QvProperty* prop = pClass->FindAnyProperty(name, native);
  // Only a descriptor of T itself: another type of the same width (an int into a name, into a
  // float) would store bits its reader takes for something else.
  if (!prop || prop->m_nDim == 0 || !dynamic_cast<TValueProperty<T>*>(prop)) return nullptr;
  return prop;
}

// An index out of range falls back to element 0: index 9 with m_nDim 4 gives the first element.
// That element exists because FindTypedProperty refuses an m_nDim of 0.
template <typename T>
T* NativeElement(QvObject* object, const QvProperty* prop, uint32_t index) {
  if (index >= prop->m_nDim) index = 0;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + prop->m_nOffset) + index;
}

// `out` is written only on success, so a caller's preset value survives a missing or wrongly typed
// property.
template <typename T>
bool GetTyped(QvObject* object, const TName& name, T& out, uint32_t index) {
  bool native;
  QvProperty* prop = FindTypedProperty<T>(object, name, native);
  if (!prop) return false;
  if (native) {
    StoreElement(&out, NativeElement<T>(object, prop, index));
    return true;
  }
  // For a dynamic property m_nOffset is a slot number, not a byte offset.
  void** cell = object->GetDynamicCell(uint32_t(prop->m_nOffset));
  const T* element = cell ? static_cast<const T*>(prop->GetValue(*cell, index)) : nullptr;
  if (!element) return false;
  StoreElement(&out, element);
  return true;
}

template <typename T>
bool SetTyped(QvObject* object, const TName& name, const T& value, uint32_t index) {
  bool native;
  QvProperty* prop = FindTypedProperty<T>(object, name, native);
  if (!prop) return false;
  if (native) {
    StoreElement(NativeElement<T>(object, prop, index), &value);
    return true;
  }
  void** cell = object->GetDynamicCell(uint32_t(prop->m_nOffset));
  if (!cell) return false;
  prop->SetValue(object, *cell, &value, index);
  return true;
}
}  // namespace

// Generates one overload pair per element type, outside the unnamed namespace so that other
// sources can link to them. The types must match the instantiated TValueProperty list, because
// FindTypedProperty casts to TValueProperty<T>.
#define QV_TYPED_ACCESSORS(T)                                                                      \
  bool InternalGetPropValue(QvObject* object, const TName& name, T& out, uint32_t index) {        \
    return GetTyped<T>(object, name, out, index);                                                  \
  }                                                                                                \
  bool InternalSetPropValue(QvObject* object, const TName& name, const T& value, uint32_t index) { \
    return SetTyped<T>(object, name, value, index);                                                \
  }
QV_TYPED_ACCESSORS(TName)
QV_TYPED_ACCESSORS(unsigned char)
QV_TYPED_ACCESSORS(int)
QV_TYPED_ACCESSORS(unsigned int)
QV_TYPED_ACCESSORS(unsigned long long)
QV_TYPED_ACCESSORS(bool)
QV_TYPED_ACCESSORS(float)
QV_TYPED_ACCESSORS(Vec3)
#undef QV_TYPED_ACCESSORS

}  // namespace nsQV
