// The renderer front end on the headless GL view, with fake render views and pieces.
#include "ClientEngine/Render/Renderer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/DrawBatchPool.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "support/GLTest.h"

namespace {

using namespace nsQV;

// Stands in for a render view behind an opaque pointer. The hooks cast it back before touching it,
// so no RenderView member may be used on such a pointer.
struct FakeView {
  unsigned nID;
  void* hWnd;
  int nWidth;
  int nHeight;
  SRenderViewFrame frame;
};

RenderView* AsView(FakeView* p) { return reinterpret_cast<RenderView*>(p); }
FakeView* AsFake(RenderView* p) { return reinterpret_cast<FakeView*>(p); }

// What the hooks saw, in order. Render-side hooks write it too; the main side reads it only
// after the frame's fence.
std::vector<std::string> g_Calls;
void Call(const std::string& strWhat) { g_Calls.push_back(strWhat); }
// Builds entries such as "Render 1", so a test can check both the order of the calls and the view
// each one was made for.
std::string ViewCall(const char* szWhat, RenderView* pView) { return szWhat + std::string(" ") + std::to_string(AsFake(pView)->nID); }

// The globals as the view saw them when it rendered.
struct SSeen {
  RenderView* pView = nullptr;
  Vec3 vRight{0, 0, 0}, vUp{0, 0, 0}, vDir{0, 0, 0}, vEye{0, 0, 0};
  Vec4 vScreen{0, 0, 0, 0}, vUI{0, 0, 0, 0};
  float fViewProj0 = 0;
};
SSeen g_Seen;

// Installs the hooks used by the tests. Creating a view and fetching its frame are not recorded,
// so neither appears in the expected call lists.
void InstallHooks() {
  // Starting from an empty set drops hooks that an earlier test replaced or added, such as the UI
  // resolution one.
  g_RendererHooks = SRendererHooks();
  g_RendererHooks.CreateRenderView = [](unsigned nID, void* hWnd, int nWidth, int nHeight) {
    return AsView(new FakeView{nID, hWnd, nWidth, nHeight, SRenderViewFrame()});
  };
  g_RendererHooks.DestroyRenderView = [](RenderView* pView) {
    Call(ViewCall("DestroyView", pView));
    delete AsFake(pView);
  };
  g_RendererHooks.GetRenderViewFrame = [](RenderView* pView, SRenderViewFrame& frame) { frame = AsFake(pView)->frame; };
  g_RendererHooks.RenderRenderView = [](RenderView* pView) {
    Call(ViewCall("Render", pView));
    // Records the global and not the argument, so the test proves that the renderer had set the
    // current view before calling the hook.
    g_Seen.pView = g_pCurRenderView;
    g_Seen.vRight = g_vCameraRight;
    g_Seen.vUp = g_vCameraUp;
    g_Seen.vDir = g_vCameraDir;
    g_Seen.vEye = g_vEyePos;
    g_Seen.vScreen = g_vScreenSize;
    g_Seen.vUI = g_vUIResolution;
    g_Seen.fViewProj0 = g_matWiewProj._v[0];
  };
  g_RendererHooks.OnSizeRenderView = [](RenderView* pView) { Call(ViewCall("OnSize", pView)); };
  g_RendererHooks.DiscardRenderViewFrame = [](RenderView* pView) { Call(ViewCall("Discard", pView)); };
  g_RendererHooks.InitDrawUtility = [] { Call("InitDrawUtility"); };
  g_RendererHooks.UnitDrawUtility = [] { Call("UnitDrawUtility"); };
  g_RendererHooks.InitFonts = [] { Call("InitFonts"); };
  g_RendererHooks.UnitFonts = [] { Call("UnitFonts"); };
  g_RendererHooks.ResetAllFonts = [] { Call("ResetAllFonts"); };
  g_RendererHooks.RenderFonts = [](RenderView* pView) { Call(ViewCall("RenderFonts", pView)); };
  g_RendererHooks.InitParticles = [](int nSprites, int nTails) {
    Call("InitParticles " + std::to_string(nSprites) + " " + std::to_string(nTails));
  };
  g_RendererHooks.UnitParticles = [] { Call("UnitParticles"); };
  g_RendererHooks.UploadParticleVertexData = [] { Call("UploadParticles"); };
  g_RendererHooks.ResetParticleVBUsage = [] { Call("ResetParticles"); };
  g_RendererHooks.InitUISystem = [] { Call("InitUISystem"); };
  g_RendererHooks.UnitUISystem = [] { Call("UnitUISystem"); };
  g_RendererHooks.ResetUISystem = [] { Call("ResetUISystem"); };
  g_RendererHooks.PrepareRenderUISystem = [] { Call("PrepareUI"); };
  g_RendererHooks.RenderUISystem = [](RenderView* pView) { Call(ViewCall("RenderUI", pView)); };
  g_RendererHooks.ReleaseAllRenderTargets = [] { Call("ReleaseAllRenderTargets"); };
  g_RendererHooks.ReleaseAllResources = [] { Call("ReleaseAllResources"); };
  g_RendererHooks.CheckResourceLeak = [] { Call("CheckResourceLeak"); };
  // These two use the real GL view, because the context has to move between threads when rendering
  // runs on its own thread.
  g_RendererHooks.MakeRenderContextCurrent = [] { qvtest::GetGLView()->MakeCurrent(); };
  g_RendererHooks.ReleaseRenderContext = [] { qvtest::GetGLView()->ClearCurrent(); };
}

class RendererTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // Set before any renderer exists, since the thread tests compare the rendering thread's ID
    // with this one.
    g_nMainThreadID = OS_GetCurrentThreadID();
    InstallHooks();
  }
  void TearDown() override {
    // The renderer goes first, while its hooks and the GL view still exist. A test that already
    // called Unit comes through here as well, so stopping twice has to be harmless.
    Renderer::DestoryRenderer();
    // Views made by scripts outlive the renderer; the test owns them.
    for (RenderView* pView : g_renderViews) delete AsFake(pView);
    // Cleared after the deletes so that the next test does not start with dangling pointers in the
    // list.
    g_renderViews.clear();
    GLTest::TearDown();
  }
  // Starts a renderer with a default display mode and then empties the log, so the tests see only
  // the calls that follow the start.
  bool Start(bool bMultiThreaded = false) {
    DisplayMode mode;
    mode.bMultiRendering = bMultiThreaded;
    Renderer::CreateRenderer();
    const bool bStarted = Renderer::Init(mode);
    g_Calls.clear();
    return bStarted;
  }
};

