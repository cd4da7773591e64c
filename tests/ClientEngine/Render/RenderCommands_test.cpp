// Render commands in place, through the ring with a reader on this thread, and through the ring
// with the rendering thread running. No GL: the commands only count.
#include "ClientEngine/Render/RenderCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using namespace nsQV;

// Render side only: the next sequence number expected and a running checksum.
struct SRenderSideLog {
  uint32_t nNext = 0;
  uint64_t nChecksum = 0;
  uint32_t nOutOfOrder = 0;
  bool bAllOnRenderingThread = true;
};
SRenderSideLog g_Log;
std::atomic<int> g_nFinished{0};
std::atomic<int> g_nDestroyed{0};

// A sequence-numbered command with N payload bytes derived from its number.
template <unsigned N>
class SequenceCmd final : public TRenderCommand<SequenceCmd<N>> {
 public:
  explicit SequenceCmd(uint32_t nSeq) : m_nSeq(nSeq) {
    for (unsigned i = 0; i < N; ++i) m_Payload[i] = static_cast<uint8_t>(nSeq * 31 + i);
  }
  ~SequenceCmd() override { g_nDestroyed.fetch_add(1, std::memory_order_relaxed); }
  void Execute() {
    if (OS_GetCurrentThreadID() != g_nRenderingThreadID) g_Log.bAllOnRenderingThread = false;
    QV_CHECK_RENDERING_THREAD();
    if (m_nSeq != g_Log.nNext) ++g_Log.nOutOfOrder;
    g_Log.nNext = m_nSeq + 1;
    for (unsigned i = 0; i < N; ++i) g_Log.nChecksum = g_Log.nChecksum * 1099511628211ull + m_Payload[i];
  }
  void Finished() override { g_nFinished.fetch_add(1, std::memory_order_relaxed); }

 private:
  uint32_t m_nSeq;
  uint8_t m_Payload[N];
};

// Sizes from a single word to a few hundred bytes, and one that crosses the ring's end often.
void SubmitMixed(uint32_t nSeq) {
  switch (nSeq % 5) {
    case 0: EnqueueRenderCommand<SequenceCmd<1>>(nSeq); break;
    case 1: EnqueueRenderCommand<SequenceCmd<24>>(nSeq); break;
    case 2: EnqueueRenderCommand<SequenceCmd<100>>(nSeq); break;
    case 3: EnqueueRenderCommand<SequenceCmd<250>>(nSeq); break;
    default: EnqueueRenderCommand<SequenceCmd<1000>>(nSeq); break;
  }
}

class RenderCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nMainThreadID = OS_GetCurrentThreadID();
    g_nRenderingThreadID = g_nMainThreadID;
    g_Log = SRenderSideLog();
    g_nFinished = 0;
    g_nDestroyed = 0;
  }
  void TearDown() override {
    StopRenderingThread();
    g_bMultiThreadRendering = false;
  }
};

// The result of one mixed run: everything in order on the render side.
SRenderSideLog RunMixed(uint32_t nCommands) {
  g_Log = SRenderSideLog();
  for (uint32_t i = 0; i < nCommands; ++i) {
    SubmitMixed(i);
    if (i % 1000 == 999) {
      g_renderCommandFence.BeginFence();
      g_renderCommandFence.Wait(0);
    }
  }
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  return g_Log;
}

TEST_F(RenderCommandsTest, InPlaceRunsAtOnceAndFinishes) {
  EnqueueRenderCommand<SequenceCmd<8>>(0u);
  EXPECT_EQ(g_Log.nNext, 1u);
  EXPECT_EQ(g_nFinished.load(), 1);
  EXPECT_EQ(g_nDestroyed.load(), 1);
  g_renderCommandFence.BeginFence();
  EXPECT_EQ(g_renderCommandFence.GetNumPending(), 0);
  g_renderCommandFence.Wait(0);
}

