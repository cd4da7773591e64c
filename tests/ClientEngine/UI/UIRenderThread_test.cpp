// The user interface with a rendering thread: each frame's quads are batched on the main thread,
// travel through the command ring and are uploaded and drawn on the rendering thread, while the
// main thread moves the elements for the next frame.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIRender.h"
#include "ClientEngine/View/RenderView.h"
#include "support/FontFiles.h"
#include "support/SampleShaders.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {

// The text fixture's renderer with a rendering thread, over a folder that also holds the UI
// shaders and a white texture.
class UIRenderThreadTest : public FontRendererTest {
 protected:
  void SetUp() override {
    FontRendererTest::SetUp();
    m_dir.MakeDir("Shaders/GLES/");
    qvtest::InstallSampleShaders(m_dir, {"UI.vsh", "UI.fsh"});
    qvtest::WriteBytes(m_dir, "White.pvr", qvtest::PVRFile({qvtest::SolidImage(1, 1, qvtest::RGBA{255, 255, 255, 255})}));
    StartRenderer(true);
    ASSERT_NE(g_pUIShader, nullptr);
  }
};

TEST_F(UIRenderThreadTest, QuadsBatchedOnTheMainThreadDrawOnTheRenderingThread) {
  ASSERT_NE(g_nRenderingThreadID, g_nMainThreadID);
  TextureBase* pTexture = ResourceDatabase::LoadTexture("White.pvr");
  ASSERT_NE(pTexture, nullptr);
  // Two rows of cells in two colours; each frame moves them one pixel right.
  std::vector<QvUIElement*> vCells;
  for (int i = 0; i < 40; ++i) {
    QvUIElement* pCell = new QvUIElement();
    const float x = float(i % 20) * 4.0f, y = i < 20 ? 10.0f : 30.0f;
    pCell->SetVertexPos(Vec2(x, -y - 10.0f), Vec2(x + 3.0f, -y));
    SUIPrimitive look;
    for (int k = 0; k < 4; ++k) look.AddVertex(k, SUIVertex{Vec2(0, 0), i < 20 ? 0xFF0000FFu : 0xFF00FF00u});
    pCell->AddPrimitive(look);
    pCell->AttachTexture(pTexture);
    GetUIRoot()->Attach(pCell);
    vCells.push_back(pCell);
  }
  for (int nFrame = 0; nFrame < 8; ++nFrame) {
    for (QvUIElement* pCell : vCells) pCell->Transform(Vec2(1, 0), false);
    Renderer::IssueRendering();
  }
  Renderer::WaitRenderComplete();
  Renderer::Unit();
  qvtest::GetGLView()->MakeCurrent();
  qvtest::GetGLView()->BindDrawable();
  // The last frame: cell 0 of each row at x 8..11, rows 10..20 and 30..40 from the top.
  EXPECT_EQ(qvtest::ReadPixel(9, qvtest::kGLViewHeight - 15), (qvtest::RGBA{255, 0, 0, 255}));
  EXPECT_EQ(qvtest::ReadPixel(9, qvtest::kGLViewHeight - 35), (qvtest::RGBA{0, 255, 0, 255}));
  EXPECT_EQ(qvtest::ReadPixel(7, qvtest::kGLViewHeight - 15), (qvtest::RGBA{0, 0, 0, 0}));
}

}  // namespace
