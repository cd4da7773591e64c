// Debug lines: the shapes' segments and the list limits on the CPU, then 3D and 2D lines drawn
// through the sample line shaders with the renderer started on the GL view; the skeleton and
// bounds of a skinned bar.
#include "ClientEngine/Effects/DrawUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ClientEngine/Mesh/MeshHooks.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Object/QvComponent.h"
#include "support/SampleShaders.h"
#include "support/SkinFiles.h"
#include "support/StartedRenderer.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

// The 3D lines collected, as (first end, second end).
std::vector<std::pair<Vec3, Vec3>> Lines() {
  // Line i owns vertices 2 * i and 2 * i + 1 of the shared buffer. The ends are copied out, so the
  // result outlives a reset of the count; with a count of zero the buffer isn't touched, so it may
  // still be null.
  std::vector<std::pair<Vec3, Vec3>> v;
  for (unsigned i = 0; i < g_nCurRenderLine; ++i) {
    const SLineVertex* p = g_pVertexBuffer + 2 * i;
    v.emplace_back(Vec3(p[0].x, p[0].y, p[0].z), Vec3(p[1].x, p[1].y, p[1].z));
  }
  return v;
}

// Lines can be collected and checked here without a frame; the tests that read pixels or the
// upload's log run one through Frame().
class DrawUtilityTest : public StartedRendererTest {
 protected:
  void SetUp() override {
    StartedRendererTest::SetUp();
    // The shader files have to be in place before a test first calls Enable(true), which is when
    // the line shaders are made.
    qvtest::InstallSampleShaders(m_dir, {"Line.fsh", "Line.vsh", "2DLine.vsh"});
  }
  void TearDown() override {
    // The lists and the switch are globals, so they are dropped after each test; otherwise a later
    // test could not find the vertex buffer null before its first enable.
    DrawUtility::Unit();
    StartedRendererTest::TearDown();
  }
  // The wait matters: pixels and log output checked after this belong to a frame that has
  // finished.
  static void Frame() {
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
  }
};

using Edge = std::pair<std::vector<float>, std::vector<float>>;
// Puts the smaller end first, comparing x, then y, then z, so an edge drawn from either end gives
// the same key: (1,2,3)-(-1,2,3) and its reverse both start with (-1,2,3).
Edge Unordered(const Vec3& a, const Vec3& b) {
  std::vector<float> va{a.x, a.y, a.z}, vb{b.x, b.y, b.z};
  return va < vb ? Edge(va, vb) : Edge(vb, va);
}

