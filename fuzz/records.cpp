// Object, component, descriptor, property-version and class records read from arbitrary bytes,
// over a script class with a value of every kind (arrays, lists, object references, components)
// whose records were written under an older layout as well as the current one. The reader stays
// inside its stream, a failed read leaves the failure mark and no object, an object read whole
// writes a record that reads back into an object writing the very same bytes (as many where it
// holds a script instance, whose entries may come in another order), and destroying
// what was read leaves no object of it behind.
//
// Class records register the class they describe for the rest of the process, as loading does.
// The object system runs whole, with its script engine, so that script components read their
// instances too.
//
// Input: a selector byte (which record operator reads, or reading into a live object), then
// the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core/IO/QvFileSystem.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "Core/Object/QvGC.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvPropertyList.h"
#include "Core/QvObjectSystem.h"
#include "Core/QvPropertyTypes.h"
#include "Core/Object/QvRecord.h"
#include "Core/Object/QvValueProperty.h"
#include "Core/Script/QvScriptComponent.h"
#include "fuzz/FuzzObjects.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

enum Selector : uint8_t { kObject, kComponent, kProperty, kVersion, kIntoLive, kSelectors };

QvClass* g_pRich = nullptr;

bool IsClass(const QvObject* object) { return object->GetNativeClass() == QvClass::StaticGetNativeClass(); }

// A class that holds one of everything, its first layout saved in an instance's record before
// the layout changes.
Bytes BuildRichClass() {
  QvClass* k = QvClass::CreateClassObject("FuzzRich", "QvObject");
  k->AddProperty("n", "int", 3, "Base");
  k->AddProperty("gone", "float", 1, "Base");
  k->AddProperty("shrinks", "int", 4, "Base");
  k->AddProperty("retyped", "int", 1, "Base");
  k->RefreshVersion();
  QvObject* old = k->ConstructObject();
  for (uint32_t i = 0; i < 4; ++i) InternalSetPropValue(old, "shrinks", int(i + 1), i);
  InternalSetPropValue(old, "retyped", 5, 0);
  const Bytes oldRecord = qvfuzz::Write([&](QvSerializer& w) { w.DumpObject(old); });
  ActrualDestroyObject(old);

  k->DelProperty("gone");
  k->ModifyProperty("shrinks", "int", 2, "Base");
  k->ModifyProperty("retyped", "float", 1, "Base");
  k->AddProperty("label", "name", 2, "Base");
  k->AddProperty("flag", "bool", 1, "Base");
  k->AddProperty("b", "byte", 1, "Base");
  k->AddProperty("u", "uint", 1, "Base");
  k->AddProperty("big", "int64", 1, "Base");
  k->AddProperty("speed", "float", 1, "Base");
  k->AddProperty("at", "vec3", 1, "Base");
  k->AddProperty("fn", "function", 1, "Base");
  k->AddProperty("ref", "Object", 1, "Base");
  k->AddPropertyList("items", "int", 1, "Base");
  k->AddPropertyList("names", "name", 1, "Base");
  k->AddPropertyList("points", "vec3", 1, "Base");
  k->AddPropertyList("objs", "Object", 1, "Base");
  k->AddComponentProperty("part", "QvComponent", "Base", 0, 1);
  k->RefreshVersion();
  g_pRich = k;
  return oldRecord;
}

QvObject* RichInstance() {
  QvObject* rich = g_pRich->ConstructObject();
  rich->SetName("rich");
  InternalSetPropValue(rich, "n", 7, 1);
  InternalSetPropValue(rich, "label", TName("hello"), 0);
  InternalSetPropValue(rich, "flag", true, 0);
  InternalSetPropValue(rich, "big", 1ull << 40, 0);
  InternalSetPropValue(rich, "speed", 2.5f, 0);
  InternalSetPropValue(rich, "at", Vec3(1, 2, 3), 0);
  InternalSetPropValue(rich, "ref", CreateObject("QvObject"), 0);
  static_cast<QvInts*>(rich->GetPropertyList("items"))->AddItem(5);
  static_cast<QvNames*>(rich->GetPropertyList("names"))->AddItem("first");
  static_cast<QvVec3s*>(rich->GetPropertyList("points"))->AddItem(Vec3(4, 5, 6));
  static_cast<QvObjects*>(rich->GetPropertyList("objs"))->AddItem(rich, CreateObject("QvObject"));
  return rich;
}

Bytes Tagged(uint8_t selector, const Bytes& record) {
  Bytes seed(1, selector);
  seed.insert(seed.end(), record.begin(), record.end());
  return seed;
}

std::vector<Bytes> g_Seeds;

const std::vector<Bytes>& Seeds() { return g_Seeds; }

// The one script class, its instances saved as Lua text in their components' records.
const char kScriptClass[] =
    "FuzzScript = {hp = 10, name = 'orc', tags = {boss = false, [2] = 3.5}, list = {1, 2, 3}}\n"
    "function FuzzScript:Create() self.hp = self.hp + 1 end\n";

bool LoadScriptClass(const char*, QvIStream* stream) {
  qvfuzz::Fill(*stream, reinterpret_cast<const uint8_t*>(kScriptClass), sizeof kScriptClass - 1);
  return true;
}

