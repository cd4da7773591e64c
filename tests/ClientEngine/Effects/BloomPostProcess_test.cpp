// Bloom: the sample tables, then the pass with the sample shaders over a view whose scene is a
// white square drawn with debug lines into its frame buffer, composited onto the GL view.
#include "ClientEngine/Effects/BloomPostProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ClientEngine/Effects/DrawUtility.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/View/FrameBuffer.h"
#include "ClientEngine/View/RenderTarget.h"
#include "ClientEngine/View/RenderView.h"
#include "support/SampleShaders.h"
#include "support/StartedRenderer.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

TEST(BloomTables, OffsetsAndWeights) {
  float offsets[16];
  Vec4 weights[16];
  for (int i = 0; i < 16; ++i) offsets[i] = 99.0f, weights[i] = Vec4(99, 99, 99, 99);
  GetSampleOffsets_Bloom(128, offsets, weights, 3.0f, 1.25f);
  const double g0 = 1.0 / std::sqrt(18.0 * 3.14159265358979);
  EXPECT_NEAR(weights[0].x, g0, 1e-6);
  EXPECT_NEAR(weights[0].x, 0.132981, 1e-6);
  EXPECT_NEAR(weights[1].x, 0.157243, 1e-6);
  EXPECT_EQ(offsets[0], 0.0f);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_FLOAT_EQ(offsets[k], float(k) / 128.0f) << k;
    EXPECT_FLOAT_EQ(offsets[7 + k], -float(k) / 128.0f) << k;
    EXPECT_NEAR(weights[k].x, 1.25 * g0 * std::exp(-k * k / 18.0), 1e-6) << k;
    EXPECT_EQ(weights[7 + k].y, weights[k].y) << k;
  }
  for (int k = 0; k < 15; ++k) EXPECT_EQ(weights[k].w, 1.0f) << k;
  EXPECT_EQ(offsets[15], 99.0f) << "tap 15 is left alone";
  EXPECT_EQ(weights[15].x, 99.0f);

  Vec2 grid[9];
  GetSampleOffsets_DownScale3x3(512, 384, grid);
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) {
      EXPECT_FLOAT_EQ(grid[3 * (i + 1) + (j + 1)].x, float(j) / 512.0f);
      EXPECT_FLOAT_EQ(grid[3 * (i + 1) + (j + 1)].y, float(i) / 384.0f);
    }
}

constexpr int kSide = 128;

class BloomTest : public StartedRendererTest {
 protected:
  void SetUp() override {
    StartedRendererTest::SetUp();
    qvtest::InstallSampleShaders(m_dir, {"Line.fsh", "Line.vsh", "2DLine.vsh", "BloomGather.fsh", "BloomGather.vsh",
                                         "BloomFilter.fsh", "BloomBlend.fsh"});
    m_pView = Renderer::CreateRenderView(nullptr, kSide, kSide);
    ASSERT_NE(m_pView, nullptr);
    m_pView->SetClearColor(Color(0, 0, 0, 1));
    m_pView->SetViewport(0, 0, kSide, kSide);
    m_pView->AttachCameraData(Vec3(0, 0, 0), Matrix4::Identity, Matrix4::Identity, Matrix4::Identity);
    FrameBuffer* pFB = new FrameBuffer();
    QvRenderTarget* pColor = Renderer::RequireRenderTarget(kSide, kSide, DEFMT_A8R8G8B8, RT_RENDERTARGET, true);
    QvRenderTarget* pDepth = Renderer::RequireRenderTarget(kSide, kSide, DEFMT_D16, RT_DEPTHSTENCIL, false);
    ASSERT_TRUE(pColor && pDepth);
    pFB->AttachRenderTarget(pColor, pDepth);
    m_pView->AttachFrameBuffer(pFB);
    Renderer::GetDefaultRenderView()->SetClearColor(Color(0, 0, 0, 1));
    DrawUtility::Enable(true);
  }
  void TearDown() override {
    DrawUtility::Unit();
    StartedRendererTest::TearDown();
  }
  // The white square of pixels 56..71 each way, one 3D line per row, then a frame.
  void Frame(bool bSquare) {
    for (int r = 56; bSquare && r < 72; ++r) {
      const float y = (float(r) + 0.5f) / 64.0f - 1.0f;
      DrawUtility::DrawLine(Vec3(56.0f / 64 - 1, y, 0), Vec3(72.0f / 64 - 1, y, 0), 0xffffffff, 0xffffffff);
    }
    DrawUtility::UploadGPU(m_pView);
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
  }
  // A frame buffer whose colour target is made outside the pool, at exactly the size.
  bool AttachOwnSceneTarget(int width, int height) {
    QvRenderTarget* pColor = new QvRenderTarget(1);
    if (!pColor->Create(width, height, DEFMT_A8R8G8B8, RT_RENDERTARGET, true)) {
      pColor->Release();
      return false;
    }
    FrameBuffer* pFB = new FrameBuffer();
    pFB->AttachRenderTarget(pColor, nullptr);
    pColor->Release();
    m_pView->AttachFrameBuffer(pFB);
    return true;
  }
  RenderView* m_pView = nullptr;
};

