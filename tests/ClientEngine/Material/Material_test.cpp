// Shaders and materials over a temporary resource folder with its "Shaders/GLES/" sources:
// material files written and read back, a material drawn with its PVR texture, programs shared
// by their files, parameters in one index space, and the failures of missing, broken and
// damaged files.
#include "ClientEngine/Material/Material.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "Core/IO/QvFileSystem.h"
#include "support/TextureFiles.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

// Position is taken as clip space, with no matrix, so a quad from (-1, -1) to (1, 1) covers the
// whole view and its centre pixel can be checked.
const char* const kTexturedVS =
    "attribute vec2 Position; attribute vec2 uv; varying vec2 vUV;\n"
    "void main() { vUV = uv; gl_Position = vec4(Position, 0.0, 1.0); }\n";
// The texture colour is multiplied by Tint, and a GL uniform starts at zero after linking. A draw
// therefore shows the texture only once Tint has been set to 1, 1, 1, 1.
const char* const kTexturedFS =
    "precision mediump float; uniform sampler2D DiffuseMap; uniform vec4 Tint; varying vec2 vUV;\n"
    "void main() { gl_FragColor = texture2D(DiffuseMap, vUV) * Tint; }\n";
// One environment uniform and two of its own, each of which reaches the colour.
const char* const kParamsFS =
    "precision mediump float; uniform vec3 EyePos; uniform vec4 uA; uniform vec4 uB;\n"
    "void main() { gl_FragColor = vec4(EyePos * 0.001, 0.0) + uA + uB; }\n";

// Each test gets a new resource folder holding the shader sources and one texture. The shader path
// and the maps of resources and programs are global state, so TearDown has to leave them as the
// next test expects.
class MaterialTest : public ResourceFolderTest {
 protected:
  void SetUp() override {
    ResourceFolderTest::SetUp();
    m_dir.MakeDir("Shaders/GLES/");
    QvFileSystem::SetShaderPath("Shaders/GLES/");
    m_dir.WriteFile("Shaders/GLES/Textured.vsh", kTexturedVS);
    m_dir.WriteFile("Shaders/GLES/Textured.fsh", kTexturedFS);
    m_dir.WriteFile("Shaders/GLES/Params.fsh", kParamsFS);
    // All four texels are the same red, so neither the filter nor the exact texture coordinate can
    // change the colour that is read back.
    qvtest::WriteBytes(m_dir, "Red.pvr", qvtest::PVRFile({qvtest::SolidImage(2, 2, {255, 0, 0, 255})}));
  }
  void TearDown() override {
    QvFileSystem::SetShaderPath(nullptr);
    ResourceFolderTest::TearDown();
    // This must follow the base TearDown: tests leave their programs in the map, and only the
    // clean-up done there is expected to empty it.
    EXPECT_TRUE(g_mShaderResources.empty()) << "the database releases the programs last";
  }

  // A material of the textured pair, tinted, on the red texture.
  static QvMaterial* Textured(const char* szName) {
    // The caller gets the reference from new and has to Release it. Nothing is compiled here, so a
    // test can still change the files, states or parameters before it saves or compiles the
    // material.
    QvMaterial* pMaterial = new QvMaterial(szName);
    pMaterial->m_fsFile = "Textured.fsh";
    pMaterial->m_vsFile = "Textured.vsh";
    pMaterial->AddTextureParam("DiffuseMap", "Red.pvr");
    SSamplerDesc sampler;
    sampler.Filter = FILTER_MIN_MAG_MIP_POINT;
    // The sampler carries the same name as the texture parameter and the shader's sampler2D
    // uniform; the name is what ties the three together.
    pMaterial->AddSamplerParam("DiffuseMap", sampler);
    return pMaterial;
  }