void Start() {
  InitObjectSystem();
  EnableDeferredDestroyObject(false);
  QvFileSystem::SetFileLoader(nullptr, LoadScriptClass);
  QV_ASSERT(RegistScriptClass("FuzzScript", "Src/FuzzScript.lua"));
  qvfuzz::KeepObjectsReachableAtExit();
  const Bytes oldRecord = BuildRichClass();

  QvObject* rich = RichInstance();
  QvObject* plain = CreateObject("QvObject");
  plain->SetName("Foo");
  QvObject* holder = CreateObject("QvObject");
  QvComponent* component = holder->AddObjectComponent("QvComponent", 2);
  QvObject* scripted = CreateObject("QvObject", "FuzzScript");
  QvComponent* script = scripted->FindComponent("FuzzScript");
  QvProperty* prop = g_pRich->FindProperty("label");
  QvPropertyVersion* version = g_pRich->m_pPropertyVersion;
  QvObject* classRecord = g_pRich;
  // References to objects the collector does not count.
  QvObject* uncounted = RichInstance();
  InternalSetPropValue(uncounted, "ref", component, 0);
  static_cast<QvObjects*>(uncounted->GetPropertyList("objs"))->AddItem(uncounted, version);
  g_Seeds = {
      Tagged(kObject, oldRecord),
      Tagged(kIntoLive, oldRecord),
      Tagged(kObject, qvfuzz::Write([&](QvSerializer& w) { w.DumpObject(rich); })),
      Tagged(kIntoLive, qvfuzz::Write([&](QvSerializer& w) { w.DumpObject(rich); })),
      Tagged(kObject, qvfuzz::Write([&](QvSerializer& w) { w.DumpObject(plain); })),
      Tagged(kObject, qvfuzz::Write([&](QvSerializer& w) { w.DumpObject(uncounted); })),
      Tagged(kObject, qvfuzz::Write([&](QvSerializer& w) { w.DumpObject(holder); })),
      Tagged(kObject, qvfuzz::Write([&](QvSerializer& w) { w << classRecord; })),
      Tagged(kComponent, qvfuzz::Write([&](QvSerializer& w) { w << component; })),
      Tagged(kObject, qvfuzz::Write([&](QvSerializer& w) { w.DumpObject(scripted); })),
      Tagged(kComponent, qvfuzz::Write([&](QvSerializer& w) { w << script; })),
      Tagged(kProperty, qvfuzz::Write([&](QvSerializer& w) { w << prop; })),
      Tagged(kVersion, qvfuzz::Write([&](QvSerializer& w) { w << version; })),
  };
}

// Reads one record with the operator the selector names; null when none was read.
QvObject* ReadRecord(QvSerializer& reader, uint8_t selector) {
  switch (selector) {
    case kComponent: {
      QvComponent* component = nullptr;
      reader << component;
      return component;
    }
    case kProperty: {
      QvProperty* prop = nullptr;
      reader << prop;
      return prop;
    }
    case kVersion: {
      QvPropertyVersion* version = nullptr;
      reader << version;
      return version;
    }
    case kIntoLive: {
      QvObject* object = g_pRich->ConstructObject();
      reader << object;
      return object;
    }
    default:
      return reader.LoadObject();
  }
}

void Destroy(QvObject* object) {
  if (object == nullptr || IsClass(object)) return;  // a class read stays registered
  if (object->GetNativeClass() == QvPropertyVersion::StaticGetNativeClass()) {
    DestroyVersionChain(static_cast<QvPropertyVersion*>(object));
  } else {
    ActrualDestroyObject(object);
  }
}

Bytes Record(uint8_t selector, QvObject* object) {
  return qvfuzz::Write([&](QvSerializer& w) {
    if (selector == kVersion) {
      auto* version = static_cast<QvPropertyVersion*>(object);
      w << version;
    } else {
      w.DumpObject(object);
    }
  });
}

// Whether the bytes name a class (in lower case; names ignore ASCII case) anywhere.
bool Names(const uint8_t* data, size_t size, const char* lowerName) {
  const size_t n = std::strlen(lowerName);
  for (size_t at = 0; at + n <= size; ++at) {
    size_t i = 0;
    while (i < n && (data[at + i] | 0x20) == lowerName[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

// Only a record naming the class of classes may leave objects behind, the classes it registered.
bool MayHoldClassRecord(const uint8_t* data, size_t size) { return Names(data, size, "qvclass"); }

// A script instance is saved as the text of its table, whose entries a table read from it may
// list in another order: only the length is the same.
bool MayHoldScript(const Bytes& record) { return Names(record.data(), record.size(), "qvscriptcomponent"); }

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0] % kSelectors;
  const uint32_t live = GetLiveObjectCount();
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data + 1, size - 1);
  QvBinReader reader(&stream);
  QvObject* object = ReadRecord(reader, selector);
  QV_ASSERT(reader.GetCurPos() <= stream.GetSize());
  if (reader.IsFailed()) {
    QV_ASSERT(reader.GetCurPos() + 1 >= stream.GetSize());
    QV_ASSERT(object == nullptr || selector == kIntoLive);
  }
  if (object && !reader.IsFailed() && !IsClass(object) && selector != kIntoLive) {
    // Written again, read again and written once more: the two records are the same bytes.
    const Bytes first = Record(selector, object);
    QvDataBuffer again;
    qvfuzz::Fill(again, first.data(), first.size());
    QvBinReader second(&again);
    QvObject* copy = ReadRecord(second, selector);
    QV_ASSERT(copy != nullptr && !second.IsFailed() && second.GetCurPos() == first.size());
    const Bytes rewritten = Record(selector, copy);
    QV_ASSERT(rewritten == first || (MayHoldScript(first) && rewritten.size() == first.size()));
    Destroy(copy);
  }
  Destroy(object);
  // Whatever was read, in whole or in part, went with what was destroyed.
  QV_ASSERT(GetLiveObjectCount() == live || MayHoldClassRecord(data, size));
  return 0;
}
