// Benchmarks paired with their baselines. Every bench program names its pairs with
// QV_BENCH_PAIR; after the run it prints one line per pair with the ratio engine / baseline,
// from the median of the repetitions when there are several.
//
//   QV_BENCH_PAIR(BM_TickScene, BM_PlainVirtualTickScene);
//
// Benchmarks with arguments pair argument by argument; a baseline without arguments serves
// every argument of its engine benchmark.
#pragma once

namespace qvbench {

int AddPair(const char* engine, const char* baseline);

}  // namespace qvbench

#define QV_BENCH_PAIR_NAME2(a, b) a##b
#define QV_BENCH_PAIR_NAME(a, b) QV_BENCH_PAIR_NAME2(a, b)
#define QV_BENCH_PAIR(engine, baseline) \
  static const int QV_BENCH_PAIR_NAME(s_nBenchPair, __LINE__) = ::qvbench::AddPair(#engine, #baseline)
