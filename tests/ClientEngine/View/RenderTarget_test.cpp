// Render targets, their pool and frame buffers with the renderer started on the GL view: pool
// keys and sizes, render-texture names and their release, completeness, binding restored to the
// drawable's frame buffer, damaged and oversized requests, a device reset, and a scene seen by a
// perspective and an orthographic camera rendered into a target whose texture is then drawn to
// the drawable.
#include "ClientEngine/View/RenderTarget.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Mesh/Mesh.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/View/Camera.h"
#include "ClientEngine/View/FrameBuffer.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "support/BackEndTest.h"
#include "support/GLState.h"
#include "support/StartedRenderer.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

const char* const kGreenVS =
    "attribute vec3 Position;\n"
    "uniform mat4 WVPMat;\n"
    "void main() { gl_Position = WVPMat * vec4(Position, 1.0); }\n";
const char* const kGreenFS =
    "precision mediump float;\n"
    "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
const char* const kCopyVS =
    "attribute vec2 Position;\n"
    "attribute vec2 UV;\n"
    "varying vec2 vUV;\n"
    "void main() { vUV = UV; gl_Position = vec4(Position, 0.0, 1.0); }\n";
const char* const kCopyFS =
    "precision mediump float;\n"
    "uniform sampler2D Tex;\n"
    "varying vec2 vUV;\n"
    "void main() { gl_FragColor = texture2D(Tex, vUV); }\n";

int RenderTextureCount() {
  return int(std::count_if(g_mResources.begin(), g_mResources.end(), [](const auto& entry) {
    return std::string(entry.first.GetString()).rfind("__RTT ", 0) == 0;
  }));
}

class RenderTargetTest : public StartedRendererTest {
 protected:
  void SetUp() override {
    StartedRendererTest::SetUp();
    m_dir.WriteFile("Shaders/GLES/Green.vsh", kGreenVS);
    m_dir.WriteFile("Shaders/GLES/Green.fsh", kGreenFS);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nDrawable);
  }

  static void Frame() {
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
  }

  GLint m_nDrawable = 0;
};

TEST_F(RenderTargetTest, ThePoolRoundsSizesAndMatchesKeys) {
  QvRenderTarget* pA = Renderer::RequireRenderTarget(300, 200, DEFMT_A8R8G8B8, RT_RENDERTARGET, true);
  ASSERT_NE(pA, nullptr);
  EXPECT_EQ(pA->m_width, 512);
  EXPECT_EQ(pA->m_height, 256);
  EXPECT_EQ(pA->m_id, RenderTargetKey(512, 256, DEFMT_A8R8G8B8, RT_RENDERTARGET, true));
  ASSERT_NE(pA->m_pTexture, nullptr);
  EXPECT_STREQ(pA->m_pTexture->GetResourceID().GetString(), "__RTT 0 w:512 h:256 f:2 t:1 r:0");
  // Borrowed: a second request makes another.
  QvRenderTarget* pB = Renderer::RequireRenderTarget(260, 129, DEFMT_A8R8G8B8, RT_RENDERTARGET, true);
  ASSERT_NE(pB, nullptr);
  EXPECT_NE(pB, pA);
  EXPECT_STREQ(pB->m_pTexture->GetResourceID().GetString(), "__RTT 1 w:512 h:256 f:2 t:1 r:0");
  Renderer::RecycleRenderTarget(pA);
  Renderer::RecycleRenderTarget(pA);  // once only
  EXPECT_EQ(Renderer::RequireRenderTarget(260, 129, DEFMT_A8R8G8B8, RT_RENDERTARGET, true), pA);
  Renderer::RecycleRenderTarget(pA);
  // Same size, another format, kind or flag: never the recycled one.
  QvRenderTarget* pOthers[] = {
      Renderer::RequireRenderTarget(512, 256, DEFMT_R5G6B5, RT_RENDERTARGET, true),
      Renderer::RequireRenderTarget(512, 256, DEFMT_A8R8G8B8, RT_DEPTHSTENCIL, true),
      Renderer::RequireRenderTarget(512, 256, DEFMT_A8R8G8B8, RT_RENDERTARGET, false)};
  for (QvRenderTarget* p : pOthers) {
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, pA);
  }
  EXPECT_EQ(pOthers[1]->m_pTexture->GetResourceID(), TName("__RTT 3 w:512 h:256 f:2 t:1 r:2"));
  EXPECT_EQ(pOthers[2]->m_pTexture, nullptr);
  EXPECT_NE(pOthers[2]->m_rbo, 0u) << "a render buffer";
  EXPECT_EQ(Renderer::RequireRenderTarget(512, 256, DEFMT_A8R8G8B8, RT_RENDERTARGET, true), pA);
  // 0 stays 0; sides are powers of two.
  QvRenderTarget* pEmpty = Renderer::RequireRenderTarget(0, 5, DEFMT_A8R8G8B8, RT_RENDERTARGET, false);
  ASSERT_NE(pEmpty, nullptr);
  EXPECT_EQ(pEmpty->m_width, 0);
  EXPECT_EQ(pEmpty->m_height, 8);
  // A target from outside the pool is not taken in.
  QvRenderTarget* pOwn = new QvRenderTarget(RenderTargetKey(8, 8, DEFMT_A8R8G8B8, RT_RENDERTARGET, false));
  Renderer::RecycleRenderTarget(pOwn);
  EXPECT_EQ(g_mFreeRenderTargets.size(), 0u);
  pOwn->Release();

  EXPECT_EQ(RenderTextureCount(), 4);
  EXPECT_EQ(g_vRenderTargets.size(), 6u);
  Renderer::ReleaseAllRenderTargets();
  EXPECT_TRUE(g_vRenderTargets.empty());
  EXPECT_EQ(RenderTextureCount(), 0) << "no render texture outlives its target";

  // Made again, a target keeps only its newest texture, and none once it is a render buffer.
  QvRenderTarget* pTarget = new QvRenderTarget(3);
  ASSERT_TRUE(pTarget->Create(16, 16, DEFMT_A8R8G8B8, RT_RENDERTARGET, true));
  ASSERT_TRUE(pTarget->Create(32, 32, DEFMT_A8R8G8B8, RT_RENDERTARGET, true));
  EXPECT_EQ(RenderTextureCount(), 1);
  EXPECT_EQ(pTarget->m_pTexture->GetResourceID(), TName("__RTT 5 w:32 h:32 f:2 t:1 r:0"));
  ASSERT_TRUE(pTarget->Create(32, 32, DEFMT_A8R8G8B8, RT_RENDERTARGET, false));
  EXPECT_EQ(RenderTextureCount(), 0);
  EXPECT_NE(pTarget->m_rbo, 0u);
  pTarget->Release();
}

