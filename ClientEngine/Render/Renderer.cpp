/*
 * Starts and shuts down the renderer and hands each frame from the main thread to the render side.
 * Init brings up the thread and back end, IssueRendering or DiscardFrame queues a frame, Reset
 * queues a device change, and Unit takes everything down. The threads share the view list and
 * display mode; waiting on g_renderCommandFence keeps the main thread from changing them under a
 * running frame. Views, fonts, interface and particles are reached through g_RendererHooks.
 */
#include "ClientEngine/Render/Renderer.h"

#include <algorithm>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/DrawBatchPool.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/Render/RenderStateDesc.h"
#include "ClientEngine/Render/ShaderParameters.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

Renderer* g_pRenderer = nullptr;
DisplayMode g_DisplayMode;
// Written on the render side by InitRendererCmd and read after the fence wait. While it is false,
// IssueRendering, DiscardFrame and Reset do nothing.
bool g_bInitRenderer = false;
std::vector<RenderView*> g_renderViews;
RenderView* g_pDefautlRenderView = nullptr;
unsigned g_RenderViewID = 1;

// Set only while PerformanceRendering works on a view, and null between views.
RenderView* g_pCurRenderView = nullptr;
DrawBatch* g_pCurDrawBatch = nullptr;
QvRenderTarget* g_pCurSceneRT = nullptr;
// SetFrameGlobals rewrites the view, projection, eye, camera and size globals for each view, so
// they describe the view being drawn. It leaves g_matWorld alone.
Matrix4 g_matWiewProj;
Matrix4 g_matWiew;
Matrix4 g_matProj;
Matrix4 g_matWorld;
Vec3 g_vEyePos{0, 0, 0};
Vec3 g_vCameraRight{0, 0, 0};
Vec3 g_vCameraUp{0, 0, 0};
Vec3 g_vCameraDir{0, 0, 0};
Vec4 g_vScreenSize{0, 0, 0, 0};
Vec4 g_vUIResolution{0, 0, 0, 0};

SRendererHooks g_RendererHooks;

namespace {

// Init ran to its end; Unit undoes it once.
bool s_bRendererStarted = false;

class InitRendererCmd final : public TRenderCommand<InitRendererCmd> {
 public:
  // The result goes into a global for Init to read after its wait. RI_Init takes the mode by
  // reference, so it can adjust g_DisplayMode itself.
  void Execute() { g_bInitRenderer = RI_Init(g_DisplayMode); }
};

class UnitRendererCmd final : public TRenderCommand<UnitRendererCmd> {
 public:
  void Execute() { RI_Unit(); }
};

class IssueRenderingCommand final : public TRenderCommand<IssueRenderingCommand> {
 public:
  // Pending GPU objects are released last, once the draws that may use them have been issued.
  void Execute() {
    QV_CHECK_RENDERING_THREAD();
    Renderer::BeginRender();
    Renderer::PerformanceRendering();
    Renderer::EndRender();
    QvDeviceResource::ReleasePendingDeviceResources();
  }
};

class DiscardFrameCommand final : public TRenderCommand<DiscardFrameCommand> {
 public:
  // Drops what the main thread recorded without drawing it, and returns the batches to their pools
  // as EndRender does.
  void Execute() {
    QV_CHECK_RENDERING_THREAD();
    for (RenderView* pView : g_renderViews) CallRendererHook(g_RendererHooks.DiscardRenderViewFrame, pView);
    RecycleDrawBatches();
    QvDeviceResource::ReleasePendingDeviceResources();
  }
};

// The mode travels by value: a later Reset may change g_DisplayMode while this one still runs.
class DeviceResetCommand final : public TRenderCommand<DeviceResetCommand> {
 public:
  explicit DeviceResetCommand(const DisplayMode& mode) : m_Mode(mode) {}
  // OnReset takes a non-const reference, so any change it makes to the mode stays in this copy and
  // does not reach g_DisplayMode.
  void Execute() {
    if (g_pRenderer) Renderer::OnReset(m_Mode);
  }

