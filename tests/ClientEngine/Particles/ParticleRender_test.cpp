// Particle rendering with the renderer started on the GL view, single-threaded: the vertices
// emitters write, where their batches land in the shared buffers, what does not fit, and a red
// sprite drawn through the sample game's particle shaders.
#include "ClientEngine/Particles/ParticleRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Particles/DeEmmiters.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/View/DrawBatch.h"
#include "ClientEngine/View/RenderView.h"
#include "support/ParticleTestKit.h"
#include "support/StartedRenderer.h"
#include "support/BackEndTest.h"
#include "support/ParticleRenderKit.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

// The fixture holds the emitters itself, so an emitter stays alive while a test submits, uploads
// or renders its batches. Particle content is written only after the base SetUp, because it goes
// into m_dir and the emitters made later rely on it.
class ParticleRenderTest : public StartedRendererTest {
 protected:
  void SetUp() override {
    StartedRendererTest::SetUp();
    qvtest::WriteParticleContent(m_dir);
    m_pView = Renderer::GetDefaultRenderView();
    ASSERT_NE(m_pView, nullptr);
  }
  void TearDown() override {
    // As a member the vector would otherwise be destroyed after TearDown. Clearing it here lets
    // the emitters go while everything the base set up still stands.
    m_vEmmiters.clear();
    StartedRendererTest::TearDown();
  }

  DeEmmiterSprite* Sprites(int n) {
    // The vector owns the emitter and the caller gets a plain pointer. That pointer survives later
    // calls, because growing the vector moves the unique_ptr and not the emitter.
    m_vEmmiters.push_back(qvtest::MakeSprites(&m_owner, n));
    return static_cast<DeEmmiterSprite*>(m_vEmmiters.back().get());
  }

  // A camera at (0, 0, 3) looking at the origin.
  void LookFromFront() {
    Matrix4 matView, matProj, matViewProj;
    BuildViewMatrixRH(matView, Vec3(0, 0, 3), Vec3(0, 0, 0), Vec3(0, 1, 0));
    // The vertical angle is 1 radian, so at distance 3 the view reaches 3 * tan(0.5), about 1.64
    // units, above and below the origin.
    BuildPerspProjMatrixFovRH(matProj, 0.1f, 100.0f, 1.0f, float(qvtest::kGLViewWidth) / qvtest::kGLViewHeight);
    Matrix4_Multiply(matProj, matView, matViewProj);
    m_pView->AttachCameraData(Vec3(0, 0, 3), matViewProj, matView, matProj);
  }

  TestParticleOwner m_owner;
  std::vector<std::unique_ptr<ParticleEmmiterBase>> m_vEmmiters;
  RenderView* m_pView = nullptr;
};

TEST_F(ParticleRenderTest, SpriteVerticesCarryCornersClampedColoursAndTheParticlesUV) {
  DeEmmiterSprite* e = Sprites(2);
  ParticleData& p = e->GetLiveParticle(0);
  p.vPosition = Vec3(1, 2, 3);
  p.vSize = Vec3(2, 4, 1);
  p.fRotation = 0.5f;
  p.cColor = Color(1.0f, 0.5f, 0.0f, 1.0f);
  p.tmUV = QuatTransform(Vec3(0.5f, 0.25f, 0), Quat::IDENTITY, Vec3(0.5f, 0.5f, 1));  // one cell of a sheet
  // Each channel leaves the range differently: 2 is cut to 255, -1 and NaN both become 0, and 0.5
  // stays in range as 127.
  e->GetLiveParticle(1).cColor = Color(2.0f, -1.0f, std::nanf(""), 0.5f);
  SpriteVertex v[8];
  // The return value counts sprites, not vertices: two sprites of four vertices fill v exactly.
  ASSERT_EQ(UpdateRenderContent(*e, 3.0f, v), 2);
  // The transform scales by 0.5 and then adds (0.5, 0.25). Corner 0 starts with v = 1, which gives
  // 0.25 + 1 * 0.5 = 0.75, and corner 2 starts with v = 0, which gives 0.25.
  const float kUV[4][2] = {{0.5f, 0.75f}, {1.0f, 0.75f}, {0.5f, 0.25f}, {1.0f, 0.25f}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // All four vertices carry the particle's centre, so the corner number in w is needed to tell
    // them apart.
    EXPECT_EQ(v[k].w, float(k));
    EXPECT_EQ(Vec3(v[k].x, v[k].y, v[k].z), Vec3(1, 2, 3));
    // The scale argument 3 multiplies the size (2, 4, 1) and leaves position and rotation alone.
    EXPECT_EQ(v[k].vSize, Vec3(6, 12, 3));
    EXPECT_EQ(v[k].fRotation, 0.5f);
    // Red sits in the lowest byte and alpha in the highest. Half of 255 is 127.5, which is cut to
    // 127 (0x7F) and not rounded up.
    EXPECT_EQ(v[k].color, 0xFF007FFFu);  // bytes 255, 127, 0, 255
    EXPECT_FLOAT_EQ(v[k].u, kUV[k][0]);
    EXPECT_FLOAT_EQ(v[k].v, kUV[k][1]);
  }
  EXPECT_EQ(v[4].color, 0x7F0000FFu);  // 255, 0, 0, 127
}

