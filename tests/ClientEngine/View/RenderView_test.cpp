// Render views on the GL view with the renderer started: a lit cube read back from the drawable,
// two views sharing a shader, the order batches are drawn in, culling, lines, lights and sizes.
// What each view draws is seen through the back end's trace of RI_DrawBatch.
#include "ClientEngine/View/RenderView.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ClientEngine/Mesh/StaticMeshComp.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/ShaderParameters.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "support/BackEndTest.h"
#include "support/MeshFiles.h"
#include "tools/MeshShapes.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

// One traced draw: the view drawing, the program, the batch's placement and primitives.
struct SDraw {
  RenderView* pView;
  int nProgram;
  // Named for the two axes the tests move meshes along; the y part of the placement is not
  // recorded.
  float fX, fZ;  // translation of the world matrix
  uint32_t numPrimitive;
  unsigned nVertexBuffer;
};
std::vector<SDraw> g_Draws;

// Runs inside each draw, so the program is asked of GL itself and the view and world matrix are
// read from globals while they still describe this batch. By the time Frame() returns they may
// belong to a later draw, which is why the values are stored.
void TraceDraw(const SDrawCall& call) {
  GLint nProgram = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
  // The translation fills the last column of a row-major matrix, elements 3, 7 and 11, so 3 is x
  // and 11 is z. The order here must match the fields of SDraw, since the braces fill them by
  // position.
  g_Draws.push_back({g_pCurRenderView, nProgram, g_matWorld._v[3], g_matWorld._v[11], call.numPrimitive,
                     call.nVertexBuffer});
}

QuatTransform At(float x, float y, float z) { return QuatTransform(Vec3(x, y, z), Quat::IDENTITY, Vec3(1, 1, 1)); }

// Starts the renderer for each test and hooks TraceDraw into the back end. A test commits meshes
// to a view, calls Frame() and then reads g_Draws or pixels of the drawable.
class RenderViewTest : public RendererFolderTest {
 protected:
  void SetUp() override {
    RendererFolderTest::SetUp();
    g_Draws.clear();
    g_pfnTraceDrawBatch = &TraceDraw;
    m_pDefault = Renderer::GetDefaultRenderView();
    ASSERT_NE(m_pDefault, nullptr);
  }
  // The trace hook and the alpha sort switch are globals, so both go back to their resting state
  // here; a sort left on would change the draw order in the next test.
  void TearDown() override {
    g_pfnTraceDrawBatch = nullptr;
    EnableAlphaSort(false);
    RendererFolderTest::TearDown();
    // Views made besides the default one outlive the renderer; the test owns them.
    for (RenderView* pView : g_renderViews) delete pView;
    // The list still holds the pointers just deleted, so it is emptied before another test can
    // walk it.
    g_renderViews.clear();
  }

  // A camera at (0, 0, 3) looking at the origin, for a view of that aspect.
  static void LookFromFront(RenderView* pView, float fAspect) {
    // The projection is multiplied on the left of the view matrix, so a point goes to eye space
    // first and is projected after. The eye passed to AttachCameraData has to agree with the one
    // the view matrix was built from.
    Matrix4 matView, matProj, matViewProj;
    BuildViewMatrixRH(matView, Vec3(0, 0, 3), Vec3(0, 0, 0), Vec3(0, 1, 0));
    BuildPerspProjMatrixFovRH(matProj, 0.1f, 100.0f, 1.0f, fAspect);
    Matrix4_Multiply(matProj, matView, matViewProj);
    pView->AttachCameraData(Vec3(0, 0, 3), matViewProj, matView, matProj);
  }
  // Issues one frame and blocks until it is complete, so g_Draws and the pixels can be read as
  // soon as this returns.
  static void Frame() {
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
  }
  // The mesh file is named after its material, so "A.mat" gives "A.mat.mesh" and cubes with
  // different materials do not overwrite each other. The null check is an EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  Mesh* LoadCube(const char* szMaterial, bool bBlend = false) {
    WriteMaterial(szMaterial, "Solid", bBlend);
    const std::string strMesh = std::string(szMaterial) + ".mesh";
    WriteMesh(strMesh, "cube", {szMaterial}, 0.5f);
    Mesh* pMesh = ResourceDatabase::LoadMesh(strMesh.c_str());
    EXPECT_NE(pMesh, nullptr);
    return pMesh;
  }
  // The GL handle behind the first submesh's shader, the same kind of number TraceDraw gets from
  // GL_CURRENT_PROGRAM, so the two can be compared directly.
  static int ProgramOf(Mesh* pMesh) {
    return int(pMesh->GetSubMesh(0)->m_pMaterial->GetShader()->GetShaderReource()->m_shaderObj);
  }

  RenderView* m_pDefault = nullptr;
};