TEST_F(RenderTargetTest, DamagedAndOversizedRequestsAreRefused) {
  struct Case {
    unsigned short w, h;
    EFormat eFormat;
    ERenderTargetType eType;
    bool bRTT;
  } cases[] = {
      {40000, 16, DEFMT_A8R8G8B8, RT_RENDERTARGET, false},          // rounds to 65536
      {32769, 16, DEFMT_A8R8G8B8, RT_RENDERTARGET, true},           // past 32768
      {16, 16, EFormat(99), RT_RENDERTARGET, false},                 // no such format
      {16, 16, DEFMT_A8R8G8B8, ERenderTargetType(7), false},         // no such kind
      {16, 16, DEFMT_A8R8G8B8, RT_CUBE_RENDERTARGET, true},          // cube textures are not made
      {16, 16, DEFMT_A8R8G8B8, RT_NONE, true},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Renderer::RequireRenderTarget(c.w, c.h, c.eFormat, c.eType, c.bRTT), nullptr) << c.w << " " << c.eType;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ClientError]"), std::string::npos);
  }
  EXPECT_TRUE(g_vRenderTargets.empty()) << "a failed target is not pooled";
  const int nMax = RI_GetMaxRenderTargetSize();
  ASSERT_GE(nMax, 64);
  if (nMax < 32768) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Renderer::RequireRenderTarget(32768, 16, DEFMT_A8R8G8B8, RT_RENDERTARGET, false), nullptr);
    testing::internal::GetCapturedStdout();
  }

  // Directly: a negative or oversized side leaves the target as it was.
  QvRenderTarget* pTarget = new QvRenderTarget(0);
  ASSERT_TRUE(pTarget->Create(32, 16, DEFMT_D16, RT_DEPTHSTENCIL, false));
  const unsigned nRBO = pTarget->m_rbo;
  for (int nSide : {-1, nMax + 1}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pTarget->Create(nSide, 16, DEFMT_D16, RT_DEPTHSTENCIL, false));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ClientError]"), std::string::npos);
    EXPECT_EQ(pTarget->m_width, 32);
    EXPECT_EQ(pTarget->m_rbo, nRBO);
  }
  // The same request keeps the render buffer; a new size makes a new one of that size.
  ASSERT_TRUE(pTarget->Create(32, 16, DEFMT_D16, RT_DEPTHSTENCIL, false));
  EXPECT_EQ(pTarget->m_rbo, nRBO);
  ASSERT_TRUE(pTarget->Create(8, 4, DEFMT_D16, RT_DEPTHSTENCIL, false));
  GLint nWidth = 0;
  glBindRenderbuffer(GL_RENDERBUFFER, pTarget->m_rbo);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &nWidth);
  m_pView->BindDrawable();
  EXPECT_EQ(nWidth, 8);
  EXPECT_TRUE(QvDeviceResource::IsNDMResource(pTarget));
  pTarget->Release();
  EXPECT_FALSE(QvDeviceResource::IsNDMResource(pTarget));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, FrameBuffersAttachCheckAndRestoreTheDrawable) {
  QvRenderTarget* pColor = Renderer::RequireRenderTarget(64, 32, DEFMT_A8R8G8B8, RT_RENDERTARGET, true);
  QvRenderTarget* pDepth = Renderer::RequireRenderTarget(64, 32, DEFMT_D16, RT_DEPTHSTENCIL, false);
  ASSERT_TRUE(pColor && pDepth);
  ASSERT_NE(m_nDrawable, 0) << "the headless drawable is a frame buffer object of its own";
  FrameBuffer* pFB = new FrameBuffer();
  ASSERT_NE(pFB->GetBufferObject(), 0u);
  pFB->AttachRenderTarget(pColor, pDepth);
  EXPECT_EQ(pColor->GetRefCount(), 1);

  // Colour texture and depth render buffer: complete, no message; Cancel binds the drawable back.
  testing::internal::CaptureStdout();
  pFB->Apply();
  EXPECT_EQ(qvtest::GetGLInteger(GL_FRAMEBUFFER_BINDING), int(pFB->GetBufferObject()));
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  EXPECT_EQ(pFB->GetPreFrameBufferObject(), unsigned(m_nDrawable));
  glClearColor(1, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(ReadPixel(63, 31), (RGBA{255, 255, 0, 255}));
  pFB->Cancel();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(qvtest::GetGLInteger(GL_FRAMEBUFFER_BINDING), m_nDrawable);
  EXPECT_EQ(pFB->GetPreFrameBufferObject(), 0u);
  glClearColor(0, 0, 0, 0);

  // A depth texture cannot be a depth attachment on ES 2: logged, and rendering goes on.
  QvRenderTarget* pDepthTexture = Renderer::RequireRenderTarget(64, 32, DEFMT_D16, RT_DEPTHSTENCIL, true);
  pFB->AttachRenderTarget(pColor, pDepthTexture);
  testing::internal::CaptureStdout();
  pFB->Apply();
  pFB->Cancel();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Frame buffer not set up correctly!!!\n\n");

  // Depth only: the old colour texture is taken off, and changing size skips the missing target.
  pFB->AttachRenderTarget(nullptr, pDepth);
  EXPECT_EQ(pColor->GetRefCount(), 0);
  pFB->ChangeSize(16, 16);
  EXPECT_EQ(pDepth->m_width, 16);
  pFB->Apply();
  GLint nType = -1;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                        &nType);
  pFB->Cancel();
  EXPECT_EQ(nType, GL_NONE);

  // A target with no surface is left out, by name.
  QvRenderTarget* pBare = new QvRenderTarget(77);
  pFB->AttachRenderTarget(pBare, pDepth);
  testing::internal::CaptureStdout();
  pFB->Apply();
  pFB->Cancel();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("The colour target 77 has no surface"), std::string::npos);
  pFB->Release();
  EXPECT_EQ(pBare->GetRefCount(), 0);
  pBare->Release();
  EXPECT_EQ(qvtest::GetGLInteger(GL_FRAMEBUFFER_BINDING), m_nDrawable);
}

