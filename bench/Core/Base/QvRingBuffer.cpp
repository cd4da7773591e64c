// Commands of 16 to 256 bytes handed from one thread to another through the command ring, beside
// a plain memcpy of the same bytes (no second thread) and a mutex-protected std::deque of the same
// commands (the usual locked queue).
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Core/Base/QvRingBuffer.h"

using namespace nsQV;

namespace {

// 262,144 bytes, a multiple of each registered command size: room for 16,384 commands of 16 bytes
// or 1,024 of 256.
constexpr unsigned int kRingSize = 0x40000;
constexpr unsigned int kAlignment = 16;
// Stands in the size field of the last command and tells the reader to finish, so no real command
// may have this size.
constexpr uint32_t kStop = 0xFFFFFFFF;

// A command starts with its byte count, as the renderer's do; the reader dispatches on it.
template <unsigned int kSize>
struct Command {
  uint32_t nSize;
  uint32_t nValue;
  // The two header fields take 8 bytes, so kSize must be larger than 8. A 16-byte command carries
  // 8 bytes of payload.
  uint8_t payload[kSize - 8];
};

template <unsigned int kSize>
Command<kSize> MakeCommand(uint32_t value) {
  Command<kSize> c;
  c.nSize = kSize;
  c.nValue = value;
  memset(c.payload, int(value), sizeof c.payload);
  return c;
}

// An allocation can come back shorter than asked. The short piece is then labelled with its own
// length, so that the reader can advance past it, and the loop asks again with a fresh context.
void WriteToRing(QvRingBuffer& ring, const void* command, unsigned int size) {
  for (;;) {
    QvRingBuffer::AllocationContext ctx(ring, size);
    uint8_t* block = static_cast<uint8_t*>(ctx.GetAllocation());
    if (ctx.GetAllocatedSize() >= size) {
      memcpy(block, command, size);
      return;
    }
    uint32_t skip = ctx.GetAllocatedSize();
    memcpy(block, &skip, 4);
  }
}

template <unsigned int kSize>
void BM_RingTwoThreads(benchmark::State& state) {
  QvRingBuffer ring(kRingSize, kAlignment);
  int64_t consumed = 0;
  std::thread reader([&] {
    int64_t sum = 0;
    for (;;) {
      void* data;
      unsigned int size;
      // The reader spins without sleeping while there is nothing to read.
      if (!ring.BeginRead(data, size)) continue;
      const uint8_t* p = static_cast<const uint8_t*>(data);
      // One read can hand over several commands, so they are walked one by one.
      for (unsigned int used = 0; used < size;) {
        uint32_t n, value;
        memcpy(&n, p + used, 4);
        if (n == kStop) {
          // The sum is published just before the thread ends and is read only after join, which
          // orders the two accesses, so a plain integer is enough.
          consumed = sum;
          return;
        }
        memcpy(&value, p + used + 4, 4);
        sum += value;
        ring.FinishRead(n);
        // Commands start on 16-byte boundaries, so the step is rounded up: a size of 20 would
        // advance by 32, while 16 advances by 16.
        used += (n + kAlignment - 1) & ~(kAlignment - 1);
      }
    }
  });

  const Command<kSize> command = MakeCommand<kSize>(1);
  for (auto _ : state) WriteToRing(ring, &command, kSize);
  uint32_t stop[4] = {kStop, 0, 0, 0};
  WriteToRing(ring, stop, sizeof stop);
  reader.join();
  // Every command carries the value 1, so the sum must equal the number of iterations.
  if (consumed != state.iterations()) state.SkipWithError("the reader lost commands");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * kSize);
}

template <unsigned int kSize>
void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<uint8_t> buffer(kRingSize);
  const Command<kSize> command = MakeCommand<kSize>(1);
  unsigned int at = 0;
  for (auto _ : state) {
    memcpy(buffer.data() + at, &command, kSize);
    benchmark::DoNotOptimize(buffer.data() + at);
    // kSize divides the buffer size, so a copy never runs past the end: at 256 bytes the last
    // offset is 261,888 and the next is 0.
    at = (at + kSize) % kRingSize;
  }
  benchmark::ClobberMemory();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * kSize);
}

template <unsigned int kSize>
void BM_MutexDequeTwoThreads(benchmark::State& state) {
  std::mutex lock;
  std::deque<Command<kSize>> queue;
  int64_t consumed = 0;
  std::thread reader([&] {
    int64_t sum = 0;
    for (;;) {
      std::unique_lock<std::mutex> guard(lock);
      if (queue.empty()) continue;
      // This refers to the element inside the queue, so its value has to be read before pop_front
      // destroys it.
      const Command<kSize>& c = queue.front();
      if (c.nSize == kStop) {
        consumed = sum;
        return;
      }
      sum += c.nValue;
      queue.pop_front();
    }
  });

  const Command<kSize> command = MakeCommand<kSize>(1);
  for (auto _ : state) {
    std::lock_guard<std::mutex> guard(lock);
    queue.push_back(command);
  }
  {
    // The block releases the lock before join. Holding it there would keep the reader from ever
    // reaching the stop command.
    Command<kSize> stop = command;
    stop.nSize = kStop;
    std::lock_guard<std::mutex> guard(lock);
    queue.push_back(stop);
  }
  reader.join();
  if (consumed != state.iterations()) state.SkipWithError("the reader lost commands");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * kSize);
}

// The two-thread runs are measured in wall-clock time, since the work is shared with a reader
// thread.
BENCHMARK_TEMPLATE(BM_RingTwoThreads, 16)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RingTwoThreads, 64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RingTwoThreads, 256)->UseRealTime();
BENCHMARK_TEMPLATE(BM_MemcpySameBytes, 16);
BENCHMARK_TEMPLATE(BM_MemcpySameBytes, 64);
BENCHMARK_TEMPLATE(BM_MemcpySameBytes, 256);
BENCHMARK_TEMPLATE(BM_MutexDequeTwoThreads, 16)->UseRealTime();
BENCHMARK_TEMPLATE(BM_MutexDequeTwoThreads, 64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_MutexDequeTwoThreads, 256)->UseRealTime();

}  // namespace

QV_BENCH_PAIR(BM_RingTwoThreads, BM_MemcpySameBytes);
QV_BENCH_PAIR(BM_RingTwoThreads, BM_MutexDequeTwoThreads);