TEST_F(RenderViewTest, ALitCubeFromAMeshFile) {
  WriteMaterial("Lit.mat", "Lit");
  WriteMesh("Cube.mesh", "cube", {"Lit.mat"});
  Mesh* pCube = ResourceDatabase::LoadMesh("Cube.mesh");
  ASSERT_NE(pCube, nullptr);
  m_pDefault->SetClearColor(Color{0, 0, 1, 1});
  LookFromFront(m_pDefault, float(qvtest::kGLViewWidth) / qvtest::kGLViewHeight);
  DirLight light;
  // The light travels along -z, away from the camera and straight onto the cube face that looks
  // towards +z.
  light.Dir = Vec3(0, 0, -1);
  light.Intensity = 0.5f;
  light.Color = Color{1, 0.5f, 1, 1};
  m_pDefault->AttachLight(&light);
  m_pDefault->DrawMesh(pCube, QuatTransform());
  Frame();
  // The front face turned to the light, the background in the clear colour.
  const int cx = qvtest::kGLViewWidth / 2, cy = qvtest::kGLViewHeight / 2;
  // Head-on light leaves intensity times colour: 0.5 * 1 * 255 is 127.5 for red and blue, 0.5 *
  // 0.5 * 255 is 63.75 for green. The tolerance of 2 absorbs rounding in the shader and the frame
  // buffer.
  EXPECT_TRUE(qvtest::Near(ReadPixel(cx, cy), RGBA{128, 64, 128, 255}, 2));
  EXPECT_TRUE(qvtest::Near(ReadPixel(cx + 15, cy - 15), RGBA{128, 64, 128, 255}, 2));
  EXPECT_EQ(ReadPixel(2, 2), (RGBA{0, 0, 255, 255}));
  EXPECT_EQ(ReadPixel(cx + 60, cy), (RGBA{0, 0, 255, 255}));
  ASSERT_EQ(g_Draws.size(), 1u);

  // A light from the side leaves the front face dark; the last light attached wins.
  light.Dir = Vec3(1, 0, 0);
  // Now at right angles to the front face's normal, so the diffuse term is zero and the centre
  // pixel should turn black with full alpha.
  m_pDefault->AttachLight(&light);
  PointLight point;
  point.Pos = Vec3(5, 6, 7);
  // Same intensity and colour as the directional light, so only the position is new and the black
  // pixel below still depends on the direction.
  point.Intensity = 0.5f;
  point.Color = Color{1, 0.5f, 1, 1};
  m_pDefault->AttachLight(&point);
  EXPECT_EQ(g_lightDir, Vec3(1, 0, 0)) << "a point light leaves the direction";
  EXPECT_EQ(g_lightPos, Vec3(5, 6, 7));
  m_pDefault->DrawMesh(pCube, QuatTransform());
  Frame();
  EXPECT_TRUE(qvtest::Near(ReadPixel(cx, cy), RGBA{0, 0, 0, 255}, 1));
}