using Calls = std::vector<std::string>;

TEST_F(RendererTest, StartsOnTheDrawableInOrderAndStopsOnce) {
  Renderer::CreateRenderer();
  DisplayMode mode;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Renderer::Init(mode));
  const std::string strLog = testing::internal::GetCapturedStdout();
  EXPECT_EQ(strLog,
            "[ClientInfo] Back buffer size is width = 160, height = 120\n"
            "[ClientInfo] Initailize [OpenGLES2 Renderer] success!!!\n");
  // The size comes from the 160 by 120 drawable. It lands in the global mode, while the caller's
  // own mode keeps its zeros.
  EXPECT_EQ(g_DisplayMode.nWidth, 160u);
  EXPECT_EQ(g_DisplayMode.nHeight, 120u);
  EXPECT_EQ(mode.nWidth, 0u);
  EXPECT_EQ(g_nRenderingThreadID, g_nMainThreadID);
  EXPECT_STREQ(Renderer::RendererName(), "OpenGLES2 Renderer");
  ASSERT_NE(Renderer::GetDefaultRenderView(), nullptr);
  const FakeView* pDefault = AsFake(Renderer::GetDefaultRenderView());
  EXPECT_EQ(pDefault->nID, 1u);
  EXPECT_EQ(pDefault->nWidth, 160);
  EXPECT_EQ(pDefault->nHeight, 120);
  EXPECT_EQ(g_Calls, (Calls{"InitDrawUtility", "InitFonts", "InitParticles 2000 2000", "InitUISystem"}));

  // A second Init reports success but repeats no work, so there is still one view and no new hook
  // call.
  g_Calls.clear();
  EXPECT_TRUE(Renderer::Init(mode));
  EXPECT_TRUE(g_Calls.empty());
  EXPECT_EQ(Renderer::GetRenderViews().size(), 1u);

  Renderer::Unit();
  // Views go before the render targets, the subsystems follow in the order they were started, and
  // the leak check comes last, once the resources have been released.
  EXPECT_EQ(g_Calls, (Calls{"DestroyView 1", "ReleaseAllRenderTargets", "UnitDrawUtility", "UnitFonts", "UnitParticles",
                            "UnitUISystem", "ReleaseAllResources", "CheckResourceLeak"}));
  EXPECT_EQ(Renderer::GetDefaultRenderView(), nullptr);
  EXPECT_TRUE(Renderer::GetRenderViews().empty());
  // After a stop these calls have no effect: the log stays empty and the stored width stays 160
  // instead of becoming 640.
  g_Calls.clear();
  Renderer::Unit();
  Renderer::IssueRendering();
  Renderer::Reset(640, 480, nullptr, false, true);
  EXPECT_TRUE(g_Calls.empty());
  EXPECT_EQ(g_DisplayMode.nWidth, 160u);
}

