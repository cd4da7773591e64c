// Typed property access by name, list appends and object records, each beside a plain
// baseline: a direct member and a per-class std::unordered_map keyed by name slot for access,
// std::vector for appends, the same fields written and read by hand through the same archive
// for records.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Object/QvClass.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvPropertyList.h"
#include "Core/QvPropertyTypes.h"
#include "Core/Object/QvRecord.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvValueProperty.h"

using namespace nsQV;

namespace {
// Three levels of 20 give the leaf 60 int properties. The name p0_19 in Target and the index 19 in
// BM_PropertyDirectBaseline both follow from 20 properties per level, so change them together with
// kPerLevel.
constexpr int kLevels = 3;
constexpr int kPerLevel = 20;

// Three script classes, each adding 20 int properties; the leaf is the one instantiated.
QvClass* DeepClass() {
  // The static leaf makes the start-up calls and class creation run once per process.
  // BM_ListAppend and RecordClass call this function just for that start-up and drop its result.
  static QvClass* leaf = nullptr;
  if (leaf) return leaf;
  QvObject::GInitArrays();
  InitPropertyClasses();
  const char* parent = "QvObject";
  std::string name;
  for (int level = 0; level < kLevels; ++level) {
    name = "Level" + std::to_string(level);
    leaf = QvClass::CreateClassObject(name.c_str(), parent);
    for (int i = 0; i < kPerLevel; ++i) {
      leaf->AddProperty(("p" + std::to_string(level) + "_" + std::to_string(i)).c_str(), "int", 1, "Base");
    }
    // The parent's name is taken from the class, not from the local string: the next pass
    // overwrites that string before CreateClassObject reads parent, so Level1 would be handed
    // itself as parent.
    parent = leaf->GetName().GetString();
  }
  return leaf;
}

// The property found last: declared on the root level, looked up from the leaf.
const TName& Target() {
  // Built once, so the timed loops compare lookups and not the making of a TName from text.
  static const TName name("p0_19");
  return name;
}

void BM_PropertyByName(benchmark::State& state) {
  QvObject* object = DeepClass()->ConstructObject();
  int value = 0;
  for (auto _ : state) {
    // Each pass looks the name up twice, once to write and once to read. The value read feeds the
    // next write, so after 5 passes value is 5 and no pass can be dropped as dead work.
    InternalSetPropValue(object, Target(), value + 1, 0);
    InternalGetPropValue(object, Target(), value, 0);
    benchmark::DoNotOptimize(value);
  }
  ActrualDestroyObject(object);
}
BENCHMARK(BM_PropertyByName);

void BM_PropertyByMapBaseline(benchmark::State& state) {
  QvClass* leaf = DeepClass();
  QvObject* object = leaf->ConstructObject();
  std::unordered_map<uint32_t, QvProperty*> map;
  // The map is filled before timing starts and keyed by the name's hash position, so a lookup
  // hashes an integer and not a string.
  leaf->ForEachDynamicProperty([&](QvProperty* prop) {
    map.emplace(prop->GetName().m_nHashPos, prop);
    return true;
  });
  int value = 0;
  for (auto _ : state) {
    // The result of find is used without a test against end(), so the walk above must have yielded
    // p0_19, which is declared two levels above the leaf. The second find looks redundant but
    // keeps two lookups per pass, as in BM_PropertyByName.
    QvProperty* prop = map.find(Target().m_nHashPos)->second;
    *static_cast<int*>(object->GetDynamicValue(uint32_t(prop->m_nOffset))) = value + 1;
    prop = map.find(Target().m_nHashPos)->second;
    value = *static_cast<int*>(object->GetDynamicValue(uint32_t(prop->m_nOffset)));
    benchmark::DoNotOptimize(value);
  }
  ActrualDestroyObject(object);
}
BENCHMARK(BM_PropertyByMapBaseline);

void BM_PropertyDirectBaseline(benchmark::State& state) {
  struct Plain {
    int values[kLevels * kPerLevel];
  } plain{};
  int value = 0;
  for (auto _ : state) {
    // Letting the address escape before the store and again before the load forces a real write
    // and a real read; otherwise the compiler could keep value in a register and remove both.
    benchmark::DoNotOptimize(&plain);
    plain.values[19] = value + 1;
    benchmark::DoNotOptimize(&plain);
    value = plain.values[19];
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_PropertyDirectBaseline);

// Appending 10,000 items to a list property's list, and to a std::vector.
constexpr int kAppends = 10000;

void BM_ListAppend(benchmark::State& state) {
  // The class is created on the first run only, as the library calls a benchmark function several
  // times while it settles on an iteration count.
  static QvClass* cls = nullptr;
  if (!cls) {
    DeepClass();
    cls = QvClass::CreateClassObject("Appender", "QvObject");
    cls->AddPropertyList("items", "int", 1, "Base");
  }
  for (auto _ : state) {
    QvObject* object = cls->ConstructObject();
    // The cast is unchecked and holds only while "items" is declared with element type "int".
    auto* list = static_cast<QvInts*>(object->GetPropertyList("items"));
    for (int i = 0; i < kAppends; ++i) list->AddItem(i);
    benchmark::DoNotOptimize(list->GetBuffer().Buffer());
    // Construction and destruction of the object are timed along with the appends, just as the
    // baseline times the vector's growth from empty and its release.
    ActrualDestroyObject(object);
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_ListAppend);

void BM_ListAppendVectorBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int> items;
    for (int i = 0; i < kAppends; ++i) items.push_back(i);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_ListAppendVectorBaseline);

// Records: 10 ints, 2 names and a 50-item int list per object.
constexpr int kObjects = 10000;
constexpr int kInts = 10;
constexpr int kItems = 50;

QvClass* RecordClass() {
  static QvClass* cls = nullptr;
  if (cls) return cls;
  DeepClass();
  cls = QvClass::CreateClassObject("Saved", "QvObject");
  for (int i = 0; i < kInts; ++i) cls->AddProperty(("i" + std::to_string(i)).c_str(), "int", 1, "Base");
  cls->AddProperty("first", "name", 1, "Base");
  cls->AddProperty("second", "name", 1, "Base");
  cls->AddPropertyList("items", "int", 1, "Base");
  // Called once all properties and the list are declared; put new ones above it.
  cls->RefreshVersion();
  return cls;
}

// The caller owns the returned objects and must destroy them. Int i of object n holds n + i, so i3
// of object 7 is 10.
std::vector<QvObject*> MakeObjects() {
  std::vector<QvObject*> objects;
  for (int n = 0; n < kObjects; ++n) {
    QvObject* object = RecordClass()->ConstructObject();
    for (int i = 0; i < kInts; ++i) InternalSetPropValue(object, ("i" + std::to_string(i)).c_str(), n + i, 0);
    InternalSetPropValue(object, "first", TName("alpha"), 0);
    InternalSetPropValue(object, "second", TName("beta"), 0);
    auto* list = static_cast<QvInts*>(object->GetPropertyList("items"));
    for (int k = 0; k < kItems; ++k) list->AddItem(k);
    objects.push_back(object);
  }
  return objects;
}

void BM_RecordsWriteRead(benchmark::State& state) {
  const std::vector<QvObject*> objects = MakeObjects();
  for (auto _ : state) {
    // A fresh buffer for each pass keeps its growth in the measurement, and the baseline does the
    // same.
    QvDataBuffer stream;
    QvBinWriter writer(&stream);
    for (QvObject* object : objects) writer.DumpObject(object);
    QvBinReader reader(&stream);
    for (int n = 0; n < kObjects; ++n) {
      QvObject* object = reader.LoadObject();
      benchmark::DoNotOptimize(object);
      // Each loaded object is destroyed at once, matching the baseline's delete; otherwise every
      // pass would leave 10,000 more alive.
      ActrualDestroyObject(object);
    }
  }
  for (QvObject* object : objects) ActrualDestroyObject(object);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RecordsWriteRead)->Unit(benchmark::kMillisecond);

struct PlainRecord {
  int ints[kInts];
  TName first, second;
  std::vector<int> items;
};

// One function serves both directions. When writing, count is the vector's size and the resize
// changes nothing. When reading into a new record, count starts at 0, the archive sets it to 50,
// and the resize makes room before the items are read. Field order must stay the same for both.
void Transfer(QvSerializer& ar, PlainRecord& r) {
  for (int& v : r.ints) ar << v;
  ar << r.first << r.second;
  uint32_t count = uint32_t(r.items.size());
  ar.SerializeCount(count, 4);
  r.items.resize(count);
  for (int& item : r.items) ar << item;
}

void BM_RecordsByHandBaseline(benchmark::State& state) {
  std::vector<PlainRecord> records(kObjects);
  for (int n = 0; n < kObjects; ++n) {
    for (int i = 0; i < kInts; ++i) records[n].ints[i] = n + i;
    records[n].first = TName("alpha");
    records[n].second = TName("beta");
    for (int k = 0; k < kItems; ++k) records[n].items.push_back(k);
  }
  for (auto _ : state) {
    QvDataBuffer stream;
    QvBinWriter writer(&stream);
    for (PlainRecord& r : records) Transfer(writer, r);
    QvBinReader reader(&stream);
    for (int n = 0; n < kObjects; ++n) {
      // Allocated on the heap per record to stand beside the object that LoadObject returns.
      auto* r = new PlainRecord;
      Transfer(reader, *r);
      benchmark::DoNotOptimize(r);
      delete r;
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RecordsByHandBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

QV_BENCH_PAIR(BM_PropertyByName, BM_PropertyByMapBaseline);
QV_BENCH_PAIR(BM_PropertyByName, BM_PropertyDirectBaseline);
QV_BENCH_PAIR(BM_ListAppend, BM_ListAppendVectorBaseline);
QV_BENCH_PAIR(BM_RecordsWriteRead, BM_RecordsByHandBaseline);
