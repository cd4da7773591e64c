// Drawing the user interface on llvmpipe: a layout from the layout tool shows its elements at
// their places, in priority and texture order, in the first view only, within the frame's
// 256-quad buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIRender.h"
#include "ClientEngine/View/RenderView.h"
#include "support/SampleShaders.h"
#include "support/StartedRenderer.h"
#include "support/TextureFiles.h"
#include "support/UIFolderTest.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

constexpr RGBA kBlack{0, 0, 0, 0};
constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kGreen{0, 255, 0, 255};

class UIRenderTest : public StartedRendererTest {
 protected:
  void SetUp() override {
    // The UI shader is made as the renderer starts.
    m_dir.MakeDir("Shaders/GLES/");
    qvtest::InstallSampleShaders(m_dir, {"UI.vsh", "UI.fsh"});
    for (const char* szName : {"White.pvr", "Other.pvr"})
      qvtest::WriteBytes(m_dir, szName, qvtest::PVRFile({qvtest::SolidImage(1, 1, RGBA{255, 255, 255, 255})}));
    StartedRendererTest::SetUp();
    ASSERT_NE(g_pUIShader, nullptr);
  }

  QvUIElement* Layout(const std::string& strText) {
    if (qvtest::MakeLayout(m_dir, strText, "screen.ui") != 0) return nullptr;
    QvUIElement* pScreen = LoadUIElement("screen.ui");
    ActiveUIElement(pScreen, true);
    return pScreen;
  }

  // A textured square of side 1 UI unit at pixel (x, y), below the root.
  static QvUIElement* Cell(float x, float y, const char* szTexture, uint32_t nColor) {
    QvUIElement* pCell = new QvUIElement();
    pCell->SetVertexPos(Vec2(x, -y - 1), Vec2(x + 1, -y));
    SUIPrimitive look;
    for (int k = 0; k < 4; ++k) look.AddVertex(k, SUIVertex{Vec2(0, 0), nColor});
    pCell->AddPrimitive(look);
    pCell->AttachTexture(ResourceDatabase::LoadTexture(szTexture));
    GetUIRoot()->Attach(pCell);
    return pCell;
  }

  static void Frame() {
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
  }
  // A pixel by its place from the top-left corner, as the UI's pixel rectangles count.
  static RGBA Pixel(int x, int yFromTop) { return ReadPixel(x, qvtest::kGLViewHeight - 1 - yFromTop); }
};

TEST_F(UIRenderTest, ElementsShowAtTheirPlacesByPriorityInTheFirstViewOnly) {
  // Green is listed first but draws last: its priority is higher.
  QvUIElement* pScreen = Layout(
      "element Static Screen 0 0 160 120\n"
      "  element Button Green 40 20 100 60 1\n"
      "    texture White.pvr\n"
      "    look 0 0 1 1 0xFF00FF00\n"
      "  end\n"
      "  element Static Red 10 10 50 30\n"
      "    texture White.pvr\n"
      "    look 0 0 1 1 0xFF0000FF\n"
      "  end\n"
      "  element Static Hidden 100 80 150 110\n"
      "    texture White.pvr\n"
      "    look 0 0 1 1 0xFF0000FF\n"
      "  end\n"
      "  element Static Bare 120 10 150 30\n"
      "    look 0 0 1 1 0xFFFFFFFF\n"
      "  end\n"
      "end\n");
  ASSERT_NE(pScreen, nullptr);
  pScreen->FindChild("Hidden")->Active(false);
  // A second view over the bottom-left quarter that keeps what the first drew.
  RenderView* pSecond = Renderer::CreateRenderView(nullptr, qvtest::kGLViewWidth, qvtest::kGLViewHeight);
  ASSERT_NE(pSecond, nullptr);
  pSecond->SetViewport(0, 0, qvtest::kGLViewWidth / 2, qvtest::kGLViewHeight / 2);
  pSecond->SetClearBufferFlag(0);
  Frame();

  struct {
    int x, y;
    RGBA color;
  } const kPoints[] = {
      {10, 10, kRed},    {39, 29, kRed},   {9, 10, kBlack},  {10, 9, kBlack},   // Red's top-left edges
      {45, 25, kGreen},  {99, 59, kGreen}, {100, 59, kBlack}, {99, 60, kBlack},  // Green over Red
      {49, 15, kRed},    {50, 15, kBlack},                                        // Red's right edge
      {120, 90, kBlack},                                                           // inactive
      {130, 20, kBlack},                                                           // no texture
      {15, 66, kBlack},                                                            // second view
  };
  for (const auto& p : kPoints) EXPECT_EQ(Pixel(p.x, p.y), p.color) << p.x << ", " << p.y;
  EXPECT_TRUE(g_mUIBatchPrimitives.empty());
}