TEST_F(RendererTest, NothingIsIssuedBeforeAStart) {
  Renderer::CreateRenderer();
  Renderer::IssueRendering();
  Renderer::DiscardFrame();
  Renderer::Reset(640, 480, nullptr, false, true);
  EXPECT_TRUE(g_Calls.empty());
  EXPECT_EQ(g_DisplayMode.nWidth, 0u);
  // With no renderer running, even the fence must stay untouched, since nothing would complete it.
  EXPECT_EQ(g_renderCommandFence.GetNumPending(), 0);
  Renderer::DestoryRenderer();
  EXPECT_TRUE(g_Calls.empty());
}

TEST_F(RendererTest, ViewIdsAreSuccessiveBitsAndRunOut) {
  ASSERT_TRUE(Start());
  std::vector<unsigned> ids{AsFake(Renderer::GetDefaultRenderView())->nID};
  // The default view holds bit 0, so 31 more IDs fit into 32 bits. The last of these 32 creations
  // finds no bit left and gets ID 0, yet the view is still made and listed, giving 33.
  for (int i = 0; i < 32; ++i) ids.push_back(AsFake(Renderer::CreateRenderView(nullptr, 10, 10))->nID);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(ids[i], 1u << i);
  EXPECT_EQ(ids[32], 0u);
  EXPECT_EQ(Renderer::GetRenderViews().size(), 33u);
  EXPECT_EQ(Renderer::GetRenderViews()[0], Renderer::GetDefaultRenderView());
}

TEST_F(RendererTest, AFrameHandsEachViewItsCameraAndSize) {
  ASSERT_TRUE(Start());
  FakeView* pDefault = AsFake(Renderer::GetDefaultRenderView());
  // The camera axes are read from the first three numbers of each row: right is (1, 2, 3), up is
  // (5, 6, 7), and the direction is the third row negated, (-9, -10, -11).
  pDefault->frame.matView = Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1);
  // The 7 in the first element is a marker that tells this matrix apart from an identity.
  pDefault->frame.matViewProj = Matrix4(7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  pDefault->frame.vEyePos = Vec3(4, 5, 6);
  pDefault->frame.nWidth = 200;
  pDefault->frame.nHeight = 100;
  RenderView* pSecond = Renderer::CreateRenderView(nullptr, 50, 50);
  AsFake(pSecond)->frame.nWidth = 50;
  AsFake(pSecond)->frame.nHeight = 50;
  g_Calls.clear();

  Renderer::IssueRendering();
  Renderer::WaitRenderComplete();
  // UI and fonts are gathered for both views before any view renders, and the particle data is
  // uploaded in between. The particle buffers are reset only after the last view.
  EXPECT_EQ(g_Calls, (Calls{"PrepareUI", "RenderUI 1", "RenderFonts 1", "RenderUI 2", "RenderFonts 2", "UploadParticles",
                            "Render 1", "Render 2", "ResetParticles"}));
  // The second view rendered last.
  EXPECT_EQ(g_Seen.pView, pSecond);
  // The last two components are the reciprocals of the size: 1 / 50 is 0.02.
  EXPECT_EQ(g_Seen.vScreen, Vec4(50, 50, 0.02f, 0.02f));
  // The current view is cleared at the end of the frame, so it must not be used outside a view's
  // rendering.
  EXPECT_EQ(g_pCurRenderView, nullptr);

  // g_Seen keeps just the last view rendered, and views render in list order. Swapping them makes
  // the default view last, so its camera can be checked.
  std::swap(g_renderViews[0], g_renderViews[1]);
  g_RendererHooks.GetUIResolution = [] { return Vec2(1024, 768); };
  Renderer::IssueRendering();
  Renderer::WaitRenderComplete();
  EXPECT_EQ(g_Seen.pView, AsView(pDefault));
  EXPECT_EQ(g_Seen.vRight, Vec3(1, 2, 3));
  EXPECT_EQ(g_Seen.vUp, Vec3(5, 6, 7));
  EXPECT_EQ(g_Seen.vDir, Vec3(-9, -10, -11));
  EXPECT_EQ(g_Seen.vEye, Vec3(4, 5, 6));
  EXPECT_EQ(g_Seen.fViewProj0, 7.0f);
  EXPECT_EQ(g_Seen.vScreen, Vec4(200, 100, 1.0f / 200, 1.0f / 100));
  EXPECT_EQ(g_Seen.vUI, Vec4(1024, 768, 1.0f / 1024, 1.0f / 768));
}