TEST_F(ParticleRenderTest, TrailVerticesFlipVAndSlideByTheAccumulator) {
  DeEmmiterTrail trail(&m_owner, 0.0f, 30.0f, false, false);
  trail.SetSpawnRate(ConstFloat(2.0f));
  trail.SetLife(ConstFloat(10.0f));
  trail.Create();
  trail.SetPlayState(AS_PLAY);
  TailVertex v[8];
  for (int k = 1; k <= 3; ++k) {
    // The two points are the trail's edges at y = 0 and y = 1. Moving both by one unit a step lets
    // x tell which step a node came from.
    trail.SetFollowPostion(Vec3(float(k), 0, 0), Vec3(float(k), 1, 0));
    trail.Update(0.25f);
    // One node has no second one to span a strip with, so it must yield nothing to draw.
    if (trail.GetNodeCount() == 1) {
      EXPECT_EQ(UpdateRenderContent(trail, v), 0);
    }
  }
  ASSERT_EQ(trail.GetNodeCount(), 2);
  ASSERT_EQ(UpdateRenderContent(trail, v), 2);
  // The accumulator is read after the last Update, so it is the same value the vertices were
  // written with. Nodes lie 0.5 apart in v, and the shift is the accumulator's share of that step:
  // node 0 gets 1 - fShift, node 1 gets 0.5 - fShift.
  const float fShift = trail.m_fSpawnAccumulator * 0.5f;
  EXPECT_EQ(Vec3(v[0].x, v[0].y, v[0].z), Vec3(3, 0, 0));  // newest first
  EXPECT_EQ(Vec3(v[3].x, v[3].y, v[3].z), Vec3(1, 1, 0));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].w, 1.0f);
    EXPECT_FLOAT_EQ(v[i].u, float(i % 2));
    EXPECT_FLOAT_EQ(v[i].v, 1.0f - (float(i / 2) * 0.5f + fShift));
  }
}

