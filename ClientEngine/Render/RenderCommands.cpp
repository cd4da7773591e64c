#include "ClientEngine/Render/RenderCommands.h"

#include <sched.h>

#include <cstdint>

#include "ClientEngine/Render/RendererHooks.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

std::atomic<bool> g_bMultiThreadRendering{false};
QvRingBuffer g_RenderCommandBuffer(kRenderCommandBufferSize, kRenderCommandAlignment, kRenderCommandBatchSize);
RenderCommandFence g_renderCommandFence;
QvThread* g_pThread = nullptr;

namespace {

class FenceCommand final : public TRenderCommand<FenceCommand> {
 public:
  explicit FenceCommand(std::atomic<int32_t>* pCounter) : m_pCounter(pCounter) {}
  void Execute() {
    QV_CHECK_RENDERING_THREAD();
    m_pCounter->fetch_sub(1, std::memory_order_seq_cst);
  }

 private:
  std::atomic<int32_t>* m_pCounter;
};

// The job calls the loop on the new thread, which takes the GL context first.
class QvRenderingJob final : public QvThreadJob {
 public:
  bool Init() override {
    CallRendererHook(g_RendererHooks.MakeRenderContextCurrent);
    return true;
  }
  int Run() override {
    RenderingThreadMain();
    return 0;
  }
  void Stop() override {}
  void Exit() override { CallRendererHook(g_RendererHooks.ReleaseRenderContext); }
};

}  // namespace

void SkipRenderCommandBufferTail(QvRingBuffer::AllocationContext& AllocationContext) {
  QV_ASSERT(AllocationContext.GetAllocatedSize() >= sizeof(SkipRenderCommand));
  new (AllocationContext.GetAllocation()) SkipRenderCommand(AllocationContext.GetAllocatedSize());
  AllocationContext.Commit();
}

bool ExecuteRenderCommands(QvRingBuffer& ring) {
  void* pData = nullptr;
  unsigned nSize = 0;
  if (!ring.BeginRead(pData, nSize)) return false;
  const unsigned nAlignment = ring.GetAlignment();
  do {
    // A readable stretch holds whole commands. They run one after the other and the stretch is
    // handed back at once, which keeps the two threads off each other's positions meanwhile.
    uint8_t* pStretch = static_cast<uint8_t*>(pData);
    unsigned nDone = 0;
    while (nDone < nSize) {
      // The reader destroys what it ran; Finished belongs to commands run in place.
      RenderCommand* pCommand = reinterpret_cast<RenderCommand*>(pStretch + nDone);
      const unsigned nBytes = pCommand->Exec();
      pCommand->~RenderCommand();
      nDone += (nBytes + nAlignment - 1) & ~(nAlignment - 1);
    }
    ring.FinishRead(nDone);
  } while (ring.BeginRead(pData, nSize));
  return true;
}

void RenderCommandFence::BeginFence() {
  QV_CHECK_MAIN_THREAD();
  m_nCounter.fetch_add(1, std::memory_order_seq_cst);
  EnqueueRenderCommand<FenceCommand>(&m_nCounter);
  g_RenderCommandBuffer.Publish();
}

void RenderCommandFence::Wait(long n) const {
  QV_CHECK_MAIN_THREAD();
  while (m_nCounter.load(std::memory_order_seq_cst) > n) sched_yield();
}

void RenderingThreadMain() {
  while (g_bMultiThreadRendering.load(std::memory_order_acquire)) {
    if (!ExecuteRenderCommands(g_RenderCommandBuffer)) sched_yield();
  }
  // What was handed over before the stop still runs here, where it was meant to.
  ExecuteRenderCommands(g_RenderCommandBuffer);
  WriteLog("ClientInfo", "Exit the rendering thread!!");
}

bool StartRenderingThread() {
  // The flag is up before the thread starts, or its loop would end at once.
  g_bMultiThreadRendering.store(true, std::memory_order_release);
  CallRendererHook(g_RendererHooks.ReleaseRenderContext);
  // The thread object stays until Unit has seen the thread end.
  g_pThread = QvThread::CreateThread("QuorvelEngine Rendering Thread", new QvRenderingJob, false, true, 0,
                                     TP_NORMAL);
  if (!g_pThread) {
    g_bMultiThreadRendering.store(false, std::memory_order_release);
    CallRendererHook(g_RendererHooks.MakeRenderContextCurrent);
    return false;
  }
  g_pThread->SetProcessorAffinity(1);
  OS_SetProcessorAffinity(OS_GetCurrentThread(), 2);
  g_nRenderingThreadID = g_pThread->GetThreadID();
  return true;
}

void StopRenderingThread() {
  if (!g_pThread) return;
  g_RenderCommandBuffer.Publish();
  g_bMultiThreadRendering.store(false, std::memory_order_release);
  g_pThread->Kill(true, QvThread::kWaitForever);
  QvThread::DestroyThread(g_pThread);
  g_pThread = nullptr;
  g_nRenderingThreadID = g_nMainThreadID;
  CallRendererHook(g_RendererHooks.MakeRenderContextCurrent);
}

}  // namespace nsQV
