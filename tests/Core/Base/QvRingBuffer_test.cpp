#include "Core/Base/QvRingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

using namespace nsQV;

namespace {

uint8_t* Write(QvRingBuffer& ring, unsigned int bytes) {
  QvRingBuffer::AllocationContext ctx(ring, bytes);
  return static_cast<uint8_t*>(ctx.GetAllocation());
}

struct Stretch {
  uint8_t* data = nullptr;
  unsigned int size = 0;
};

Stretch Read(QvRingBuffer& ring) {
  void* data = nullptr;
  Stretch s;
  if (ring.BeginRead(data, s.size)) s.data = static_cast<uint8_t*>(data);
  return s;
}

TEST(QvRingBuffer, SizesAndAlignmentAreRounded) {
  struct Case {
    unsigned int size, alignment, allocation, dataArea, aligned;
  } cases[] = {
      {0x40000, 16, 0x40000, 0x40000, 16},
      {100000, 12, 131072, 100000, 16},
      {100, 16, 128, 96, 16},  // the data area is whole steps only
      {64, 0, 64, 64, 1},
  };
  for (const Case& c : cases) {
    QvRingBuffer ring(c.size, c.alignment);
    EXPECT_EQ(ring.GetAllocationSize(), c.allocation) << c.size << "/" << c.alignment;
    EXPECT_EQ(ring.GetBufferSize(), c.dataArea) << c.size << "/" << c.alignment;
    EXPECT_EQ(ring.GetAlignment(), c.aligned) << c.size << "/" << c.alignment;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Write(ring, 1)) % c.aligned, 0u);
  }
}

TEST(QvRingBuffer, RequestsAndReadsAdvanceInAlignedSteps) {
  QvRingBuffer ring(256, 16);
  EXPECT_EQ(Read(ring).data, nullptr);

  uint8_t* first;
  {
    QvRingBuffer::AllocationContext ctx(ring, 10);
    EXPECT_EQ(ctx.GetAllocatedSize(), 16u);
    first = static_cast<uint8_t*>(ctx.GetAllocation());
    memcpy(first, "0123456789", 10);
    EXPECT_EQ(Read(ring).data, nullptr) << "nothing is readable before the commit";
    ctx.Commit();
    ctx.Commit();
  }
  Stretch s = Read(ring);
  ASSERT_EQ(s.data, first);
  EXPECT_EQ(s.size, 16u);
  EXPECT_EQ(memcmp(s.data, "0123456789", 10), 0);
  ring.FinishRead(10);
  EXPECT_EQ(Read(ring).data, nullptr);

  uint8_t* second = Write(ring, 17);
  EXPECT_EQ(second, first + 16);
  s = Read(ring);
  EXPECT_EQ(s.data, second);
  EXPECT_EQ(s.size, 32u);
}

// Write position 8 bytes before the end, 32 bytes asked: the block is the 8-byte tail, and the
// next transaction starts at the beginning.
TEST(QvRingBuffer, ShortTailBlockThenWrapToStart) {
  QvRingBuffer ring(64, 8);
  uint8_t* start = Write(ring, 56);
  ring.FinishRead(56);
  {
    QvRingBuffer::AllocationContext tail(ring, 32);
    EXPECT_EQ(tail.GetAllocation(), start + 56);
    EXPECT_EQ(tail.GetAllocatedSize(), 8u);
  }
  QvRingBuffer::AllocationContext wrapped(ring, 32);
  EXPECT_EQ(wrapped.GetAllocation(), start);
  EXPECT_EQ(wrapped.GetAllocatedSize(), 32u);
}

TEST(QvRingBuffer, AfterWrapReaderTakesTailThenStart) {
  QvRingBuffer ring(64, 16);
  uint8_t* start = Write(ring, 48);
  ring.FinishRead(48);
  Write(ring, 16);              // the last step, up to the end
  uint8_t* head = Write(ring, 32);  // write was at the end: starts over
  ASSERT_EQ(head, start);

  Stretch s = Read(ring);
  EXPECT_EQ(s.data, start + 48);
  EXPECT_EQ(s.size, 16u);
  ring.FinishRead(16);
  s = Read(ring);
  EXPECT_EQ(s.data, start);
  EXPECT_EQ(s.size, 32u);
  ring.FinishRead(32);
  EXPECT_EQ(Read(ring).data, nullptr);
}

// The writer waits while its block reaches unread data, including a block that would end exactly
// at the read position: committing it would make the full ring look empty.
TEST(QvRingBuffer, WriterWaitsForReaderIncludingTheBlockEnd) {
  QvRingBuffer ring(64, 16);
  Write(ring, 48);
  Write(ring, 16);  // full: [0, 64) unread, write at the end

  std::atomic<bool> allocated{false};
  std::thread writer([&] {
    QvRingBuffer::AllocationContext ctx(ring, 16);  // [0, 16] holds the read position
    allocated = true;
  });
  auto stillWaiting = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return !allocated;
  };
  EXPECT_TRUE(stillWaiting());
  ring.FinishRead(16);  // read at 16: the block's end, still inside
  EXPECT_TRUE(stillWaiting());
  ring.FinishRead(16);
  writer.join();
  EXPECT_TRUE(allocated);
}

// A batching ring hands commits to the reader once a batch has gathered, or at Publish.
TEST(QvRingBuffer, BatchedCommitsAreHandedOverTogether) {
  QvRingBuffer ring(256, 16, 64);
  uint8_t* first = Write(ring, 16);
  Write(ring, 32);
  EXPECT_EQ(Read(ring).data, nullptr);
  Write(ring, 1);  // 64 bytes: the batch is full
  Stretch s = Read(ring);
  EXPECT_EQ(s.data, first);
  EXPECT_EQ(s.size, 64u);
  Write(ring, 16);
  EXPECT_EQ(Read(ring).size, 64u);
  ring.Publish();
  EXPECT_EQ(Read(ring).size, 80u);
  ring.Publish();
  EXPECT_EQ(Read(ring).size, 80u);
}

