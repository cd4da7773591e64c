// The resource database over a temporary resource folder: one texture per id, shared and
// released; damaged texture files; registrations that are refused; textures made in code.
#include "ClientEngine/Resource/ResourceDatabase.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Resource/Texture.h"
#include "Core/IO/QvFileSystem.h"
#include "support/BackEndTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;
using qvtest::RGBA;

namespace {

using ResourceDatabaseTest = ResourceFolderTest;

TEST_F(ResourceDatabaseTest, OneTexturePerIdSharedAndReleased) {
  m_dir.MakeDir("Textures/");
  // Width and height differ so that swapping them would show.
  qvtest::WriteBytes(m_dir, "Textures/Red.pvr", qvtest::PVRFile({qvtest::SolidImage(4, 2, {255, 0, 0, 255})}));
  TextureBase* pTexture = ResourceDatabase::LoadTexture("Textures/Red.pvr");
  ASSERT_NE(pTexture, nullptr);
  EXPECT_EQ(ResourceDatabase::LoadTexture("Textures/Red.pvr"), pTexture);
  EXPECT_EQ(ResourceDatabase::GetTexture("Textures/Red.pvr"), pTexture);
  // Zero is the count of a live texture that only the database holds. Neither the second load nor
  // the lookup adds a reference, so a caller that keeps the pointer has to call AddRef itself.
  EXPECT_EQ(pTexture->GetRefCount(), 0);
  EXPECT_EQ(pTexture->Type(), TT_2D);
  EXPECT_EQ(pTexture->GetWidth(), 4u);
  EXPECT_EQ(pTexture->GetHeight(), 2u);
  EXPECT_EQ(pTexture->GetFormat(), DEFMT_UNKNOWN);
  EXPECT_EQ(pTexture->GetResourceID(), TName("Textures/Red.pvr"));
  EXPECT_STREQ(ResourceDatabase::GetResourceFilePath(pTexture->GetResourceID()), "Textures/Red.pvr");
  // Read before the releases, because the texture must not be touched after the last one.
  const unsigned nHandle = pTexture->GetHandle();
  EXPECT_TRUE(glIsTexture(nHandle));

  // A holder keeps it registered through one release; the last one takes it out and frees GL.
  pTexture->AddRef();
  pTexture->Release();
  EXPECT_EQ(ResourceDatabase::GetTexture("Textures/Red.pvr"), pTexture);
  // AddRef took the count to 1 and the first release back to 0. This one gives up the database's
  // own hold, which is what removes the entry.
  pTexture->Release();
  EXPECT_EQ(ResourceDatabase::GetTexture("Textures/Red.pvr"), nullptr);
  EXPECT_FALSE(glIsTexture(nHandle));
}

TEST_F(ResourceDatabaseTest, CubeFilesLoadAsCubeTextures) {
  const RGBA kFaces[6] = {{255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255},
                          {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  qvtest::WriteBytes(m_dir, "Sky.pvr", qvtest::PVRFile(qvtest::CubeFaces(2, kFaces)));
  TextureBase* pTexture = ResourceDatabase::LoadTexture("Sky.pvr");
  ASSERT_NE(pTexture, nullptr);
  EXPECT_EQ(pTexture->Type(), TT_CUBE);
  ASSERT_NE(pTexture->GetHandle(), 0u);
  GLint nBound = 0;
  // GL fixes a name's target at its first bind, and binding a 2D name as a cube map raises an
  // error. A matching binding with no error therefore proves the texture was built as a cube.
  glBindTexture(GL_TEXTURE_CUBE_MAP, pTexture->GetHandle());
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &nBound);
  // Unbinds before the checks so that the cube map does not stay bound for later tests.
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  EXPECT_EQ(GLuint(nBound), pTexture->GetHandle());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a cube texture, bound as one";
}

TEST_F(ResourceDatabaseTest, DamagedTextureFiles) {
  const std::vector<uint8_t> vGood = qvtest::PVRFile({qvtest::SolidImage(4, 4, {1, 2, 3, 4})});
  struct SCase {
    const char* szName;
    std::vector<uint8_t> vBytes;  // empty: no file at all
    const char* szLine;
    // The two failure stages end differently. A file that is absent or whose header is refused
    // gives null, while one cut a single byte short passes the header and gives a texture object
    // without a GL name. Callers therefore cannot take a non-null result as proof of a usable
    // texture.
    bool bTextureObject;  // the header reads, the image does not
  } const kCases[] = {
      {"missing.pvr", {}, "[ClientError] Cann't load resource [missing.pvr]!!!", false},
      {"header.pvr", std::vector<uint8_t>(vGood.begin(), vGood.begin() + 40),
       "[ClientError] Cann't get image infomation from resource [header.pvr]!!!", false},
      {"v3.pvr", std::vector<uint8_t>{0x50, 0x56, 0x52, 0x03, 0, 0, 0, 0},
       "[ClientError] Cann't get image infomation from resource [v3.pvr]!!!", false},
      {"short.pvr", std::vector<uint8_t>(vGood.begin(), vGood.end() - 1),
       "[ClientError] Failed to create a texture from a PVR image", true},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.szName);
    if (!c.vBytes.empty()) qvtest::WriteBytes(m_dir, c.szName, c.vBytes);
    testing::internal::CaptureStdout();
    TextureBase* pTexture = ResourceDatabase::LoadTexture(c.szName);
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find(c.szLine), std::string::npos) << strOut;
    EXPECT_EQ(pTexture != nullptr, c.bTextureObject);
    if (pTexture) {
      EXPECT_EQ(pTexture->GetHandle(), 0u) << "no GL texture";
    }
    // A texture whose image failed stays registered under its id, so later lookups return that
    // same object with handle 0. The cases that gave null must leave no entry behind.
    EXPECT_EQ(ResourceDatabase::GetTexture(c.szName), pTexture);
  }
}

