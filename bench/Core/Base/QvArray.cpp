// QvTArray against std::vector for the two operations the engine leans on: appending one
// element and removing the front one.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <vector>

#include "Core/Base/QvArray.h"

using nsQV::QvTArray;

// Each pass starts with an empty array, so the timing covers growing the storage and freeing it as
// well as the appends. The item count multiplies passes by length, which makes the reported rate
// one per append.
static void BM_QvTArray_AddItem(benchmark::State& state) {
  for (auto _ : state) {
    QvTArray<int> a;
    for (int i = 0; i < state.range(0); ++i) a.AddItem(i);
    benchmark::DoNotOptimize(a.Data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QvTArray_AddItem)->Arg(1000)->Arg(100000);

static void BM_Vector_PushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int> v;
    for (int i = 0; i < state.range(0); ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Vector_PushBack)->Arg(1000)->Arg(100000);

static void BM_QvTArray_RemoveFront(benchmark::State& state) {
  for (auto _ : state) {
    // Filling stays off the clock, so only the removals are measured.
    state.PauseTiming();
    QvTArray<int> a;
    for (int i = 0; i < state.range(0); ++i) a.AddItem(i);
    state.ResumeTiming();
    while (a.Num()) a.Remove(0);
    benchmark::DoNotOptimize(a.Data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QvTArray_RemoveFront)->Arg(1000);

// Erasing the front of a vector moves every element behind it down one place, so emptying it costs
// the square of its length: 1,000 elements take 999 + 998 + ... + 0 = 499,500 moves.
static void BM_Vector_EraseFront(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<int> v;
    for (int i = 0; i < state.range(0); ++i) v.push_back(i);
    state.ResumeTiming();
    while (!v.empty()) v.erase(v.begin());
    // Hands the storage pointer to the benchmark library so the compiler can't drop the erasing
    // loop as dead work.
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Vector_EraseFront)->Arg(1000);

QV_BENCH_PAIR(BM_QvTArray_AddItem, BM_Vector_PushBack);
QV_BENCH_PAIR(BM_QvTArray_RemoveFront, BM_Vector_EraseFront);
