#include "Core/Object/QvObjectProperty.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "Core/Object/QvHooks.h"
#include "Core/Base/QvLog.h"
#include "Core/Object/QvPropertyList.h"
#include "Core/Object/QvRecord.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

QV_IMPLEMENT_CLASS(QvObjectProperty)
QV_IMPLEMENT_CLASS(QvComponentProperty)
QV_IMPLEMENT_CLASS(QvListProperty)

void QvObjectProperty::RegisteProperties() {}

void QvComponentProperty::RegisteProperties() {
  QvClass* pClass = StaticGetNativeClass();
  pClass->AddNativeProperty("CompTypeName", "QvName", QV_OFFSET(QvComponentProperty, m_nCompTypeName), 1, "Base");
  pClass->AddNativeProperty("Priority", "QvInt", QV_OFFSET(QvComponentProperty, m_nPriority), 1, "Base");
}

void QvListProperty::RegisteProperties() {
  StaticGetNativeClass()->AddNativeProperty("PropType", "QvObject", QV_OFFSET(QvListProperty, m_pPropType), 1, "Base");
}

void HoldObjectRef(QvObject* object, QvObject* owner) {
  if (!object || !owner) return;
  ++object->m_uCellHolds;
  if (object->CheckFlags(QVOF_GC) && g_CollectorHooks.CollectRef) g_CollectorHooks.CollectRef(object, owner);
}

void DropObjectRef(QvObject* object, QvObject* owner) {
  if (!object || !owner) return;
  if (g_CollectorHooks.IsSwept && g_CollectorHooks.IsSwept(object)) {
    g_CollectorHooks.ReleaseRef(object, owner);
    return;
  }
  if (object->m_uCellHolds > 0) --object->m_uCellHolds;
  // Releasing an uncollected object would destroy it: a component still attached elsewhere, a
  // class. Only collected objects are counted, so only they are released.
  if (object->CheckFlags(QVOF_GC) && g_CollectorHooks.ReleaseRef) g_CollectorHooks.ReleaseRef(object, owner);
}

namespace {
// A dynamic layout is walked only while the object's values are in step with it: a declaration
// or a move under way gives the values and their slots again one object at a time.
bool DynamicValuesInStep(const QvObject* object) {
  uint64_t slot = 0;
  const bool inStep = object->GetClass()->ForEachDynamicPropertyUnchecked([&](const QvProperty* prop) {
    return prop->m_nOffset == slot++;
  });
  return inStep && slot == object->GetDynamicValueNum();
}
}  // namespace

void ForgetHeldObject(QvObject* gone, bool release) {
  QvObject* holder = nullptr;
  auto clear = [&](QvObject** cells, uint32_t count) {
    for (uint32_t k = 0; cells && k < count; ++k) {
      if (cells[k] != gone) continue;
      cells[k] = nullptr;
      if (release && g_CollectorHooks.ReleaseRef) g_CollectorHooks.ReleaseRef(gone, holder);
    }
  };
  for (uint32_t i = 0; i < GetObjectCount(); ++i) {
    QvObject* object = GetObjectByIdx(i);
    if (!object) continue;
    holder = object;
    object->GetNativeClass()->ForEachNativeProperty([&](QvProperty* prop) {
      if (prop->HoldsObjects())
        clear(reinterpret_cast<QvObject**>(reinterpret_cast<char*>(object) + prop->m_nOffset), prop->m_nDim);
      return true;
    });
    if (object->GetClass() && DynamicValuesInStep(object)) {
      object->GetClass()->ForEachDynamicProperty([&](QvProperty* prop) {
        if (!prop->HoldsObjects()) return true;
        void** cell = object->GetDynamicCell(uint32_t(prop->m_nOffset));
        if (prop->m_nDim == 1) {
          clear(reinterpret_cast<QvObject**>(cell), 1);
        } else {
          clear(static_cast<QvObject**>(*cell), prop->m_nDim);
        }
        return true;
      });
    }
    if (object->GetNativeClass()->Is(QvPropertyList::StaticGetNativeClassName())) {
      // By the flag taken at binding: the element descriptor may be the object going.
      const auto* list = static_cast<QvPropertyList*>(object);
      holder = list->GetOwner() ? list->GetOwner() : object;  // whom the items are counted against
      if (list->HasObjectItems())
        clear(reinterpret_cast<QvObject**>(list->GetBuffer().Buffer()), list->GetBuffer().UsedSize() / sizeof(void*));
    }
  }
}

