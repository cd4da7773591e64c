// QvObject, the base of every reflected object, and the one global object table. Every object
// holds a slot in the table for its whole life; a freed slot is reused by the next object
// created, last freed first. Objects are found by name through the name table, destroyed at once
// or at the next frame, cloned, copied and compared through their classes' properties.
#pragma once

#include <cstdint>

#include "Core/Base/QvArray.h"
#include "Core/Base/QvList.h"
#include "Core/Object/QvReflect.h"
#include "Core/Object/QvHooks.h"

namespace nsQV {

class QvClass;
class QvComponent;
class QvProperty;
class QvPropertyList;
class QvSerializer;

enum : uint32_t { QvOF_UNKNOWN = 0, QVOF_IGNORE_GC = 1, QVOF_GC = 2 };

constexpr uint32_t INVALID_INDEX = 0xFFFFFFFF;
constexpr uint32_t PRESET_ARRAY_LENGTH = 512;
constexpr int DEFAULT_SCRIPT_TICK_PRIORITY = 100;

class QvObject {
  QV_CLASS_STATICS(QvObject);
  virtual QvClass* GetNativeClass() const { return StaticGetNativeClass(); }
  virtual const TName& GetNativeClassName() const { return ms_NativeClassName; }

  QvObject();
  virtual ~QvObject();
  QvObject(const QvObject&) = delete;

  virtual bool CustomCompare(const QvObject& other);
  virtual void CustomCopy(const QvObject& other);
  virtual void CustomTick();
  virtual void OnDestroy();  // removes every component
  virtual bool CustomSerialize(QvSerializer& serializer);
  // Writes or reads the body of the object's record (QvPropertyVersion.cpp); false when a
  // stored version is unknown or the class's own part fails.
  bool Serializing(QvSerializer& serializer);

  const TName& GetName() const { return m_name; }
  void SetName(const TName& name) { m_name = name; }
  QvClass* GetClass() const { return m_pClass; }
  const TName& GetClassName() const;
  uint32_t GetIndex() const { return m_uIndex; }
  // Tells this object from a later one that reuses its slot and its memory.
  uint32_t GetSerial() const { return m_uSerial; }
  int GetScript() const { return m_nScriptObj; }
  void SetFlags(uint32_t flags) { m_uObjFlag = flags; }
  void AddFlags(uint32_t flags) { m_uObjFlag |= flags; }
  void ClearFlags(uint32_t flags) { m_uObjFlag &= ~flags; }
  bool CheckFlags(uint32_t flags) const { return (m_uObjFlag & flags) == flags; }
  uint32_t GetFlags() const { return m_uObjFlag; }
  bool IsPendingDestroy() const { return m_bPendingDestroy; }
  // True from the start of the object's destruction: what it owns is being torn down, so a
  // value it holds must not be released a second time.
  bool IsBeingDestroyed() const { return m_bDestroying; }
  // True while the object is registered under the name it had when registered.
  bool IsRegistered() const { return m_bRegistered; }
  // Some object-valued cell holds this object.
  bool IsHeldByCells() const { return m_uCellHolds > 0; }

  // Binds a script-defined class derived from the object's native class.
  void BindClass(QvClass* pClass);
  // The dynamic value of the property at this slot, or null past the object's values.
  void* GetDynamicValue(uint32_t offset) const { return offset < m_uValueNum ? m_ppValues[offset] : nullptr; }
  void** GetDynamicCell(uint32_t offset) { return offset < m_uValueNum ? &m_ppValues[offset] : nullptr; }
  uint32_t GetDynamicValueNum() const { return m_uValueNum; }
  QvPropertyList* GetPropertyList(const TName& name);

  QvObject* Clone() const;
  void Copy(const QvObject& other);
  void CopyProperties(const QvObject& other);
  QvObject& operator=(const QvObject& other);  // the name only, between objects of one class
  bool operator==(const QvObject& other) const;
  bool operator!=(const QvObject& other) const { return !(*this == other); }

  bool HasDynamicFunction(const TName& name) const;
  bool AttachScriptComponent(const TName& scriptClassName, int priority);

