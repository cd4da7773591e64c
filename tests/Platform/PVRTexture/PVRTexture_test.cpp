// The PVR layer on llvmpipe: images made by our writer, loaded, and sampled back into the
// drawable. Every pixel type, mip chains, cube maps, the software decoders against what the GPU
// itself decodes, and damaged images refused without a texture.
#include "Platform/PVRTexture/PVRTexture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientEngine/Render/RenderInterface.h"
#include "Platform/PVRTexture/PVRTDecompress.h"
#include "Platform/PVRTexture/PVRTWriter.h"
#include "support/BackEndTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;
using qvtest::kCubeFS;
using qvtest::kQuadFS;
using qvtest::kQuadVS;
using qvtest::PVRFile;

namespace {

// A w x h image whose pixels all differ: red and green by position, blue and alpha mixed.
SRGBAImage Pattern(uint32_t w, uint32_t h) {
  // A side of one pixel would divide by zero, hence the divisor of 1. Blue and alpha wrap modulo
  // 256: pixel (3, 3) of a 4 x 4 image has blue 60 * 37 = 2220, stored as 172, and alpha 255 - 138
  // = 117.
  SRGBAImage image{w, h, {}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      image.vPixels.insert(image.vPixels.end(),
                           {uint8_t(x * 255 / (w > 1 ? w - 1 : 1)), uint8_t(y * 255 / (h > 1 ? h - 1 : 1)),
                            uint8_t((x * 7 + y * 13) * 37), uint8_t(255 - (x + y) * 23)});
  return image;
}

// What sampling shows of a pixel stored in a pixel type: GL expands each channel to [0, 1].
RGBA Expected(uint32_t nPixelType, const uint8_t* p) {
  // Keeps the top nBits of the channel and scales them back to 0..255, rounding to nearest by
  // adding half the divisor. For 85 in 5 bits, n is 10 and (5100 + 31) / 62 gives 82. One bit
  // gives 0 or 255, split at 128.
  auto q = [](int v, int nBits) {
    const int n = v >> (8 - nBits);
    return (n * 255 * 2 + ((1 << nBits) - 1)) / (2 * ((1 << nBits) - 1));
  };
  const int r = p[0], g = p[1], b = p[2], a = p[3];
  switch (nPixelType) {
    case OGL_RGBA_4444: return {uint8_t(q(r, 4)), uint8_t(q(g, 4)), uint8_t(q(b, 4)), uint8_t(q(a, 4))};
    case OGL_RGBA_5551: return {uint8_t(q(r, 5)), uint8_t(q(g, 5)), uint8_t(q(b, 5)), uint8_t(q(a, 1))};
    case OGL_RGB_565: return {uint8_t(q(r, 5)), uint8_t(q(g, 6)), uint8_t(q(b, 5)), 255};
    case OGL_RGB_555: return {uint8_t(q(r, 5)), uint8_t(q(g, 5)), uint8_t(q(b, 5)), 255};
    case OGL_RGB_888: return {uint8_t(r), uint8_t(g), uint8_t(b), 255};
    // Single-channel intensity is taken from red and comes back in all three colours, as GL
    // luminance does.
    case OGL_I_8: return {uint8_t(r), uint8_t(r), uint8_t(r), 255};
    case OGL_AI_88: return {uint8_t(r), uint8_t(r), uint8_t(r), uint8_t(a)};
    // An alpha-only texture samples as black, so just the alpha channel carries the image.
    case OGL_A_8: return {0, 0, 0, uint8_t(a)};
    // Both 8888 types end here. BGRA differs in its stored byte order alone, so sampling must show
    // the same colours as RGBA.
    default: return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
  }
}

// Loads images through the PVR layer, draws them over the view and reads pixels back. Load records
// each texture it gets so that TearDown can delete it, even when an assertion ends the test early.
class PVRTextureTest : public BackEndTest {
 protected:
  void SetUp() override {
    BackEndTest::SetUp();
    // The extension answers are state outside the fixture, and a test may override them. They are
    // dropped before and after each test so that one test's override does not reach another.
    PVRTForgetExtensions();
    m_nQuad = Build(kQuadVS, kQuadFS);
  }
  // The textures are unbound and deleted before the base fixture's teardown, while the context it
  // provides is still there for these GL calls.
  void TearDown() override {
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    for (GLuint n : m_vTextures) glDeleteTextures(1, &n);
    PVRTForgetExtensions();
    BackEndTest::TearDown();
  }

  // The texture of a whole image, 0 when the layer refuses it.
  GLuint Load(const std::vector<uint8_t>& vFile, bool bAllowDecompress = true,
              unsigned nFromLevel = 0) {
    GLuint nTexture = 0;
    unsigned nResult = PVRTTextureLoadFromPointer(vFile.data(), uint32_t(vFile.size()), &nTexture,
                                                  nullptr, bAllowDecompress, nFromLevel);
    if (nTexture) m_vTextures.push_back(nTexture);
    // Success and a texture name must come together: result 0 with no texture, or an error with
    // one, fails in whichever test called Load.
    EXPECT_EQ(nResult == 0, nTexture != 0);
    return nTexture;
  }

  // Draws the texture over the view (or its bottom-left w x h pixels), unfiltered unless asked.
  void Draw(GLuint nTexture, bool bNearest = true, int w = qvtest::kGLViewWidth,
            int h = qvtest::kGLViewHeight) {
    // A smaller viewport shrinks the texture on screen, which is how the mipmap test chooses the
    // level GL samples.
    glViewport(0, 0, w, h);
    glBindTexture(GL_TEXTURE_2D, nTexture);
    // GL_NEAREST also turns mipmapping off, so only the top level is seen. With bNearest false the
    // filters set by the loader stay, and the choice of level can be tested.
    if (bNearest) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // OpenGL ES 2 without the non-power-of-two extension samples such textures as black unless
    // both wraps clamp, and the 3 x 5 image is one of these.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    RI_SetShaderObject(m_nQuad);
    RI_DrawQuad(Vec2(-1, -1), Vec2(1, 1));
    glBindTexture(GL_TEXTURE_2D, 0);
    glViewport(0, 0, qvtest::kGLViewWidth, qvtest::kGLViewHeight);
  }

  // Texel (x, y) of a w x h texture drawn over the view; texture row 0 is the bottom row.
  RGBA Texel(int x, int y, int w, int h) {
    // Takes the pixel at the texel's centre, in integers: column 1 of 4 is read at 3/8 of the
    // view's width, well away from its neighbours.
    return ReadPixel((2 * x + 1) * qvtest::kGLViewWidth / (2 * w),
                     (2 * y + 1) * qvtest::kGLViewHeight / (2 * h));
  }

  // Rows come bottom first, left to right, so texel (x, y) is at index y * w + x. It reads the
  // current drawable, so Draw must come just before.
  std::vector<RGBA> ReadAll(int w, int h) {
    std::vector<RGBA> v;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) v.push_back(Texel(x, y, w, h));
    return v;
  }

  GLuint m_nQuad = 0;
  std::vector<GLuint> m_vTextures;
};

TEST_F(PVRTextureTest, EveryUncompressedPixelTypeRoundTrips) {
  struct SCase {
    uint32_t nPixelType;
    bool bTwiddle;
  } const kCases[] = {
      {OGL_RGBA_4444, false}, {OGL_RGBA_5551, false}, {OGL_RGBA_8888, false}, {OGL_RGB_565, false},
      {OGL_RGB_555, false},   {OGL_RGB_888, false},   {OGL_I_8, false},       {OGL_AI_88, false},
      {OGL_A_8, false},       {OGL_BGRA_8888, false}, {OGL_RGBA_8888, true},  {OGL_RGB_565, true},
  };
  const SRGBAImage image = Pattern(4, 4);
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.nPixelType << " twiddled "
                                    << c.bTwiddle);
    SPVRWriteOptions options;
    options.nPixelType = c.nPixelType;
    options.bTwiddle = c.bTwiddle;
    // The chain is written and loaded, but Draw samples with GL_NEAREST, so the comparison is with
    // the top level alone.
    options.bMipmaps = true;
    GLuint nTexture = Load(PVRFile({image}, options));
    ASSERT_NE(nTexture, 0u);
    // Clearing to zero keeps the previous case's picture from passing for this one's if the draw
    // produces nothing.
    Clear(0, 0, 0, 0);
    Draw(nTexture);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(qvtest::Near(Texel(x, y, 4, 4), Expected(c.nPixelType, &image.vPixels[(y * 4 + x) * 4])))
            << x << ", " << y;
  }
}