namespace {
QvObject* const* AsCell(const void* cell) { return static_cast<QvObject* const*>(cell); }

// A nested block of records, read into its own stream so the outer reader lands past it
// whatever the records inside turn out to be.
template <typename Fn>
void ReadBlock(QvSerializer& serializer, Fn&& fn) {
  QvDataBuffer block;
  serializer << static_cast<QvIStream*>(&block);
  QvBinReader inner(&block);
  fn(inner);
}

// Destroys an object a read made that nothing keeps; a version goes with the older ones it read.
void DiscardRead(QvObject* object) {
  if (object->GetNativeClass() == QvPropertyVersion::StaticGetNativeClass()) {
    DestroyVersionChain(static_cast<QvPropertyVersion*>(object));
  } else {
    ActrualDestroyObject(object);
  }
}

void SkipBlock(QvSerializer& serializer) {
  uint32_t size = 0;
  serializer << size;
  SkipBytes(serializer, size);
}
}  // namespace

bool QvObjectProperty::AcceptsDim(uint32_t dim) const {
  if (dim != 0) return QvProperty::AcceptsDim(dim);
  WriteLog("CoreError", "Cann't declare object property [%s] with no element", GetName().GetString());
  return false;
}

QvObject** QvObjectProperty::Cells(void* address, bool inPlace) const {
  if (!address) return nullptr;
  if (m_nDim == 1 || inPlace) return static_cast<QvObject**>(address);
  return *static_cast<QvObject***>(address);
}

void QvObjectProperty::DropValue(QvObject* owner, QvObject* object) { DropObjectRef(object, owner); }

void* QvObjectProperty::CreatePropertyValue(QvObject*) {
  return m_nDim <= 1 ? nullptr : std::calloc(m_nDim, sizeof(QvObject*));
}

void* QvObjectProperty::CreatePropertyValue(QvObject* owner, const void* source, uint32_t count) {
  if (m_nDim == 1) {
    const QvObject* original = static_cast<const QvObject*>(source);
    QvObject* clone = original ? original->Clone() : nullptr;
    HoldObjectRef(clone, owner);
    return clone;
  }
  void* value = CreatePropertyValue(owner);
  SetValues(owner, value, source, count);
  return value;
}

void QvObjectProperty::DestroyPropertyValue(QvObject* owner, void* value) {
  if (m_nDim == 1) {
    DropValue(owner, static_cast<QvObject*>(value));
    return;
  }
  if (!value) return;
  QvObject** cells = static_cast<QvObject**>(value);
  for (uint32_t i = 0; i < m_nDim; ++i) {
    QvObject* object = cells[i];
    cells[i] = nullptr;
    DropValue(owner, object);
  }
  std::free(value);
}

void QvObjectProperty::CloneValue(QvObject* newOwner, void* destination, const void* source) {
  if (!destination || !source || !newOwner) return;
  const QvObject* original = *AsCell(source);
  QvObject*& cell = *static_cast<QvObject**>(destination);
  QvObject* old = cell;
  cell = original ? original->Clone() : nullptr;
  DropValue(newOwner, old);
  HoldObjectRef(cell, newOwner);
}

bool QvObjectProperty::CompareValue(const void* a, const void* b) {
  if (!a || !b) return false;
  const QvObject* x = *AsCell(a);
  const QvObject* y = *AsCell(b);
  return x == y || (x && y && *x == *y);
}

void* QvObjectProperty::GetValue(void* value, uint32_t index) {
  if (m_nDim == 1) return value;
  return value && index < m_nDim ? static_cast<QvObject**>(value)[index] : nullptr;
}

void QvObjectProperty::SetValue(QvObject* owner, void* value, const void* source, uint32_t index) {
  if (!value || (m_nDim != 1 && index >= m_nDim)) return;
  QvObject*& cell = m_nDim == 1 ? *static_cast<QvObject**>(value) : static_cast<QvObject**>(value)[index];
  QvObject* object = static_cast<QvObject*>(const_cast<void*>(source));
  if (cell == object) return;  // releasing first could destroy what is being kept
  QvObject* old = cell;
  cell = object;
  DropValue(owner, old);
  HoldObjectRef(object, owner);
}

void QvObjectProperty::SetValues(QvObject* owner, void* value, const void* source, uint32_t count) {
  if (!source || count == 0) return;
  if (m_nDim == 1) {
    SetValue(owner, value, source, 0);
    return;
  }
  const QvObject* const* objects = AsCell(source);
  for (uint32_t i = 0, n = std::min(count, m_nDim); i < n; ++i) SetValue(owner, value, objects[i], i);
}