TEST_F(DrawUtilityTest, ShapesCollectTheirSegments) {
  DrawUtility::Enable(true);
  // The box through the meshes' hook: its 12 edges, every corner on three of them.
  g_MeshHooks.DrawBounds(QvBounds(Vec3(-1, -2, -3), Vec3(1, 2, 3)));
  // A set, because the order in which the edges are drawn doesn't matter; a missing edge leaves
  // fewer than 12.
  std::set<Edge> edges;
  for (const auto& l : Lines()) {
    const Vec3 d = l.second - l.first;
    // An edge runs along one axis, between two corners.
    EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1);
    // The box is symmetric about the origin, so a corner differs from (1, 2, 3) only in its signs.
    for (const Vec3& p : {l.first, l.second}) {
      EXPECT_EQ(std::fabs(p.x), 1.0f);
      EXPECT_EQ(std::fabs(p.y), 2.0f);
      EXPECT_EQ(std::fabs(p.z), 3.0f);
    }
    edges.insert(Unordered(l.first, l.second));
  }
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(g_pVertexBuffer[0].color, 0xff00u);
  EXPECT_EQ(g_pVertexBuffer[0].w, 1.0f);
  // Zeroing the count by hand discards the lines without an upload; the next shape writes from the
  // start of the buffer again.
  g_nCurRenderLine = 0;

  // DrawBox takes a centre and half extents: (0,0,0) with (1,2,3) spans (-1,-2,-3) to (1,2,3), the
  // same box as the bounds above.
  DrawUtility::DrawBox(Vec3(0, 0, 0), Vec3(1, 2, 3));
  std::set<Edge> box;
  for (const auto& l : Lines()) box.insert(Unordered(l.first, l.second));
  EXPECT_EQ(box, edges);
  g_nCurRenderLine = 0;

  DrawUtility::DrawCircle(Vec3(0, 0, 0), 1.0f, 4);
  // Four segments start at the top and step 90 degrees towards +x. The first point is repeated at
  // the end so that segment i can be compared with entries i and i + 1, the last one closing the
  // circle.
  const Vec3 square[] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}};
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR((&lines[i].first.x)[k], (&square[i].x)[k], 1e-6) << i;
      EXPECT_NEAR((&lines[i].second.x)[k], (&square[i + 1].x)[k], 1e-6) << i;
    }
  }
  EXPECT_EQ(g_pVertexBuffer[0].color, 0xffu);
  g_nCurRenderLine = 0;
  // Zero segments must add no line at all.
  DrawUtility::DrawCircle(Vec3(0, 0, 0), 1.0f, 0);
  EXPECT_EQ(g_nCurRenderLine, 0u);

  DrawUtility::DrawXYPlane();
  ASSERT_EQ(g_nCurRenderLine, 124u);
  for (unsigned i = 0; i < 122; ++i) {
    EXPECT_EQ(g_pVertexBuffer[2 * i].color, 0xff505050u);
    EXPECT_EQ(g_pVertexBuffer[2 * i + 1].color, 0xff999999u);
    EXPECT_EQ(g_pVertexBuffer[2 * i].y, 0.0f);
  }
  EXPECT_EQ(g_pVertexBuffer[2 * 122].color, 0u);
  EXPECT_EQ(g_pVertexBuffer[2 * 123 + 1].color, 0u);
  g_nCurRenderLine = 0;

  Matrix4 m;
  m.SetColumn(3, Vec4(1, 2, 3, 1));
  DrawUtility::DrawFrame(m, 2.0f);
  lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  // Column 3 of the matrix is the frame's origin (1,2,3), and each axis reaches 2 units from it: x
  // ends at 1 + 2 = 3, y at 2 + 2 = 4, z at 3 + 2 = 5.
  const Vec3 ends[] = {{3, 2, 3}, {1, 4, 3}, {1, 2, 5}};
  const unsigned colors[] = {0xff, 0xff00, 0xff0000};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].first, Vec3(1, 2, 3));
    EXPECT_EQ(lines[i].second, ends[i]);
    EXPECT_EQ(g_pVertexBuffer[2 * i].color, colors[i]);
  }
  // The count still holds the frame's three lines, so a null mesh is seen to add nothing.
  DrawUtility::DrawMeshInfo(0, nullptr);
  EXPECT_EQ(g_nCurRenderLine, 3u);
}

