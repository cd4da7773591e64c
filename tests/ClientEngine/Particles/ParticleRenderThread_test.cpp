// Particles with a rendering thread: the emitter's vertices travel through the command ring in
// its draw command and are uploaded and drawn on the rendering thread.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>

#include "ClientEngine/Particles/ParticleRender.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/View/RenderView.h"
#include "support/BackEndTest.h"
#include "support/FontFiles.h"
#include "support/ParticleRenderKit.h"
#include "support/ParticleTestKit.h"

using namespace nsQV;

namespace {

// The font fixture starts the renderer the way the shell does; the particles add their content.
using ParticleThreadTest = FontRendererTest;

TEST_F(ParticleThreadTest, SpritesQueuedInTheRingAreDrawnOnTheRenderingThread) {
  qvtest::WriteParticleContent(m_dir);
  StartRenderer(true);
  ASSERT_NE(g_nRenderingThreadID, g_nMainThreadID);
  RenderView* pView = Renderer::GetDefaultRenderView();
  ASSERT_NE(pView, nullptr);

  TestParticleOwner owner;
  auto e = qvtest::MakeSprites(&owner, 3);
  for (int i = 0; i < 3; ++i) {
    e->GetLiveParticle(i).cColor = Color(1, 0, 0, 1);
    e->GetLiveParticle(i).vPosition = Vec3(float(i - 1), 0, 0);
  }
  Matrix4 matView, matProj, matViewProj;
  BuildViewMatrixRH(matView, Vec3(0, 0, 3), Vec3(0, 0, 0), Vec3(0, 1, 0));
  BuildPerspProjMatrixFovRH(matProj, 0.1f, 100.0f, 1.0f, float(qvtest::kGLViewWidth) / qvtest::kGLViewHeight);
  Matrix4_Multiply(matProj, matView, matViewProj);
  for (int frame = 0; frame < 3; ++frame) {
    pView->AttachCameraData(Vec3(0, 0, 3), matViewProj, matView, matProj);
    SubmitEmmiterDraw(pView, e.get(), 0.5f);
    Renderer::IssueRendering();
  }
  Renderer::WaitRenderComplete();
  e.reset();
  Renderer::Unit();
  qvtest::GetGLView()->MakeCurrent();
  qvtest::GetGLView()->BindDrawable();
  const int cy = qvtest::kGLViewHeight / 2;
  const int nStep = int(qvtest::kGLViewHeight / 2 / std::tan(0.5f) / 3.0f);  // pixels per world unit at z = 0
  for (int i = -1; i <= 1; ++i)
    EXPECT_TRUE(qvtest::Near(qvtest::ReadPixel(qvtest::kGLViewWidth / 2 + i * nStep, cy), qvtest::RGBA{255, 0, 0, 255}, 2)) << i;
  EXPECT_EQ(qvtest::ReadPixel(2, 2), (qvtest::RGBA{0, 0, 0, 0}));
}

}  // namespace
