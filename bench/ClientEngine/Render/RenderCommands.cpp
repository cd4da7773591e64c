// Submitting and executing 10,000 small render commands, in place and through the ring to the
// rendering thread, beside direct calls of the same function and beside the same calls carried
// through the ring by its own API alone.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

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

// The two threads of a two-thread benchmark run on the same two processors every time (the
// first two the process may use), so that the figures measure the code and not where the
// scheduler happened to put the threads.
void PinTwoThreads(int nOtherThreadID) {
  static const std::pair<int, int> s_Processors = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int aFirst[2] = {-1, -1};
    for (int nCPU = 0, nFound = 0; nCPU < CPU_SETSIZE && nFound < 2; ++nCPU) {
      if (CPU_ISSET(nCPU, &allowed)) aFirst[nFound++] = nCPU;
    }
    return std::make_pair(aFirst[0], aFirst[1]);
  }();
  if (s_Processors.second < 0) return;
  auto pin = [](int nThreadID, int nCPU) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(nCPU, &one);
    sched_setaffinity(nThreadID, sizeof one, &one);
  };
  pin(0, s_Processors.first);
  pin(nOtherThreadID, s_Processors.second);
}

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
  PinTwoThreads(g_nRenderingThreadID);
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
// has made the last call. The argument is the ring's batch: 0 hands every commit over at once,
// as the ring does by default; the command ring's batch shows what batching alone is worth.
void BM_RingOwnTwoThreads(benchmark::State& state) {
  QvRingBuffer ring(kRenderCommandBufferSize, kRenderCommandAlignment, static_cast<unsigned>(state.range(0)));
  std::atomic<int64_t> nCalled{0};
  std::atomic<int> nReaderID{0};
  std::atomic<bool> bStop{false};
  std::thread reader([&] {
    nReaderID = OS_GetCurrentThreadID();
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
  while (nReaderID.load() == 0) sched_yield();
  PinTwoThreads(nReaderID.load());
  int64_t nSubmitted = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) {
      QvRingBuffer::AllocationContext context(ring, kRenderCommandAlignment);
      const uint32_t nValue = static_cast<uint32_t>(i);
      memcpy(context.GetAllocation(), &nValue, sizeof nValue);
    }
    nSubmitted += kCommands;
    ring.Publish();
    while (nCalled.load(std::memory_order_acquire) < nSubmitted) sched_yield();
  }
  bStop = true;
  reader.join();
  benchmark::DoNotOptimize(g_nAccumulator);
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_RingOwnTwoThreads)->Arg(0)->Arg(kRenderCommandBatchSize)->UseRealTime();

}  // namespace