TEST_F(RenderCommandsTest, RenderingThreadRunsTheSameAsInPlace) {
  constexpr uint32_t kCommands = 100000;
  const SRenderSideLog inPlace = RunMixed(kCommands);
  EXPECT_EQ(g_nFinished.load(), static_cast<int>(kCommands));

  ASSERT_TRUE(StartRenderingThread());
  EXPECT_NE(g_nRenderingThreadID, g_nMainThreadID);
  EXPECT_EQ(g_nRenderingThreadID, g_pThread->GetThreadID());
  g_nFinished = 0;
  g_nDestroyed = 0;
  const SRenderSideLog threaded = RunMixed(kCommands);
  // The reader destroys what it ran and never calls Finished.
  EXPECT_EQ(g_nFinished.load(), 0);
  EXPECT_EQ(g_nDestroyed.load(), static_cast<int>(kCommands));

  EXPECT_EQ(threaded.nNext, kCommands);
  EXPECT_EQ(threaded.nOutOfOrder, 0u);
  EXPECT_TRUE(threaded.bAllOnRenderingThread);
  EXPECT_EQ(threaded.nChecksum, inPlace.nChecksum);
  EXPECT_TRUE(inPlace.bAllOnRenderingThread);

  testing::internal::CaptureStdout();
  StopRenderingThread();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientInfo] Exit the rendering thread!!\n");
  EXPECT_EQ(g_pThread, nullptr);
  EXPECT_EQ(g_nRenderingThreadID, g_nMainThreadID);
  EXPECT_FALSE(g_bMultiThreadRendering);
  // In place again, with the thread checks passing on the main thread.
  EnqueueRenderCommand<SequenceCmd<8>>(kCommands);
  EXPECT_EQ(g_Log.nNext, kCommands + 1);
}

// Commands go over to the rendering thread a batch at a time, and all of them at a fence.
TEST_F(RenderCommandsTest, TheRenderingThreadIsHandedBatchesAndFences) {
  using Cmd = SequenceCmd<20>;
  static_assert(sizeof(Cmd) == 32, "a ring step of its own size");
  constexpr int kPerBatch = static_cast<int>(kRenderCommandBatchSize / sizeof(Cmd));
  ASSERT_TRUE(StartRenderingThread());
  auto destroyedAfterAWhile = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return g_nDestroyed.load();
  };
  uint32_t nSeq = 0;
  for (int i = 1; i < kPerBatch; ++i) EnqueueRenderCommand<Cmd>(nSeq++);
  EXPECT_EQ(destroyedAfterAWhile(), 0);
  EnqueueRenderCommand<Cmd>(nSeq++);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_nDestroyed.load() < kPerBatch && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(g_nDestroyed.load(), kPerBatch);
  EnqueueRenderCommand<Cmd>(nSeq++);
  EXPECT_EQ(destroyedAfterAWhile(), kPerBatch);
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  EXPECT_EQ(g_nDestroyed.load(), kPerBatch + 1);
}

std::atomic<bool> g_bGateOpen{false};
std::atomic<bool> g_bGatePassed{false};

class GateCmd final : public TRenderCommand<GateCmd> {
 public:
  void Execute() {
    while (!g_bGateOpen.load()) std::this_thread::yield();
    g_bGatePassed = true;
  }
};

TEST_F(RenderCommandsTest, FenceWaitsForTheFrameInFlight) {
  ASSERT_TRUE(StartRenderingThread());
  EnqueueRenderCommand<GateCmd>();
  g_renderCommandFence.BeginFence();
  EXPECT_EQ(g_renderCommandFence.GetNumPending(), 1);
  std::atomic<bool> bOpened{false};
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    bOpened = true;
    g_bGateOpen = true;
  });
  g_renderCommandFence.Wait(0);
  EXPECT_TRUE(bOpened.load());
  EXPECT_TRUE(g_bGatePassed.load());
  EXPECT_EQ(g_renderCommandFence.GetNumPending(), 0);
  opener.join();
}

// A command of exactly 4096 bytes and one of 16, to walk the write position to a chosen place.
class PageCmd final : public TRenderCommand<PageCmd> {
 public:
  void Execute() { s_pRanAt = reinterpret_cast<uintptr_t>(this); }
  static uintptr_t s_pRanAt;  // an address, not a pointer: in place it names a dead object

 private:
  uint8_t m_Bytes[4096 - sizeof(void*)] = {};
};
class WordCmd final : public TRenderCommand<WordCmd> {
 public:
  void Execute() {}

 private:
  uint32_t m_nWord = 0;
};
class BigCmd final : public TRenderCommand<BigCmd> {
 public:
  void Execute() { s_pRanAt = reinterpret_cast<uintptr_t>(this); }
  static uintptr_t s_pRanAt;  // an address, not a pointer: in place it names a dead object

 private:
  uint8_t m_Bytes[64 - sizeof(void*)] = {};
};
uintptr_t BigCmd::s_pRanAt = 0;
uintptr_t PageCmd::s_pRanAt = 0;