void QvObjectProperty::ReadCell(QvSerializer& reader, QvObject* owner, QvObject*& cell) {
  QvObject* old = cell;
  cell = nullptr;
  DropValue(owner, old);
  QvObject* object = nullptr;
  reader << object;
  // Nothing could hold it without an owner. Under a collected owner, nothing would ever destroy
  // an object the collector does not count (a component that belongs to no owner, a descriptor,
  // a list); a class read here is registered and stays.
  const bool uncounted = object && owner && owner->CheckFlags(QVOF_GC) && !object->CheckFlags(QVOF_GC) &&
                         object->GetNativeClass() != QvClass::StaticGetNativeClass();
  if (object && (!owner || uncounted)) {
    DiscardRead(object);
    return;
  }
  cell = object;
  HoldObjectRef(object, owner);
}

void QvObjectProperty::SerializePropertyValue(QvSerializer& serializer, void* address, bool inPlace,
                                              QvObject* owner) {
  if (m_nSerializeCount == 0) {
    if (serializer.IsReader()) SkipBlock(serializer);
    return;
  }
  QvObject** cells = Cells(address, inPlace);
  const uint32_t n = m_nDim == 1 ? 1 : std::min(m_nSerializeCount, m_nDim);
  if (serializer.IsWriter()) {
    QvDataBuffer block;
    QvBinWriter inner(&block);
    for (uint32_t i = 0; i < n; ++i) {
      QvObject* object = cells ? cells[i] : nullptr;
      inner << object;
    }
    serializer << inner;
    return;
  }
  ReadBlock(serializer, [&](QvSerializer& inner) {
    for (uint32_t i = 0; cells && i < n && !inner.IsFailed(); ++i) ReadCell(inner, owner, cells[i]);
  });
}

// Components.

bool QvComponentProperty::AcceptsDim(uint32_t dim) const {
  if (dim == 1) return true;
  WriteLog("CoreError", "Cann't declare component property [%s] with %u elements", GetName().GetString(), dim);
  return false;
}

QvComponent* QvComponentProperty::Attach(QvObject* owner, QvComponent* component) const {
  if (!component) return nullptr;
  if (owner && component->SetOwner(owner, m_nPriority)) return component;
  ActrualDestroyObject(component);
  return nullptr;
}

void* QvComponentProperty::CreatePropertyValue(QvObject* owner) {
  return m_nDim == 1 ? Attach(owner, CreateComponent(m_nCompTypeName)) : nullptr;
}

void* QvComponentProperty::CreatePropertyValue(QvObject* owner, const void* source, uint32_t) {
  const QvObject* original = static_cast<const QvObject*>(source);
  if (m_nDim != 1 || !original || !original->GetNativeClass()->Is(QvComponent::StaticGetNativeClassName())) {
    return nullptr;
  }
  return Attach(owner, static_cast<QvComponent*>(original->Clone()));
}

void QvComponentProperty::DropValue(QvObject* owner, QvObject* object) {
  // The cell owns the component it made for its owner, found through the owner so a component
  // destroyed meanwhile is never touched; anything else it only refers to.
  if (object && owner && owner->FindComponent(m_nCompTypeName) == object) {
    DestroyObject(object);
  } else {
    DropObjectRef(object, owner);
  }
}

void QvComponentProperty::CloneValue(QvObject* newOwner, void* destination, const void* source) {
  // The new owner made its own component with itself: the copy goes into that one.
  if (!destination || !source || !newOwner) return;
  QvObject* own = *static_cast<QvObject**>(destination);
  const QvObject* original = *AsCell(source);
  if (own && original && own != original && own->GetNativeClass() == original->GetNativeClass() &&
      own->GetClass() == original->GetClass()) {
    own->Copy(*original);
  }
}

void QvComponentProperty::ReadCell(QvSerializer& reader, QvObject* owner, QvObject*& cell) {
  if (cell && owner && owner->FindComponent(m_nCompTypeName) == cell) {
    QvObject* own = cell;  // its own component: read into it when the record's class is its class
    reader << own;
    return;
  }
  cell = nullptr;
  QvComponent* component = nullptr;
  reader << component;
  cell = Attach(owner, component);
}

// Lists.

namespace {
// Lets go of what a list descriptor's element cell holds: its own descriptor, or after a damaged
// read whatever the record made. A collected object is held by the reference the read counted,
// anything else by the cell alone; a class read there is registered and stays.
void ReleaseElement(QvProperty* const& cell, QvObject* list) {
  QvObject* element;
  std::memcpy(&element, &cell, sizeof element);  // what it points at may not be a descriptor
  if (!element || element->GetNativeClass() == QvClass::StaticGetNativeClass()) return;
  if (element->CheckFlags(QVOF_GC)) {
    DropObjectRef(element, list);
  } else if (element->GetNativeClass() == QvPropertyVersion::StaticGetNativeClass()) {
    DiscardRead(element);
  } else {
    nsQV::DestroyObject(element);
  }
}
}  // namespace

QvListProperty::~QvListProperty() { ReleaseElement(m_pPropType, this); }

