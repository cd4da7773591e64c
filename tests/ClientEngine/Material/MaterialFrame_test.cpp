// A material file and its PVR texture drawn in one frame of the renderer: loaded from a
// temporary resource folder, drawn by a stand-in render view through IssueRendering, and
// released and checked by the renderer's shutdown.
#include <gtest/gtest.h>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/Renderer.h"
#include "Core/IO/QvFileSystem.h"
#include "support/TextureFiles.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

QvMaterial* s_pDrawn = nullptr;
int s_nView = 0;  // the stand-in view's address is its identity

class MaterialFrameTest : public GLStateTest {
 protected:
  void SetUp() override {
    GLStateTest::SetUp();
    g_nMainThreadID = OS_GetCurrentThreadID();
    QvFileSystem::SetResourcePath(m_dir.Path().c_str());
    m_dir.MakeDir("Shaders/GLES/");
    QvFileSystem::SetShaderPath("Shaders/GLES/");
    m_dir.WriteFile("Shaders/GLES/Quad.vsh", qvtest::kQuadVS);
    m_dir.WriteFile("Shaders/GLES/Quad.fsh", qvtest::kQuadFS);
    m_dir.MakeDir("Textures/");
    qvtest::WriteBytes(m_dir, "Textures/Green.pvr",
                       qvtest::PVRFile({qvtest::SolidImage(4, 4, {0, 255, 0, 255})}));
    g_RendererHooks.CreateRenderView = [](unsigned, void*, int, int) {
      return reinterpret_cast<RenderView*>(&s_nView);
    };
    // What a render view does with a material's batch: apply, draw, cancel.
    g_RendererHooks.RenderRenderView = [](RenderView*) {
      RI_SetClearColor(Color(0, 0, 0, 0));
      RI_Clear(CF_COLOR);
      if (!s_pDrawn) return;
      s_pDrawn->GetShader()->Apply();
      RI_DrawQuad(Vec2(-1, -1), Vec2(1, 1));
      s_pDrawn->GetShader()->Cancel();
    };
  }
  void TearDown() override {
    Renderer::DestoryRenderer();
    g_RendererHooks.CreateRenderView = nullptr;
    g_RendererHooks.RenderRenderView = nullptr;
    s_pDrawn = nullptr;
    QvFileSystem::SetShaderPath(nullptr);
    QvFileSystem::SetResourcePath("");
    GLStateTest::TearDown();
  }

  qvtest::TempDir m_dir;
};

TEST_F(MaterialFrameTest, AMaterialFileIsDrawnInAFrame) {
  Renderer::CreateRenderer();
  DisplayMode mode;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Renderer::Init(mode));
  testing::internal::GetCapturedStdout();

  QvMaterial* pSource = new QvMaterial("Grass");
  pSource->m_fsFile = "Quad.fsh";
  pSource->m_vsFile = "Quad.vsh";
  pSource->AddTextureParam("Tex", "Textures/Green.pvr");
  ASSERT_TRUE(ResourceDatabase::SaveMaterial(pSource, "Grass.mat"));
  pSource->Release();
  s_pDrawn = ResourceDatabase::LoadMaterial("Grass.mat");
  ASSERT_NE(s_pDrawn, nullptr);

  Renderer::IssueRendering();
  Renderer::WaitRenderComplete();
  EXPECT_EQ(ReadPixel(qvtest::kGLViewWidth / 2, qvtest::kGLViewHeight / 2), (RGBA{0, 255, 0, 255}));

  // The shutdown releases the material, its shader, program and texture, and finds no leak.
  testing::internal::CaptureStdout();
  Renderer::Unit();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g_mResources.empty());
  EXPECT_TRUE(g_mShaderResources.empty());
}

}  // namespace