// One row of the reset table: the mode before, the arguments of the call, the size that should be
// stored afterwards and whether the device reset should run.
struct SResetCase {
  const char* szName;
  bool bFullScreenBefore;
  unsigned long nWidth, nHeight;
  bool bForeignWindow, bFullScreen, bForce;
  uint32_t nStoredWidth, nStoredHeight;
  bool bResets;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const SResetCase& c, std::ostream* os) { *os << c.szName; }

class RendererResetTest : public RendererTest, public ::testing::WithParamInterface<SResetCase> {};

// A dynamic resource on the reset list shows whether the device reset ran.
class NDMCounter final : public QvDeviceResource {
 public:
  void InitDeviceResourceImpl() override {
    // Joining the list on each initialisation lets the next reset find the object again, because
    // the release takes it off.
    AddNDMResource(this);
    ++m_nInits;
  }
  void ReleaseDeviceResourceImpl() override { RemoveNDMResource(this); }
  int m_nInits = 0;
};

TEST_P(RendererResetTest, FollowsTheResetRules) {
  const SResetCase& c = GetParam();
  ASSERT_TRUE(Start());
  g_DisplayMode.bFullScreen = c.bFullScreenBefore;
  NDMCounter* pCounter = new NDMCounter;
  // The first initialisation counts as 1, so a reset that releases and rebuilds the object brings
  // the count to 2.
  pCounter->InitRenderResource();
  // The address of g_Calls serves as a window pointer that is not the renderer's own. It is only a
  // distinct non-null value.
  Renderer::Reset(c.nWidth, c.nHeight, c.bForeignWindow ? &g_Calls : nullptr, c.bFullScreen, c.bForce);
  EXPECT_EQ(g_DisplayMode.nWidth, c.nStoredWidth);
  EXPECT_EQ(g_DisplayMode.nHeight, c.nStoredHeight);
  if (c.bResets) {
    EXPECT_EQ(g_Calls, (Calls{"OnSize 1", "ResetAllFonts", "ResetUISystem", "ReleaseAllRenderTargets"}));
    EXPECT_EQ(pCounter->m_nInits, 2);
  } else {
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(pCounter->m_nInits, 1);
  }
  pCounter->Release();
}

// Tiny sizes and a foreign window are ignored even when forced. Without force, 150 by 180 is
// stored as 200 by 200 and does not reset, while a forced 150 by 150 is taken as it is. Leaving
// full screen resets even without force, but the stored size stays 160 by 120.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererResetTest,
    ::testing::Values(SResetCase{"NarrowIgnored", false, 32, 500, false, false, true, 160, 120, false},
                      SResetCase{"LowIgnored", false, 500, 31, false, false, true, 160, 120, false},
                      SResetCase{"SmallStoresTheMinimum", false, 150, 180, false, false, false, 200, 200, false},
                      SResetCase{"SameSizeWithoutForce", false, 160, 120, false, false, false, 160, 120, false},
                      SResetCase{"SameSizeForced", false, 160, 120, false, false, true, 160, 120, true},
                      SResetCase{"SmallForced", false, 150, 150, false, false, true, 150, 150, true},
                      SResetCase{"NewSize", false, 640, 480, false, false, false, 640, 480, true},
                      SResetCase{"ForeignWindow", false, 640, 480, true, false, true, 160, 120, false},
                      SResetCase{"FullScreenKeepsTheSize", true, 640, 480, false, false, false, 160, 120, true}),
    [](const ::testing::TestParamInfo<SResetCase>& info) { return std::string(info.param.szName); });

TEST_F(RendererTest, ADiscardedFrameEmptiesTheViewsAndRecyclesThePools) {
  ASSERT_TRUE(Start());
  TDrawBatchPoolManager<int, 4> pool;
  std::set<int*> taken;
  // Eight items from chunks of four fill exactly two chunks.
  for (int i = 0; i < 8; ++i) taken.insert(pool.Require());
  EXPECT_EQ(pool.GetChunkCount(), 2u);
  Renderer::DiscardFrame();
  EXPECT_EQ(g_Calls, (Calls{"Discard 1"}));
  std::set<int*> retaken;
  for (int i = 0; i < 8; ++i) retaken.insert(pool.Require());
  // The same eight pointers come back and the chunk count stays at two, so the items were reused
  // and not allocated anew. Sets are compared because the order of reuse does not matter.
  EXPECT_EQ(retaken, taken);
  EXPECT_EQ(pool.GetChunkCount(), 2u);
}