  // Runs fn and returns what it printed. Google Test allows one stdout capture at a time, so fn
  // must not start its own; an ASSERT inside fn would leave only fn, which is why callers use
  // EXPECT there.
  std::string Output(const std::function<void()>& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(MaterialTest, FilesRoundTripByteForByte) {
  QvMaterial* pMaterial = Textured("Brick");
  // Brick_n.pvr is never written to the folder. Saving and Serialize carry only the name, so this
  // test needs no such texture.
  pMaterial->AddTextureParam("NormalMap", "Brick_n.pvr");
  pMaterial->m_dBlend.BlendEnable[0] = true;
  pMaterial->m_dBlend.SrcBlend = BLEND_SRCALPHA;
  pMaterial->m_dRasterizer.CullMode = CULL_FRONT;
  ASSERT_TRUE(ResourceDatabase::SaveMaterial(pMaterial, "Brick.mat"));
  QvBinFileReader reader;
  ASSERT_TRUE(reader.Load("Brick.mat"));
  // Reading goes through Serialize directly and not LoadMaterial, which would also compile the
  // material and look for its textures.
  QvMaterial* pRead = new QvMaterial();
  ASSERT_TRUE(pRead->Serialize(reader));
  // Nothing may be left over: a field that is written but not read would show up here as remaining
  // bytes.
  EXPECT_EQ(reader.Remaining(), 0u);
  EXPECT_EQ(pRead->GetName(), TName("Brick"));
  EXPECT_STREQ(pRead->m_fsFile.GetString(), "Textured.fsh");
  ASSERT_EQ(pRead->m_vTextureParams.size(), 2u);
  EXPECT_EQ(pRead->m_vTextureParams[1].nTextureResourceID, TName("Brick_n.pvr"));
  ASSERT_EQ(pRead->m_vSamplerParams.size(), 1u);
  EXPECT_TRUE(pRead->m_vSamplerParams[0].dSampler == pMaterial->m_vSamplerParams[0].dSampler);
  EXPECT_TRUE(pRead->m_dBlend == pMaterial->m_dBlend);
  EXPECT_TRUE(pRead->m_dRasterizer == pMaterial->m_dRasterizer);
  // Saving the copy again covers the fields not compared one by one, since a value lost in reading
  // would make the two files differ.
  ASSERT_TRUE(ResourceDatabase::SaveMaterial(pRead, "Again.mat"));
  EXPECT_EQ(m_dir.ReadFile("Again.mat"), m_dir.ReadFile("Brick.mat"));
  pMaterial->Release();
  pRead->Release();
}

TEST_F(MaterialTest, AMaterialDrawsWithItsTexture) {
  QvMaterial* pSource = Textured("Red");
  ASSERT_TRUE(ResourceDatabase::SaveMaterial(pSource, "Red.mat"));
  // The source goes before the load, so what is drawn below can come only from the file.
  pSource->Release();
  QvMaterial* pMaterial = ResourceDatabase::LoadMaterial("Red.mat");
  ASSERT_NE(pMaterial, nullptr);
  // A second load under the same name returns the object already in the database, not a second
  // copy.
  EXPECT_EQ(ResourceDatabase::LoadMaterial("Red.mat"), pMaterial);
  EXPECT_EQ(ResourceDatabase::GetMaterial("Red.mat"), pMaterial);
  // The lookup also checks the kind of resource: the name exists, but as a material, so asking for
  // a texture gives null.
  EXPECT_EQ(ResourceDatabase::GetTexture("Red.mat"), nullptr);
  Shader* pShader = pMaterial->GetShader();
  ASSERT_NE(pShader, nullptr);
  EXPECT_TRUE(pMaterial->Compile());
  EXPECT_EQ(pMaterial->GetShader(), pShader) << "compiled once";
  EXPECT_FALSE(pShader->IsAlphaBlend());
  // A material whose blend, rasterizer and depth descriptors were left at their defaults has no
  // state objects, and null stands for that.
  EXPECT_EQ(pShader->GetBlendState(), nullptr);
  EXPECT_EQ(pShader->GetRasterizerState(), nullptr);
  EXPECT_EQ(pShader->GetDepthStencilState(), nullptr);
  // The attribute sits at the number of its usage, not at one picked by the linker.
  EXPECT_EQ(glGetAttribLocation(pShader->GetShaderReource()->m_shaderObj, "uv"), 2);
  ASSERT_EQ(pShader->TextureStatesCount(), 1);
  EXPECT_EQ(pShader->GetTextureState(0)->m_pTexture, ResourceDatabase::GetTexture("Red.pvr"));

  // The view is cleared to transparent black first, so a red pixel can only come from the quad.
  Clear(0, 0, 0, 0);
  pShader->Apply();
  const float aTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The uniform is declared as Tint; finding it as "tint" shows that parameter names ignore case.
  EXPECT_TRUE(pShader->SetPSParameter("tint", aTint, sizeof aTint));
  RI_DrawQuad(Vec2(-1, -1), Vec2(1, 1));
  pShader->Cancel();
  EXPECT_EQ(ReadPixel(qvtest::kGLViewWidth / 2, qvtest::kGLViewHeight / 2), (RGBA{255, 0, 0, 255}));
}

TEST_F(MaterialTest, ProgramsAreSharedByTheirFiles) {
  QvShaderResource* pA = QvShaderResource::LoadShaderResource("Textured.fsh", "Textured.vsh");
  ASSERT_NE(pA, nullptr);
  EXPECT_EQ(QvShaderResource::LoadShaderResource("Textured.fsh", "Textured.vsh"), pA);
  // The key is the fragment file name followed directly by the vertex file name, with no
  // separator.
  EXPECT_EQ(QvShaderResource::GetShaderResource("Textured.fshTextured.vsh"), pA);
  // Two loads have left the count at 0: neither the map nor LoadShaderResource takes a reference,
  // so a program lives on unowned until the database releases it.
  EXPECT_EQ(pA->GetRefCount(), 0);
  EXPECT_TRUE(pA->HasVertexElement(DU_TEXCOORD));
  EXPECT_FALSE(pA->HasVertexElement(DU_NORMAL));
  // An index equal to the element count is one past the last element and answers DU_COUNT, not a
  // real usage.
  EXPECT_EQ(pA->GetVertexElement(pA->GetVertexElementCount()), DU_COUNT);
  EXPECT_EQ(QvShaderResource::GetShaderResource("Textured.vshTextured.fsh"), nullptr)
      << "the names the other way round are another key";
  // Only the fragment source is broken, by an undeclared name. The vertex file is the one that has
  // just built, yet the error line has to name both files.
  m_dir.WriteFile("Shaders/GLES/Broken.fsh", "void main() { gl_FragColor = undeclared; }\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvShaderResource::LoadShaderResource("Broken.fsh", "Textured.vsh"), nullptr);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("[ClientError] Failed to Compile shader, vs file = Shaders/GLES/Textured.vsh, "
                        "fs file = Shaders/GLES/Broken.fsh"),
            std::string::npos)
      << strOut;
  EXPECT_EQ(g_mShaderResources.size(), 1u) << "a failure is not cached";
  // Sharing the vertex file is not enough: another fragment file makes another key and a second
  // program.
  EXPECT_EQ(QvShaderResource::LoadShaderResource("Params.fsh", "Textured.vsh") == pA, false);
  EXPECT_EQ(g_mShaderResources.size(), 2u);
}

TEST_F(MaterialTest, MissingShaderFiles) {
  // A null szLine marks the row with the overlong name; its vertex file and expected line are
  // built in the loop from strLong.
  struct SCase {
    const char* szFS;
    const char* szVS;
    const char* szLine;
  } const kCases[] = {
      {"Textured.fsh", "None.vsh", "[ClientError] Cann't load vertex shader file = Shaders/GLES/None.vsh\n"},
      {"None.fsh", "Textured.vsh", "[ClientError] Cann't load fragment shader file = Shaders/GLES/None.fsh\n"},
      {"Textured.fsh", nullptr, nullptr},  // a vertex file name too long for a path
  };
  // The 300 characters must come back whole in the error line, neither cut short nor overrunning a
  // path buffer.
  const std::string strLong(300, 'x');
  for (const SCase& c : kCases) {
    const char* szVS = c.szLine ? c.szVS : strLong.c_str();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Shader::CreateShaderFromFile(c.szFS, szVS), nullptr);
    const std::string strOut = testing::internal::GetCapturedStdout();
    if (c.szLine) {
      EXPECT_EQ(strOut, c.szLine);
    } else {
      EXPECT_EQ(strOut, "[ClientError] Cann't load vertex shader file = Shaders/GLES/" + strLong + "\n");
    }
    EXPECT_TRUE(g_mShaderResources.empty());
  }
  QvMaterial* pMaterial = Textured("Broken");
  pMaterial->m_fsFile = "None.fsh";
  // Saving succeeds although None.fsh does not exist, because shader files are opened only when
  // the material is compiled on load.
  ASSERT_TRUE(ResourceDatabase::SaveMaterial(pMaterial, "Broken.mat"));
  pMaterial->Release();
  const std::string strOut = Output([] { EXPECT_EQ(ResourceDatabase::LoadMaterial("Broken.mat"), nullptr); });
  EXPECT_NE(strOut.find("[ClientError] Faild to compile material [Broken.mat]"), std::string::npos) << strOut;
  // A material that fails to compile must not stay in the database, or a later lookup would return
  // one without a shader.
  EXPECT_EQ(ResourceDatabase::GetMaterial("Broken.mat"), nullptr);
}

