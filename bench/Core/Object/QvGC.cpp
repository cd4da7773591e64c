// The collector against the plain work it stands for: a collection over 100,000 references, of
// which 50,000 were released since the last one, against a breadth-first walk of the same graph
// in a prebuilt CSR array; and recording a reference and its release against a count and a
// vector append each.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "Core/Object/QvClass.h"
#include "Core/Object/QvGC.h"
#include "Core/Object/QvObject.h"

using namespace nsQV;

namespace {
constexpr uint32_t kObjects = 50000;

// One object system per process: objects attached to the root and a second layer of references
// between them, 100,000 references in all when the transient ones are in.
struct World {
  World() {
    QvObject::GInitArrays();
    QvClass::InitMetaClassObject();
    InitGC();
    EnableDeferredDestroyObject(false);
    for (uint32_t i = 0; i < kObjects; ++i) {
      objects.push_back(CreateObject(QvObject::StaticGetNativeClassName()));
      AttachToGCRoot(objects.back());
    }
  }
  QvObject* Transient(uint32_t i) const { return objects[(i * 7 + 1) % kObjects]; }
  std::vector<QvObject*> objects;
};

World& TheWorld() {
  static World world;
  return world;
}

// The collector's report lines go to standard output; the benchmark's own output too.
class Silence {
 public:
  Silence() : m_saved(dup(1)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Silence() {
    std::fflush(stdout);
    dup2(m_saved, 1);
    close(m_saved);
  }

 private:
  int m_saved;
};

void BM_GC(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    state.PauseTiming();
    for (uint32_t i = 0; i < kObjects; ++i) CollectRef(world.Transient(i), world.objects[i]);
    for (uint32_t i = 0; i < kObjects; ++i) ReleaseRef(world.Transient(i), world.objects[i]);
    auto* quiet = new Silence;
    state.ResumeTiming();
    benchmark::DoNotOptimize(GC());
    state.PauseTiming();
    delete quiet;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_GC)->Unit(benchmark::kMillisecond);

void BM_GCBaselineCsrWalk(benchmark::State& state) {
  // The same graph: node 0 (the root) to every object, and each object to its transient target.
  const uint32_t nodes = kObjects + 1;
  std::vector<uint32_t> first(nodes + 1), edges;
  first[0] = 0;
  first[1] = kObjects;
  for (uint32_t i = 0; i < kObjects; ++i) edges.push_back(i + 1);
  for (uint32_t i = 0; i < kObjects; ++i) {
    edges.push_back((i * 7 + 1) % kObjects + 1);
    first[i + 2] = uint32_t(edges.size());
  }
  std::vector<uint8_t> seen(nodes);
  std::vector<uint32_t> queue(nodes);
  for (auto _ : state) {
    std::fill(seen.begin(), seen.end(), 0);
    uint32_t head = 0, tail = 0;
    queue[tail++] = 0;
    seen[0] = 1;
    while (head < tail) {
      const uint32_t k = queue[head++];
      for (uint32_t e = first[k]; e < first[k + 1]; ++e) {
        if (!seen[edges[e]]) {
          seen[edges[e]] = 1;
          queue[tail++] = edges[e];
        }
      }
    }
    benchmark::DoNotOptimize(tail);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_GCBaselineCsrWalk)->Unit(benchmark::kMillisecond);

constexpr uint32_t kPairs = 1000;

void BM_CollectAndReleaseRef(benchmark::State& state) {
  World& world = TheWorld();
  QvObject* master = world.objects[0];
  QvObject* dependent = world.objects[1];
  const uint32_t refs = GetRefListCount();
  for (auto _ : state) {
    for (uint32_t i = 0; i < kPairs; ++i) {
      CollectRef(dependent, master);
      ReleaseRef(dependent, master);
    }
    state.PauseTiming();
    GRefList.Remove(refs, GRefList.Num() - refs);
    GUnRefList.Empty(GUnRefList.m_uMaxNum);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_CollectAndReleaseRef);

void BM_CollectAndReleaseRefBaseline(benchmark::State& state) {
  std::vector<int32_t> counts(2);
  std::vector<QvGCItem> refs, unrefs;
  refs.reserve(kPairs);
  unrefs.reserve(kPairs);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kPairs; ++i) {
      ++counts[1];
      refs.push_back({0, 1});
      --counts[1];
      unrefs.push_back({0, 1});
      benchmark::DoNotOptimize(counts.data());
    }
    state.PauseTiming();
    refs.clear();
    unrefs.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_CollectAndReleaseRefBaseline);
}  // namespace

QV_BENCH_PAIR(BM_GC, BM_GCBaselineCsrWalk);
QV_BENCH_PAIR(BM_CollectAndReleaseRef, BM_CollectAndReleaseRefBaseline);
