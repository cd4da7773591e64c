// Textures loaded on the main thread while a rendering thread owns the GL context: the GL side
// is made through the command ring, from the database and straight from a file.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/RendererHooks.h"
#include "ClientEngine/Resource/Texture.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {

class TextureThreadTest : public ResourceFolderTest {
 protected:
  void SetUp() override {
    ResourceFolderTest::SetUp();
    g_RendererHooks.MakeRenderContextCurrent = [] { qvtest::GetGLView()->MakeCurrent(); };
    g_RendererHooks.ReleaseRenderContext = [] { qvtest::GetGLView()->ClearCurrent(); };
    ASSERT_TRUE(StartRenderingThread());
  }
  void TearDown() override {
    ResourceDatabase::ReleaseAllResources();
    StopRenderingThread();
    QvDeviceResource::ReleasePendingDeviceResources();
    g_RendererHooks.MakeRenderContextCurrent = nullptr;
    g_RendererHooks.ReleaseRenderContext = nullptr;
    ResourceFolderTest::TearDown();
  }
};

TEST_F(TextureThreadTest, LoadsBuildOnTheRenderSide) {
  ASSERT_NE(g_nRenderingThreadID, g_nMainThreadID);
  qvtest::WriteBytes(m_dir, "Green.pvr", qvtest::PVRFile({qvtest::SolidImage(4, 4, {0, 255, 0, 255})}));
  TextureBase* pShared = ResourceDatabase::LoadTexture("Green.pvr");
  ASSERT_NE(pShared, nullptr);
  TextureBase* pOwn = Renderer::LoadTextureFromFile((m_dir.Path() + "Green.pvr").c_str());
  ASSERT_NE(pOwn, nullptr);
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  const unsigned nShared = pShared->GetHandle(), nOwn = pOwn->GetHandle();
  EXPECT_NE(nShared, 0u);
  EXPECT_NE(nOwn, 0u);
  EXPECT_NE(nShared, nOwn);
  pOwn->Release();
  g_renderCommandFence.BeginFence();  // the release command has reached the render side
  g_renderCommandFence.Wait(0);
  StopRenderingThread();
  EXPECT_TRUE(glIsTexture(nShared));
  QvDeviceResource::ReleasePendingDeviceResources();
  EXPECT_FALSE(glIsTexture(nOwn)) << "released on the render side at its next frame";
}

}  // namespace
