// Render commands: the one way work crosses from the main thread to the render side. A command
// carries its payload by value. With rendering single-threaded it is built on the caller's stack
// and runs at once; with a rendering thread it is built in place inside the command ring and runs
// there, in submission order.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "Core/Base/QvAssert.h"
#include "Core/Base/QvRingBuffer.h"
#include "Core/Base/QvThread.h"

// Thread ownership checks: main-thread-only and render-side-only code begins with one of these.
#define QV_CHECK_MAIN_THREAD() QV_ASSERT(::nsQV::OS_GetCurrentThreadID() == ::nsQV::g_nMainThreadID)
#define QV_CHECK_RENDERING_THREAD() \
  QV_ASSERT(::nsQV::OS_GetCurrentThreadID() == ::nsQV::g_nRenderingThreadID)

namespace nsQV {

constexpr unsigned kRenderCommandBufferSize = 0x40000;
constexpr unsigned kRenderCommandAlignment = 16;
// The rendering thread is handed commands in batches of this many bytes, and at each fence.
constexpr unsigned kRenderCommandBatchSize = 0x1000;

// Written on the main thread only; the rendering thread runs while it is set.
extern std::atomic<bool> g_bMultiThreadRendering;
extern QvRingBuffer g_RenderCommandBuffer;

class RenderCommand {
 public:
  // Does the work on the render side and returns the command's own size in bytes, by which the
  // reader steps over it in the ring.
  virtual unsigned Exec() = 0;
  // Runs after Exec only when the command ran in place.
  virtual void Finished() {}
  virtual ~RenderCommand() = default;
};

// The usual command: T::Execute does the work; the size is T's.
template <class T>
class TRenderCommand : public RenderCommand {
 public:
  unsigned Exec() final {
    static_cast<T*>(this)->Execute();
    return sizeof(T);
  }
};

// Fills the ring's tail when a command does not fit before the end; the reader steps over it.
class SkipRenderCommand final : public RenderCommand {
 public:
  explicit SkipRenderCommand(unsigned nBytes) : m_nBytes(nBytes) {}
  unsigned Exec() override { return m_nBytes; }

 private:
  unsigned m_nBytes;
};

// Fills a short tail of the ring with a skip command and commits it.
void SkipRenderCommandBufferTail(QvRingBuffer::AllocationContext& context);

// Builds, runs and destroys a command on the calling thread.
template <class Cmd, class... Args>
void ExecuteRenderCommandInPlace(Args&&... args) {
  Cmd command(std::forward<Args>(args)...);
  command.Exec();
  command.Finished();
}

// Builds a command in the ring, behind a skip command when it does not fit before the end.
template <class Cmd, class... Args>
__attribute__((noinline)) void PlaceRenderCommand(Args&&... args) {
  QvRingBuffer::AllocationContext context(g_RenderCommandBuffer, sizeof(Cmd));
  if (context.GetAllocatedSize() >= sizeof(Cmd)) {
    new (context.GetAllocation()) Cmd(std::forward<Args>(args)...);
    return;
  }
  SkipRenderCommandBufferTail(context);
  QvRingBuffer::AllocationContext wrapped(g_RenderCommandBuffer, sizeof(Cmd));
  new (wrapped.GetAllocation()) Cmd(std::forward<Args>(args)...);
}

// What may be submitted: a TRenderCommand of its own class. A command derived from another one
// would be placed at its own size but stepped over at the other's.
template <class Cmd>
constexpr bool kIsSelfSizedRenderCommand = std::is_base_of<TRenderCommand<Cmd>, Cmd>::value;

// Submits a command of type Cmd built from args (main thread only).
template <class Cmd, class... Args>
inline std::enable_if_t<kIsSelfSizedRenderCommand<Cmd>> EnqueueRenderCommand(Args&&... args) {
  static_assert(alignof(Cmd) <= kRenderCommandAlignment, "ring blocks are 16-byte aligned");
  static_assert(sizeof(Cmd) < kRenderCommandBufferSize, "a command must fit in the ring");
  QV_CHECK_MAIN_THREAD();
  // The ring's bookkeeping stays out of line, so the in-place path is a check and a call.
  if (g_bMultiThreadRendering.load(std::memory_order_relaxed)) {
    PlaceRenderCommand<Cmd>(std::forward<Args>(args)...);
  } else {
    ExecuteRenderCommandInPlace<Cmd>(std::forward<Args>(args)...);
  }
}

// Has the render side run a command from either side: submitted from the main thread, run at
// once on any other (the rendering thread itself, or a thread that never meets the ring).
template <class Cmd, class... Args>
void RunOnRenderSide(Args&&... args) {
  if (OS_GetCurrentThreadID() == g_nMainThreadID) {
    EnqueueRenderCommand<Cmd>(std::forward<Args>(args)...);
  } else {
    ExecuteRenderCommandInPlace<Cmd>(std::forward<Args>(args)...);
  }
}

// Executes every command the ring holds; false when it held none. Render side.
bool ExecuteRenderCommands(QvRingBuffer& ring);

// The rendering thread ("QuorvelEngine Rendering Thread"): runs the ring's commands while
// g_bMultiThreadRendering is set. Start makes it the render side and hands it the GL context
// (false: it could not be made, and everything stays in place); Stop lets it run what was
// submitted, waits for its end and makes the calling main thread the render side again.
extern QvThread* g_pThread;
bool StartRenderingThread();
void StopRenderingThread();
void RenderingThreadMain();

// Counts the frames queued and not yet passed by the render side.
class RenderCommandFence {
 public:
  // Counts one more and queues the command that counts it off, handing the render side every
  // command before it (main thread only).
  void BeginFence();
  // Yields until at most n fences are outstanding (main thread only).
  void Wait(long n) const;
  int32_t GetNumPending() const { return m_nCounter.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> m_nCounter{0};
};

extern RenderCommandFence g_renderCommandFence;

}  // namespace nsQV
