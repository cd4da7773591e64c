// Skinned draws on the GL view with the renderer started: the generated bar drawn straight and
// bent at its joint by the sample skinning shader, read back from the drawable; the palette each
// batch carries; bone groups drawn one call per face group; a skeleton too big to draw.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/ShaderParameters.h"
#include "ClientEngine/Skin/SkinAnimComponent.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvComponent.h"
#include "support/BackEndTest.h"
#include "support/AnimationTestKit.h"
#include "support/SkinFiles.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

struct SDraw {
  std::vector<Matrix4> vPalette;
  uint32_t numPrimitive;
  uint32_t nIndexOffset;
};
std::vector<SDraw> g_Draws;

void TraceDraw(const SDrawCall& call) {
  SDraw draw{{}, call.numPrimitive, call.nIndexOffset};
  if (g_pCurSkinBoneMatrices)
    draw.vPalette.assign(g_pCurSkinBoneMatrices, g_pCurSkinBoneMatrices + g_nCurSkinBoneMatrixCount);
  g_Draws.push_back(draw);
}

// The sample game's skinning vertex shader, found from this file's place in the tree.
std::string SampleSkinVS() {
  std::string strFile = __FILE__;
  strFile = strFile.substr(0, strFile.rfind("/tests/")) + "/samples/RunGame/Shaders/GLES/Skin.vsh";
  FILE* pFile = std::fopen(strFile.c_str(), "rb");
  std::string strText;
  if (!pFile) return strText;
  for (int c; (c = std::fgetc(pFile)) != EOF;) strText.push_back(char(c));
  std::fclose(pFile);
  return strText;
}

class SkinDrawTest : public SkinFolderTest {
 protected:
  void SetUp() override {
    SkinFolderTest::SetUp();
    g_Draws.clear();
    g_pfnTraceDrawBatch = &TraceDraw;
    const std::string strVS = SampleSkinVS();
    ASSERT_FALSE(strVS.empty());
    m_dir.WriteFile("Shaders/GLES/Skin.vsh", strVS);
    m_dir.WriteFile("Shaders/GLES/Skin.fsh", "precision mediump float; void main() { gl_FragColor = vec4(1.0); }\n");
    WriteMaterial("Skin.mat", "Skin");
    m_pView = Renderer::GetDefaultRenderView();
    // A camera at (0, 0, 3) looking at the origin.
    Matrix4 matView, matProj;
    BuildViewMatrixRH(matView, Vec3(0, 0, 3), Vec3(0, 0, 0), Vec3(0, 1, 0));
    BuildPerspProjMatrixFovRH(matProj, 0.1f, 100.0f, 1.0f, float(qvtest::kGLViewWidth) / qvtest::kGLViewHeight);
    Matrix4_Multiply(matProj, matView, m_matViewProj);
    m_pView->AttachCameraData(Vec3(0, 0, 3), m_matViewProj, matView, matProj);
    m_pComp = NewSkinAnimComponent();
  }
  void TearDown() override {
    DestroyObject(m_pComp);
    g_pfnTraceDrawBatch = nullptr;
    SkinFolderTest::TearDown();
  }
  SkinMesh* LoadBar(const char* szID, bool bGroups) {
    return LoadSkinBar(szID, ResourceDatabase::LoadMaterial("Skin.mat"), bGroups);
  }
  // Whether the world point's pixel is lit.
  bool Lit(const Vec3& v) const {
    const float* m = m_matViewProj._v;
    const float x = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3];
    const float y = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7];
    const float w = m[12] * v.x + m[13] * v.y + m[14] * v.z + m[15];
    const int px = int((x / w * 0.5f + 0.5f) * qvtest::kGLViewWidth);
    const int py = int((y / w * 0.5f + 0.5f) * qvtest::kGLViewHeight);
    return ReadPixel(px, py) == RGBA{255, 255, 255, 255};
  }
  void Frame() {
    m_pComp->Tick();
    m_pView->Draw(m_pComp);
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
  }

  RenderView* m_pView = nullptr;
  SkinAnimComponent* m_pComp = nullptr;
  Matrix4 m_matViewProj;
};

TEST_F(SkinDrawTest, TheBarBendsAtItsJoint) {
  SkinMesh* pBar = LoadBar("Bar.skin", false);
  ASSERT_NE(pBar, nullptr);
  m_pComp->AttachSkinMesh(pBar);
  Frame();
  ASSERT_EQ(g_Draws.size(), 1u);
  EXPECT_TRUE(Lit(Vec3(-0.7f, 0, 0)));
  EXPECT_TRUE(Lit(Vec3(0.7f, 0, 0))) << "straight in its bind pose";
  EXPECT_FALSE(Lit(Vec3(0, 0.7f, 0)));

  // Tip turned 90 degrees about z: the right half points up.
  m_pComp->GetBone("Tip")->localTM.rotate = Quat(0, 0, 0.70710678f, 0.70710678f);
  g_Draws.clear();
  Frame();
  ASSERT_EQ(g_Draws.size(), 1u);
  EXPECT_TRUE(Lit(Vec3(-0.7f, 0, 0)));
  EXPECT_FALSE(Lit(Vec3(0.7f, 0, 0)));
  EXPECT_TRUE(Lit(Vec3(0, 0.7f, 0)));
  // Palette entry k: the world matrix of the bone the submesh's influence k names, after its offset.
  ASSERT_EQ(g_Draws[0].vPalette.size(), 2u);
  const Skeleton& skeleton = *pBar->GetSkeleton();
  for (uint16_t k = 0; k < 2; ++k) {
    Matrix4 expected;
    Matrix4_Multiply(m_pComp->GetBone(skeleton.GetBoneName(k))->worldTM.ToMatrix4(), skeleton.GetBoneOffsetMatrix(k),
                     expected);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(g_Draws[0].vPalette[k]._v[e], expected._v[e]) << k << " " << e;
  }
  // The component's placement moves the whole bar.
  m_pComp->m_tmLocal.Translation(0, -0.7f, 0);
  Frame();
  EXPECT_FALSE(Lit(Vec3(0, 0.7f, 0)));
  EXPECT_TRUE(Lit(Vec3(0, 0.0f, 0)));
}