TEST_F(RenderTargetTest, AFrameBufferDeletedDirectlyTakesItsGLObject) {
  FrameBuffer* pFB = new FrameBuffer();
  const GLuint nFBO = pFB->GetBufferObject();
  ASSERT_NE(nFBO, 0u);
  glBindFramebuffer(GL_FRAMEBUFFER, nFBO);
  m_pView->BindDrawable();
  EXPECT_TRUE(glIsFramebuffer(nFBO));
  delete pFB;
  EXPECT_FALSE(glIsFramebuffer(nFBO));
}

TEST_F(RenderTargetTest, ADeviceResetRebuildsRenderBuffersAndEmptiesThePool) {
  QvRenderTarget* pColor = Renderer::RequireRenderTarget(32, 32, DEFMT_R5G6B5, RT_RENDERTARGET, false);
  ASSERT_NE(pColor, nullptr);
  QvRenderTarget* pDepth = new QvRenderTarget(1);
  ASSERT_TRUE(pDepth->Create(32, 32, DEFMT_D16, RT_DEPTHSTENCIL, false));
  FrameBuffer* pFB = new FrameBuffer();
  pFB->AttachRenderTarget(pColor, pDepth);
  Renderer::Reset(g_DisplayMode.nWidth, g_DisplayMode.nHeight, g_DisplayMode.hRenderWnd, false, true);
  EXPECT_TRUE(g_vRenderTargets.empty());
  // The frame buffer still holds the pooled colour target, and both have render buffers again.
  EXPECT_NE(pColor->m_rbo, 0u);
  EXPECT_NE(pDepth->m_rbo, 0u);
  EXPECT_TRUE(glIsRenderbuffer(pDepth->m_rbo));
  testing::internal::CaptureStdout();
  pFB->Apply();
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  pFB->Cancel();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  pFB->Release();
  pDepth->Release();
}

