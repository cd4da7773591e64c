// An 8-key linear curve evaluated at 10^6 times through the virtual Evaluate, against
// std::upper_bound and an inline lerp over plain float vectors.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "ClientEngine/Particles/Distribution.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

// Times one piecewise linear curve, value k * k at time k, through two evaluators fed the same
// list of times. Times is called before each timed loop, so making the list costs neither side
// anything. Each pass adds up its results and hands over the sum, which keeps the evaluations from
// being optimised away.
constexpr int kKeys = 8;
constexpr int kEvaluations = 1000000;

std::vector<float> Times() {
  std::vector<float> x(kEvaluations);
  // Sweeps from -0.5 up to about 7.49 and starts again every 1009 entries, so some times fall
  // before the first key (0) and some after the last (7).
  for (int i = 0; i < kEvaluations; ++i) x[i] = float(i % 1009) * (float(kKeys) / 1009.0f) - 0.5f;
  return x;
}

void BM_CurveEvaluate(benchmark::State& state) {
  DeDistributionConstCurveFloat curve("Curve");
  for (int k = 0; k < kKeys; ++k) curve.AddKey(float(k), float(k * k));
  Distribution<float>* distri = &curve;
  // Hides the object's real type from the compiler, so Evaluate stays a virtual call.
  benchmark::DoNotOptimize(distri);
  const std::vector<float> x = Times();
  for (auto _ : state) {
    float sum = 0.0f;
    for (float t : x) sum += distri->Evaluate(t);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_CurveEvaluate);

void BM_CurveEvaluateBaseline(benchmark::State& state) {
  std::vector<float> times(kKeys), values(kKeys);
  for (int k = 0; k < kKeys; ++k) times[k] = float(k), values[k] = float(k * k);
  const std::vector<float> x = Times();
  for (auto _ : state) {
    float sum = 0.0f;
    for (float t : x) {
      const size_t j = std::upper_bound(times.begin(), times.end(), t) - times.begin();
      // Keeps b between 1 and 7 so that b - 1 and b are both keys. For t = 2.5, j and b are 3 and
      // the factor is 0.5, between values 4 and 9; for t = -0.5, j is 0, b is 1 and the factor is
      // -0.5.
      const size_t b = std::min<size_t>(std::max<size_t>(j, 1), kKeys - 1);
      sum += Lerp(values[b - 1], values[b], (t - times[b - 1]) / (times[b] - times[b - 1]));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_CurveEvaluateBaseline);

QV_BENCH_PAIR(BM_CurveEvaluate, BM_CurveEvaluateBaseline);

}  // namespace
