// The sample game's shader pairs build on llvmpipe and take their data through the names the
// engine knows: attributes at their usage's location, uniforms with their semantics.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ClientEngine/Material/ShaderResource.h"
#include "Core/IO/QvFileSystem.h"
#include "support/BackEndTest.h"

using namespace nsQV;

namespace {

// The sources' own folder, found from this file's place in the tree.
std::string SampleShaderFolder() {
  // Keeps the part of the path before the last "/tests/": /src/tests/ClientEngine/... gives
  // /src/samples/RunGame/Shaders/GLES/. The compiler must therefore be given a path that contains
  // "/tests/", and the sources must still be there when the test runs.
  std::string strFile = __FILE__;
  const size_t nTests = strFile.rfind("/tests/");
  return strFile.substr(0, nTests) + "/samples/RunGame/Shaders/GLES/";
}

using SampleShaders = BackEndTest;

TEST_F(SampleShaders, EveryPairBuildsWithTheEnginesNames) {
  QvFileSystem::SetShaderPath(SampleShaderFolder().c_str());
  // Each row gives a pair of files, the attributes with the usage each must map to, the semantics
  // whose uniforms must be found, and the name of the single texture slot.
  struct SCase {
    const char* szFS;
    const char* szVS;
    std::vector<std::pair<const char*, EVertexElementUsage>> vAttributes;
    std::vector<EParamSemantic> vSemantics;
    const char* szTexture;
  } const kCases[] = {
      {"Unlit.fsh", "Unlit.vsh", {{"Position", DU_POSITION}, {"UV", DU_TEXCOORD}}, {WORLD_VIEW_PROJ_MATRIX}, "DiffuseMap"},
      {"Lit.fsh", "Lit.vsh", {{"Position", DU_POSITION}, {"Normal", DU_NORMAL}, {"UV", DU_TEXCOORD}},
       {WORLD_VIEW_PROJ_MATRIX, WORLD_MATRIX_ROTATE, LIGHT_DIR, LIGHT_COLOR, LIGHT_INTENSITY}, "DiffuseMap"},
      {"VertexColor.fsh", "ParticleSprite.vsh",
       {{"Position", DU_POSITION}, {"Normal", DU_NORMAL}, {"Tangent", DU_TANGENT}, {"BlendWeight", DU_BLENDWEIGHT},
        {"Color", DU_COLOR}, {"UV", DU_TEXCOORD}},
       {VIEW_PROJ_MATRIX, CAMERA_RIGHT, CAMERA_UP, PARTICLE_SCREEN_ALIGN_TYPE}, "sBaseTex"},
      {"VertexColor.fsh", "ParticleTail.vsh", {{"Position", DU_POSITION}, {"Color", DU_COLOR}, {"UV", DU_TEXCOORD}},
       {VIEW_PROJ_MATRIX}, "sBaseTex"},
      {"Skin.fsh", "Skin.vsh",
       {{"Position", DU_POSITION}, {"UV", DU_TEXCOORD}, {"BlendWeight", DU_BLENDWEIGHT},
        {"BlendIndices", DU_BLENDINDICES}},
       {VIEW_PROJ_MATRIX, BONE_MATRICES}, "DiffuseMap"},
      {"UI.fsh", "UI.vsh", {{"Position", DU_POSITION}, {"UV", DU_TEXCOORD}, {"Color", DU_COLOR}}, {UI_RESOLUTION},
       "UISampler"},
  };
  for (const SCase& c : kCases) {
    // The vertex file names the case, as VertexColor.fsh occurs in two rows.
    SCOPED_TRACE(c.szVS);
    QvShaderResource* pResource = QvShaderResource::LoadShaderResource(c.szFS, c.szVS);
    ASSERT_NE(pResource, nullptr);
    for (const auto& attribute : c.vAttributes) {
      EXPECT_TRUE(pResource->HasVertexElement(attribute.second)) << attribute.first;
      // The expected location is the usage's own enum value. An attribute that the shader declares
      // but never uses is not active, and GL would answer -1.
      EXPECT_EQ(glGetAttribLocation(pResource->m_shaderObj, attribute.first), int(attribute.second));
    }
    ParameterBuffer& parameters = pResource->GetParameterBuffer();
    // ParametersName is indexed by the semantic and gives the uniform's name; a negative index
    // means the program has no such uniform.
    for (EParamSemantic eSemantic : c.vSemantics)
      EXPECT_GE(parameters.GetParameterIndex(ParametersName[eSemantic]), 0) << ParametersName[eSemantic];
    // This has to stop the test on failure, because the next line reads slot 0.
    ASSERT_EQ(pResource->TextureStatesCount(), 1);
    EXPECT_EQ(std::string(pResource->GetTextureStateInfo(0)->m_TextureName.GetString()), c.szTexture);
  }
  // The program map is global and outlives the test body, so it is emptied here, and the shader
  // path is reset with it.
  QvShaderResource::ReleaseAllShaderResource();
  QvFileSystem::SetShaderPath(nullptr);
}

}  // namespace