// A command that takes its Exec from another command's TRenderCommand would be stepped over at
// the other's size: it does not compile as a submission.
class BaseCmd : public TRenderCommand<BaseCmd> {
 public:
  void Execute() {}
};
class DerivedCmd final : public BaseCmd {
  uint8_t m_Extra[64] = {};
};
class ForeignCmd final : public TRenderCommand<BaseCmd> {};

template <class Cmd, class = void>
struct CanSubmit : std::false_type {};
template <class Cmd>
struct CanSubmit<Cmd, std::void_t<decltype(EnqueueRenderCommand<Cmd>())>> : std::true_type {};

TEST(RenderCommands, OnlyCommandsSizedAsThemselvesCanBeSubmitted) {
  EXPECT_TRUE(CanSubmit<BaseCmd>::value);
  EXPECT_TRUE(CanSubmit<WordCmd>::value);
  EXPECT_FALSE(CanSubmit<DerivedCmd>::value);
  EXPECT_FALSE(CanSubmit<ForeignCmd>::value);
  EXPECT_FALSE(CanSubmit<SkipRenderCommand>::value);
}

// The reader on this thread: hands it what was submitted and runs it.
bool Drain() {
  g_RenderCommandBuffer.Publish();
  return ExecuteRenderCommands(g_RenderCommandBuffer);
}

// Pages until one lands below its predecessor: that one sits at the ring's start.
uintptr_t WrapToRingStart() {
  uintptr_t nPrevious = 0;
  for (;;) {
    EnqueueRenderCommand<PageCmd>();
    Drain();
    if (nPrevious && PageCmd::s_pRanAt < nPrevious) return PageCmd::s_pRanAt;
    nPrevious = PageCmd::s_pRanAt;
  }
}

// Reads one command by hand: its address and what its Exec returns.
uintptr_t ReadOne(unsigned& nBytes, bool& bSkip) {
  void* pData = nullptr;
  unsigned nSize = 0;
  g_RenderCommandBuffer.Publish();
  if (!g_RenderCommandBuffer.BeginRead(pData, nSize)) return 0;
  RenderCommand* pCommand = static_cast<RenderCommand*>(pData);
  bSkip = dynamic_cast<SkipRenderCommand*>(pCommand) != nullptr;
  nBytes = pCommand->Exec();
  pCommand->~RenderCommand();
  g_RenderCommandBuffer.FinishRead(nBytes);
  return reinterpret_cast<uintptr_t>(pData);
}

class RingTailTest : public RenderCommandsTest, public ::testing::WithParamInterface<unsigned> {};

// With the write position k x 16 bytes before the end, a 64-byte command goes to the ring's start
// behind a skip command of exactly k x 16 bytes, unless it fits.
TEST_P(RingTailTest, CommandThatDoesNotFitWrapsBehindASkip) {
  static_assert(sizeof(PageCmd) == 4096 && sizeof(WordCmd) == 16 && sizeof(BigCmd) == 64, "sizes");
  const unsigned k = GetParam();
  // A reader on this thread: the ring carries the commands, nothing runs until drained.
  g_bMultiThreadRendering = true;
  const uintptr_t nStart = WrapToRingStart();
  unsigned nUsed = sizeof(PageCmd);
  const unsigned nTarget = kRenderCommandBufferSize - k * 16;
  while (nTarget - nUsed >= sizeof(PageCmd)) {
    EnqueueRenderCommand<PageCmd>();
    nUsed += sizeof(PageCmd);
    Drain();
  }
  while (nUsed < nTarget) {
    EnqueueRenderCommand<WordCmd>();
    nUsed += sizeof(WordCmd);
  }
  Drain();

  EnqueueRenderCommand<BigCmd>();
  unsigned nBytes = 0;
  bool bSkip = false;
  const uintptr_t nFirst = ReadOne(nBytes, bSkip);
  EXPECT_EQ(nFirst, nStart + nTarget);
  if (k * 16 < sizeof(BigCmd)) {
    EXPECT_TRUE(bSkip);
    EXPECT_EQ(nBytes, k * 16);
    EXPECT_EQ(ReadOne(nBytes, bSkip), nStart);
    EXPECT_FALSE(bSkip);
    EXPECT_EQ(BigCmd::s_pRanAt, nStart);
  } else {
    EXPECT_FALSE(bSkip);
    EXPECT_EQ(BigCmd::s_pRanAt, nFirst);
  }
  EXPECT_EQ(nBytes, sizeof(BigCmd));
  EXPECT_FALSE(Drain());
}

INSTANTIATE_TEST_SUITE_P(TailSizes, RingTailTest, ::testing::Values(1u, 2u, 3u, 4u, 7u));

}  // namespace