 private:
  DisplayMode m_Mode;
};

class ReleaseDeviceResourcesCommand final : public TRenderCommand<ReleaseDeviceResourcesCommand> {
 public:
  void Execute() {
    QV_CHECK_RENDERING_THREAD();
    QvDeviceResource::ReleasePendingDeviceResources();
  }
};

// One round trip through the render side: its queued GPU releases done, the resource objects
// released one or two rounds ago deleted.
void ReleaseRound() {
  EnqueueRenderCommand<ReleaseDeviceResourcesCommand>();
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  // Safe to delete only after the wait, when the render side has run the queued releases.
  QvDeviceResource::ReleaseAllPreFramePendingResources();
}

// Reads the camera axes from the rows of the view matrix. The camera looks along its negative z
// axis, hence the negated third row: an identity view gives right (1,0,0), up (0,1,0) and
// direction (0,0,-1).
void SetFrameGlobals(const SRenderViewFrame& frame) {
  g_matWiew = frame.matView;
  g_matProj = frame.matProj;
  g_matWiewProj = frame.matViewProj;
  g_vEyePos = frame.vEyePos;
  const float* m = frame.matView._v;
  g_vCameraRight = Vec3(m[0], m[1], m[2]);
  g_vCameraUp = Vec3(m[4], m[5], m[6]);
  g_vCameraDir = Vec3(-m[8], -m[9], -m[10]);
  const float fWidth = static_cast<float>(frame.nWidth);
  const float fHeight = static_cast<float>(frame.nHeight);
  // The last two components are the size of one pixel: 800 by 600 gives (800, 600, 0.00125,
  // 0.00167). The frame's size must not be zero.
  g_vScreenSize = Vec4(fWidth, fHeight, 1.0f / fWidth, 1.0f / fHeight);
  // A missing hook or a side that is not positive falls back to the screen size, which also avoids
  // dividing by zero.
  const Vec2 vUI = g_RendererHooks.GetUIResolution ? g_RendererHooks.GetUIResolution() : Vec2(0, 0);
  g_vUIResolution = vUI.x > 0 && vUI.y > 0 ? Vec4(vUI.x, vUI.y, 1.0f / vUI.x, 1.0f / vUI.y) : g_vScreenSize;
}

}  // namespace

// The pool hook is called here, so g_RendererHooks must be filled before the first call to
// CreateRenderer or GetRenderer.
Renderer::Renderer() {
  CreateParameterBuilders();
  CallRendererHook(g_RendererHooks.CreateDrawBatchPools);
}

Renderer::~Renderer() { CallRendererHook(g_RendererHooks.DestroyDrawBatchPools); }

Renderer* Renderer::CreateRenderer() {
  if (!g_pRenderer) g_pRenderer = new Renderer;
  return g_pRenderer;
}

Renderer* Renderer::GetRenderer() { return CreateRenderer(); }

// Unit comes first because the render side may still use the draw batch pools that the destructor
// gives up.
void Renderer::DestoryRenderer() {
  Unit();
  delete g_pRenderer;
  g_pRenderer = nullptr;
}

const char* Renderer::RendererName() { return RI_Name(); }

// Once started, further calls return true and ignore the mode. The caller's mode is copied and not
// written back. After a failure, Unit still has to stop a rendering thread started here.
bool Renderer::Init(DisplayMode& mode) {
  if (s_bRendererStarted) return true;
  g_DisplayMode = mode;
  // Must precede the hooks below, since state objects they create are measured against these
  // defaults.
  RI_InitStateDesc(g_DefaultBlendDesc, g_DefaultDepthStencilDesc, g_DefaultRasterizerDesc);

  if (g_DisplayMode.bMultiRendering && !g_pThread) {
    if (StartRenderingThread()) {
      WriteLog("ClientInfo", "Enable multi thread rendering!");
    } else {
      WriteLog("ClientInfo", "Failed to Create rendering thread! Disable the multi thread rending!");
    }
  }
  // Covers both a thread that was not requested and one that failed to start. The calling thread
  // then takes the render side's role, so it must be the main thread.
  if (!g_pThread) {
    g_DisplayMode.bMultiRendering = false;
    g_nRenderingThreadID = OS_GetCurrentThreadID();
    QV_ASSERT(g_nRenderingThreadID == g_nMainThreadID);
  }

  // The wait makes g_bInitRenderer final before it is tested.
  EnqueueRenderCommand<InitRendererCmd>();
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  if (!g_bInitRenderer) {
    WriteLog("ClientInfo", "Initailize [%s] failed!!!", RI_Name());
    return false;
  }

  WriteLog("ClientInfo", "Back buffer size is width = %d, height = %d", static_cast<int>(g_DisplayMode.nWidth),
           static_cast<int>(g_DisplayMode.nHeight));
  g_pDefautlRenderView = CreateRenderView(g_DisplayMode.hRenderWnd, static_cast<int>(g_DisplayMode.nWidth),
                                          static_cast<int>(g_DisplayMode.nHeight));
  CallRendererHook(g_RendererHooks.InitDrawUtility);
  CallRendererHook(g_RendererHooks.InitFonts);
  CallRendererHook(g_RendererHooks.InitParticles, 2000, 2000);
  CallRendererHook(g_RendererHooks.InitUISystem);
  // Set only at the very end, so that Unit takes its short path after a failed start.
  s_bRendererStarted = true;
  WriteLog("ClientInfo", "Initailize [%s] success!!!", RI_Name());
  return true;
}

