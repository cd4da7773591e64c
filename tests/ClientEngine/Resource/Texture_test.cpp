// Textures on llvmpipe: slots and their references, dynamic textures across a device reset,
// storage for every mip level and the bounds of maps, textures straight from files, and a cube
// map sampled through the back end.
#include "ClientEngine/Resource/Texture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClientEngine/Render/Renderer.h"
#include "Core/IO/QvFileSystem.h"
#include "support/BackEndTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;
using qvtest::kCubeFS;
using qvtest::kQuadFS;
using qvtest::kQuadVS;

namespace {

// One distinct colour per face, in GL's face order +X, -X, +Y, -Y, +Z, -Z, so that a swapped face
// shows up as the wrong colour.
const RGBA kFaces[6] = {{255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255},
                        {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

class TextureTest : public ResourceFolderTest {
 protected:

  // The texture over the whole view through the back end's texture binding.
  void Draw(const TextureBase& texture, const char* szFS, const float* pDir = nullptr) {
    unsigned nProgram = Build(kQuadVS, szFS);
    RI_SetShaderObject(nProgram);
    // glUniform3f writes to the program in use, so this has to follow RI_SetShaderObject.
    if (pDir) glUniform3f(glGetUniformLocation(nProgram, "uDir"), pDir[0], pDir[1], pDir[2]);
    RI_SetTexture(0, texture.Type(), texture.GetHandle(), texture.GetMipMapCount() > 0);
    RI_DrawQuad(Vec2(-1, -1), Vec2(1, 1));
    // Takes the same arguments as RI_SetTexture, so that the slot is undone for the same target
    // and mip setting.
    RI_RestoreTexture(0, texture.Type(), texture.GetHandle(), texture.GetMipMapCount() > 0);
  }
};

TEST_F(TextureTest, SlotsCountTheirTexturesAndRefuseOtherTypes) {
  Texture2D* pFlat = ResourceDatabase::CreateTexture("Flat", 4, 4, DEFMT_A8R8G8B8, 0, TT_2D, false);
  ASSERT_NE(pFlat, nullptr);
  TextureStateInfo info{"Tex", ANY_SHADER, 0, TT_2D};
  {
    // The inner scope ends with a texture still bound, so the destructor has a reference to give
    // back.
    TextureState state(&info);
    state.BindTexture(pFlat);
    EXPECT_EQ(pFlat->GetRefCount(), 1);
    // Binding the texture already in the slot must not count it twice, or a later unbind would
    // leave the count at 1.
    state.BindTexture(pFlat);
    EXPECT_EQ(pFlat->GetRefCount(), 1);
    state.BindTexture(nullptr);
    EXPECT_EQ(pFlat->GetRefCount(), 0);
    EXPECT_EQ(state.m_pTexture, nullptr);
    state.BindTexture(pFlat);
  }
  EXPECT_EQ(pFlat->GetRefCount(), 0) << "the slot's destructor gives its reference back";

  TextureCube cube;
  TextureStateInfo cubeSlot{"Sky", ANY_SHADER, 1, TT_CUBE};
  TextureState state(&cubeSlot);
  testing::internal::CaptureStdout();
  state.BindTexture(pFlat);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("[ClientError] Texture [Flat] of type 1 cannot bind to slot Sky of type 2"),
            std::string::npos)
      << strOut;
  // A refused bind leaves the slot empty and takes no reference, so there is nothing to undo.
  EXPECT_EQ(state.m_pTexture, nullptr);
  EXPECT_EQ(pFlat->GetRefCount(), 0);
  // A default-made cube has no image to build from, so Create reports failure.
  EXPECT_FALSE(cube.Create());
}

TEST_F(TextureTest, DynamicTexturesComeBackEmptyAfterAReset) {
  Texture2D* pTexture = ResourceDatabase::CreateTexture("Dyn", 4, 4, DEFMT_A8R8G8B8, 0, TT_2D, true);
  ASSERT_NE(pTexture, nullptr);
  pTexture->InitRenderResource();
  QvLockData lock;
  ASSERT_TRUE(pTexture->Map(0, lock, Rect{0, 0, 4, 4}, MAP_WRITE));
  // The pitch is the byte length of one mapped row, so four rows cover the whole 4 by 4 level, and
  // 0xFF in every byte makes it opaque white.
  std::memset(lock.m_pBits, 0xFF, size_t(lock.m_nPitch) * 4);
  pTexture->Unmap(0);
  Draw(*pTexture, kQuadFS);
  EXPECT_EQ(ReadPixel(20, 20), (RGBA{255, 255, 255, 255}));

  // Stands in for a device reset: GL objects are released first, then made again. The handle is
  // asked for anew afterwards, since the old name is gone.
  QvDeviceResource::ReleaseAllNDMResources();
  QvDeviceResource::RecreateAllNDMResources();
  EXPECT_TRUE(glIsTexture(pTexture->GetHandle()));
  EXPECT_TRUE(QvDeviceResource::IsNDMResource(pTexture));
  EXPECT_EQ(pTexture->GetWidth(), 4u);
  ASSERT_TRUE(pTexture->Map(0, lock, Rect{0, 0, 4, 4}, MAP_WRITE));
  pTexture->Unmap(0);  // uploads the new, zeroed copy
  Draw(*pTexture, kQuadFS);
  // White here would mean that the old pixels survived the reset; the contents have to be filled
  // again by their owner.
  EXPECT_EQ(ReadPixel(20, 20), (RGBA{0, 0, 0, 0}));
}

TEST_F(TextureTest, EveryMipLevelHasStorageAndMapsStayInside) {
  // A mip count of 3 means levels 0 to 3: 8x4, 4x2, 2x1 and 1x1. The last level is therefore
  // numbered 3, not 2.
  Texture2D texture(8, 4, DEFMT_A8R8G8B8, 3, false);
  texture.InitRenderResource();
  QvLockData lock;
  struct SCase {
    int nLevel;
    Rect rect;
    // Bounds are those of the level, not of the whole texture. Level 1 is 4 wide, so x 2 with
    // width 2 ends at 4 and fits, while x 3 ends at 5 and is refused. Negative origins, empty
    // widths and levels outside 0 to 3 are refused too.
    bool bMaps;
  } const kCases[] = {
      {0, {0, 0, 8, 4}, true},   {3, {0, 0, 1, 1}, true},  {1, {2, 0, 2, 2}, true},
      {1, {3, 0, 2, 2}, false},  {0, {0, 0, 9, 1}, false}, {0, {-1, 0, 2, 2}, false},
      {0, {0, 0, 0, 1}, false},  {4, {0, 0, 1, 1}, false}, {-1, {0, 0, 1, 1}, false},
  };
  testing::internal::CaptureStdout();
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "level " << c.nLevel << " at " << c.rect.x << ", " << c.rect.y);
    EXPECT_EQ(texture.Map(c.nLevel, lock, c.rect, MAP_WRITE), c.bMaps);
    if (c.bMaps) {
      std::memset(lock.m_pBits, 0x80, size_t(lock.m_nPitch) * c.rect.h);
      texture.Unmap(c.nLevel);
      // Uploading into a level that was never given storage would leave a GL error here.
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the level has storage";
    }
  }
  testing::internal::GetCapturedStdout();
  // The texture lives on the stack, outside the database, so its GL side is released by hand
  // before the destructor runs.
  texture.ReleaseRenderResource(false);
}

