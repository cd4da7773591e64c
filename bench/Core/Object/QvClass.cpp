// A chain of script classes 5,000 deep, each derived from the one before, built and torn down
// (leaf first, as a class with children cannot go) beside a plain parent-pointer chain that
// keeps each node's ancestors root first, as a class keeps its inheritance chain.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Core/Object/QvClass.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

constexpr int kClassDepth = 5000;

void StartClasses() {
  static const bool started = [] {
    QvObject::GInitArrays();
    QvClass::InitMetaClassObject();
    EnableDeferredDestroyObject(false);
    return true;
  }();
  (void)started;
}

void BM_BuildAndTearDownClassChain(benchmark::State& state) {
  StartClasses();
  std::vector<TName> names;
  for (int i = 0; i < kClassDepth; ++i) names.emplace_back(("ChainClass" + std::to_string(i)).c_str());
  std::vector<QvClass*> chain(kClassDepth);
  for (auto _ : state) {
    chain[0] = QvClass::CreateClassObject(names[0], QvObject::StaticGetNativeClassName());
    for (int i = 1; i < kClassDepth; ++i) chain[i] = QvClass::CreateClassObject(names[i], names[i - 1]);
    benchmark::DoNotOptimize(chain.back()->m_lInheritanceClasses.size());
    for (int i = kClassDepth - 1; i >= 0; --i) nsQV::DestroyObject(chain[i]);
  }
  state.SetItemsProcessed(state.iterations() * kClassDepth);
}
BENCHMARK(BM_BuildAndTearDownClassChain)->Unit(benchmark::kMillisecond);

struct PlainClass {
  PlainClass* parent = nullptr;
  std::vector<PlainClass*> ancestors;  // root first, itself last
};

void BM_BuildAndTearDownPlainChain(benchmark::State& state) {
  std::vector<PlainClass*> chain(kClassDepth);
  for (auto _ : state) {
    for (int i = 0; i < kClassDepth; ++i) {
      chain[i] = new PlainClass;
      chain[i]->parent = i > 0 ? chain[i - 1] : nullptr;
      if (i > 0) chain[i]->ancestors = chain[i - 1]->ancestors;
      chain[i]->ancestors.push_back(chain[i]);
    }
    benchmark::DoNotOptimize(chain.back()->ancestors.size());
    for (int i = kClassDepth - 1; i >= 0; --i) delete chain[i];
  }
  state.SetItemsProcessed(state.iterations() * kClassDepth);
}
BENCHMARK(BM_BuildAndTearDownPlainChain)->Unit(benchmark::kMillisecond);

QV_BENCH_PAIR(BM_BuildAndTearDownClassChain, BM_BuildAndTearDownPlainChain);

}  // namespace