TEST_F(DrawUtilityTest, CollectingFollowsTheSwitchAndTheListLimit) {
  DrawUtility::DrawLine(Vec3(0, 0, 0), Vec3(1, 1, 1), 1, 1);
  EXPECT_EQ(g_pVertexBuffer, nullptr) << "nothing is made before the first enable";
  DrawUtility::Enable(true);
  EXPECT_EQ(g_nCurRenderLine, 0u) << "a line drawn while disabled is not brought back";
  DrawUtility::Enable(false);
  DrawUtility::DrawLine(Vec3(0, 0, 0), Vec3(1, 1, 1), 1, 1);
  DrawUtility::UploadGPU(Renderer::GetDefaultRenderView());
  EXPECT_EQ(g_nCurRenderLine, 0u);
  DrawUtility::Enable(true);
  EXPECT_NE(g_pLineShader, nullptr) << "the resources stay while disabled";

  // Each line carries its own index as its colour, which shows afterwards which lines were kept.
  for (unsigned i = 0; i < nMaxLines + 10; ++i) {
    DrawUtility::DrawLine(Vec3(float(i), 0, 0), Vec3(0, 0, 0), i, i);
    DrawUtility::Draw2DLine(Vec2(float(i), 0), Vec2(0, 0), i, i);
  }
  EXPECT_EQ(g_nCurRenderLine, nMaxLines);
  EXPECT_EQ(g_n2DCurRenderLine, nMaxLines);
  // The last slot holds line nMaxLines - 1: the ten surplus lines were refused and did not
  // overwrite earlier ones.
  EXPECT_EQ(g_pVertexBuffer[2 * nMaxLines - 2].color, nMaxLines - 1);
  // Vertex 1 is the second end of the first 2D line; its two coordinates are filled up with z = 0
  // and w = 1.
  EXPECT_EQ(g_p2DVertexBuffer[1].z, 0.0f);
  EXPECT_EQ(g_p2DVertexBuffer[1].w, 1.0f);
  // The capture spans both the upload and the frame, so the messages are found whichever of the
  // two prints them.
  testing::internal::CaptureStdout();
  DrawUtility::UploadGPU(Renderer::GetDefaultRenderView());
  Frame();
  const std::string strLog = testing::internal::GetCapturedStdout();
  EXPECT_NE(strLog.find("Too many 3D debug lines"), std::string::npos) << strLog;
  EXPECT_NE(strLog.find("Too many 2D debug lines"), std::string::npos) << strLog;
  EXPECT_EQ(g_nCurRenderLine, 0u);
  EXPECT_EQ(g_n2DCurRenderLine, 0u);

  DrawUtility::Unit();
  EXPECT_FALSE(g_bEnable);
  DrawUtility::DrawLine(Vec3(0, 0, 0), Vec3(1, 1, 1), 1, 1);
  EXPECT_EQ(g_nCurRenderLine, 0u) << "nothing is written after the lists are gone";
  // A second Unit() in a row has to cope with the lists already being gone.
  DrawUtility::Unit();
}