// Takes things down in dependency order: the last frame finishes, views and systems let go of
// their resources, the GPU objects are freed, and only then do the back end and the thread stop.
void Renderer::Unit() {
  if (!s_bRendererStarted) {
    // After a failed start only resources released since and the rendering thread are left.
    if (g_nRenderingThreadID == -1) return;
    // Release rounds need a running render side, so they come before the thread stops.
    WaitAllResourceRelease();
    StopRenderingThread();
    return;
  }
  QV_CHECK_MAIN_THREAD();
  g_renderCommandFence.Wait(0);
  ReleaseRound();

  if (g_pDefautlRenderView) {
    // Removed from the list before it is destroyed, so that the list never holds a dangling
    // pointer.
    g_renderViews.erase(std::remove(g_renderViews.begin(), g_renderViews.end(), g_pDefautlRenderView),
                        g_renderViews.end());
    CallRendererHook(g_RendererHooks.DestroyRenderView, g_pDefautlRenderView);
    g_pDefautlRenderView = nullptr;
  }
  CallRendererHook(g_RendererHooks.ReleaseAllRenderTargets);
  CallRendererHook(g_RendererHooks.UnitDrawUtility);
  CallRendererHook(g_RendererHooks.UnitFonts);
  CallRendererHook(g_RendererHooks.UnitParticles);
  CallRendererHook(g_RendererHooks.UnitUISystem);
  CallRendererHook(g_RendererHooks.ReleaseAllResources);
  // The systems above have only handed over their resources; the GPU objects must be gone before
  // RI_Unit runs.
  WaitAllResourceRelease();

  EnqueueRenderCommand<UnitRendererCmd>();
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  g_bInitRenderer = false;
  s_bRendererStarted = false;
  StopRenderingThread();
  CallRendererHook(g_RendererHooks.CheckResourceLeak);
}

RenderView* Renderer::CreateRenderView(void* hWnd, int nWidth, int nHeight) {
  if (!g_RendererHooks.CreateRenderView) return nullptr;
  // The render side walks the view list while it renders a frame; let it finish first.
  if (g_bMultiThreadRendering.load(std::memory_order_relaxed)) g_renderCommandFence.Wait(0);
  RenderView* pView = g_RendererHooks.CreateRenderView(g_RenderViewID, hWnd, nWidth, nHeight);
  if (!pView) return nullptr;
  // Each id is a single bit: successive views get 1, 2, 4 and so on. A failed creation uses up
  // none.
  g_RenderViewID <<= 1;
  g_renderViews.push_back(pView);
  return pView;
}

std::vector<RenderView*>& Renderer::GetRenderViews() { return g_renderViews; }
RenderView* Renderer::GetDefaultRenderView() { return g_pDefautlRenderView; }
RenderView* Renderer::GetCurRenderingRenderView() { return g_pCurRenderView; }

void Renderer::WaitRenderComplete() { g_renderCommandFence.Wait(0); }

void Renderer::WaitAllResourceRelease() {
  QV_CHECK_MAIN_THREAD();
  while (QvDeviceResource::HasPendingReleaseResource()) ReleaseRound();
  // One more round, because resource objects can outlive their GPU release by a round before they
  // are deleted.
  ReleaseRound();
}

// The interface and fonts are recorded before the fence wait, so with a rendering thread this work
// overlaps the drawing of the previous frame.
void Renderer::IssueRendering() {
  QV_CHECK_MAIN_THREAD();
  if (!g_bInitRenderer) return;
  CallRendererHook(g_RendererHooks.PrepareRenderUISystem);
  for (RenderView* pView : g_renderViews) {
    CallRendererHook(g_RendererHooks.RenderUISystem, pView);
    CallRendererHook(g_RendererHooks.RenderFonts, pView);
  }
  // At most one frame is under way. Once the previous one has ended, objects it may have used can
  // be deleted and the next frame queued.
  g_renderCommandFence.Wait(0);
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  EnqueueRenderCommand<IssueRenderingCommand>();
  // Begun after the command, so that the next wait covers this frame.
  g_renderCommandFence.BeginFence();
}