TEST_F(RenderViewTest, TwoViewsSharingAShaderEachDrawTheMeshOnce) {
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  // With deferral off, the DestroyObject at the end does not depend on a queue being flushed,
  // which this test never does itself.
  EnableDeferredDestroyObject(false);
  // Called for its side effect, as the result is dropped: CreateComponent below asks for the class
  // by name.
  StaticMeshComp::StaticGetNativeClass();
  WriteMaterial("Lit.mat", "Lit");
  WriteMesh("Cube.mesh", "cube", {"Lit.mat"});
  RenderView* pRight = Renderer::CreateRenderView(nullptr, qvtest::kGLViewWidth, qvtest::kGLViewHeight);
  ASSERT_NE(pRight, nullptr);
  EXPECT_EQ(pRight->GetRenderViewID(), 2u);
  const int nHalf = qvtest::kGLViewWidth / 2;
  // The two views split the drawable into a left and a right half, and each camera gets the aspect
  // of a half, not of the whole.
  m_pDefault->SetViewport(0, 0, nHalf, qvtest::kGLViewHeight);
  pRight->SetViewport(nHalf, 0, nHalf, qvtest::kGLViewHeight);
  pRight->SetClearBufferFlag(CF_DEPTH);  // keeps what the left view drew
  for (RenderView* pView : {m_pDefault, pRight}) LookFromFront(pView, float(nHalf) / qvtest::kGLViewHeight);
  DirLight light;
  light.Dir = Vec3(0, 0, -1);
  light.Intensity = 1.0f;
  light.Color = Color{1, 1, 1, 1};
  // Attached to the left view only, yet both cubes are expected white: the light is state the
  // views share.
  m_pDefault->AttachLight(&light);

  StaticMeshComp* pComp = static_cast<StaticMeshComp*>(CreateComponent("StaticMeshComp"));
  ASSERT_TRUE(pComp->Create("Cube.mesh"));
  // One tick puts the cube into both views. Because they share a shader, a listing that was not
  // kept apart by view would show up as a missing or an extra draw, hence the exact count of 2
  // below.
  pComp->Tick();
  Frame();
  ASSERT_EQ(g_Draws.size(), 2u);
  EXPECT_EQ(g_Draws[0].pView, m_pDefault);
  EXPECT_EQ(g_Draws[1].pView, pRight);
  const int cy = qvtest::kGLViewHeight / 2;
  // These are the centres of the left and right halves, where each view's cube should be.
  EXPECT_TRUE(qvtest::Near(ReadPixel(nHalf / 2, cy), RGBA{255, 255, 255, 255}, 1));
  EXPECT_TRUE(qvtest::Near(ReadPixel(nHalf + nHalf / 2, cy), RGBA{255, 255, 255, 255}, 1));
  // A background pixel in the right half's first column: the right view clears depth only, so the
  // colour here is still transparent black.
  EXPECT_EQ(ReadPixel(nHalf, 2), (RGBA{0, 0, 0, 0}));
  // Nothing is left listed for the next frame.
  g_Draws.clear();
  Frame();
  EXPECT_TRUE(g_Draws.empty());
  DestroyObject(pComp);
}

TEST_F(RenderViewTest, OpaqueBatchesDrawGroupedByShaderThenTranslucentOnes) {
  Mesh* pA = LoadCube("A.mat");
  Mesh* pB = LoadCube("B.mat");
  Mesh* pGlass = LoadCube("Glass.mat", true);
  LookFromFront(m_pDefault, 1.0f);
  // Translucent first, opaque shaders interleaved: S_A, S_B, S_A.
  m_pDefault->DrawMesh(pGlass, At(0.5f, 0, 0));
  m_pDefault->DrawMesh(pA, At(0.1f, 0, 0));
  m_pDefault->DrawMesh(pB, At(0.2f, 0, 0));
  m_pDefault->DrawMesh(pGlass, At(0.6f, 0, 0));
  m_pDefault->DrawMesh(pA, At(0.3f, 0, 0));
  Frame();
  ASSERT_EQ(g_Draws.size(), 5u);
  // The committed x values were 0.5, 0.1, 0.2, 0.6, 0.3. The opaque ones come first, with 0.3
  // pulled forward to join 0.1 under A's shader ahead of B's 0.2; the translucent pair follows in
  // the order it was committed, as sorting is off.
  const float aX[5] = {0.1f, 0.3f, 0.2f, 0.5f, 0.6f};
  const int aProgram[5] = {ProgramOf(pA), ProgramOf(pA), ProgramOf(pB), ProgramOf(pGlass), ProgramOf(pGlass)};
  for (int i = 0; i < 5; ++i) {
    // Exact comparison works because the placement has no rotation and unit scale, so x reaches
    // the world matrix unchanged.
    EXPECT_EQ(g_Draws[i].fX, aX[i]) << i;
    EXPECT_EQ(g_Draws[i].nProgram, aProgram[i]) << i;
  }
  EXPECT_FALSE(pA->GetSubMesh(0)->m_pMaterial->GetShader()->IsBindRenderView(1)) << "the listing ends with the frame";
}

