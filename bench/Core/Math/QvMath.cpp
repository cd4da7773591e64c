// The polynomial sine and arctangent that quaternion interpolation runs on, and the guarded
// reciprocal square root, against the C library over 1M inputs.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cmath>
#include <random>
#include <vector>

#include "Core/Math/QvMath.h"

using namespace nsQV;

namespace {
// Runs each engine function and its library counterpart over the same pseudo-random inputs,
// generated before timing starts. Unary and Binary hold the shared timed loops, and the one-line
// benchmarks hand them a lambda, whose type is a template argument, so the call can be inlined
// into the loop. Each pass covers 1,048,576 inputs.
constexpr int kInputs = 1 << 20;

// A fixed seed gives the same sequence on every call, so an engine function and its baseline see
// equal values.
std::vector<float> Inputs(float lo, float hi, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<float> v(kInputs);
  for (float& x : v) x = d(rng);
  return v;
}

template <class F>
void Unary(benchmark::State& state, float lo, float hi, F f) {
  const std::vector<float> in = Inputs(lo, hi, 1);
  for (auto _ : state) {
    // Summing makes each result count; without a use the compiler could drop the calls. Both sides
    // pay for the same additions.
    float sum = 0;
    for (float x : in) sum += f(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kInputs);
}

template <class F>
void Binary(benchmark::State& state, F f) {
  // Different seeds matter: with equal ones y would equal x throughout, and only the two diagonal
  // directions would be tested.
  const std::vector<float> y = Inputs(-10, 10, 2), x = Inputs(-10, 10, 3);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < kInputs; ++i) sum += f(y[i], x[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kInputs);
}

// Angles within one turn, as interpolation produces them.
void BM_Sin16(benchmark::State& s) { Unary(s, 0, 6.28f, [](float x) { return Sin16(x); }); }
void BM_Sin16Baseline(benchmark::State& s) { Unary(s, 0, 6.28f, [](float x) { return std::sin(x); }); }
void BM_ATan16(benchmark::State& s) { Binary(s, [](float y, float x) { return ATan16(y, x); }); }
void BM_ATan16Baseline(benchmark::State& s) { Binary(s, [](float y, float x) { return std::atan2(y, x); }); }
void BM_InvSqrt(benchmark::State& s) { Unary(s, 0, 100, [](float x) { return InvSqrt(x); }); }
void BM_InvSqrtBaseline(benchmark::State& s) { Unary(s, 0, 100, [](float x) { return 1.0f / std::sqrt(x); }); }

BENCHMARK(BM_Sin16);
BENCHMARK(BM_Sin16Baseline);
BENCHMARK(BM_ATan16);
BENCHMARK(BM_ATan16Baseline);
BENCHMARK(BM_InvSqrt);
BENCHMARK(BM_InvSqrtBaseline);
}  // namespace

QV_BENCH_PAIR(BM_Sin16, BM_Sin16Baseline);
QV_BENCH_PAIR(BM_ATan16, BM_ATan16Baseline);
QV_BENCH_PAIR(BM_InvSqrt, BM_InvSqrtBaseline);