// One red 3D line across the middle and one green 2D line a quarter from the top, in one frame:
// each list keeps its own bytes.
TEST_F(DrawUtilityTest, LinesLightTheirPixelsIn3DAnd2D) {
  RenderView* pView = Renderer::GetDefaultRenderView();
  // With identity matrices, world coordinates are clip coordinates, so the 3D line can be placed
  // by pixel.
  pView->AttachCameraData(Vec3(0, 0, 0), Matrix4::Identity, Matrix4::Identity, Matrix4::Identity);
  DrawUtility::Enable(true);
  ASSERT_TRUE(DrawUtility::Is2DLineShader(g_p2DLineShader));
  EXPECT_FALSE(DrawUtility::Is2DLineShader(g_pLineShader));
  // The centre of pixel row 60 in a view 120 high: 60.5 / 60 - 1 is about 0.0083 in clip space.
  const float y3D = 60.5f / 60.0f - 1.0f;
  DrawUtility::DrawLine(Vec3(-1, y3D, 0), Vec3(1, y3D, 0), 0xff, 0xff);
  // 2D lines are in pixels from the top: 120 - 30.5 = 89.5, which is row 89 for ReadPixel,
  // counting from the bottom. The low byte of a colour is red, the next green, the third blue.
  DrawUtility::Draw2DLine(Vec2(0, 30.5f), Vec2(160, 30.5f), 0xff00, 0xff00);
  DrawUtility::UploadGPU(pView);
  Frame();
  EXPECT_EQ(ReadPixel(80, 60), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(ReadPixel(80, 89), (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(ReadPixel(80, 20), (RGBA{0, 0, 0, 0}));

  // Only the 2D list: the frame shows the 2D line alone.
  DrawUtility::Draw2DLine(Vec2(0, 30.5f), Vec2(160, 30.5f), 0xff0000, 0xff0000);
  DrawUtility::UploadGPU(pView);
  Frame();
  // This pixel was red in the frame before; it would stay so if the 3D list were not emptied by
  // its upload.
  EXPECT_EQ(ReadPixel(80, 60), (RGBA{0, 0, 0, 0}));
  EXPECT_EQ(ReadPixel(80, 89), (RGBA{0, 0, 255, 255}));
}

// The generated two-bone bar on a skin-animation component placed at (0, 2, 0).
class DrawUtilitySkinTest : public SkinFolderTest {
 protected:
  void SetUp() override {
    SkinFolderTest::SetUp();
    qvtest::InstallSampleShaders(m_dir, {"Line.fsh", "Line.vsh", "2DLine.vsh"});
    WriteMaterial("Bar.mat", "Solid");
    m_pComp = NewSkinAnimComponent();
    // An offset placement makes world positions differ from local ones, so lines drawn without the
    // component's transform would fail the checks.
    m_pComp->m_tmLocal.Translation(0, 2, 0);
    DrawUtility::Enable(true);
  }
  void TearDown() override {
    DestroyObject(m_pComp);
    DrawUtility::Unit();
    SkinFolderTest::TearDown();
  }
  SkinMesh* LoadBar(const char* szID) { return LoadSkinBar(szID, ResourceDatabase::LoadMaterial("Bar.mat"), false); }

  SkinAnimComponent* m_pComp = nullptr;
};

TEST_F(DrawUtilitySkinTest, TheSkeletonJoinsEachBoneToItsParent) {
  // The component has no mesh yet, hence no bones; a null component is accepted too.
  DrawUtility::DrawSkeleton(m_pComp);
  DrawUtility::DrawSkeleton(nullptr);
  EXPECT_EQ(g_nCurRenderLine, 0u) << "no bones, no lines";

  m_pComp->AttachSkinMesh(LoadBar("Bar.skin"));
  ASSERT_EQ(m_pComp->GetBoneCount(), 2u);
  // Root turned 90 degrees about z: Tip, one unit along Root's x, sits one unit above it.
  m_pComp->GetBone("Root")->localTM.rotate = Quat(0, 0, 0.70710678f, 0.70710678f);
  // The changed local rotation reaches the positions DrawSkeleton reads only once the component
  // has ticked.
  m_pComp->Tick();
  DrawUtility::DrawSkeleton(m_pComp);
  const auto lines = Lines();
  // Two bones give one line, since the root has no parent to be joined to.
  ASSERT_EQ(lines.size(), 1u);
  const Vec3 tip = lines[0].first, root = lines[0].second;
  EXPECT_EQ(root, Vec3(-1, 2, 0));
  // The rounded quaternion makes the tip inexact, while the root, which only turns in place,
  // compares exactly.
  EXPECT_NEAR(tip.x, -1.0f, 1e-6);
  EXPECT_NEAR(tip.y, 3.0f, 1e-6);
  EXPECT_NEAR(tip.z, 0.0f, 1e-6);
  EXPECT_EQ(g_pVertexBuffer[0].color, 0xff00u);
  EXPECT_EQ(g_pVertexBuffer[1].color, 0xff00u);
}

TEST_F(DrawUtilitySkinTest, TheBoundsAreEveryAttachedMeshsWorldBox) {
  // The cast selects the component overload, as DrawBounds also takes a QvBounds.
  DrawUtility::DrawBounds(static_cast<SkinAnimComponent*>(nullptr));
  m_pComp->AttachSkinMesh(LoadBar("Bar.skin"));
  m_pComp->AttachSkinMesh(LoadBar("Other.skin"));
  m_pComp->Tick();
  DrawUtility::DrawBounds(m_pComp);
  ASSERT_EQ(g_nCurRenderLine, 24u);
  // Copied before the count is reset, because the box drawn next reuses the same vertices.
  const auto lines = Lines();
  g_nCurRenderLine = 0;
  // The bar's box (-1, -0.1, 0)..(1, 0.1, 0) moved by the component's placement, once per mesh.
  DrawUtility::DrawBounds(QvBounds(Vec3(-1, 1.9f, 0), Vec3(1, 2.1f, 0)));
  const auto box = Lines();
  ASSERT_EQ(box.size(), 12u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& want = box[i % 12];
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR((&lines[i].first.x)[k], (&want.first.x)[k], 1e-6) << i;
      EXPECT_NEAR((&lines[i].second.x)[k], (&want.second.x)[k], 1e-6) << i;
    }
  }
}

}  // namespace