TEST_F(RenderViewTest, TranslucentBatchesSortByTheirKeyWhenAsked) {
  Mesh* pGlass = LoadCube("Glass.mat", true);
  LookFromFront(m_pDefault, 1.0f);
  // With the eye at (0, 0, 3) the keys are 3 * z: 0, 3, -3 and 1.5. In ascending order that is -3,
  // 0, 1.5, 3, which gives the z values in aSorted.
  const float aCommitted[4] = {0.0f, 1.0f, -1.0f, 0.5f};
  for (bool bSort : {false, true}) {
    EnableAlphaSort(bSort);
    EXPECT_EQ(IsAlphaSort(), bSort);
    g_Draws.clear();
    for (float z : aCommitted) m_pDefault->DrawMesh(pGlass, At(0, 0, z));
    Frame();
    ASSERT_EQ(g_Draws.size(), 4u);
    // Sorted: ascending eye . centre, the farthest first from an eye on +z.
    const float aSorted[4] = {-1.0f, 0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_Draws[i].fZ, bSort ? aSorted[i] : aCommitted[i]) << bSort << i;
  }
}

// Half-transparent red in front of the origin, green behind it.
const char* const kTintedVS =
    "attribute vec3 Position; uniform mat4 WVPMat; uniform mat4 World; varying vec4 vColor;\n"
    "void main() {\n"
    "  vColor = World[3].z > 0.0 ? vec4(1.0, 0.0, 0.0, 0.5) : vec4(0.0, 1.0, 0.0, 0.5);\n"
    "  gl_Position = WVPMat * vec4(Position, 1.0);\n"
    "}\n";
// GLSL ES has no default float precision in fragment shaders, so it must be declared. The alpha of
// 0.5 passes through untouched and is what the blending works with.
const char* const kTintedFS = "precision mediump float; varying vec4 vColor; void main() { gl_FragColor = vColor; }\n";

TEST_F(RenderViewTest, OverlappingHalfTransparentQuadsShowTheOrder) {
  // The shader files have to be in the folder before the mesh is loaded, because its material
  // names "Tinted" and leads to them.
  m_dir.WriteFile("Shaders/GLES/Tinted.vsh", kTintedVS);
  m_dir.WriteFile("Shaders/GLES/Tinted.fsh", kTintedFS);
  WriteMaterial("Tinted.mat", "Tinted", true);
  WriteMesh("Quad.mesh", "plane", {"Tinted.mat"});
  Mesh* pQuad = ResourceDatabase::LoadMesh("Quad.mesh");
  ASSERT_NE(pQuad, nullptr);
  LookFromFront(m_pDefault, float(qvtest::kGLViewWidth) / qvtest::kGLViewHeight);
  const int cx = qvtest::kGLViewWidth / 2, cy = qvtest::kGLViewHeight / 2;
  // Committed near first: in that order the far green lands on top; sorted, the near red does.
  for (bool bSort : {false, true}) {
    EnableAlphaSort(bSort);
    m_pDefault->DrawMesh(pQuad, At(0, 0, 0.5f));
    m_pDefault->DrawMesh(pQuad, At(0, 0, -0.5f));
    Frame();
    // Each quad adds half its colour to half of what is there, over transparent black. Unsorted,
    // red leaves (0.5, 0, 0, 0.25), then green makes it (0.25, 0.5, 0, 0.375), which is 64, 128,
    // 0, 96. Sorting swaps red and green, while alpha comes out the same either way. The far quad
    // must still show when drawn second, so the near one may not hide it through depth.
    EXPECT_TRUE(qvtest::Near(ReadPixel(cx, cy), bSort ? RGBA{128, 64, 0, 96} : RGBA{64, 128, 0, 96}, 2)) << bSort;
  }
}