// The scene: a small green square at a known world point, seen through a 64 x 64 target.
class SceneTest : public RenderTargetTest {
 protected:
  void SetUp() override {
    RenderTargetTest::SetUp();
    QvObject::GInitArrays();
    QvClass::InitMetaClassObject();
    EnableDeferredDestroyObject(false);
    Camera::StaticGetNativeClass();
    QvMaterial* pSource = new QvMaterial("Green");
    pSource->m_fsFile = "Green.fsh";
    pSource->m_vsFile = "Green.vsh";
    ASSERT_TRUE(ResourceDatabase::SaveMaterial(pSource, "Green.mat"));
    pSource->Release();
    QvMaterial* pMaterial = ResourceDatabase::LoadMaterial("Green.mat");
    ASSERT_NE(pMaterial, nullptr);
    const float h = 0.15f;
    const float aVertices[] = {kPoint.x - h, kPoint.y - h, 0, kPoint.x + h, kPoint.y - h, 0,
                               kPoint.x - h, kPoint.y + h, 0, kPoint.x + h, kPoint.y + h, 0};
    const uint16_t aIndices[] = {0, 1, 2, 2, 1, 3};
    InputLayout* pLayout = new InputLayout();
    pLayout->AddElement(DT_FLOAT, 3, DU_POSITION, 0);
    m_pMesh = new Mesh();
    ASSERT_TRUE(m_pMesh->ManualCreate(pLayout, PT_TRIANGLES, aVertices, sizeof(aVertices), aIndices,
                                      sizeof(aIndices), false));
    m_pMesh->AddSubMesh(pMaterial, 4, 0, 2, 0);
    m_pMesh->SetBounds(QvBounds(kPoint - Vec3(h, h, 0.01f), kPoint + Vec3(h, h, 0.01f)));
    m_pMesh->InitRenderResource();

    m_pTargetView = Renderer::CreateRenderView(nullptr, kSide, kSide);
    ASSERT_NE(m_pTargetView, nullptr);
    m_pTargetView->SetClearColor(Color(1, 0, 0, 1));
    m_pTargetView->SetViewport(0, 0, qvtest::kGLViewWidth, qvtest::kGLViewHeight);
    m_pFB = new FrameBuffer();
    m_pColor = Renderer::RequireRenderTarget(kSide, kSide, DEFMT_A8R8G8B8, RT_RENDERTARGET, true);
    QvRenderTarget* pDepth = Renderer::RequireRenderTarget(kSide, kSide, DEFMT_D16, RT_DEPTHSTENCIL, false);
    ASSERT_TRUE(m_pColor && pDepth);
    m_pFB->AttachRenderTarget(m_pColor, pDepth);
    m_pTargetView->AttachFrameBuffer(m_pFB);
    Renderer::GetDefaultRenderView()->SetClearColor(Color(0, 0, 1, 1));

    m_pCamera = static_cast<Camera*>(CreateComponent("Camera"));
    ASSERT_NE(m_pCamera, nullptr);
    m_pCamera->m_nRenderViewMask = m_pTargetView->GetRenderViewID();
  }
  void TearDown() override {
    if (m_pCamera) DestroyObject(m_pCamera);
    if (m_pMesh) m_pMesh->Release();
    RenderTargetTest::TearDown();
  }

