/*
 * Checks how shader parameter names map to semantics and how each semantic's builder hands out the
 * bytes to upload. A name is first turned into an EParamSemantic, then the semantic finds its
 * ParameterBuilder, whose Build returns a data pointer and sets the byte count. Builders exist
 * only after Renderer::CreateRenderer, and they outlive the renderer, so the test that expects
 * none must run before any other in the same process creates one. The inputs are engine globals
 * such as g_matWorld, which the tests write directly and which carry over from one test to the
 * next.
 */
#include "ClientEngine/Render/ShaderParameters.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ClientEngine/Render/Renderer.h"

namespace {

using namespace nsQV;

TEST(ShaderParametersTest, NamesMatchWithoutRegardToCase) {
  const struct {
    const char* szName;
    EParamSemantic eSemantic;
  } kCases[] = {
      {"VPMat", VIEW_PROJ_MATRIX},   {"vpmat", VIEW_PROJ_MATRIX},      {"VPMAT", VIEW_PROJ_MATRIX},
      {"VMat", VIEW_MATRIX},         {"eyepos", EYE_POS},              {"UIResolution", UI_RESOLUTION},
      {"lightcolor", LIGHT_COLOR},   {"World", WORLD_MATRIX},          {"WORLDROTATE", WORLD_MATRIX_ROTATE},
      {"wvpmat", WORLD_VIEW_PROJ_MATRIX}, {"BoneMatrices", BONE_MATRICES},
      {"particlescreenalignment", PARTICLE_SCREEN_ALIGN_TYPE},
      {"uv", NO_SEMANTIC},           {"VPMat2", NO_SEMANTIC},          {"", NO_SEMANTIC},
      {nullptr, NO_SEMANTIC},
  };
  for (const auto& c : kCases) EXPECT_EQ(GetParameterSemantic(c.szName), c.eSemantic) << (c.szName ? c.szName : "null");
  EXPECT_TRUE(IsPerFrameSemantic(LIGHT_COLOR));
  EXPECT_FALSE(IsPerFrameSemantic(WORLD_MATRIX));
  EXPECT_FALSE(IsPerFrameSemantic(NO_SEMANTIC));
}

TEST(ShaderParametersTest, TheRendererMakesOneBuilderPerSemanticWithData) {
  // The loop runs up to and including NO_SEMANTIC, so it also covers the value given to unknown
  // names.
  for (int i = 0; i <= NO_SEMANTIC; ++i) EXPECT_EQ(GetSementaicParamterBuilder(EParamSemantic(i)), nullptr);
  Renderer::CreateRenderer();
  const struct {
    EParamSemantic eSemantic;
    const void* pData;
    int nBytes;
  } kBuilders[] = {
      {VIEW_PROJ_MATRIX, &g_matWiewProj, 64}, {EYE_POS, &g_vEyePos, 12},     {CAMERA_RIGHT, &g_vCameraRight, 12},
      {CAMERA_UP, &g_vCameraUp, 12},          {CAMERA_DIR, &g_vCameraDir, 12}, {SCREEN_SIZE, &g_vScreenSize, 16},
      {UI_RESOLUTION, &g_vUIResolution, 16}, {LIGHT_POS, &g_lightPos, 12},   {LIGHT_DIR, &g_lightDir, 12},
      {LIGHT_INTENSITY, &g_lightIntensity, 4}, {LIGHT_COLOR, &g_lightColor, 16}, {WORLD_MATRIX, &g_matWorld, 64},
  };
  for (const auto& b : kBuilders) {
    ParameterBuilder* pBuilder = GetSementaicParamterBuilder(b.eSemantic);
    ASSERT_NE(pBuilder, nullptr) << ParametersName[b.eSemantic];
    // Starting from -1 makes a Build that leaves the count untouched fail.
    int nBytes = -1;
    // The pointer must be the global's own address, not a copy, so later writes to the global show
    // without a new builder.
    EXPECT_EQ(pBuilder->Build(nBytes), b.pData) << ParametersName[b.eSemantic];
    EXPECT_EQ(nBytes, b.nBytes) << ParametersName[b.eSemantic];
  }
  // Known names the engine never fills.
  EXPECT_EQ(GetSementaicParamterBuilder(VIEW_MATRIX), nullptr);
  EXPECT_EQ(GetSementaicParamterBuilder(WORLD_MATRIX_ROTATE), nullptr);
  EXPECT_EQ(GetSementaicParamterBuilder(NO_SEMANTIC), nullptr);
  // A second renderer keeps the first builders.
  ParameterBuilder* pWorld = GetSementaicParamterBuilder(WORLD_MATRIX);
  Renderer::DestoryRenderer();
  Renderer::CreateRenderer();
  EXPECT_EQ(GetSementaicParamterBuilder(WORLD_MATRIX), pWorld);
}

// Treats the matrix as row-major and the point as a column, so a translation sits in elements 3, 7
// and 11. A first row of (1, 0, 0, 1) turns (1, 1, 1, 1) into x = 1 + 1 = 2.
Vec4 Transform(const Matrix4& m, const Vec4& p) {
  const float v[4] = {p.x, p.y, p.z, p.w};
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = m._v[i * 4] * v[0] + m._v[i * 4 + 1] * v[1] + m._v[i * 4 + 2] * v[2] + m._v[i * 4 + 3] * v[3];
  return Vec4(r[0], r[1], r[2], r[3]);
}

TEST(ShaderParametersTest, WorldViewProjAppliesTheWorldFirst) {
  Renderer::CreateRenderer();
  g_matWiewProj = Matrix4(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);  // move by (1, 2, 3)
  g_matWorld = Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);     // scale by 2
  int nBytes = 0;
  const unsigned char* pData = GetSementaicParamterBuilder(WORLD_VIEW_PROJ_MATRIX)->Build(nBytes);
  ASSERT_EQ(nBytes, 64);
  Matrix4 wvp;
  memcpy(wvp._v, pData, sizeof(wvp._v));
  // Scaling first gives 1 * 2 + 1 = 3, 1 * 2 + 2 = 4 and 1 * 2 + 3 = 5. The opposite order would
  // give 4, 6 and 8.
  const Vec4 p = Transform(wvp, Vec4(1, 1, 1, 1));
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, 4.0f);
  EXPECT_EQ(p.z, 5.0f);
  EXPECT_EQ(p.w, 1.0f);
  // Recomputed at every call.
  g_matWorld = Matrix4();
  // The result is ignored and pData is read again, so the builder must write every product to the
  // same storage.
  GetSementaicParamterBuilder(WORLD_VIEW_PROJ_MATRIX)->Build(nBytes);
  memcpy(wvp._v, pData, sizeof(wvp._v));
  EXPECT_EQ(Transform(wvp, Vec4(1, 1, 1, 1)).x, 2.0f);
}

TEST(ShaderParametersTest, BonePaletteBytesFollowTheCurrentSkin) {
  Renderer::CreateRenderer();
  ParameterBuilder* pBones = GetSementaicParamterBuilder(BONE_MATRICES);
  int nBytes = -1;
  EXPECT_EQ(pBones->Build(nBytes), nullptr);
  EXPECT_EQ(nBytes, 0);
  const Matrix4 palette[3];
  g_pCurSkinBoneMatrices = palette;
  g_nCurSkinBoneMatrixCount = 3;
  // The palette is passed through by address, 3 matrices of 64 bytes making 192, so it must
  // outlive its use.
  EXPECT_EQ(pBones->Build(nBytes), reinterpret_cast<const unsigned char*>(palette));
  EXPECT_EQ(nBytes, 192);
  g_nCurSkinBoneMatrixCount = 0;
  pBones->Build(nBytes);
  EXPECT_EQ(nBytes, 0);
  // The palette is local to this test, and the global would dangle once the test returns.
  g_pCurSkinBoneMatrices = nullptr;
}

}  // namespace