  // Components (QvComponent.cpp).
  bool AddComponent(QvComponent* component);
  QvComponent* AddObjectComponent(QvComponent* component);
  QvComponent* AddObjectComponent(const TName& className, int priority);
  QvComponent* FindComponent(const TName& name) const;
  void RemoveObjectComponent(const TName& name);
  static void RemoveComponent(QvObject* object, const TName& name);
  void RemoveAllComponent();
  void SortComponent();
  void InitNativeComponents();
  void InitNativeLists();
  // Its ticked components, its class's own tick, then the tick function bound to its
  // script-defined class. Most objects have neither components to tick nor such a class: their
  // own tick is then all there is, and nothing else of the object is touched.
  void Tick() {
    if (m_lTickedComponents.Num() == 0 && !m_pClass) return CustomTick();
    TickAll();
  }
  void TickComponents();
  void CallBackScriptFunc(int flag);
  const QvTArray<QvComponent*>& GetComponents() const { return m_lComponents; }
  const QvTArray<QvComponent*>& GetTickedComponents() const { return m_lTickedComponents; }
  // Every component whose owner this object is, listed in m_lComponents or not.
  const QvTArray<QvComponent*>& GetRegisteredComponents() const { return m_lRegistered; }

  static void UpdateAllPropertiesOffset();
  static QvObject* GFindObjByIndex(uint32_t index);
  static void GInitArrays();
  static void GExitArrays();

  TName m_name;
  QvClass* m_pClass = nullptr;
  uint32_t m_uIndex = INVALID_INDEX;
  void** m_ppValues = nullptr;
  QvTArray<QvComponent*> m_lTickedComponents;
  QvTArray<QvProperty*> m_lComponentProperties;  // kept empty; scripts can see it
  QvTArray<QvComponent*> m_lComponents;
  uint32_t m_uObjFlag = QVOF_GC;
  int m_nScriptObj = InvalidScriptObj;
  bool m_bPendingDestroy = false;

 private:
  friend class QvClass;
  friend class QvComponent;
  friend void GAddRTObj(QvObject*);
  friend bool RegisteObject(QvObject*);
  friend bool UnRegisteObject(QvObject*);
  friend void DestroyObject(QvObject*);
  friend void DestroyPendingObjects();
  friend void HoldObjectRef(QvObject*, QvObject*);
  friend void DropObjectRef(QvObject*, QvObject*);

  void ForgetRegistration();
  // Called before the ticked list changes: walks of it in progress keep the list they started on.
  void BeforeTickedListChange();
  struct TickWalk;
  void TickAll();
  void WalkTickedComponents(TickWalk& walk);
  void EndTickWalks();  // the object is going: walks of it in progress stop
  void DestroyRemainingComponents();

  uint32_t m_uSerial = 0;          // set when the object enters the table
  uint32_t m_uValueNum = 0;        // entries in m_ppValues
  uint32_t m_uPendingSlot = 0;     // the object's entry in the deferred-destruction queue
  TickWalk* m_pTickWalk = nullptr;  // the innermost walk of the ticked list in progress
  // Every component registered with this owner, also those a component property attached
  // without listing them in m_lComponents: the owner takes them all with it.
  QvTArray<QvComponent*> m_lRegistered;
  TName m_RegisteredName;          // the name the object is registered under, if it is
  bool m_bRegistered = false;
  bool m_bDestroying = false;
  // Object-valued cells holding this object: those still holding it when it goes are cleared.
  uint32_t m_uCellHolds = 0;
};

// Creation and lookup.
QvObject* CreateObject(const TName& className);
QvObject* CreateObject(const TName& className, const TName& scriptClassName);
QvClass* FindClass(const TName& nClassName);  // null unless a class object has that name
QvObject* FindObject(const TName& name);
QvObject* LoadObject(const TName& name);  // stops the program when nothing has the name
bool RegisteObject(QvObject* pObject);
bool UnRegisteObject(QvObject* pObject);
QvObject* GetObjectByIdx(uint32_t index);
uint32_t GetObjectCount();  // the table's length, free slots included
uint32_t GetLiveObjectCount();
void GAddRTObj(QvObject* obj);
void GRemoveRTObj(QvObject* obj);

// Destruction.
void DestroyObject(QvObject* object);
void ActrualDestroyObject(QvObject* object);
void DestroyPendingObjects();
void EnableDeferredDestroyObject(bool enable);
bool IsDeferredDestroyObject();

// Object-valued property access; false for a null object, an unknown property or one that does
// not hold objects.
bool InternalGetPropValue(QvObject* object, const TName& name, QvObject*& out, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, QvObject* value, uint32_t index);

// Visits the objects of a class, and with exact off of every class derived from it, in slot order.
class QvObjectIterator {
 public:
  QvObjectIterator(const TName& className, bool exact);
  void Begin();
  QvObjectIterator& operator++();
  bool IsEnd() const { return m_nIndex == -1; }
  QvObject* operator*() const { return m_pCurrent; }

 private:
  void SeekFrom(uint32_t slot);

  TName m_ClassName;
  QvObject* m_pCurrent = nullptr;
  int32_t m_nIndex = -1;
  bool m_bExact;
};

}  // namespace nsQV