TEST_F(RenderViewTest, CulledMeshesSubmitNothingAndGroupsDrawTheirOwnMeshFirst) {
  WriteMaterial("A.mat", "Solid");
  WriteMesh("Own.mesh", "plane", {"A.mat"});
  WriteMesh("Child.mesh", "sphere", {"A.mat"});
  Mesh* pOwn = ResourceDatabase::LoadMesh("Own.mesh");
  Mesh* pChild = ResourceDatabase::LoadMesh("Child.mesh");
  ASSERT_NE(pOwn, nullptr);
  ASSERT_NE(pChild, nullptr);
  MeshGroup* pGroup = new MeshGroup();
  // The group gets a cube of its own besides the child mesh, so it has two vertex buffers to tell
  // apart in the trace.
  ASSERT_TRUE(FillShapeMesh(*pGroup, MakeCube(1.0f), {pOwn->GetSubMesh(0)->m_pMaterial}));
  pGroup->AddMesh(pChild);
  LookFromFront(m_pDefault, 1.0f);

  // The eye is at z = 3 looking towards -z, so z = 10 lies 7 units behind it.
  m_pDefault->DrawMesh(pOwn, At(0, 0, 10));      // behind the eye
  m_pDefault->DrawMesh(pOwn, At(500, 0, 0));     // far to the side
  m_pDefault->DrawMeshGroup(nullptr, At(0, 0, 0));
  m_pDefault->DrawMesh(nullptr, At(0, 0, 0));
  Frame();
  EXPECT_TRUE(g_Draws.empty());

  m_pDefault->DrawMeshGroup(pGroup, At(0, 0, 0));
  Frame();
  ASSERT_EQ(g_Draws.size(), 2u);
  EXPECT_EQ(g_Draws[0].nVertexBuffer, pGroup->GetVBO()->m_nHandle);
  EXPECT_EQ(g_Draws[1].nVertexBuffer, pChild->GetVBO()->m_nHandle);
  // Made with new but given up through Release, and only after Frame() has finished drawing from
  // its buffers.
  pGroup->Release();
}

TEST_F(RenderViewTest, LinesDrawWholeVerticesWithinTheirBuffer) {
  WriteMaterial("A.mat", "Solid");
  QvMaterial* pMaterial = ResourceDatabase::LoadMaterial("A.mat");
  ASSERT_NE(pMaterial, nullptr);
  InputLayout* pLayout = new InputLayout();
  pLayout->AddElement(DT_FLOAT, 3, DU_POSITION, 0);
  pLayout->InitRenderResource();
  // Room for five vertices of 12 bytes, three floats each, with no initial data; DrawLines
  // supplies the bytes.
  QvVBO* pVBO = new QvVBO(12 * 5, nullptr, true);
  pVBO->InitRenderResource();
  // Eight vertices, as much as the largest case below passes, so the source is never read past its
  // end.
  std::vector<unsigned char> vBytes(12 * 8, 0);
  // A line takes two whole vertices. 53 bytes hold 4 vertices, so 2 lines; 36 hold 3, so 1; 96
  // hold 8 but the buffer takes 5, so 2; 5 bytes hold none, so 0.
  const struct {
    unsigned nSize;
    uint32_t numPrimitive;
  } aCases[] = {{12 * 4 + 5, 2}, {12 * 3, 1}, {12 * 8, 2}, {5, 0}};
  for (const auto& c : aCases) {
    g_Draws.clear();
    m_pDefault->DrawLines(pVBO, pMaterial->GetShader(), pLayout, vBytes.data(), c.nSize, QuatTransform());
    Frame();
    // Even the case with no whole vertex reaches the back end as one draw, with zero primitives.
    ASSERT_EQ(g_Draws.size(), 1u) << c.nSize;
    EXPECT_EQ(g_Draws[0].numPrimitive, c.numPrimitive) << c.nSize;
  }
  pVBO->Release();
  pLayout->Release();
}

TEST(RenderViewSize, ScalesTheViewportAndSkipsAnEmptySize) {
  // This test does not use the fixture, so it marks the current thread as both the main and the
  // rendering thread itself.
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
  RenderView view(1, nullptr, 200, 100);
  EXPECT_EQ(view.GetViewProjMatrix(), Matrix4::Identity);
  EXPECT_EQ(view.GetViewMatrix(), Matrix4::Identity);
  // Odd sizes, so a rescale that lost a pixel to rounding would show; the view's size has not
  // changed and the viewport must come back as it was.
  view.SetViewport(3, 4, 101, 51);
  view.OnSize();
  int x, y, w, h;
  view.GetViewport(x, y, w, h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({3, 4, 101, 51}));
  // A size of zero gives no ratio to scale by, so OnSize has to leave the viewport alone.
  RenderView empty(2, nullptr, 0, 0);
  empty.SetViewport(1, 2, 3, 4);
  empty.OnSize();
  empty.GetViewport(x, y, w, h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({1, 2, 3, 4}));
}

}  // namespace