TEST_F(MaterialTest, DamagedMaterialFiles) {
  QvMaterial* pMaterial = Textured("Whole");
  ASSERT_TRUE(ResourceDatabase::SaveMaterial(pMaterial, "Whole.mat"));
  pMaterial->Release();
  const std::string strWhole = m_dir.ReadFile("Whole.mat");
  // Offsets: name 4 + 5, fs 4 + 12, vs 4 + 12, then the texture count at 41.
  const size_t nTextureCount = 4 + 5 + 4 + 12 + 4 + 12;
  // Returns the whole file with the four bytes at nOffset replaced by n, lowest byte first: n = 2
  // becomes 02 00 00 00.
  auto count = [&](size_t nOffset, uint32_t n) {
    std::string s = strWhole;
    for (int i = 0; i < 4; ++i) s[nOffset + i] = char(n >> (8 * i));
    return s;
  };
  // One texture parameter lies between the counts: "DiffuseMap" (10) and "Red.pvr" (7), each after
  // a 4-byte length, so 41 + 4 + 14 + 11 = 70.
  const size_t nSamplerCount = nTextureCount + 4 + (4 + 10) + (4 + 7);
  // The cuts fall inside a field: 6 bytes end after "Wh" of the name. A texture count of 2 makes
  // the reader take the sampler count, 1, as a name length; after that one character the next
  // length is 00 00 00 'D', or 0x44000000, far past the end.
  struct SCase {
    const char* szName;
    std::string strBytes;
  } const kCases[] = {
      {"in the name", strWhole.substr(0, 6)},
      {"in the shader files", strWhole.substr(0, 30)},
      {"in the texture parameters", strWhole.substr(0, nTextureCount + 9)},
      {"in the sampler descriptor", strWhole.substr(0, nSamplerCount + 4 + 14 + 20)},
      {"in the rasterizer descriptor", strWhole.substr(0, strWhole.size() - 1)},
      {"texture count 2^32 - 1", count(nTextureCount, 0xFFFFFFFFu)},
      {"texture count one too many", count(nTextureCount, 2)},
      {"sampler count 2^32 - 1", count(nSamplerCount, 0xFFFFFFFFu)},
  };
  // Guards the offset sums above: if the file layout changes, this fails first, before the cases
  // damage some other field than their names say.
  ASSERT_EQ(strWhole.substr(nSamplerCount, 4), std::string("\x01\0\0\0", 4));
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.szName);
    // The same file name is used for each case, which works only because a failed load leaves no
    // entry behind to be returned the next time.
    m_dir.WriteFile("Damaged.mat", c.strBytes);
    const std::string strOut = Output([] { EXPECT_EQ(ResourceDatabase::LoadMaterial("Damaged.mat"), nullptr); });
    EXPECT_NE(strOut.find("[ClientError] Faild to load material [Damaged.mat]"), std::string::npos) << strOut;
    EXPECT_EQ(ResourceDatabase::GetMaterial("Damaged.mat"), nullptr);
    EXPECT_TRUE(g_mShaderResources.empty()) << "nothing compiled from a damaged file";
  }
}

