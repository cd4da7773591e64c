// QvClass: the class object of a reflected class. Native classes are compiled and construct
// through a function; script-defined classes are made at run time, derive from a native or
// another script class and keep dynamic properties, function names and bound script functions.
// The class tree is held by names and followed through FindClass.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/Object/QvObject.h"

namespace nsQV {

class QvPropertyVersion;
class QvListProperty;

enum { SFF_INIT = 0, SFF_TICK = 1 };
constexpr int MAX_OVERWRITE_FUNCTION = 32;

// Told of every dynamic property and function declared on a class (the Lua bridge listens).
class QvIClassInfoResponsor {
 public:
  virtual ~QvIClassInfoResponsor() {}
  virtual void OnAddProperty(QvClass* pClass, const TName& name, const TName& typeName, uint32_t count,
                             const TName& group, uint32_t flags) = 0;
  virtual void OnAddFunction(QvClass* pClass, const TName& name) = 0;
};

using PropertyTypeNameMap = std::map<TName, std::pair<TName, TName>>;

class QvClass : public QvObject {
  QV_CLASS(QvClass, QvObject)

  using ConstructFn = QvObject* (*)();

  QvClass();
  ~QvClass() override;

  // The class record of a script class (QvPropertyVersion.cpp); native classes have none.
  bool CustomSerialize(QvSerializer& serializer) override;

  static QvClass* InitMetaClassObject();
  static QvClass* CreateNativeClassObject(const TName& name, const TName& parentName, ConstructFn construct);
  static QvClass* CreateClassObject(const TName& name, const TName& parentName);

  void SetParent(const TName& parentName);
  QvClass* GetParent() const { return FindClass(m_strParent); }
  QvClass* GetChild() const { return FindClass(m_strChild); }
  QvClass* GetNext() const { return FindClass(m_strNext); }
  bool Is(const TName& name) const;
  bool Is(const QvClass* pParent) const;
  bool IsNative() const { return m_bNative; }
  // The nearest native class on the way up from this class (this class when native), or null.
  QvClass* GetNativeAncestor() const;
  void BindConstruct(ConstructFn construct);

  // Properties.
  QvProperty* AddNativeProperty(const TName& name, const TName& typeName, uint64_t offset, uint32_t count,
                                const TName& group, uint32_t flags = 0);
  bool AddNativeComponentProperty(const TName& name, const TName& componentClassName, uint64_t offset,
                                  uint32_t count, const TName& group, uint32_t flags, int priority);
  bool AddNativePropertyList(const TName& name, const TName& elementTypeName, uint64_t offset, uint32_t count,
                             const TName& group, uint32_t flags = 0);
  QvProperty* AddProperty(const TName& name, const TName& typeName, uint32_t count, const TName& group,
                          uint32_t flags = 0);
  bool AddComponentProperty(const TName& name, const TName& componentClassName, const TName& group, uint32_t flags,
                            int priority);
  bool AddPropertyList(const TName& name, const TName& elementTypeName, uint32_t count, const TName& group,
                       uint32_t flags = 0);
  bool DelProperty(const TName& name);
  bool ModifyProperty(const TName& name, const TName& typeName, uint32_t count, const TName& group,
                      uint32_t flags = 0);
  bool ModifyPropertyList(const TName& name, const TName& elementTypeName, uint32_t count, const TName& group,
                          uint32_t flags = 0);
  QvProperty* FindNativeProperty(const TName& name) const;
  QvProperty* FindProperty(const TName& name) const;
  // FindNativeProperty, else FindProperty, remembered per name until the layout changes.
  QvProperty* FindAnyProperty(const TName& name, bool& native) const;
  uint32_t GetPropertyNum() const { return uint32_t(m_lProperties.size()); }
  uint32_t GetNativePropertyNum() const { return uint32_t(m_lNativeProperties.size()); }
  const std::vector<QvProperty*>& GetNativeProperties() const { return m_lNativeProperties; }
  const std::vector<QvProperty*>& GetProperties() const { return m_lProperties; }
  // Rebuilds the component and list properties that object construction creates, from the
  // native properties of this class and its ancestors; run when the native layout is refreshed.
  void CollectNativeObjectProperties();
  std::vector<QvProperty*>& GetNativeComponentProps() { return m_lNativeCompProps; }
  std::vector<QvProperty*>& GetNativeListProps() { return m_lListProps; }
  const std::vector<QvClass*>& GetInheritanceClasses() const { return m_lInheritanceClasses; }
  void UpdatePropertyOffset(uint64_t start);

  // Default values, read from and written to the descriptor's own "DefaultValue".
  bool GetPropDefaultValue(const TName& name, unsigned char& value) const;
  bool GetPropDefaultValue(const TName& name, int& value) const;
  bool GetPropDefaultValue(const TName& name, unsigned int& value) const;
  bool GetPropDefaultValue(const TName& name, unsigned long long& value) const;
  bool GetPropDefaultValue(const TName& name, bool& value) const;
  bool GetPropDefaultValue(const TName& name, TName& value) const;
  bool GetPropDefaultValue(const TName& name, float& value) const;
  bool SetPropDefaultValue(const TName& name, unsigned char value);
  bool SetPropDefaultValue(const TName& name, int value);
  bool SetPropDefaultValue(const TName& name, unsigned int value);
  bool SetPropDefaultValue(const TName& name, unsigned long long value);
  bool SetPropDefaultValue(const TName& name, bool value);
  bool SetPropDefaultValue(const TName& name, const TName& value);
  bool SetPropDefaultValue(const TName& name, float value);

