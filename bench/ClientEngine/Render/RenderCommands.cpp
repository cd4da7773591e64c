// Submitting and executing 10,000 small render commands, in place and through the ring to the
// rendering thread, beside direct calls of the same function.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cstdint>

#include "ClientEngine/Render/RenderCommands.h"

using namespace nsQV;

namespace {

constexpr int kCommands = 10000;

// Render-side state the work changes; the same function runs in every variant.
uint64_t g_nAccumulator = 0;

__attribute__((noinline)) void Accumulate(uint32_t nValue, float fScale) {
  g_nAccumulator = g_nAccumulator * 31 + nValue + static_cast<uint64_t>(fScale);
}

class AccumulateCmd final : public TRenderCommand<AccumulateCmd> {
 public:
  AccumulateCmd(uint32_t nValue, float fScale) : m_nValue(nValue), m_fScale(fScale) {}
  void Execute() { Accumulate(m_nValue, m_fScale); }

 private:
  uint32_t m_nValue;
  float m_fScale;
};

void BecomeMainThread() { g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID(); }

void BM_DirectCalls(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) Accumulate(static_cast<uint32_t>(i), 2.0f);
    benchmark::DoNotOptimize(g_nAccumulator);
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_DirectCalls);

void BM_CommandsInPlace(benchmark::State& state) {
  BecomeMainThread();
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) EnqueueRenderCommand<AccumulateCmd>(static_cast<uint32_t>(i), 2.0f);
    benchmark::DoNotOptimize(g_nAccumulator);
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_CommandsInPlace);

// Submission on this thread, execution on the rendering thread; each round ends when the fence
// behind the last command has passed.
void BM_CommandsThroughRing(benchmark::State& state) {
  BecomeMainThread();
  if (!StartRenderingThread()) {
    state.SkipWithError("no rendering thread");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) EnqueueRenderCommand<AccumulateCmd>(static_cast<uint32_t>(i), 2.0f);
    g_renderCommandFence.BeginFence();
    g_renderCommandFence.Wait(0);
  }
  StopRenderingThread();
  benchmark::DoNotOptimize(g_nAccumulator);
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_CommandsThroughRing)->UseRealTime();

}  // namespace

QV_BENCH_PAIR(BM_CommandsInPlace, BM_DirectCalls);
QV_BENCH_PAIR(BM_CommandsThroughRing, BM_DirectCalls);