TEST_F(MaterialTest, ParametersByNameAndByIndexInOneSpace) {
  Shader* pShader = Shader::CreateShaderFromFile("Params.fsh", "Textured.vsh");
  ASSERT_NE(pShader, nullptr);
  const int nEye = pShader->GetPSParameterIndex("eyepos");
  const int nA = pShader->GetPSParameterIndex("uA");
  // uB is used only by the fragment shader, yet the vertex-side lookup finds it: both sides answer
  // from one list for the whole program.
  const int nB = pShader->GetVSParameterIndex("uB");
  EXPECT_EQ(nEye, 0) << "the environment list comes first";
  EXPECT_EQ(pShader->GetShaderReource()->GetParameterBuffer().EnvParameterCount(), 1);
  // The order of uA and uB is left open, as GL does not promise the order in which it lists active
  // uniforms.
  EXPECT_TRUE(nA >= 1 && nB >= 1 && nA != nB);
  EXPECT_EQ(pShader->GetPSParameterIndex("missing"), -1);

  pShader->ApplyNoBatchParameters();
  const float aEye[3] = {1, 2, 3}, aA[4] = {0.25f, 0, 0, 0}, aB[4] = {0, 0.5f, 0, 1};
  EXPECT_TRUE(pShader->SetPSParameter(nEye, aEye, sizeof aEye));
  EXPECT_TRUE(pShader->SetPSParameter(nA, aA, sizeof aA));
  EXPECT_TRUE(pShader->SetVSParameter(nB, aB, sizeof aB));
  EXPECT_FALSE(pShader->SetPSParameter("missing", aA, sizeof aA));
  // One environment parameter and two others fill the indices 0 to 2, so 3 is the first one out of
  // range and must be refused.
  EXPECT_FALSE(pShader->SetPSParameter(3, aA, sizeof aA));
  const unsigned nProgram = pShader->GetShaderReource()->m_shaderObj;
  float aRead[4] = {};
  // The values are read back from GL itself, so the test sees what reached the program and not a
  // copy kept by the engine.
  glGetUniformfv(nProgram, glGetUniformLocation(nProgram, "EyePos"), aRead);
  EXPECT_EQ(aRead[2], 3.0f);
  glGetUniformfv(nProgram, glGetUniformLocation(nProgram, "uA"), aRead);
  EXPECT_EQ(aRead[0], 0.25f);
  glGetUniformfv(nProgram, glGetUniformLocation(nProgram, "uB"), aRead);
  EXPECT_EQ(aRead[1], 0.5f);
  pShader->Cancel();
  pShader->Destroy();
  // A second Destroy must do no harm. The object itself lasts until Release, so the lookup below
  // may still be called and finds no parameters.
  pShader->Destroy();
  EXPECT_EQ(pShader->GetVSParameterIndex("uA"), -1);
  pShader->Release();
}