TEST_F(PVRTextureTest, OddRowsNeedNoAlignment) {
  // 3 x 5 RGB rows are 9 bytes: the layer must upload them packed.
  const SRGBAImage image = Pattern(3, 5);
  SPVRWriteOptions options;
  options.nPixelType = OGL_RGB_888;
  GLint nBefore = 0, nAfter = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &nBefore);
  // With an alignment of 8, GL would step 16 bytes for each 9-byte row and skew the image. The
  // layer has to set its own alignment for the upload and then put 8 back.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  GLuint nTexture = Load(PVRFile({image}, options));
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &nAfter);
  // Restored ahead of the assertion, which would otherwise return from the test with the alignment
  // still changed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, nBefore);
  ASSERT_NE(nTexture, 0u);
  EXPECT_EQ(nAfter, 8) << "the layer leaves the unpack alignment as it found it";
  Draw(nTexture);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(Texel(x, y, 3, 5), Expected(OGL_RGB_888, &image.vPixels[(y * 3 + x) * 4]));
}

TEST_F(PVRTextureTest, MipChainsAreSampledLevelByLevel) {
  // Quadrants red, green / blue, white: every level down to 2 x 2 keeps them; 1 x 1 is the mean.
  SRGBAImage image = qvtest::SolidImage(16, 16, {0, 0, 0, 255});
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      uint8_t* p = &image.vPixels[(y * 16 + x) * 4];
      // Row 0 is drawn at the bottom, so y >= 8 is the top half. Red is set at bottom left and top
      // right, green on the right and blue at the top, which makes bottom left red, bottom right
      // green, top left blue and top right white.
      const bool bRight = x >= 8, bTop = y >= 8;
      p[0] = (!bRight && !bTop) || (bRight && bTop) ? 255 : 0;
      p[1] = bRight ? 255 : 0;
      p[2] = bTop ? 255 : 0;
    }
  SPVRWriteOptions options;
  options.bMipmaps = true;
  GLuint nTexture = Load(PVRFile({image}, options));
  ASSERT_NE(nTexture, 0u);
  GLint nMinFilter = 0;
  glBindTexture(GL_TEXTURE_2D, nTexture);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMinFilter);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(nMinFilter, GL_LINEAR_MIPMAP_NEAREST);
  Clear(0, 0, 0, 0);
  // Sixteen texels across two pixels is a reduction of 8, or 2 to the power 3, which selects the 2
  // x 2 level.
  Draw(nTexture, false, 2, 2);  // level 3: one pixel per quadrant
  EXPECT_EQ(ReadPixel(0, 0), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(ReadPixel(1, 0), (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(ReadPixel(0, 1), (RGBA{0, 0, 255, 255}));
  EXPECT_EQ(ReadPixel(1, 1), (RGBA{255, 255, 255, 255}));
  Draw(nTexture, false, 1, 1);  // level 4
  // Each colour channel is 255 in two of the four quadrants, so its mean is 127.5, rounded to 128.
  EXPECT_EQ(ReadPixel(0, 0), (RGBA{128, 128, 128, 255}));

  // A partial chain keeps its top level only, sampled without mipmaps.
  std::vector<uint8_t> vFile = PVRFile({image}, options);
  // Byte 12 is the low byte of the header's mip count, which leaves out the top level. A 16 x 16
  // image has four smaller levels, so 2 is an incomplete chain, which GL would treat as an
  // incomplete texture under a mipmap filter.
  vFile[12] = 2;
  GLuint nPartial = Load(vFile);
  ASSERT_NE(nPartial, 0u);
  glBindTexture(GL_TEXTURE_2D, nPartial);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMinFilter);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(nMinFilter, GL_LINEAR);
  // Starting from level 1 makes the 8 x 8 level the top one.
  GLuint nFromOne = Load(PVRFile({image}, options), true, 1);
  ASSERT_NE(nFromOne, 0u);
  Draw(nFromOne);
  EXPECT_EQ(Texel(0, 0, 8, 8), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(Texel(7, 7, 8, 8), (RGBA{255, 255, 255, 255}));
}

TEST_F(PVRTextureTest, CubeMapsHaveSixFaces) {
  // One solid colour for each face, in the order of the directions below, so a swapped face shows
  // as the wrong colour.
  const RGBA kFaces[6] = {{255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255},
                          {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  const std::vector<SRGBAImage> vFaces = qvtest::CubeFaces(4, kFaces);
  SPVRWriteOptions options;
  options.bMipmaps = true;
  GLint nBound = 0;
  GLuint nTexture = Load(PVRFile(vFaces, options));
  ASSERT_NE(nTexture, 0u);
  // The loader must leave no cube map bound, as none was bound before it.
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &nBound);
  EXPECT_EQ(nBound, 0);
  unsigned nCube = Build(kQuadVS, kCubeFS);
  RI_SetShaderObject(nCube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, nTexture);
  const float kDirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    // glUniform3f acts on the program in use, so the cube shader has to be set before this loop.
    // The direction is the same for the whole quad, so a single pixel is enough to identify the
    // face.
    glUniform3f(glGetUniformLocation(nCube, "uDir"), kDirs[i][0], kDirs[i][1], kDirs[i][2]);
    RI_DrawQuad(Vec2(-1, -1), Vec2(1, 1));
    EXPECT_EQ(ReadPixel(10, 10), kFaces[i]) << "face " << i;
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(PVRTextureTest, EtcSoftwareDecodeEqualsTheGPU) {
  ASSERT_TRUE(PVRTHasExtension(PVRT_EXT_ETC1)) << "Mesa decodes ETC1 itself: the reference";
  SPVRWriteOptions options;
  options.nPixelType = ETC_RGB_4BPP;
  const std::vector<uint8_t> vFile = PVRFile({Pattern(16, 8)}, options);
  // This load must come before the override: the same bytes go first to the driver's own ETC1
  // decoder and then, with the extension reported missing, through the software one.
  GLuint nNative = Load(vFile);
  PVRTOverrideExtension(PVRT_EXT_ETC1, false);
  GLuint nDecoded = Load(vFile);
  ASSERT_NE(nNative, 0u);
  ASSERT_NE(nDecoded, 0u);
  Draw(nNative);
  const std::vector<RGBA> vNative = ReadAll(16, 8);
  Draw(nDecoded);
  // The match must be exact, with no tolerance, for all 128 texels.
  EXPECT_EQ(ReadAll(16, 8), vNative);
  // Not an image of one colour: the comparison says something.
  EXPECT_FALSE(vNative.front() == vNative.back());
}

TEST_F(PVRTextureTest, PvrtcIsDecodedWhereTheContextLacksIt) {
  // The context must lack PVRTC, or the load below would not need the software decoder and the
  // refusal would not occur.
  EXPECT_FALSE(PVRTHasExtension(PVRT_EXT_PVRTC));
  for (uint32_t nPixelType : {OGL_PVRTC4, OGL_PVRTC2}) {
    SCOPED_TRACE(nPixelType);
    SPVRWriteOptions options;
    options.nPixelType = nPixelType;
    const SRGBAImage image = Pattern(16, 16);
    const std::vector<uint8_t> vFile = PVRFile({image}, options);
    std::vector<uint8_t> vDecoded(16 * 16 * 4);
    // The reference comes from calling the decoder directly on the data that follows the header.
    // This checks that the loader passes it the right size, format and bytes; a decoding error
    // would be the same on both sides and go unnoticed here.
    DecompressPVRTC(vFile.data() + kPVRHeaderSizeV2, nPixelType == OGL_PVRTC2, true, 16, 16,
                    vDecoded.data());
    // With decompression disallowed the same file is refused, and Load checks that no texture
    // comes with the refusal.
    EXPECT_EQ(Load(vFile, false), 0u) << "no decompression asked for, and no extension";
    GLuint nTexture = Load(vFile);
    ASSERT_NE(nTexture, 0u);
    Draw(nTexture);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint8_t* p = &vDecoded[(y * 16 + x) * 4];
        EXPECT_EQ(Texel(x, y, 16, 16), (RGBA{p[0], p[1], p[2], p[3]})) << x << ", " << y;
      }
  }
}

TEST_F(PVRTextureTest, OldHeadersLoadWithTheirWarning) {
  SPVRWriteOptions options;
  options.bVersion1 = true;
  const std::vector<uint8_t> vFile = PVRFile({qvtest::SolidImage(2, 2, {10, 20, 30, 40})}, options);
  // The warning is printed during the load, so capture begins before it. The texture must still be
  // made and show its pixels, alpha included.
  testing::internal::CaptureStdout();
  GLuint nTexture = Load(vFile);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "PVRTTextureLoadFromPointer warning: this is an old pvr - you can use a texture tool "
            "to update its header.\n");
  ASSERT_NE(nTexture, 0u);
  Draw(nTexture);
  EXPECT_EQ(Texel(1, 1, 2, 2), (RGBA{10, 20, 30, 40}));
}

TEST_F(PVRTextureTest, DamagedImagesMakeNoTexture) {
  SPVRWriteOptions options;
  options.bMipmaps = true;
  const std::vector<uint8_t> vGood = PVRFile({Pattern(8, 8)}, options);
  SPVRWriteOptions pvrtc;
  pvrtc.nPixelType = OGL_PVRTC4;
  const std::vector<uint8_t> vPvrtc = PVRFile({Pattern(8, 8)}, pvrtc);
  // Returns a copy with one little-endian header word replaced; the vector is passed by value, so
  // the good image stays intact for the other cases. The offsets used are 0 for header size, 4 for
  // height, 8 for width, 12 for the mip count and 16 for the flags.
  auto word = [](std::vector<uint8_t> v, size_t nOffset, uint32_t n) {
    for (int i = 0; i < 4 && nOffset + i < v.size(); ++i) v[nOffset + i] = uint8_t(n >> (8 * i));
    return v;
  };
  // Each case damages one thing and names a fragment of the message it must cause, so a file
  // refused for the wrong reason also fails. An 8 x 8 image has three levels below the top, so a
  // count of 4 is one too many.
  struct SCase {
    const char* szName;
    std::vector<uint8_t> vFile;
    const char* szMessage;
  } const kCases[] = {
      {"empty", {}, "not a valid pvr"},
      {"cut in the header", std::vector<uint8_t>(vGood.begin(), vGood.begin() + 30), "not a valid pvr"},
      {"header size 0", word(vGood, 0, 0), "not a valid pvr"},
      {"version 3", word(vGood, 0, 0x03525650u), "not a valid pvr"},
      {"width 0", word(vGood, 8, 0), "bad texture size"},
      {"height beyond the maximum", word(vGood, 4, 1u << 20), "bad texture size"},
      {"too many mips", word(vGood, 12, 4), "too many mip levels"},
      {"pixel type", word(vGood, 16, 0x100 | 0x55), "unsupported pixel type"},
      {"volume", word(vGood, 16, 0x4000 | 0x100 | OGL_RGBA_8888), "volume"},
      {"cube of non-square faces", word(word(vGood, 16, 0x1000 | OGL_RGBA_8888), 8, 4), "square"},
      {"data cut by a byte", std::vector<uint8_t>(vGood.begin(), vGood.end() - 1), "shorter"},
      {"non-power-of-two PVRTC", word(vPvrtc, 8, 6), "power-of-two"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.szName);
    testing::internal::CaptureStdout();
    // A nonzero start value shows that a failed load writes 0 and does not merely leave the output
    // alone.
    GLuint nTexture = 1234;
    EXPECT_EQ(PVRTTextureLoadFromPointer(c.vFile.data(), uint32_t(c.vFile.size()), &nTexture), 1u);
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nTexture, 0u);
    EXPECT_NE(strOut.find("PVRTTextureLoadFromPointer failed: "), std::string::npos) << strOut;
    EXPECT_NE(strOut.find(c.szMessage), std::string::npos) << strOut;
  }
}

TEST_F(PVRTextureTest, BindingIsLeftAsFound) {
  GLuint nMine = 0;
  glGenTextures(1, &nMine);
  m_vTextures.push_back(nMine);
  // The name is bound before the load, so a loader that just unbound its texture afterwards would
  // leave 0 here and fail.
  glBindTexture(GL_TEXTURE_2D, nMine);
  GLuint nTexture = Load(PVRFile({Pattern(4, 4)}, SPVRWriteOptions()));
  EXPECT_NE(nTexture, 0u);
  GLint nBound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
  EXPECT_EQ(GLuint(nBound), nMine);
}

TEST_F(PVRTextureTest, FilesAreReadWhole) {
  GLuint nTexture = 99;
  testing::internal::CaptureStdout();
  // A file that cannot be opened gives the same result as a damaged one: return value 1, a message
  // on stdout, and the texture set to 0 in place of the 99 it held.
  EXPECT_EQ(PVRTTextureLoadFromPVR("/nonexistent/image.pvr", &nTexture), 1u);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot open"), std::string::npos);
  EXPECT_EQ(nTexture, 0u);
}

}  // namespace