bool QvListProperty::CustomSerialize(QvSerializer& serializer) {
  if (!QvObjectProperty::CustomSerialize(serializer) || serializer.IsWriter() || !m_pPropType) return true;
  // The cell was read as an object value: look at what it is before using it as a descriptor.
  const QvObject* element;
  std::memcpy(&element, &m_pPropType, sizeof element);
  if (!element->GetNativeClass()->Is(QvProperty::StaticGetNativeClassName())) {
    ReleaseElement(m_pPropType, this);  // not a descriptor: the list has no element
    m_pPropType = nullptr;
    return false;
  }
  m_pPropType->m_nDim = m_pPropType->m_nSerializeCount = 1;
  return true;
}

QvPropertyList* QvListProperty::NewList(QvObject* owner) {
  if (!owner || !m_pPropType) return nullptr;
  QvObject* object = CreateObject(QvClass::GetPropertyListTypeClassName(m_pPropType->GetName()));
  if (!object) return nullptr;
  if (!object->GetNativeClass()->Is(QvPropertyList::StaticGetNativeClassName())) {
    ActrualDestroyObject(object);
    return nullptr;
  }
  QvPropertyList* list = static_cast<QvPropertyList*>(object);
  list->InitList(owner, this);
  return list;
}

void* QvListProperty::CreatePropertyValue(QvObject* owner) {
  if (m_nDim == 1) return NewList(owner);
  void* value = QvObjectProperty::CreatePropertyValue(owner);
  for (uint32_t i = 0; value && i < m_nDim; ++i) static_cast<QvObject**>(value)[i] = NewList(owner);
  return value;
}

void QvListProperty::DropValue(QvObject* owner, QvObject* object) {
  if (object && static_cast<QvPropertyList*>(object)->m_pOwner == owner) ActrualDestroyObject(object);
}

void QvListProperty::CloneValue(QvObject* newOwner, void* destination, const void* source) {
  if (!destination || !source || !newOwner) return;
  auto* own = static_cast<QvPropertyList*>(*static_cast<QvObject**>(destination));
  const auto* original = static_cast<const QvPropertyList*>(*AsCell(source));
  if (own && original && own != original) own->CopyItems(*original);
}

void QvListProperty::SetValue(QvObject*, void*, const void*, uint32_t) {}
void QvListProperty::SetValues(QvObject*, void*, const void*, uint32_t) {}

void QvListProperty::ReadCell(QvSerializer& reader, QvObject*, QvObject*& cell) {
  if (!cell) return;
  QvObject* list = cell;
  reader << list;
}

uint32_t QvListProperty::ItemCount(const MemBuffer& buffer) const {
  const uint32_t size = m_pPropType ? m_pPropType->ElementSize() : 0;
  return size ? buffer.UsedSize() / size : 0;
}

void* QvListProperty::AddItem(QvObject* owner, MemBuffer& buffer, const void* source) {
  const uint32_t size = m_pPropType ? m_pPropType->ElementSize() : 0;
  if (size == 0) return nullptr;
  buffer.Reserve(size);
  void* item = buffer.ReqestBuffer(size);
  if (m_pPropType->HoldsObjects()) std::memset(item, 0, size);  // the cell is read before it is set
  m_pPropType->SetValue(owner, item, source, 0);
  return item;
}

bool QvListProperty::SetItem(QvObject* owner, MemBuffer& buffer, const void* source, uint32_t index) {
  if (index >= ItemCount(buffer)) return false;
  m_pPropType->SetValue(owner, buffer.Buffer() + size_t(index) * m_pPropType->ElementSize(), source, 0);
  return true;
}

bool QvListProperty::GetItem(const MemBuffer& buffer, void* destination, uint32_t index) const {
  if (index >= ItemCount(buffer)) return false;
  const uint32_t size = m_pPropType->ElementSize();
  std::memcpy(destination, buffer.Buffer() + size_t(index) * size, size);
  return true;
}

uint32_t QvListProperty::DelItem(QvObject* owner, MemBuffer& buffer, uint32_t index) {
  const uint32_t count = ItemCount(buffer);
  if (index >= count) return count;
  const uint32_t size = m_pPropType->ElementSize();
  unsigned char* item = buffer.Buffer() + size_t(index) * size;
  if (m_pPropType->HoldsObjects()) {
    QvObject* object = *reinterpret_cast<QvObject**>(item);
    *reinterpret_cast<QvObject**>(item) = nullptr;
    m_pPropType->DestroyPropertyValue(owner, object);
  }
  std::memmove(item, item + size, size_t(count - index - 1) * size);
  buffer.m_nUsedSize -= size;
  return count - 1;
}

}  // namespace nsQV