void Renderer::DiscardFrame() {
  QV_CHECK_MAIN_THREAD();
  if (!g_bInitRenderer) return;
  // Paced, fenced and releasing like a rendered frame: the render side walks the views
  // meanwhile, whoever changes the view list waits on the fence first, and released resources
  // do not pile up while rendering is off.
  g_renderCommandFence.Wait(0);
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  EnqueueRenderCommand<DiscardFrameCommand>();
  g_renderCommandFence.BeginFence();
}

void Renderer::BeginRender() {
  QV_CHECK_RENDERING_THREAD();
  // The previous frame's batches have been recycled, so a pointer kept from it must not be taken
  // for the current batch.
  g_pCurDrawBatch = nullptr;
}

// Particle vertices are uploaded once before the first view and their buffer usage is reset after
// the last, so all views draw from the same data.
void Renderer::PerformanceRendering() {
  QV_CHECK_RENDERING_THREAD();
  CallRendererHook(g_RendererHooks.UploadParticleVertexData);
  for (RenderView* pView : g_renderViews) {
    g_pCurRenderView = pView;
    SRenderViewFrame frame;
    // The globals must be set between fetching the frame and rendering the view, or drawing would
    // see the previous view's camera.
    CallRendererHook(g_RendererHooks.GetRenderViewFrame, pView, frame);
    SetFrameGlobals(frame);
    CallRendererHook(g_RendererHooks.RenderRenderView, pView);
    g_pCurRenderView = nullptr;
  }
  CallRendererHook(g_RendererHooks.ResetParticleVBUsage);
}

void Renderer::EndRender() {
  QV_CHECK_RENDERING_THREAD();
  // Batches go back only after every view has been drawn.
  RecycleDrawBatches();
}

// Ignores a size with either side at 32 or less, such as 32 by 600, and windows other than the
// renderer's own. Unless forced, an unchanged windowed size does nothing.
void Renderer::Reset(unsigned long nWidth, unsigned long nHeight, void* hWnd, bool bFullScreen, bool bForce) {
  if (nWidth <= 32 || nHeight <= 32) return;
  QV_CHECK_MAIN_THREAD();
  // Without a started back end there is no render side to reset.
  if (!g_bInitRenderer) return;
  g_renderCommandFence.Wait(0);
  if (hWnd != g_DisplayMode.hRenderWnd) return;
  // In full screen the stored mode stays as it is, but the views, fonts and device are still reset
  // below.
  if (!g_DisplayMode.bFullScreen) {
    if (!bForce) {
      if (nWidth == g_DisplayMode.nWidth && nHeight == g_DisplayMode.nHeight) return;
      if (nWidth <= 200 && nHeight <= 200) {
        g_DisplayMode.nWidth = 200;
        g_DisplayMode.nHeight = 200;
        return;
      }
    }
    g_DisplayMode.nWidth = static_cast<uint32_t>(nWidth);
    g_DisplayMode.nHeight = static_cast<uint32_t>(nHeight);
    g_DisplayMode.bFullScreen = bFullScreen;
  }
  // The mode is updated before these hooks run, because they receive no size of their own.
  for (RenderView* pView : g_renderViews) CallRendererHook(g_RendererHooks.OnSizeRenderView, pView);
  CallRendererHook(g_RendererHooks.ResetAllFonts);
  CallRendererHook(g_RendererHooks.ResetUISystem);
  // Pooled render targets live in the resource table, which belongs to the main thread.
  CallRendererHook(g_RendererHooks.ReleaseAllRenderTargets);
  EnqueueRenderCommand<DeviceResetCommand>(g_DisplayMode);
}

// Resources are released before the device is processed and recreated only if that succeeds. On
// failure they stay released and the error is logged.
void Renderer::OnReset(DisplayMode& mode) {
  QV_CHECK_RENDERING_THREAD();
  QvDeviceResource::ReleaseAllNDMResources();
  if (RI_ProcessDeviceLost(mode)) {
    QvDeviceResource::RecreateAllNDMResources();
  } else {
    WriteLog("ClientError", "Failed to process Device lost!");
  }
}

}  // namespace nsQV