// A writer that must wait for the reader first hands it what it has not handed over yet, or
// neither would move again.
TEST(QvRingBuffer, AWaitingWriterHandsOverItsBatch) {
  QvRingBuffer ring(64, 16, 1024);
  uint8_t* start = Write(ring, 48);
  Write(ring, 16);  // full, and nothing handed over
  std::thread reader([&] {
    Stretch s;
    while (!(s = Read(ring)).data) std::this_thread::yield();
    ring.FinishRead(s.size);
  });
  uint8_t* wrapped = Write(ring, 16);
  reader.join();
  EXPECT_EQ(wrapped, start);
  EXPECT_EQ(Read(ring).data, nullptr);
  ring.Publish();
  EXPECT_EQ(Read(ring).data, wrapped);
}

TEST(QvRingBufferDeathTest, BrokenInvariantsAbort) {
  QvRingBuffer ring(64, 16);
  EXPECT_DEATH(Write(ring, 64), "AlignedAllocationSize < BufferSize");
  // Requests so large that rounding them up would wrap to a few bytes.
  for (unsigned int huge : {0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFF1u}) {
    EXPECT_DEATH(Write(ring, huge), "AlignedAllocationSize < BufferSize") << huge;
  }
  EXPECT_DEATH(
      {
        QvRingBuffer::AllocationContext open(ring, 16);
        QvRingBuffer::AllocationContext second(ring, 16);
      },
      "!RingBuffer.bIsWriting");
}

// One writer, one reader, a million variable-size records with their order and every byte
// checked. The writer fills a short tail with a skip record, as the renderer does.
struct Record {
  uint32_t nSequence;  // kSkip for a skip record
  uint32_t nSize;      // bytes including this header
  uint64_t nSeed;
};
constexpr uint32_t kSkip = 0xFFFFFFFF;

uint64_t NextRandom(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

void FillPayload(uint8_t* p, unsigned int bytes, uint64_t seed) {
  for (unsigned int i = 0; i + 8 <= bytes; i += 8) {
    uint64_t v = NextRandom(seed);
    memcpy(p + i, &v, 8);
  }
  uint64_t v = NextRandom(seed);
  memcpy(p + (bytes & ~7u), &v, bytes & 7u);
}

bool PayloadMatches(const uint8_t* p, unsigned int bytes, uint64_t seed) {
  uint8_t expected[4096];
  FillPayload(expected, bytes, seed);
  return memcmp(p, expected, bytes) == 0;
}

struct StressCase {
  unsigned int ringSize, maxRecord, records, batchBytes;
};

class QvRingBufferStress : public testing::TestWithParam<StressCase> {};

TEST_P(QvRingBufferStress, EveryRecordArrivesWholeAndInOrder) {
  const StressCase c = GetParam();
  QvRingBuffer ring(c.ringSize, 16, c.batchBytes);

  std::thread writer([&] {
    uint64_t random = 0x9E3779B97F4A7C15ull;
    for (uint32_t seq = 0; seq < c.records; ++seq) {
      unsigned int size = unsigned(sizeof(Record) + NextRandom(random) % (c.maxRecord - sizeof(Record) + 1));
      uint64_t seed = NextRandom(random) | 1;
      for (;;) {
        QvRingBuffer::AllocationContext ctx(ring, size);
        Record* r = static_cast<Record*>(ctx.GetAllocation());
        if (ctx.GetAllocatedSize() < size) {
          *r = Record{kSkip, ctx.GetAllocatedSize(), 0};
          continue;
        }
        *r = Record{seq, size, seed};
        FillPayload(reinterpret_cast<uint8_t*>(r + 1), size - unsigned(sizeof(Record)), seed);
        break;
      }
    }
    ring.Publish();
  });

  uint32_t expected = 0, bad = 0;
  while (expected < c.records && bad == 0) {
    void* data;
    unsigned int size;
    if (!ring.BeginRead(data, size)) continue;
    uint8_t* p = static_cast<uint8_t*>(data);
    for (unsigned int used = 0; used < size && bad == 0;) {
      Record r;
      memcpy(&r, p + used, sizeof r);
      if (r.nSequence != kSkip) {
        if (r.nSequence != expected ||
            !PayloadMatches(p + used + sizeof r, r.nSize - unsigned(sizeof r), r.nSeed))
          bad = expected + 1;
        ++expected;
      }
      ring.FinishRead(r.nSize);
      used += (r.nSize + 15) & ~15u;
    }
  }
  writer.join();
  EXPECT_EQ(bad, 0u) << "record " << bad - 1 << " arrived damaged or out of order";
  EXPECT_EQ(expected, c.records);
}

INSTANTIATE_TEST_SUITE_P(Rings, QvRingBufferStress,
                         testing::Values(StressCase{0x40000, 4096, 1000000, 0},  // the render ring
                                         StressCase{1024, 512, 300000, 0},       // nearly always full
                                         StressCase{0x40000, 4096, 1000000, 0x1000},
                                         // handed over only when the writer has to wait
                                         StressCase{1024, 512, 300000, 0x100000}),
                         [](const testing::TestParamInfo<StressCase>& info) {
                           return "Ring" + std::to_string(info.param.ringSize) + "Max" +
                                  std::to_string(info.param.maxRecord) + "Batch" +
                                  std::to_string(info.param.batchBytes);
                         });

}  // namespace