TEST_F(UIRenderTest, EffectivePrioritiesAndQuadsFollowTheTreeAndTheCurrentLook) {
  QvUIElement* pScreen = Layout(
      "element Static Screen 0 0 160 120 3\n"
      "  element Button Play 10 20 30 40 -2\n"
      "    texture White.pvr\n"
      "    look 0 0 0.5 1 0xFF0000FF\n"
      "    look 0.5 0 1 1 0xFF00FF00\n"
      "  end\n"
      "end\n");
  ASSERT_NE(pScreen, nullptr);
  QvUIElement* pPlay = pScreen->FindChild("Play");
  pPlay->SetUIState(EUI_Press);
  PrepareRenderUISystem();
  // Screen: the root's 1, + 3 + 1; Play: 5 - 2 + 1.
  ASSERT_EQ(g_mUIBatchPrimitives.size(), 1u);
  ASSERT_EQ(g_mUIBatchPrimitives.count(4), 1u);
  const UIPrimitiveArray& quads = g_mUIBatchPrimitives[4][pPlay->GetTexture()];
  ASSERT_EQ(quads.size(), 1u);
  const SScreenVertex* v = quads[0].vertices;
  EXPECT_EQ((std::vector<float>{v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y}),
            (std::vector<float>{10, -20, 30, -20, 10, -40, 30, -40}));
  EXPECT_EQ(v[1].u, 1.0f);
  EXPECT_EQ(v[0].u, 0.5f);
  EXPECT_EQ(v[3].color, 0xFF00FF00u);

  // Priorities from a file may be anything: the sum stays within 32 bits.
  pScreen->SetRenderPriority(INT32_MAX);
  PrepareRenderUISystem();
  EXPECT_EQ(g_mUIBatchPrimitives.count(INT32_MAX - 1), 1u);

  // A look index past the looks (they shrank under the state) draws nothing.
  pPlay->GetPrimitives().m_vPrimitives.pop_back();
  PrepareRenderUISystem();
  EXPECT_TRUE(g_mUIBatchPrimitives.empty());
  Frame();
}

TEST_F(UIRenderTest, EqualPrioritiesDrawInTextureAddressOrder) {
  TextureBase* pWhite = ResourceDatabase::LoadTexture("White.pvr");
  TextureBase* pOther = ResourceDatabase::LoadTexture("Other.pvr");
  ASSERT_TRUE(pWhite && pOther);
  QvUIElement* pA = Cell(20, 20, "White.pvr", 0xFF0000FF);
  QvUIElement* pB = Cell(20, 20, "Other.pvr", 0xFF00FF00);
  pA->Scale(10, false);
  pB->Scale(10, false);
  Frame();
  EXPECT_EQ(Pixel(20, 20), pWhite < pOther ? kGreen : kRed);
}

TEST_F(UIRenderTest, AFrameDrawsAtMost256QuadsDroppingWholeRuns) {
  // 256 one-pixel cells of one texture fill the buffer exactly.
  std::vector<QvUIElement*> vCells;
  for (int i = 0; i < 256; ++i) vCells.push_back(Cell(float(i % 16), float(i / 16), "White.pvr", 0xFF0000FF));
  Frame();
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(15, 15), kRed);

  // One more: that run is dropped whole, while a run of another texture that fits still draws.
  Cell(16, 0, "White.pvr", 0xFF0000FF);
  Cell(40, 0, "Other.pvr", 0xFF00FF00);
  testing::internal::CaptureStdout();
  Frame();
  const std::string strLog = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Pixel(0, 0), kBlack);
  EXPECT_EQ(Pixel(15, 15), kBlack);
  EXPECT_EQ(Pixel(16, 0), kBlack);
  EXPECT_EQ(Pixel(40, 0), kGreen);
  EXPECT_NE(strLog.find("257 are not drawn"), std::string::npos) << strLog;
}

}  // namespace
