// The object model's hot paths beside plain C++ doing the same work: creating and destroying
// objects, finding a component by name, and ticking a scene of objects with components.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"

using namespace nsQV;

class BenchComp : public QvComponent {
  QV_CLASS(BenchComp, QvComponent)
  void CustomTick() override { ++m_nTicks; }
  int m_nTicks = 0;
};
QV_IMPLEMENT_CLASS(BenchComp)
void BenchComp::RegisteProperties() {}

namespace {

void StartObjects() {
  static bool started = false;
  if (started) return;
  started = true;
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  BenchComp::StaticGetNativeClass();
  EnableDeferredDestroyObject(false);
}

// The same bytes as a QvObject, made and freed by plain new and delete.
struct PlainObject {
  virtual ~PlainObject() {}
  virtual void Tick() {}
  char bytes[sizeof(QvObject) - sizeof(void*)] = {};
};

struct PlainComp {
  virtual ~PlainComp() {}
  virtual void Tick() { ++ticks; }
  int ticks = 0;
};

void BM_CreateDestroyObject(benchmark::State& state) {
  StartObjects();
  QvClass* pClass = QvObject::StaticGetNativeClass();
  for (auto _ : state) {
    QvObject* object = pClass->ConstructObject();
    benchmark::DoNotOptimize(object);
    DestroyObject(object);
  }
}
BENCHMARK(BM_CreateDestroyObject);

void BM_NewDeletePlainObject(benchmark::State& state) {
  for (auto _ : state) {
    PlainObject* object = new PlainObject;
    benchmark::DoNotOptimize(object);
    delete object;
  }
}
BENCHMARK(BM_NewDeletePlainObject);

// An owner with a handful of components, as game objects have.
struct Owner {
  QvObject* object = nullptr;
  std::vector<TName> names;
};

Owner MakeOwner(int components) {
  StartObjects();
  Owner owner{QvObject::StaticGetNativeClass()->ConstructObject(), {}};
  for (int i = 0; i < components; ++i) {
    QvComponent* component = CreateComponent("BenchComp");
    component->SetName(("Comp" + std::to_string(i)).c_str());
    owner.object->AddObjectComponent(component);
    owner.names.push_back(component->GetName());
  }
  return owner;
}

void BM_FindComponent(benchmark::State& state) {
  Owner owner = MakeOwner(5);
  // Other owners' components fill the map as a scene would.
  for (int i = 0; i < 2000; ++i) MakeOwner(4);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(owner.object->FindComponent(owner.names[i++ % 5]));
}
BENCHMARK(BM_FindComponent);

void BM_UnorderedMapFindComponent(benchmark::State& state) {
  std::unordered_map<uint64_t, PlainComp*> map;
  std::vector<std::unique_ptr<PlainComp>> comps;
  for (uint64_t owner = 0; owner < 2001; ++owner) {
    for (uint64_t c = 0; c < 5; ++c) {
      comps.push_back(std::make_unique<PlainComp>());
      map.emplace((c + 1000) << 32 | owner, comps.back().get());
    }
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(uint64_t(1000 + i++ % 5) << 32 | 7)->second);
}
BENCHMARK(BM_UnorderedMapFindComponent);

void BM_TickScene(benchmark::State& state) {
  std::vector<Owner> scene;
  for (int i = 0; i < 10000; ++i) scene.push_back(MakeOwner(4));
  for (auto _ : state) {
    for (Owner& owner : scene) owner.object->Tick();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TickScene)->Unit(benchmark::kMicrosecond);

// What ticking costs at the least: one virtual call per object and per component.
void BM_PlainVirtualTickScene(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainObject>> objects;
  std::vector<std::vector<std::unique_ptr<PlainComp>>> comps(10000);
  for (int i = 0; i < 10000; ++i) {
    objects.push_back(std::make_unique<PlainObject>());
    for (int c = 0; c < 4; ++c) comps[i].push_back(std::make_unique<PlainComp>());
  }
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      for (auto& comp : comps[i]) comp->Tick();
      objects[i]->Tick();
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainVirtualTickScene)->Unit(benchmark::kMicrosecond);

}  // namespace

QV_BENCH_PAIR(BM_CreateDestroyObject, BM_NewDeletePlainObject);
QV_BENCH_PAIR(BM_FindComponent, BM_UnorderedMapFindComponent);
QV_BENCH_PAIR(BM_TickScene, BM_PlainVirtualTickScene);