// A discarded frame walks the view list on the render side: a new view waits until it is done.
TEST_F(RendererTest, ANewViewWaitsForTheDiscardedFrame) {
  ASSERT_TRUE(Start(true));
  // Static, so the hook needs no capture, and atomic, because the rendering thread writes it while
  // the main thread reads it.
  static std::atomic<bool> s_bDiscarded;
  // A static outlives the test body, so it is cleared here in case the test is run repeatedly in
  // one process.
  s_bDiscarded = false;
  g_RendererHooks.DiscardRenderViewFrame = [](RenderView*) {
    // The delay keeps the discard running while the main thread asks for a view. If
    // CreateRenderView did not wait, it would return with the flag still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s_bDiscarded = true;
  };
  Renderer::DiscardFrame();
  Renderer::CreateRenderView(nullptr, 10, 10);
  EXPECT_TRUE(s_bDiscarded);
}

// Resource objects released on the main thread are deleted when the frame after next is issued.
TEST_F(RendererTest, ReleasedResourcesGoWithTheSecondFrame) {
  ASSERT_TRUE(Start());
  struct Watched final : QvDeviceResource {
    explicit Watched(bool& bDeleted) : m_bDeleted(bDeleted) {}
    ~Watched() override { m_bDeleted = true; }
    bool& m_bDeleted;
  };
  bool bDeleted = false;
  (new Watched(bDeleted))->Release();
  Renderer::IssueRendering();
  // One issued frame is not enough, since rendering work from that frame could still refer to the
  // object.
  EXPECT_FALSE(bDeleted);
  Renderer::IssueRendering();
  EXPECT_TRUE(bDeleted);
}

// Stopping deletes what is pending, even resources released by the deletion of others.
TEST_F(RendererTest, StoppingDrainsChainsOfReleases) {
  ASSERT_TRUE(Start());
  struct Link final : QvDeviceResource {
    Link(Link* pNext, int& nDeleted) : m_pNext(pNext), m_nDeleted(nDeleted) {}
    // Deleting one link releases the next, so new pending releases appear while the earlier ones
    // are being drained.
    ~Link() override {
      ++m_nDeleted;
      if (m_pNext) m_pNext->Release();
    }
    Link* m_pNext;
    int& m_nDeleted;
  };
  int nDeleted = 0;
  Link* pChain = nullptr;
  // Each new link holds the one made before it, so releasing the last link starts a chain of five
  // deletions. A single pass over the objects pending at the start would delete just the first.
  for (int i = 0; i < 5; ++i) pChain = new Link(pChain, nDeleted);
  pChain->Release();
  Renderer::Unit();
  EXPECT_EQ(nDeleted, 5);
  EXPECT_FALSE(QvDeviceResource::HasPendingReleaseResource());
}

// A frame's clear goes through the real back end and shows in the presented frame, with the
// commands in place and on the rendering thread.
class ClearColourCmd final : public TRenderCommand<ClearColourCmd> {
 public:
  explicit ClearColourCmd(Color color) : m_Color(color) {}
  void Execute() {
    QV_CHECK_RENDERING_THREAD();
    s_nThread = OS_GetCurrentThreadID();
    RI_SetClearColor(m_Color);
    RI_Clear(CF_COLOR);
  }
  // Static, so the thread ID can still be read after the command has run, without keeping a
  // pointer to the command.
  static int s_nThread;

 private:
  Color m_Color;
};
int ClearColourCmd::s_nThread = 0;