TEST_F(SkinDrawTest, ASequenceBendsTheBarAndTheRecordBringsItBack) {
  // Tip turns from 0 to 90 degrees over 1 s; Root has no track and keeps its bind placement.
  SkelAnimation* pBend = qvtest::NewAnimation(
      1.0f, {0.0f, 1.0f}, {{"Tip", {Vec3(1, 0, 0), Vec3(1, 0, 0)}, {qvtest::RotationZ(0), qvtest::RotationZ(90)}}});
  m_dir.WriteFile("Bend.seq", qvtest::AnimationBytes(*pBend));
  pBend->Release();
  SkinMesh* pBar = LoadBar("Bar.skin", false);
  ASSERT_NE(pBar, nullptr);
  m_pComp->AttachSkinMesh(pBar);
  m_pComp->ApplySequence("Bend.seq", 0, 0.0f, 1.0f, true);
  ASSERT_NE(m_pComp->GetAnimNodeSequence(), nullptr);
  EXPECT_EQ(m_pComp->GetAnimNodeSequence()->GetBoneTrackIndices().size(), 2u);
  Frame();
  EXPECT_TRUE(Lit(Vec3(0.7f, 0, 0))) << "posed at 0 s";
  // The end of the animation, as a start time: the pose of the next update.
  m_pComp->ApplySequence("Bend.seq", 0, 1.0f, 1.0f, true);
  Frame();
  EXPECT_FALSE(Lit(Vec3(0.7f, 0, 0)));
  EXPECT_TRUE(Lit(Vec3(0, 0.7f, 0))) << "posed at 1 s";
  EXPECT_EQ(m_pComp->GetBone("Root")->localTM.trans, Vec3(-1, 0, 0));

  QvBinFileWriter writer;
  ASSERT_TRUE(m_pComp->CustomSerialize(writer));
  m_dir.WriteFile("Comp.rec", std::string(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize()));
  DestroyObject(m_pComp);
  m_pComp = NewSkinAnimComponent();
  QvBinFileReader reader;
  ASSERT_TRUE(reader.Load("Comp.rec"));
  ASSERT_TRUE(m_pComp->CustomSerialize(reader));
  ASSERT_NE(m_pComp->GetAnimNodeSequence(), nullptr);
  EXPECT_EQ(m_pComp->GetAnimNodeSequence()->GetBoneTrackIndices().size(), 2u) << "the map is built on reading";
  Frame();
  EXPECT_TRUE(Lit(Vec3(0, 0.7f, 0))) << "back at its start time";
}

TEST_F(SkinDrawTest, BoneGroupsDrawOneCallPerFaceGroup) {
  SkinMesh* pBar = LoadBar("Groups.skin", true);
  ASSERT_NE(pBar, nullptr);
  m_pComp->AttachSkinMesh(pBar);
  Frame();
  ASSERT_EQ(g_Draws.size(), 2u);
  EXPECT_EQ(g_Draws[0].numPrimitive, 10u);
  EXPECT_EQ(g_Draws[1].nIndexOffset, 30u);
  EXPECT_EQ(g_Draws[1].vPalette.size(), 2u);
  EXPECT_TRUE(Lit(Vec3(-0.7f, 0, 0)));
  EXPECT_TRUE(Lit(Vec3(0.7f, 0, 0)));
}

TEST_F(SkinDrawTest, ASkeletonPastThePaletteIsNotDrawnAndSaidOnce) {
  SkinMesh* pBar = LoadBar("Big.skin", false);
  ASSERT_NE(pBar, nullptr);
  // A skeleton in code, 77 bones under distinct names, each the bar's Root.
  Skeleton& skeleton = *pBar->GetSkeleton();
  const SBoneData root = skeleton.GetBoneDatas()[0];
  skeleton.CreateBoneDatas(77);
  for (uint16_t i = 0; i < 77; ++i) {
    skeleton.GetBoneDatas()[i] = root;
    skeleton.GetBoneNames()[i] = TName(("B" + std::to_string(i)).c_str());
  }
  skeleton.BuildBoneOffsetMatrices();
  m_pComp->AttachSkinMesh(pBar);
  testing::internal::CaptureStdout();
  Frame();
  Frame();
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g_Draws.empty());
  const size_t nAt = strOut.find("[ClientError] Skin mesh [Big.skin] has 77 bones");
  EXPECT_NE(nAt, std::string::npos) << strOut;
  EXPECT_EQ(strOut.find("ClientError", nAt + 2), std::string::npos) << "once: " << strOut;
  EXPECT_FALSE(Lit(Vec3(-0.7f, 0, 0)));
}

}  // namespace