  // Property versions (QvPropertyVersion.cpp).
  void RefreshVersion();
  void SerializeVersion(QvSerializer& serializer);
  // Renumbers the dynamic layout and takes a new version after properties were added.
  void UpdateAllInstancesProperty();
  int GetNativeVersionNum() const;
  int GetVersionNum() const;

  // Objects.
  QvObject* ConstructObject();
  void InitPropertyValues(QvObject* object);
  void ClearPropertyValues(QvObject* object);
  static void DestroyObject(QvObject* object);

  // Functions.
  bool AddFunction(const TName& name);
  bool AddFunction(const char* name) { return AddFunction(TName(name)); }
  bool HasFunction(const TName& name) const;
  void DelFunction(const char* name);
  bool BindScriptFunction(int flag, const char* name);
  bool UnBindScriptFunction(int flag);
  const char* GetBindScriptFunction(int flag) const;

  void SetCustomData(void* data) { m_pCustomData = data; }
  void* GetCustomData() const { return m_pCustomData; }

  // The hook and the property type table.
  static void SetClassInfoResponsor(QvIClassInfoResponsor* responsor);
  static QvIClassInfoResponsor* GetClassInfoResponsor();
  static void AddPropertyTypeClass(const TName& typeName, const TName& propertyClassName,
                                   const TName& listClassName);
  static TName GetPropertyTypeClassName(const TName& typeName);
  static TName GetPropertyListTypeClassName(const TName& typeName);
  static PropertyTypeNameMap& GetPropertyTypeNameMap();

  TName m_strParent;
  TName m_strChild;
  TName m_strNext;
  std::vector<QvClass*> m_lInheritanceClasses;  // root first, this class last
  bool m_bNative = false;
  ConstructFn m_pfnCons = nullptr;
  std::vector<QvProperty*> m_lNativeProperties;
  std::vector<QvProperty*> m_lProperties;
  std::vector<TName> m_lFunctions;
  std::vector<QvProperty*> m_lNativeCompProps;  // rebuilt with the native property version
  std::vector<QvProperty*> m_lListProps;
  QvPropertyVersion* m_pNativePropertyVersion = nullptr;
  QvPropertyVersion* m_pPropertyVersion = nullptr;
  char* m_ScriptFuncNames[MAX_OVERWRITE_FUNCTION] = {};
  void* m_pCustomData = nullptr;

  // Native properties of this class and its ancestors, own class first; stops when fn is false.
  template <typename Fn>
  bool ForEachNativeProperty(Fn&& fn) const {
    for (const QvClass* c = this; c; c = c->GetParent()) {
      for (QvProperty* prop : c->m_lNativeProperties) {
        if (!fn(prop)) return false;
      }
    }
    return true;
  }
  // Dynamic properties along the inheritance chain, root first, each checked against its slot.
  template <typename Fn>
  bool ForEachDynamicProperty(Fn&& fn) const;
  // The same walk without the check, for a look at a layout that may be changing.
  template <typename Fn>
  bool ForEachDynamicPropertyUnchecked(Fn&& fn) const {
    for (const QvClass* c : m_lInheritanceClasses) {
      for (QvProperty* pProp : c->m_lProperties) {
        if (!fn(pProp)) return false;
      }
    }
    return true;
  }

 private:
  bool TakesDynamicProperties(const TName& name) const;
  QvProperty* DeclareDynamic(const TName& name, const TName& typeName, uint32_t count, const TName& group);
  void PublishDynamic(QvProperty* prop);
  QvListProperty* NewList(const TName& name, const TName& elementTypeName, uint64_t offset, uint32_t count,
                          uint32_t elementCount, const TName& group);
  void Unlink();
  bool HasInstancesOrChildren() const;
  template <typename T>
  bool AccessDefault(const TName& name, const TName& descriptorClass, T* read, const T* write) const;
  void InsertInstanceValue(QvProperty* prop);
  void RemoveInstanceValue(QvProperty* prop, uint32_t offset);

  struct Lookup {
    QvProperty* prop;
    bool native;
  };
  mutable std::unordered_map<uint32_t, Lookup> m_mLookup;  // by name slot
  mutable uint64_t m_uLookupEdits = 0;
};

void UpdateInheritance(QvClass* pClass);

}  // namespace nsQV

#include "Core/Object/QvProperty.h"

namespace nsQV {

template <typename Fn>
bool QvClass::ForEachDynamicProperty(Fn&& fn) const {
  uint64_t i = 0;
  for (const QvClass* c : m_lInheritanceClasses) {
    for (QvProperty* pProp : c->m_lProperties) {
      QV_ASSERT(i++ == pProp->m_nOffset);
      if (!fn(pProp)) return false;
    }
  }
  return true;
}

}  // namespace nsQV