class RendererModeTest : public RendererTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RendererModeTest, AFrameClearsTheDrawable) {
  const bool bMultiThreaded = GetParam();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Start(bMultiThreaded));
  const std::string strStartLog = testing::internal::GetCapturedStdout();
  // Finding the text at position 0 means the log starts with it. The line must be there with a
  // rendering thread and must not lead the log without one.
  EXPECT_EQ(strStartLog.find("[ClientInfo] Enable multi thread rendering!\n") == 0, bMultiThreaded) << strStartLog;
  EXPECT_EQ(g_nRenderingThreadID != g_nMainThreadID, bMultiThreaded);
  // The context can be current on one thread at a time, so with a rendering thread the main thread
  // has given it up.
  EXPECT_EQ(m_pView->IsCurrent(), !bMultiThreaded);
  EXPECT_EQ(g_DisplayMode.nWidth, 160u);

  EnqueueRenderCommand<ClearColourCmd>(Color{0, 0.5f, 1, 1});
  Renderer::IssueRendering();
  Renderer::WaitRenderComplete();
  // Read after the wait, since until then the command may not have run on the other thread.
  EXPECT_EQ(ClearColourCmd::s_nThread, g_nRenderingThreadID);
  testing::internal::CaptureStdout();
  Renderer::Unit();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), bMultiThreaded ? "[ClientInfo] Exit the rendering thread!!\n" : "");
  EXPECT_EQ(g_nRenderingThreadID, g_nMainThreadID);
  EXPECT_FALSE(g_bMultiThreadRendering);
  // Stopping hands the context back to the main thread, which the Present call below depends on.
  ASSERT_TRUE(m_pView->IsCurrent());
  m_pView->Present();
  const std::vector<uint8_t>& frame = m_pView->GetFrame();
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame[0], 0);
  // Half intensity is 0.5 * 255 = 127.5, which may be rounded either way, hence the tolerance of
  // 1.
  EXPECT_NEAR(frame[1], 128, 1);
  EXPECT_EQ(frame[2], 255);
  EXPECT_EQ(frame[3], 255);
}

TEST_P(RendererModeTest, ResetRebuildsOnTheRenderSide) {
  ASSERT_TRUE(Start(GetParam()));
  NDMCounter* pCounter = new NDMCounter;
  pCounter->InitRenderResource();
  Renderer::Reset(640, 480, nullptr, false, false);
  // A second reset right away may not disturb the first one's mode on the render side.
  Renderer::Reset(800, 600, nullptr, false, false);
  // Reset may leave its work queued, so this fence is waited on before the counter is read from
  // the main thread.
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  // One initialisation by the test and one for each of the two resets.
  EXPECT_EQ(pCounter->m_nInits, 3);
  EXPECT_EQ(g_DisplayMode.nWidth, 800u);
  pCounter->Release();
  Renderer::Unit();
  // Checked after Unit, so that the release has gone through in both modes before the list is
  // searched.
  EXPECT_FALSE(QvDeviceResource::IsNDMResource(pCounter));
}

// A frame that is not rendered releases as a rendered one does: the GPU object on the render
// side with the frame, the resource object when the frame after next is issued.
TEST_P(RendererModeTest, DiscardedFramesReleaseResourcesAsRenderedFramesDo) {
  ASSERT_TRUE(Start(GetParam()));
  struct Watched final : QvDeviceResource {
    Watched(bool& bGPUReleased, bool& bDeleted) : m_bGPUReleased(bGPUReleased), m_bDeleted(bDeleted) {}
    ~Watched() override { m_bDeleted = true; }
    void ReleaseDeviceResourceImpl() override {
      m_bGPUReleased = true;
      // The base implementation still has to run; the override just notes that the release took
      // place.
      QvDeviceResource::ReleaseDeviceResourceImpl();
    }
    bool& m_bGPUReleased;
    bool& m_bDeleted;
  };
  // Both kinds of frame go through the same steps, so any difference in how they release shows up
  // as a failure.
  for (void (*pFrame)() : {&Renderer::IssueRendering, &Renderer::DiscardFrame}) {
    bool bGPUReleased = false;
    bool bDeleted = false;
    Watched* pWatched = new Watched(bGPUReleased, bDeleted);
    // Initialising gives the object a render side to release, which the test of plain releases
    // above does without.
    pWatched->InitRenderResource();
    pWatched->Release();
    pFrame();
    Renderer::WaitRenderComplete();
    // The wait comes first because the flag may be written on the rendering thread.
    EXPECT_TRUE(bGPUReleased);
    EXPECT_FALSE(bDeleted);
    pFrame();
    // Checked before the wait, because the object is deleted while the second frame is being
    // issued and not when it completes.
    EXPECT_TRUE(bDeleted);
    // Lets the frame finish before the next pass starts with new flags and another kind of frame.
    Renderer::WaitRenderComplete();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererModeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The names become part of the test names, so they must be unique and
                           // free of spaces.
                           return info.param ? std::string("RenderingThread") : std::string("InPlace");
                         });

}  // namespace