  // A frame: the camera into the target view, the square drawn there.
  void RenderScene() {
    m_pCamera->Tick();
    m_pTargetView->DrawMesh(m_pMesh, QuatTransform());
    Frame();
  }
  // The target's pixel (from the top left) read back from its frame buffer.
  RGBA TargetPixel(double x, double y) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_pFB->GetBufferObject());
    const RGBA c = ReadPixel(int(x), kSide - 1 - int(y));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_nDrawable));
    return c;
  }
  // Where the square's centre lands, from its normalised device coordinates.
  static void Expected(double ndcX, double ndcY, double& x, double& y) {
    x = (ndcX + 1) * 0.5 * kSide;
    y = (1 - ndcY) * 0.5 * kSide;
  }

  static constexpr int kSide = 64;
  const Vec3 kPoint{0.6f, 0.3f, 0.0f};
  Mesh* m_pMesh = nullptr;
  RenderView* m_pTargetView = nullptr;
  FrameBuffer* m_pFB = nullptr;
  QvRenderTarget* m_pColor = nullptr;
  Camera* m_pCamera = nullptr;
};

TEST_F(SceneTest, CamerasPutAPointAtItsPixelInsideTheTarget) {
  // Perspective: tan(fov / 2) = 0.5 and the square 4 in front, so x_ndc = x / (0.5 * 4).
  m_pCamera->SetProjParam(float(2 * std::atan(0.5)), 1.0f, 1.0f, 20.0f, true);
  m_pCamera->Lookat(Vec3(0, 0, 0), Vec3(0, 0, 4));
  RenderScene();
  double x, y;
  Expected(0.6 / 2, 0.3 / 2, x, y);
  EXPECT_EQ(TargetPixel(x, y), (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(TargetPixel(x + 6, y), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(TargetPixel(2, 2), (RGBA{255, 0, 0, 255}));
  // The drawable kept its own clear colour, and is bound again with the view's viewport.
  EXPECT_EQ(ReadPixel(150, 110), (RGBA{0, 0, 255, 255}));
  EXPECT_EQ(qvtest::GetGLInteger(GL_FRAMEBUFFER_BINDING), m_nDrawable);
  GLint aViewport[4];
  glGetIntegerv(GL_VIEWPORT, aViewport);
  EXPECT_EQ(aViewport[2], qvtest::kGLViewWidth);
  EXPECT_EQ(aViewport[3], qvtest::kGLViewHeight);
  EXPECT_EQ(Renderer::GetCurSceneRT(), m_pColor);

  // Orthographic from the same field of view: its height is 2 tan(fov / 2) near once in a view.
  m_pCamera->SetProjParam(float(2 * std::atan(2.0)), 1.0f, 1.0f, 20.0f, true);
  m_pCamera->SetProjectMode(EPM_ORTHOGONAL);
  m_pCamera->Lookat(Vec3(0, 0, 0), Vec3(0, 0, 4));
  RenderScene();
  Expected(0.6 / 2, 0.3 / 2, x, y);  // width and height 4: x_ndc = x / 2 again
  EXPECT_EQ(TargetPixel(x, y), (RGBA{0, 255, 0, 255}));
  // Further away the orthographic square keeps its place and size.
  m_pCamera->Lookat(Vec3(0, 0, 0), Vec3(0, 0, 12));
  RenderScene();
  EXPECT_EQ(TargetPixel(x, y), (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(TargetPixel(x + 6, y), (RGBA{255, 0, 0, 255}));
}

TEST_F(SceneTest, TheTargetsTextureDrawnToTheDrawable) {
  m_pCamera->SetProjParam(float(2 * std::atan(0.5)), 1.0f, 1.0f, 20.0f, true);
  m_pCamera->Lookat(Vec3(0, 0, 0), Vec3(0, 0, 4));
  RenderScene();

  SProgramReflection reflection;
  unsigned nProgram = BuildShader(kCopyVS, kCopyFS, reflection);
  ASSERT_NE(nProgram, 0u);
  RI_SetShaderObject(nProgram);
  const unsigned nTexture = m_pColor->m_pTexture->GetHandle();
  RI_SetTexture(0, TT_2D, nTexture, false);
  RI_DrawQuad(Vec2(-1, -1), Vec2(1, 1));
  RI_RestoreTexture(0, TT_2D, nTexture, false);
  RI_DestroyShaderObject(nProgram);

  // The square's centre, stretched from 64 x 64 over the drawable (y from the bottom here).
  double x, y;
  Expected(0.6 / 2, 0.3 / 2, x, y);
  const int dx = int(x * qvtest::kGLViewWidth / kSide), dy = int((kSide - y) * qvtest::kGLViewHeight / kSide);
  EXPECT_TRUE(qvtest::Near(ReadPixel(dx, dy), RGBA{0, 255, 0, 255}, 2));
  EXPECT_TRUE(qvtest::Near(ReadPixel(5, 5), RGBA{255, 0, 0, 255}, 2));
}

// With a rendering thread: targets made, resized and drawn into on the render side, and looked
// at there through commands.
class CallCmd final : public TRenderCommand<CallCmd> {
 public:
  CallCmd(void (*pfn)(void*), void* p) : m_pfn(pfn), m_p(p) {}
  void Execute() { m_pfn(m_p); }

 private:
  void (*m_pfn)(void*);
  void* m_p;
};

template <class T>
void OnRenderSide(void (*pfn)(T*), T* p) {
  EnqueueRenderCommand<CallCmd>(reinterpret_cast<void (*)(void*)>(pfn), p);
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
}

struct SLook {
  FrameBuffer* pFB;
  QvRenderTarget* pDepth;
  RGBA colour;
  GLint nDepthWidth;
};

class RenderTargetThreadTest : public GLTest {
 protected:
  void TearDown() override {
    g_RendererHooks.MakeRenderContextCurrent = nullptr;
    g_RendererHooks.ReleaseRenderContext = nullptr;
    GLTest::TearDown();
  }
};

TEST_F(RenderTargetThreadTest, AViewRendersIntoAResizedFrameBufferOnTheRenderingThread) {
  g_nMainThreadID = OS_GetCurrentThreadID();
  g_RendererHooks.MakeRenderContextCurrent = [] { qvtest::GetGLView()->MakeCurrent(); };
  g_RendererHooks.ReleaseRenderContext = [] { qvtest::GetGLView()->ClearCurrent(); };
  Renderer::CreateRenderer();
  DisplayMode mode;
  mode.bMultiRendering = true;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Renderer::Init(mode));
  testing::internal::GetCapturedStdout();
  ASSERT_NE(g_nRenderingThreadID, g_nMainThreadID);

  RenderView* pView = Renderer::CreateRenderView(nullptr, 32, 32);
  ASSERT_NE(pView, nullptr);
  pView->SetClearColor(Color(0, 1, 0, 1));
  FrameBuffer* pFB = new FrameBuffer();
  QvRenderTarget* pColor = Renderer::RequireRenderTarget(32, 32, DEFMT_A8R8G8B8, RT_RENDERTARGET, true);
  QvRenderTarget* pDepth = new QvRenderTarget(1);
  ASSERT_TRUE(pColor && pDepth->Create(32, 32, DEFMT_D16, RT_DEPTHSTENCIL, false));
  pFB->AttachRenderTarget(pColor, pDepth);
  pView->AttachFrameBuffer(pFB);

  testing::internal::CaptureStdout();
  Renderer::IssueRendering();
  Renderer::WaitRenderComplete();
  // Both targets at a new size; the rebuilt depth buffer must survive the frames that follow.
  pFB->ChangeSize(16, 16);
  for (int i = 0; i < 3; ++i) {
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
  }
  SLook look{pFB, pDepth, {0, 0, 0, 0}, 0};
  OnRenderSide<SLook>(
      [](SLook* p) {
        GLint nDrawable = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nDrawable);
        glBindFramebuffer(GL_FRAMEBUFFER, p->pFB->GetBufferObject());
        p->colour = ReadPixel(15, 15);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nDrawable));
        GLint nRB = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &nRB);
        glBindRenderbuffer(GL_RENDERBUFFER, p->pDepth->m_rbo);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &p->nDepthWidth);
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(nRB));
      },
      &look);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "complete in every frame";
  EXPECT_EQ(look.colour, (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(look.nDepthWidth, 16);
  EXPECT_EQ(pColor->m_pTexture->GetWidth(), 16u);

  g_renderViews.erase(std::find(g_renderViews.begin(), g_renderViews.end(), pView));
  delete pView;
  pDepth->Release();
  testing::internal::CaptureStdout();
  Renderer::DestoryRenderer();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(m_pView->IsCurrent());
  EXPECT_TRUE(g_mResources.empty());
}

}  // namespace
