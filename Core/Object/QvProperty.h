// QvProperty: the descriptor of one reflected property. It says where an object keeps the value
// (a byte offset for a native property, a slot of the object's value array for a dynamic one),
// how many elements it has and how big one is; its class supplies the value operations through
// which classes and objects handle values without knowing their type. This base holds no value:
// its operations create nothing and compare unequal; the typed descriptors override them.
#pragma once

#include <cstdint>

#include "Core/Object/QvObject.h"

namespace nsQV {

enum : uint32_t { QvPF_UNKNOWN = 0, QvPF_SERIALIZABLE = 1, QvPF_VISIABLE = 2, QvPF_INHERITABLE = 4 };

// Bumped by every change that can change what a property name finds: descriptors declared,
// removed or re-flagged, classes relinked. Lookup caches compare against it.
inline uint64_t g_uPropertyEdits = 0;

// The largest element count of one property value.
constexpr uint32_t QV_MAX_PROPERTY_DIM = 65536;

class QvProperty : public QvObject {
  QV_CLASS(QvProperty, QvObject)

  QvProperty();
  ~QvProperty() override { ++g_uPropertyEdits; }

  virtual void* CreatePropertyValue(QvObject* owner);
  virtual void* CreatePropertyValue(QvObject* owner, const void* source, uint32_t count);
  virtual void DestroyPropertyValue(QvObject* owner, void* value);
  virtual void CloneValue(QvObject* newOwner, void* destination, const void* source);
  virtual bool CompareValue(const void* a, const void* b);
  virtual void* GetValue(void* value, uint32_t index);
  virtual void SetValue(QvObject* owner, void* value, const void* source, uint32_t index);
  virtual void SetValues(QvObject* owner, void* value, const void* source, uint32_t count);
  virtual void SerializePropertyValue(QvSerializer& serializer, void* address, bool inPlace, QvObject* owner);

  // The bytes of one element as the descriptor's class fixes them. "Size" is stored with a
  // descriptor, so a reader puts this back: a file never sets a stride.
  virtual uint32_t ElementSize() const { return 0; }
  // False, with a "CoreError" line, for an element count this kind of value cannot have. Every
  // kind refuses more than QV_MAX_PROPERTY_DIM: each object of the class allocates them all.
  virtual bool AcceptsDim(uint32_t dim) const;
  bool CustomSerialize(QvSerializer& serializer) override;

  // Transfers count items of one element each, back to back from first (a list's items).
  virtual void SerializeItems(QvSerializer& serializer, void* first, uint32_t count, QvObject* owner);

  // Reads past a value stored under this descriptor without storing it.
  void SkipValue(QvSerializer& serializer);

  void SetPropFlags(uint32_t flags) {
    m_nFlags = flags;
    ++g_uPropertyEdits;
  }
  uint32_t GetPropFlags() const { return m_nFlags; }
  void AddPropFlags(uint32_t flags) { SetPropFlags(m_nFlags | flags); }
  void ClearPropFlags(uint32_t flags) { SetPropFlags(m_nFlags & ~flags); }
  bool CheckPropFlags(uint32_t flags) const { return (m_nFlags & flags) == flags; }

  // True for descriptors whose values are objects (object, component and list properties):
  // a single such value sits in the object's cell itself rather than in a block of its own.
  virtual bool HoldsObjects() const { return false; }

  uint64_t m_nOffset = 0;
  TName m_Group;
  uint32_t m_nDim = 1;
  uint32_t m_nSize = 0;
  uint32_t m_nSerializeCount = 0;
  uint32_t m_nFlags = QvPF_SERIALIZABLE | QvPF_VISIABLE | QvPF_INHERITABLE;
};

// Where element `index` of a property's value lives: for a native property inside the object,
// for a dynamic one in the object's value block or, for a single object value, in its cell.
// Null when the object has no value for the property.
void* PropertyElementAddress(QvObject* object, QvProperty* prop, bool native, uint32_t index);

// Reads n bytes past the position; unlike Jump, reaching the very end exactly is no failure.
void SkipBytes(QvSerializer& serializer, uint64_t n);
// Sets the reader's failure mark: every later read yields zeros.
void FailReader(QvSerializer& serializer);

// Raw member addresses for scripts: null unless the bytes lie inside a native property of the
// object's class, or the slot is one of the object's dynamic values.
void* GetNativeMemberAddr(QvObject* object, uint64_t offset);
void* GetDynamicMemberAddr(QvObject* object, uint64_t offset);

}  // namespace nsQV
