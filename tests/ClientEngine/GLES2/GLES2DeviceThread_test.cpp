// The back end driven from the main thread while a rendering thread owns the GL context:
// programs, state objects and samplers are built on the render side through the command ring.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Render/RendererHooks.h"
#include "support/BackEndTest.h"

using namespace nsQV;

namespace {

class RenderThreadTest : public BackEndTest {
 protected:
  void SetUp() override {
    BackEndTest::SetUp();
    g_RendererHooks.MakeRenderContextCurrent = [] { qvtest::GetGLView()->MakeCurrent(); };
    g_RendererHooks.ReleaseRenderContext = [] { qvtest::GetGLView()->ClearCurrent(); };
    ASSERT_TRUE(StartRenderingThread());
  }
  void TearDown() override {
    StopRenderingThread();
    // The releases queued for the rendering thread's next frame, then the objects themselves.
    QvDeviceResource::ReleasePendingDeviceResources();
    g_RendererHooks = SRendererHooks();
    BackEndTest::TearDown();
  }

  static void Sync() {
    g_renderCommandFence.BeginFence();
    g_renderCommandFence.Wait(0);
  }
};

// Render-side steps of a frame that samples with a sampler state.
class ApplySamplerCmd final : public TRenderCommand<ApplySamplerCmd> {
 public:
  explicit ApplySamplerCmd(SamplerState* pState) : m_pState(pState) {}
  void Execute() { RI_SetState(*m_pState); }

 private:
  SamplerState* m_pState;
};

std::atomic<bool> s_bGateReached{false};
std::atomic<bool> s_bGateOpen{false};

class GateCmd final : public TRenderCommand<GateCmd> {
 public:
  void Execute() {
    s_bGateReached = true;
    while (!s_bGateOpen) std::this_thread::yield();
  }
};

// The wrap mode a texture on unit 0 gets from the unit's sampler.
class SampleWrapCmd final : public TRenderCommand<SampleWrapCmd> {
 public:
  explicit SampleWrapCmd(GLint* pWrap) : m_pWrap(pWrap) {}
  void Execute() {
    const unsigned nTexture = RI_CreateTexture(2, 2, 0, DEFMT_A8R8G8B8, 0, TT_2D, false, RT_NONE);
    RI_SetTexture(0, TT_2D, nTexture, true);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m_pWrap);
    RI_RestoreTexture(0, TT_2D, nTexture, true);
    RI_DestroyTexture(nTexture);
  }

 private:
  GLint* m_pWrap;
};

}  // namespace

// A sampler state deleted on the main thread while the frame in flight samples with it: the
// handle goes on the render side, after that frame.
TEST_F(RenderThreadTest, ASamplerDeletedOnTheMainThreadLastsForTheFrameInFlight) {
  SamplerStateInfo slot{"Tex", ANY_SHADER, 0};
  SamplerState* pSampler = new SamplerState(&slot);
  SSamplerDesc clamp;
  clamp.AddressU = TEXTURE_ADDRESS_CLAMP;
  pSampler->AttachSampler(clamp);
  EnqueueRenderCommand<ApplySamplerCmd>(pSampler);
  EnqueueRenderCommand<GateCmd>();
  GLint nWrap = 0;
  EnqueueRenderCommand<SampleWrapCmd>(&nWrap);
  g_renderCommandFence.BeginFence();
  while (!s_bGateReached) std::this_thread::yield();
  delete pSampler;
  s_bGateOpen = true;
  Sync();
  EXPECT_EQ(nWrap, GL_CLAMP_TO_EDGE);
}

TEST_F(RenderThreadTest, ProgramsStatesAndSamplersAreBuiltOnTheRenderSide) {
  ASSERT_NE(g_nRenderingThreadID, g_nMainThreadID);
  SProgramReflection reflection;
  unsigned nProgram = RI_CompileShader(qvtest::kSolidVS, qvtest::kSolidFS, reflection);
  EXPECT_NE(nProgram, 0u);
  ASSERT_EQ(reflection.vUniforms.size(), 1u);
  EXPECT_EQ(reflection.vUniforms[0].strName, "uColor");

  SBlendDesc blend;
  blend.BlendEnable[0] = true;
  blend.SrcBlend = BLEND_SRCALPHA;
  QvBlendState* pBlend = CreateState(blend);
  SamplerStateInfo slot{"Tex", ANY_SHADER, 0};
  SamplerState* pSampler = new SamplerState(&slot);
  SSamplerDesc sampler;
  pSampler->AttachSampler(sampler);
  sampler.AddressU = TEXTURE_ADDRESS_CLAMP;
  pSampler->AttachSampler(sampler);
  Sync();
  EXPECT_TRUE(pBlend->m_handle.bBlend);
  EXPECT_EQ(pBlend->m_handle.nCount, 1);
  ASSERT_NE(pSampler->m_handle, nullptr);
  EXPECT_EQ(pSampler->m_handle->nCount, 1);

  pBlend->Release();
  pSampler->Release();
  Sync();
  StopRenderingThread();
  EXPECT_TRUE(glIsProgram(nProgram));
  m_vPrograms.push_back(nProgram);
  QvDeviceResource::ReleasePendingDeviceResources();
  EXPECT_EQ(pSampler->m_handle, nullptr);
}