TEST_F(BloomTest, AGlowFallsOffAroundABrightSquare) {
  m_pView->EnableBloom(true);
  Frame(true);
  EXPECT_EQ(ReadPixel(64, 64), (RGBA{255, 255, 255, 255}));
  const RGBA near = ReadPixel(75, 64), mid = ReadPixel(84, 64), far = ReadPixel(5, 110);
  EXPECT_GT(near.r, mid.r);
  EXPECT_GT(mid.r, 0);
  EXPECT_EQ(near.r, near.g);
  EXPECT_EQ(far, (RGBA{0, 0, 0, 255}));

  // Blur off: the bright pass is still added, but only just around the square.
  m_pView->EnableBloom(false);
  Frame(true);
  EXPECT_EQ(ReadPixel(64, 64), (RGBA{255, 255, 255, 255}));
  EXPECT_EQ(ReadPixel(84, 64), (RGBA{0, 0, 0, 255}));
  EXPECT_GT(ReadPixel(73, 64).r, 0);
}

TEST_F(BloomTest, ADarkFrameStaysDarkAndTheTargetsGoBack) {
  m_pView->EnableBloom(true);
  Frame(false);
  const size_t nTargets = g_vRenderTargets.size();
  for (int i = 0; i < 3; ++i) Frame(false);
  EXPECT_EQ(g_vRenderTargets.size(), nTargets) << "both bloom targets are recycled every frame";
  for (int y = 0; y < 120; y += 7)
    for (int x = 0; x < kSide; x += 7) ASSERT_EQ(ReadPixel(x, y), (RGBA{0, 0, 0, 255})) << x << "," << y;
}

// 2D lines come after the pass on the same view; the pass's quads must not disturb their draw.
TEST_F(BloomTest, TwoDLinesAfterThePassStillDraw) {
  m_pView->EnableBloom(true);
  DrawUtility::Draw2DLine(Vec2(0, 20.5f), Vec2(128, 20.5f), 0xff00, 0xff00);
  Frame(true);
  EXPECT_EQ(ReadPixel(10, kSide - 21), (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(ReadPixel(64, 64), (RGBA{255, 255, 255, 255}));
}

TEST_F(BloomTest, AViewWithoutAFrameBufferSkipsThePass) {
  RenderView* pDefault = Renderer::GetDefaultRenderView();
  pDefault->SetClearColor(Color(0, 0, 1, 1));
  pDefault->EnableBloom(true);
  m_pView->AttachFrameBuffer(nullptr);
  testing::internal::CaptureStdout();
  Frame(false);
  Frame(false);
  const std::string strLog = testing::internal::GetCapturedStdout();
  EXPECT_EQ(strLog.find("Bloom needs"), strLog.rfind("Bloom needs")) << "said once: " << strLog;
  EXPECT_NE(strLog.find("[ClientError] Bloom needs the view's scene in a render texture"), std::string::npos)
      << strLog;
}

TEST_F(BloomTest, MissingShadersLeaveTheViewWithoutBloom) {
  m_dir.WriteFile("Shaders/GLES/BloomBlend.fsh", "not a shader");
  testing::internal::CaptureStdout();
  m_pView->EnableBloom(true);
  m_pView->EnableBloom(true);
  Frame(true);
  testing::internal::GetCapturedStdout();
  // The scene stays in the frame buffer; the GL view keeps its clear colour.
  EXPECT_EQ(ReadPixel(64, 64), (RGBA{0, 0, 0, 255}));
}

}  // namespace

namespace {

// The sizes follow the scene target (one of its own: the pool would round it), and the pool
// rounds the bloom targets up.
TEST_F(BloomTest, AFrameBufferOf1024By768GivesBloomTargetsOf128By96) {
  ASSERT_TRUE(AttachOwnSceneTarget(1024, 768));
  m_pView->EnableBloom(true);
  Frame(false);
  EXPECT_EQ(DownsampledSizeX, 128);
  EXPECT_EQ(DownsampledSizeY, 96);
  QvRenderTarget* pBloom = Renderer::RequireRenderTarget(128, 96, DEFMT_A8R8G8B8, RT_RENDERTARGET, true);
  ASSERT_NE(pBloom, nullptr);
  EXPECT_EQ(pBloom->m_width, 128);
  EXPECT_EQ(pBloom->m_height, 128);
  Renderer::RecycleRenderTarget(pBloom);
}

// A 1280 x 720 scene of its own gives 160 x 90 bloom targets, which the pool rounds to 256 x 128:
// the glow must still land around the bright square (scene pixels 72..87 by 52..67).
TEST_F(BloomTest, TheGlowFollowsTheSceneWhenThePoolRoundsTheBloomTargets) {
  ASSERT_TRUE(AttachOwnSceneTarget(1280, 720));
  m_pView->SetViewport(0, 0, 1280, 720);
  m_pView->EnableBloom(true);
  for (int r = 52; r < 68; ++r) {
    const float y = (float(r) + 0.5f) / 360.0f - 1.0f;
    DrawUtility::DrawLine(Vec3(72.0f / 640 - 1, y, 0), Vec3(88.0f / 640 - 1, y, 0), 0xffffffff, 0xffffffff);
  }
  Frame(false);
  EXPECT_EQ(DownsampledSizeX, 160);
  EXPECT_EQ(DownsampledSizeY, 90);
  EXPECT_EQ(ReadPixel(80, 60), (RGBA{255, 255, 255, 255}));
  const RGBA near = ReadPixel(94, 60), mid = ReadPixel(110, 60), above = ReadPixel(80, 76);
  EXPECT_GT(near.r, mid.r);
  EXPECT_GT(mid.r, 0);
  EXPECT_EQ(near.r, near.g);
  EXPECT_GT(above.r, 0);
}

}  // namespace