TEST_F(ResourceDatabaseTest, ARefusedRegistrationLeavesTheFirstEntry) {
  Texture2D* pFirst = ResourceDatabase::CreateTexture("Shared", 4, 4, DEFMT_A8R8G8B8, 0, TT_2D, false);
  ASSERT_NE(pFirst, nullptr);
  QvEngineResource* pSecond = new QvEngineResource(RT_TEXTURE);
  // The id is already taken, so the map keeps pFirst and pSecond remains the caller's to release.
  ResourceDatabase::RegistResource("Shared", pSecond);
  EXPECT_EQ(ResourceDatabase::GetTexture("Shared"), pFirst);
  // Releasing the refused resource must not erase the entry by name alone, since that name belongs
  // to pFirst.
  pSecond->Release();
  EXPECT_EQ(ResourceDatabase::GetTexture("Shared"), pFirst) << "the refused one took the entry out";
  // A resource never registered has the empty id, and must not take out an entry under it.
  QvEngineResource* pUnderEmpty = new QvEngineResource(RT_MESH);
  ResourceDatabase::RegistResource(TName(""), pUnderEmpty);
  (new QvEngineResource(RT_MESH))->Release();
  // The temporary released just above also carries the empty id, yet the entry under that id
  // belongs to pUnderEmpty and has to survive.
  EXPECT_EQ(g_mResources.count(TName("")), 1u);
  // Unregistering by id only takes out the map entry. The resource itself lives on and still needs
  // the Release below.
  ResourceDatabase::UnregistResource(TName(""));
  EXPECT_EQ(g_mResources.count(TName("")), 0u);
  pUnderEmpty->Release();
}

