// The descriptors whose values are objects: references to other objects, components created for
// and attached to their owner, and property lists. The class registry declares them.
//
// A value's cell is the pointer word of a native member or the owner's dynamic value entry. At
// Dim 1 the cell holds the object itself, at Dim > 1 an array of Dim pointers. Values are kept
// alive through the reference graph: only objects flagged QVOF_GC are counted; components,
// classes and other uncollected objects are held without owning them, except the lists a list
// descriptor makes, which live and die with the value. Values travel as nested blocks of
// records, so a reader can step over one it cannot read.
#pragma once

#include "Core/Object/QvProperty.h"

namespace nsQV {

class QvComponent;
class QvPropertyList;
struct MemBuffer;

class QvObjectProperty : public QvProperty {
  QV_CLASS(QvObjectProperty, QvProperty)
  QvObjectProperty() { m_nSize = sizeof(void*); }

  void* CreatePropertyValue(QvObject* owner) override;
  void* CreatePropertyValue(QvObject* owner, const void* source, uint32_t count) override;
  void DestroyPropertyValue(QvObject* owner, void* value) override;
  void CloneValue(QvObject* newOwner, void* destination, const void* source) override;
  bool CompareValue(const void* a, const void* b) override;
  void* GetValue(void* value, uint32_t index) override;
  void SetValue(QvObject* owner, void* value, const void* source, uint32_t index) override;
  void SetValues(QvObject* owner, void* value, const void* source, uint32_t count) override;
  void SerializePropertyValue(QvSerializer& serializer, void* address, bool inPlace, QvObject* owner) override;
  uint32_t ElementSize() const override { return sizeof(void*); }
  bool HoldsObjects() const override { return true; }
  bool AcceptsDim(uint32_t dim) const override;

 protected:
  // The cells of a value: one for Dim 1, the array's Dim entries otherwise; null without one.
  QvObject** Cells(void* address, bool inPlace) const;
  // Lets go of what a cell holds, as this kind of value owns it.
  virtual void DropValue(QvObject* owner, QvObject* object);
  // Reads one stored record into a cell.
  virtual void ReadCell(QvSerializer& reader, QvObject* owner, QvObject*& cell);
};

class QvComponentProperty : public QvObjectProperty {
  QV_CLASS(QvComponentProperty, QvObjectProperty)

  void* CreatePropertyValue(QvObject* owner) override;
  void* CreatePropertyValue(QvObject* owner, const void* source, uint32_t count) override;
  void CloneValue(QvObject* newOwner, void* destination, const void* source) override;
  bool AcceptsDim(uint32_t dim) const override;

  TName m_nCompTypeName;  // the class of the component made for each owner
  int m_nPriority = 0;

 protected:
  void DropValue(QvObject* owner, QvObject* object) override;
  void ReadCell(QvSerializer& reader, QvObject* owner, QvObject*& cell) override;

 private:
  QvComponent* Attach(QvObject* owner, QvComponent* component) const;
};

class QvListProperty : public QvObjectProperty {
  QV_CLASS(QvListProperty, QvObjectProperty)
  ~QvListProperty() override;

  // A stored element descriptor must be a descriptor of one element.
  bool CustomSerialize(QvSerializer& serializer) override;

  void* CreatePropertyValue(QvObject* owner) override;
  void CloneValue(QvObject* newOwner, void* destination, const void* source) override;
  // The list belongs to the value: another object is never stored in its place.
  void SetValue(QvObject* owner, void* value, const void* source, uint32_t index) override;
  void SetValues(QvObject* owner, void* value, const void* source, uint32_t count) override;

  // Items, back to back in a buffer, through the element descriptor.
  void* AddItem(QvObject* owner, MemBuffer& buffer, const void* source);
  bool SetItem(QvObject* owner, MemBuffer& buffer, const void* source, uint32_t index);
  bool GetItem(const MemBuffer& buffer, void* destination, uint32_t index) const;
  uint32_t ItemCount(const MemBuffer& buffer) const;
  // Removes an item, releasing an object item; the new count.
  uint32_t DelItem(QvObject* owner, MemBuffer& buffer, uint32_t index);

  QvProperty* m_pPropType = nullptr;  // the element descriptor, owned

 protected:
  void DropValue(QvObject* owner, QvObject* object) override;
  void ReadCell(QvSerializer& reader, QvObject* owner, QvObject*& cell) override;

 private:
  QvPropertyList* NewList(QvObject* owner);
};

// The one place where object values meet the reference graph.
void HoldObjectRef(QvObject* object, QvObject* owner);
void DropObjectRef(QvObject* object, QvObject* owner);
// Clears every object-valued cell (of native and dynamic properties, and object list items)
// that still holds an object being destroyed, so that it reads and saves as null. With
// `release`, each cell's reference is released for its holder, as the holder would have done.
void ForgetHeldObject(QvObject* gone, bool release);

}  // namespace nsQV
