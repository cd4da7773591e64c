// Submitting and executing 10,000 small render commands, in place and through the ring to the
// rendering thread, beside direct calls of the same function and beside the same calls carried
// through the ring by its own API alone.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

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

// The ring's own two-thread cost for the same work: a 16-byte record per call (its value), one
// transaction each, read by a second thread a stretch at a time; a round ends when the reader
// has made the last call.
void BM_RingOwnTwoThreads(benchmark::State& state) {
  QvRingBuffer ring(kRenderCommandBufferSize, kRenderCommandAlignment);
  std::atomic<int64_t> nCalled{0};
  std::atomic<bool> bStop{false};
  std::thread reader([&] {
    while (!bStop.load(std::memory_order_relaxed)) {
      void* pData = nullptr;
      unsigned nSize = 0;
      if (!ring.BeginRead(pData, nSize)) {
        sched_yield();
        continue;
      }
      const uint8_t* pRecords = static_cast<const uint8_t*>(pData);
      for (unsigned nAt = 0; nAt < nSize; nAt += kRenderCommandAlignment) {
        uint32_t nValue;
        memcpy(&nValue, pRecords + nAt, sizeof nValue);
        Accumulate(nValue, 2.0f);
      }
      ring.FinishRead(nSize);
      nCalled.fetch_add(nSize / kRenderCommandAlignment, std::memory_order_release);
    }
  });
  int64_t nSubmitted = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) {
      QvRingBuffer::AllocationContext context(ring, kRenderCommandAlignment);
      const uint32_t nValue = static_cast<uint32_t>(i);
      memcpy(context.GetAllocation(), &nValue, sizeof nValue);
    }
    nSubmitted += kCommands;
    while (nCalled.load(std::memory_order_acquire) < nSubmitted) sched_yield();
  }
  bStop = true;
  reader.join();
  benchmark::DoNotOptimize(g_nAccumulator);
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_RingOwnTwoThreads)->UseRealTime();

}  // namespace