TEST_F(ParticleRenderTest, BatchesLandInTurnAndWhatDoesNotFitDrawsNothing) {
  DeEmmiterSprite* a = Sprites(10);
  DeEmmiterSprite* b = Sprites(5);
  DeEmmiterSprite* hidden = Sprites(3);
  hidden->SetVisible(false);
  for (ParticleEmmiterBase* e : {static_cast<ParticleEmmiterBase*>(a), static_cast<ParticleEmmiterBase*>(b),
                                 static_cast<ParticleEmmiterBase*>(hidden)})
    SubmitEmmiterDraw(m_pView, e, 1.0f);
  // The hidden emitter leaves neither an entry nor bytes: 10 + 5 sprites are counted, not 18.
  ASSERT_EQ(g_SpriteVertexDatas.size(), 2u);
  EXPECT_EQ(g_nUploadSpriteGPUBufferSize, 15 * kSpriteBytes);
  DrawBatch* pA = g_SpriteVertexDatas[0].pBatch;
  DrawBatch* pB = g_SpriteVertexDatas[1].pBatch;
  UploadParticleVertexDataToGPU();
  UploadParticleVertexDataToGPU();  // a second upload in the frame finds nothing left to copy
  EXPECT_EQ(pA->nVertexOffset, 0u);
  EXPECT_EQ(pA->nIndexOffset, 0u);
  // The second batch starts after the first one's 10 sprites: 10 * 4 = 40 vertices and 10 * 6 = 60
  // indices.
  EXPECT_EQ(pB->nVertexOffset, 40u);
  EXPECT_EQ(pB->nIndexOffset, 60u);
  EXPECT_EQ(pB->numIndices, 30u);
  // A null pData marks the entry as copied, which is why the second upload skips it and the
  // offsets above stay put.
  EXPECT_EQ(g_SpriteVertexDatas[1].pData, nullptr);
  // No frame is rendered in this test, so the queues have to be emptied by hand before the next
  // round.
  ResetParticleVBUsageSize();
  EXPECT_TRUE(g_SpriteVertexDatas.empty());

  // Room for 12 sprites: the second emitter's batch is dropped, nothing is written past the end.
  ASSERT_TRUE(InitParticleRender(12, 2));
  // The first 10 sprites fit into 12. The next 5 would end at 15, so that batch is dropped whole
  // and not cut to the 2 that remain.
  SubmitEmmiterDraw(m_pView, a, 1.0f);
  SubmitEmmiterDraw(m_pView, b, 1.0f);
  pA = g_SpriteVertexDatas[0].pBatch;
  pB = g_SpriteVertexDatas[1].pBatch;
  testing::internal::CaptureStdout();
  UploadParticleVertexDataToGPU();
  const std::string strLog = testing::internal::GetCapturedStdout();
  EXPECT_NE(strLog.find("ClientError"), std::string::npos) << strLog;
  EXPECT_EQ(pA->numIndices, 60u);
  // The dropped batch stays in the queue with its counts at zero, so the pointer is still good and
  // a draw of it would cover nothing.
  EXPECT_EQ(pB->numIndices, 0u);
  EXPECT_EQ(pB->numPrimitive, 0u);
  ResetParticleVBUsageSize();
}

TEST_F(ParticleRenderTest, InitRefusesCapacitiesItCannotServe) {
  struct {
    int nSprites, nTailNodes;
    bool bOk;
  } const kCases[] = {{0, 2, false}, {1, 1, false}, {1, 0, false}, {16385, 2, false}, {1, 2, true}, {16384, 2, true}};
  // 16384 sprites of four vertices make 65536, as many as 16-bit indices can tell apart, and one
  // sprite more is refused. A trail needs two nodes to have a section. Each call comes on top of
  // buffers that may already exist.
  for (const auto& c : kCases) {
    EXPECT_EQ(InitParticleRender(c.nSprites, c.nTailNodes), c.bOk) << c.nSprites << " " << c.nTailNodes;
    if (c.bOk) {
      // n nodes in a row have n - 1 sections between them, so a capacity of 2 nodes takes the
      // bytes of one.
      EXPECT_EQ(g_nTailSpriteVBSize, uint32_t(c.nTailNodes - 1) * kTailNodeBytes);
    }
  }
  // Without buffers nothing is submitted.
  UnitParticleRender();
  SubmitEmmiterDraw(m_pView, Sprites(1), 1.0f);
  EXPECT_TRUE(g_SpriteVertexDatas.empty());
}

TEST_F(ParticleRenderTest, ARedSpriteLightsTheCentreOfTheView) {
  DeEmmiterSprite* e = Sprites(1);
  ASSERT_NE(e->GetMaterial(), nullptr);
  e->GetLiveParticle(0).cColor = Color(1, 0, 0, 1);
  e->GetLiveParticle(0).vSize = Vec3(1, 1, 1);
  LookFromFront();
  SubmitEmmiterDraw(m_pView, e, 1.0f);
  Renderer::IssueRendering();
  // The pixels may be read only once the frame is complete.
  Renderer::WaitRenderComplete();
  const int cx = qvtest::kGLViewWidth / 2, cy = qvtest::kGLViewHeight / 2;
  EXPECT_TRUE(qvtest::Near(ReadPixel(cx, cy), RGBA{255, 0, 0, 255}, 2)) << ::testing::PrintToString(ReadPixel(cx, cy));
  // The sprite of size 1 stays well inside the 1.64 units the view reaches, so a pixel near the
  // corner must keep the empty background.
  EXPECT_EQ(ReadPixel(2, 2), (RGBA{0, 0, 0, 0}));
  EXPECT_TRUE(g_SpriteVertexDatas.empty());  // the frame reset the queues
}

}  // namespace