TEST_F(MaterialTest, TexturesCommittedPerDrawAreNotCounted) {
  QvMaterial* pMaterial = Textured("Counted");
  ASSERT_TRUE(pMaterial->Compile());
  Texture2D* pOther = ResourceDatabase::CreateTexture("Other", 2, 2, DEFMT_A8R8G8B8, 0, TT_2D, false);
  pOther->InitRenderResource();
  Shader* pShader = pMaterial->GetShader();
  pShader->Apply();
  // If a commit took a reference, the count would stand at 100 here instead of 0.
  for (int i = 0; i < 100; ++i) pShader->CommitTextureToGPU(0, pOther);
  pShader->Cancel();
  EXPECT_EQ(pOther->GetRefCount(), 0);
  // A commit changes what is bound for the draw, not the shader's own slot, which still holds the
  // material's texture.
  EXPECT_EQ(pShader->GetTextureState(0)->m_pTexture, ResourceDatabase::GetTexture("Red.pvr"));
  pMaterial->Release();
  EXPECT_EQ(pOther->GetRefCount(), 0);
  EXPECT_EQ(ResourceDatabase::GetTexture("Other"), pOther);

  // A cube file on a 2D slot: a "ClientError" line and an empty slot, not a stopped program.
  const RGBA kFaces[6] = {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255},
                          {4, 0, 0, 255}, {5, 0, 0, 255}, {6, 0, 0, 255}};
  qvtest::WriteBytes(m_dir, "Sky.pvr", qvtest::PVRFile(qvtest::CubeFaces(2, kFaces)));
  QvMaterial* pWrongType = Textured("WrongType");
  pWrongType->ChangeTextureParam("DiffuseMap", "Sky.pvr");
  // Compile still succeeds with a texture of the wrong type; only the slot stays empty.
  const std::string strOut = Output([&] { EXPECT_TRUE(pWrongType->Compile()); });
  EXPECT_NE(strOut.find("[ClientError] Texture [Sky.pvr] of type 2 cannot bind to slot DiffuseMap of type 1"),
            std::string::npos)
      << strOut;
  EXPECT_EQ(pWrongType->GetShader()->GetTextureState(0)->m_pTexture, nullptr);
  pWrongType->Release();

  QvMaterial* pBlended = Textured("Blended");
  pBlended->m_dBlend.BlendEnable[0] = true;
  ASSERT_TRUE(pBlended->Compile());
  EXPECT_TRUE(pBlended->GetShader()->IsAlphaBlend());
  pBlended->Release();
}

}  // namespace