TEST_F(ResourceDatabaseTest, CreatedTextures) {
  Texture2D* pDynamic = ResourceDatabase::CreateTexture("Glyphs", 32, 16, DEFMT_A8, 5, TT_2D, true);
  ASSERT_NE(pDynamic, nullptr);
  // Five levels were asked for above, and the texture still reports none.
  EXPECT_EQ(pDynamic->GetMipMapCount(), 0u) << "the mip count is not used";
  // The lookup by id comes before any use of the size, so the 8 by 8 request returns the 32 by 16
  // texture. Code that needs another size has to use another id.
  EXPECT_EQ(ResourceDatabase::CreateTexture("Glyphs", 8, 8, DEFMT_A8, 0, TT_2D, true), pDynamic)
      << "a cached texture comes back whatever size was asked";
  Texture2D* pTarget = ResourceDatabase::CreateRenderTexture("Scene", 64, 32, DEFMT_A8R8G8B8, 0,
                                                             TT_2D, RT_RENDERTARGET);
  ASSERT_NE(pTarget, nullptr);
  EXPECT_EQ(pTarget->GetWidth(), 64u);
  // The GL side is made here, before the handle is checked.
  pTarget->InitRenderResource();
  // Render targets belong to the set that is released and recreated around a device reset.
  EXPECT_TRUE(QvDeviceResource::IsNDMResource(pTarget));
  EXPECT_TRUE(glIsTexture(pTarget->GetHandle()));

  testing::internal::CaptureStdout();
  // Both creation calls refuse cube types: they return null, print an error with the id and, as
  // checked below for the first, register nothing.
  EXPECT_EQ(ResourceDatabase::CreateTexture("Cube", 8, 8, DEFMT_A8, 0, TT_CUBE, false), nullptr);
  EXPECT_EQ(ResourceDatabase::CreateRenderTexture("CubeRT", 8, 8, DEFMT_A8, 0, TT_CUBE,
                                                  RT_CUBE_RENDERTARGET),
            nullptr);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("[ClientError] Cannot create texture [Cube]"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("[ClientError] Cannot create render texture [CubeRT]"), std::string::npos);
  EXPECT_EQ(ResourceDatabase::GetTexture("Cube"), nullptr);
}

TEST_F(ResourceDatabaseTest, TypedLookupsFilterByType) {
  ResourceDatabase::RegistResource("Thing", new QvEngineResource(RT_MESH));
  // The entry exists but has type RT_MESH, so the typed lookups must return null instead of
  // casting it to the wrong class.
  EXPECT_EQ(ResourceDatabase::GetTexture("Thing"), nullptr);
  EXPECT_EQ(ResourceDatabase::GetMaterial("Thing"), nullptr);
  // Kinds this build cannot load yet say so in their own words.
  struct SCase {
    // Lambdas without captures convert to a plain function pointer, which lets loaders with
    // different return types share one table.
    bool (*pfnLoad)();
    const char* szLine;
  } const kCases[] = {
      {[] { return ResourceDatabase::LoadMesh("m") == nullptr; }, "Faild to load mesh [m]"},
      {[] { return ResourceDatabase::LoadMeshGroup("g") == nullptr; }, "Faild to load mesh [g]"},
      {[] { return ResourceDatabase::LoadSkinMesh("s") == nullptr; }, "Faild to load skin mesh [s]"},
      {[] { return ResourceDatabase::LoadUIElement("u") == nullptr; }, "Faild to load UI element [u]!!!"},
      {[] {
         // The particle loader reports through a bool and an out-parameter, so both are checked:
         // false, and a pointer still null.
         ParticleResource* p = nullptr;
         return !ResourceDatabase::LoadParticle("p", p) && p == nullptr;
       },
       "Faild to load particle [p]"},
  };
  for (const SCase& c : kCases) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(c.pfnLoad());
    // The whole output is compared, so a loader that printed a second line would fail.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("[ClientError] ") + c.szLine + "\n");
  }
}

TEST_F(ResourceDatabaseTest, ReleaseAllKeepsWhatIsStillHeld) {
  Texture2D* pHeld = ResourceDatabase::CreateTexture("Held", 4, 4, DEFMT_A8, 0, TT_2D, false);
  Texture2D* pFree = ResourceDatabase::CreateTexture("Free", 4, 4, DEFMT_A8, 0, TT_2D, false);
  ASSERT_TRUE(pHeld && pFree);
  // This raises the count to 1. ReleaseAllResources takes one reference from each entry, so Held
  // drops to 0 and stays, while Free goes below 0 and is removed.
  pHeld->AddRef();
  ResourceDatabase::ReleaseAllResources();
  EXPECT_EQ(ResourceDatabase::GetTexture("Held"), pHeld);
  EXPECT_EQ(ResourceDatabase::GetTexture("Free"), nullptr);
  // Held is the single entry left, which also relies on the fixture starting with an empty
  // database.
  EXPECT_EQ(g_mResources.size(), 1u);
}

}  // namespace