TEST_F(TextureTest, FileTexturesOwnTheirGLName) {
  qvtest::WriteBytes(m_dir, "Blue.pvr", qvtest::PVRFile({qvtest::SolidImage(8, 2, {0, 0, 255, 255})}));
  qvtest::WriteBytes(m_dir, "Sky.pvr", qvtest::PVRFile(qvtest::CubeFaces(2, kFaces)));
  TextureBase* pTexture = Renderer::LoadTextureFromFile((m_dir.Path() + "Blue.pvr").c_str());
  ASSERT_NE(pTexture, nullptr);
  EXPECT_EQ(pTexture->Type(), TT_2D);
  EXPECT_EQ(pTexture->GetWidth(), 8u);
  // 8 by 2 pixels at 4 bytes each, 64 bytes in all.
  EXPECT_EQ(pTexture->GetSize(), 8u * 2 * 4);
  EXPECT_EQ(ResourceDatabase::GetTexture(pTexture->GetResourceID()), nullptr) << "outside the database";
  const unsigned nHandle = pTexture->GetHandle();
  Draw(*pTexture, kQuadFS);
  EXPECT_EQ(ReadPixel(5, 5), (RGBA{0, 0, 255, 255}));
  pTexture->Release();
  // No rendering thread runs in this test, so the GL name is gone as soon as Release returns.
  EXPECT_FALSE(glIsTexture(nHandle)) << "released with its GL texture";

  TextureBase* pCube = Renderer::LoadTextureFromFile((m_dir.Path() + "Sky.pvr").c_str());
  ASSERT_NE(pCube, nullptr);
  EXPECT_EQ(pCube->Type(), TT_CUBE);
  pCube->Release();

  testing::internal::CaptureStdout();
  EXPECT_EQ(Renderer::LoadTextureFromFile((m_dir.Path() + "None.pvr").c_str()), nullptr);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("[ClientError] Failed to load texture " + m_dir.Path() + "None.pvr"),
            std::string::npos)
      << strOut;
}

TEST_F(TextureTest, CubeFilesRenderThroughACubeSampler) {
  qvtest::WriteBytes(m_dir, "Sky.pvr", qvtest::PVRFile(qvtest::CubeFaces(4, kFaces)));
  TextureBase* pSky = ResourceDatabase::LoadTexture("Sky.pvr");
  ASSERT_NE(pSky, nullptr);
  const float kDirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    // Each direction points at the centre of the face with the same index, so the pixel read back
    // must have that face's colour.
    Draw(*pSky, kCubeFS, kDirs[i]);
    EXPECT_EQ(ReadPixel(30, 30), kFaces[i]) << "face " << i;
  }
}

}  // namespace
