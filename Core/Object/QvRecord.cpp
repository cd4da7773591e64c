#include "Core/Object/QvRecord.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvPropertyVersion.h"
#include "Core/Object/detail/QvObjectDetail.h"

namespace nsQV {

namespace {
// Records inside records (object values, components, descriptors) nest this deep at most, and
// version chains this long: a file cannot take the reader's stack.
constexpr uint32_t kMaxRecordDepth = 64;
constexpr uint32_t kMaxChainLength = 256;

// Each direction counts records nested in records, and older versions in version records.
struct Depth {
  uint32_t records = 0;
  uint32_t chain = 0;
};
Depth s_ReadDepth;
Depth s_WriteDepth;
std::vector<const QvObject*> s_WritePath;  // objects whose records are being written

uint32_t& Level(Depth& depth, bool chain) { return chain ? depth.chain : depth.records; }
uint32_t Limit(bool chain) { return chain ? kMaxChainLength : kMaxRecordDepth; }

// Why an object cannot be written, or null when it can.
const char* WriteRefusal(const QvObject* object, bool chain) {
  if (std::find(s_WritePath.begin(), s_WritePath.end(), object) != s_WritePath.end()) {
    return "it refers back to an object being written";
  }
  if (Level(s_WriteDepth, chain) >= Limit(chain)) return "it is nested too deep";
  if (!object->GetNativeClass()->m_pNativePropertyVersion) return "its class has no property version";
  if (IsClassObject(object) && static_cast<const QvClass*>(object)->IsNative()) return "native classes have no record";
  return nullptr;
}

bool WriteRecord(QvSerializer& writer, QvObject* object, bool chain) {
  if (object) {
    if (const char* refusal = WriteRefusal(object, chain)) {
      WriteLog("CoreError", "Cann't write object [%s] of class [%s]: %s", object->GetName().GetString(),
               object->GetClassName().GetString(), refusal);
      object = nullptr;
    }
  }
  if (!object) {
    writer.Write("");
    return false;
  }
  writer << object->GetClassName();
  s_WritePath.push_back(object);
  ++Level(s_WriteDepth, chain);
  object->Serializing(writer);
  --Level(s_WriteDepth, chain);
  s_WritePath.pop_back();
  return true;
}

void ReadRecord(QvSerializer& reader, QvObject*& object, const TName& expected, bool chain) {
  QvStringA text;
  reader << text;
  if (text.Size() == 0) return;
  uint32_t& depth = Level(s_ReadDepth, chain);
  if (depth >= Limit(chain)) {
    WriteLog("CoreError", "Cann't read object of class [%s]: records nest too deep", text.GetString());
    FailReader(reader);
    return;
  }
  const TName name(text);
  ++depth;
  if (object) {
    if (IsClassObject(object)) {
      // A class record describes a new class; read into a live one it would rename it.
      WriteLog("CoreError", "Cann't read a record into class [%s]", object->GetName().GetString());
      FailReader(reader);
    } else if (LookupClass(object)->GetName() == name) {
      object->Serializing(reader);
    }
  } else if (QvClass* pClass = FindClass(name)) {
    QvObject* created = pClass->ConstructObject();
    if (created && (!created->GetNativeClass()->Is(expected) || !created->Serializing(reader))) {
      ActrualDestroyObject(created);
      created = nullptr;
    }
    object = created;
  }
  --depth;
}

template <typename T>
QvSerializer& Record(QvSerializer& serializer, T*& pointer, bool chain = false) {
  QvObject* object = pointer;
  if (serializer.IsWriter()) {
    WriteRecord(serializer, object, chain);
  } else {
    ReadRecord(serializer, object, T::StaticGetNativeClassName(), chain);
    pointer = static_cast<T*>(object);
  }
  return serializer;
}

// The class's current descriptor named like a version's, and its dynamic slot. Slots run
// through the inheritance chain, root first, each class's own properties in order. A version's
// offsets are the layout's at its last refresh, and declarations since may have moved the
// values: the slot it names is taken only while it still holds that property.
QvProperty* CurrentSlot(const QvObject* object, const QvProperty* prop, uint64_t& slot) {
  if (!object->GetClass()) return nullptr;
  const std::vector<QvClass*>& classes = object->GetClass()->GetInheritanceClasses();
  uint64_t offset = prop->m_nOffset;
  for (const QvClass* c : classes) {
    const std::vector<QvProperty*>& own = c->GetProperties();
    if (offset < own.size()) {
      if (!(own[offset]->GetName() == prop->GetName())) break;
      slot = prop->m_nOffset;
      return own[offset];
    }
    offset -= own.size();
  }
  slot = 0;
  for (const QvClass* c : classes) {
    for (QvProperty* current : c->GetProperties()) {
      if (current->GetName() == prop->GetName()) return current;
      ++slot;
    }
  }
  return nullptr;
}

// Whether a version's descriptor can transfer its value through the slot it points at: the
// slot must hold the same kind of value, with room for what is transferred.
bool FitsSlot(const QvProperty* prop, const QvProperty* current) {
  if (!current || current->GetNativeClass() != prop->GetNativeClass()) return false;
  if (prop->m_nSerializeCount == 0) return true;
  const uint32_t n = prop->m_nDim == 1 ? 1 : std::min(prop->m_nSerializeCount, prop->m_nDim);
  if (n > current->m_nDim) return false;
  return !prop->HoldsObjects() || (prop->m_nDim == 1) == (current->m_nDim == 1);
}

// What a descriptor writes for a value the object cannot give it: its default, or no object.
void WriteBlank(QvSerializer& writer, QvProperty* prop) {
  if (prop->HoldsObjects()) {
    void* cells = std::calloc(std::max(prop->m_nDim, 1u), sizeof(QvObject*));
    prop->SerializePropertyValue(writer, cells, true, nullptr);
    std::free(cells);
    return;
  }
  void* block = prop->CreatePropertyValue(nullptr);
  prop->SerializePropertyValue(writer, block, true, nullptr);
  prop->DestroyPropertyValue(nullptr, block);
}

void SerializeDynamic(QvSerializer& serializer, QvObject* object, QvProperty* prop) {
  uint64_t slot = 0;
  const QvProperty* current = CurrentSlot(object, prop, slot);
  void** cell = slot < object->GetDynamicValueNum() ? object->GetDynamicCell(uint32_t(slot)) : nullptr;
  if (cell && FitsSlot(prop, current)) {
    prop->SerializePropertyValue(serializer, cell, false, object);
  } else if (serializer.IsWriter()) {
    WriteBlank(serializer, prop);
  } else {
    prop->SkipValue(serializer);
  }
}

// The short type name scripts declare a descriptor's class with ("int", "name", "Object"...).
TName ShortTypeName(const QvProperty* prop) {
  TName found;
  for (const auto& row : QvClass::GetPropertyTypeNameMap()) {
    if (!(row.second.first == prop->GetNativeClassName())) continue;
    found = row.first;
    if (strncasecmp(row.first.GetString(), "Qv", 2) != 0) break;
  }
  return found;
}
}  // namespace

bool QvPropertyVersion::CustomSerialize(QvSerializer& serializer) {
  serializer << m_nVersion;
  uint32_t count = uint32_t(m_lVersionProps.size());
  if (!serializer.SerializeCount(count, 4)) return false;
  if (serializer.IsWriter()) {
    for (QvProperty* prop : m_lVersionProps) serializer << prop;
  } else {
    m_bOwnsProps = true;
    for (uint32_t i = 0; i < count; ++i) {
      QvProperty* prop = nullptr;
      serializer << prop;
      if (!prop) {  // how far its record went is unknown: nothing after it can be trusted
        FailReader(serializer);
        return false;
      }
      m_lVersionProps.push_back(prop);
    }
  }
  bool older = m_pPrevVersion != nullptr;
  serializer << older;
  if (!older) return !serializer.IsFailed();
  Record(serializer, m_pPrevVersion, true);
  return m_pPrevVersion != nullptr && !serializer.IsFailed();
}

QvSerializer& operator<<(QvSerializer& serializer, QvObject*& object) { return Record(serializer, object); }
QvSerializer& operator<<(QvSerializer& serializer, QvComponent*& component) { return Record(serializer, component); }
QvSerializer& operator<<(QvSerializer& serializer, QvProperty*& property) { return Record(serializer, property); }
QvSerializer& operator<<(QvSerializer& serializer, QvPropertyVersion*& version) {
  return Record(serializer, version);
}

bool QvSerializer::DumpObject(QvObject* object) { return IsWriter() && WriteRecord(*this, object, false); }

QvObject* QvSerializer::LoadObject() {
  QvObject* object = nullptr;
  if (IsReader()) *this << object;
  return object;
}

bool QvObject::Serializing(QvSerializer& serializer) {
  QvPropertyVersion* native = GetNativeClass()->m_pNativePropertyVersion;
  QvPropertyVersion* script = m_pClass ? m_pClass->m_pPropertyVersion : nullptr;
  int32_t nativeNumber = native ? native->m_nVersion : -1;
  int32_t scriptNumber = script ? script->m_nVersion : -1;
  serializer << nativeNumber << scriptNumber;
  if (serializer.IsReader()) {
    native = native ? native->Find(nativeNumber) : nullptr;
    script = script && scriptNumber != -1 ? script->Find(scriptNumber) : nullptr;
    if (scriptNumber != -1 && !script) return false;
  }
  if (!native) return false;

  for (QvProperty* prop : native->m_lVersionProps) {
    if (prop->CheckPropFlags(QvPF_SERIALIZABLE)) {
      prop->SerializePropertyValue(serializer, reinterpret_cast<char*>(this) + prop->m_nOffset, true, this);
    }
  }
  if (script) {
    for (QvProperty* prop : script->m_lVersionProps) {
      if (prop->CheckPropFlags(QvPF_SERIALIZABLE)) SerializeDynamic(serializer, this, prop);
    }
  }

  uint32_t components = m_lComponents.Num();
  if (!serializer.SerializeCount(components, 4)) return false;
  if (serializer.IsWriter()) {
    for (QvComponent* component : m_lComponents) serializer << component;
  } else {
    for (uint32_t i = 0; i < components && !serializer.IsFailed(); ++i) {
      QvComponent* component = nullptr;
      serializer << component;
      AddObjectComponent(component);
    }
  }
  return CustomSerialize(serializer) && !(serializer.IsReader() && serializer.IsFailed());
}

void QvClass::SerializeVersion(QvSerializer& serializer) {
  if (serializer.IsWriter()) RefreshVersion();
  serializer << m_pNativePropertyVersion;
  serializer << m_pPropertyVersion;
}

bool QvClass::CustomSerialize(QvSerializer& serializer) {
  if (m_bNative) {
    WriteLog("CoreError", "Cann't serialize native class [%s]", GetName().GetString());
    FailReader(serializer);
    return false;
  }
  SerializeVersion(serializer);
  TName parent = m_strParent, next = m_strNext, child = m_strChild;
  serializer << parent << next << child;

  uint32_t count = uint32_t(m_lProperties.size());
  bool read = serializer.SerializeCount(count, 4);
  if (serializer.IsWriter()) {
    for (QvProperty* prop : m_lProperties) serializer << prop;
  } else {
    for (uint32_t i = 0; read && i < count; ++i) {
      QvProperty* prop = nullptr;
      serializer << prop;
      read = prop != nullptr;
      if (prop) {
        m_lProperties.push_back(prop);
      } else {
        FailReader(serializer);  // how far its record went is unknown
      }
    }
  }
  uint32_t functionCount = uint32_t(m_lFunctions.size());
  read = serializer.SerializeCount(functionCount, 4) && read;
  std::vector<TName> functions = m_lFunctions;
  functions.resize(functionCount);
  for (TName& function : functions) serializer << function;
  if (serializer.IsWriter()) return true;

  // The class is linked by its parent alone: the stored child and sibling may name classes
  // that are not loaded, or are loaded elsewhere in the tree.
  const char* refusal = nullptr;
  if (!read || serializer.IsFailed()) {
    refusal = "the record is damaged";
  } else if (!GetName().IsValid() || GetName().ToString().Size() == 0 || FindObject(GetName())) {
    refusal = "the name is taken";
  } else if (!FindClass(parent)) {
    refusal = "its parent is not loaded";
  } else {
    for (const QvProperty* prop : m_lProperties) {
      if (!prop->AcceptsDim(prop->m_nDim)) refusal = "a property cannot have its element count";
    }
  }
  if (refusal) {
    WriteLog("CoreError", "Cann't load class [%s]: %s", GetName().IsValid() ? GetName().GetString() : "", refusal);
    DestroyVersionChain(m_pNativePropertyVersion);
    DestroyVersionChain(m_pPropertyVersion);
    m_pNativePropertyVersion = m_pPropertyVersion = nullptr;
    return false;
  }
  RegisteObject(this);
  SetParent(parent);  // renumbers every class's dynamic offsets
  QvIClassInfoResponsor* responsor = GetClassInfoResponsor();
  for (const QvProperty* prop : m_lProperties) {
    const TName type = ShortTypeName(prop);
    if (responsor && type.IsValid()) {
      responsor->OnAddProperty(this, prop->GetName(), type, prop->m_nDim, prop->m_Group, prop->m_nFlags);
    }
  }
  for (const TName& function : functions) AddFunction(function);
  return true;
}

}  // namespace nsQV
