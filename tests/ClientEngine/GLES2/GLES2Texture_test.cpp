// Textures and samplers on llvmpipe: uploads of whole and partial rectangles, the formats, the
// sampler parameters set and restored with and without mip levels, and textures on two units.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/Render/RenderStates.h"
#include "support/BackEndTest.h"

using namespace nsQV;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

const char* const kTexturedVS =
    "attribute vec3 Position; attribute vec2 UV; varying vec2 vUV;\n"
    "void main() { vUV = UV; gl_Position = vec4(Position, 1.0); }\n";
const char* const kTexturedFS =
    "precision mediump float; uniform sampler2D Tex; varying vec2 vUV;\n"
    "void main() { gl_FragColor = texture2D(Tex, vUV); }\n";

const RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// Pixel of the view showing texel (x, y) of a w x h texture drawn over the whole view.
int TexelX(int x, int w) { return (2 * x + 1) * qvtest::kGLViewWidth / (2 * w); }
// Works in whole pixels at the middle of the texel: in a view 120 high, rows 0 and 1 of a 2-row
// texture give 30 and 90. Draw puts v = 0 at the bottom of clip space, so the first row has the
// lowest y.
int TexelY(int y, int h) { return (2 * y + 1) * qvtest::kGLViewHeight / (2 * h); }

class TextureTest : public BackEndTest {
 protected:
  // The base class goes first, as Build needs a working back end.
  void SetUp() override {
    BackEndTest::SetUp();
    m_nTextured = Build(kTexturedVS, kTexturedFS);
  }
  // In the reverse order of SetUp: the textures are destroyed while the back end is still there.
  void TearDown() override {
    for (unsigned nTexture : m_vTextures) RI_DestroyTexture(nTexture);
    BackEndTest::TearDown();
  }

  // A texture whose level 0 is uploaded through a map of the whole level.
  unsigned Create(int w, int h, EFormat eFormat, const std::vector<uint8_t>& vTexels,
                  bool bDynamic = false) {
    unsigned nTexture = RI_CreateTexture(w, h, 0, eFormat, 0, TT_2D, bDynamic, RT_NONE);
    // Recorded before the upload, so the texture is destroyed at the end even if an assertion in
    // Upload fails.
    m_vTextures.push_back(nTexture);
    Upload(nTexture, eFormat, Rect{0, 0, w, h}, vTexels);
    return nTexture;
  }

  // Maps the rectangle, copies the texels in and unmaps. The texels must be packed without gaps
  // between rows, as they are copied in one piece.
  void Upload(unsigned nTexture, EFormat eFormat, const Rect& rect,
              const std::vector<uint8_t>& vTexels) {
    QvLockData lock;
    ASSERT_TRUE(RI_MapTexture(nTexture, 0, eFormat, lock, rect, 0));
    // Checks the pitch along with the caller's data: a padded row would make the product larger
    // than the packed texels, and the copy below would then put later rows in the wrong place.
    ASSERT_EQ(size_t(lock.m_nPitch) * rect.h, vTexels.size());
    std::memcpy(lock.m_pBits, vTexels.data(), vTexels.size());
    RI_UnmapTexture(nTexture, 0);
  }

  // Gives the texture a full mip chain behind the back end's back, then lets it start afresh.
  void AddMipmaps(unsigned nTexture) {
    glBindTexture(GL_TEXTURE_2D, nTexture);
    // The smaller levels are computed from level 0, so the texels must have been uploaded before.
    glGenerateMipmap(GL_TEXTURE_2D);
    ASSERT_TRUE(RI_Init(*m_pMode));
  }

  // A draw call over position (3 floats) and texture coordinate (2 floats) vertices, freed at
  // the end of the test.
  SDrawCall PositionUVCall(const float* pVertices, int nBytes) {
    SDrawCall call;
    call.nVertexBuffer = RI_CreateVertexBuffer(pVertices, nBytes, false);
    m_vBuffers.push_back(call.nVertexBuffer);
    VertexElement aElements[2] = {VertexElement(DT_FLOAT, 3, DU_POSITION, 0),
                                  VertexElement(DT_FLOAT, 2, DU_TEXCOORD, 0)};
    // The texture coordinate follows three 4-byte floats. A whole vertex takes 20 bytes.
    aElements[1].m_Offset = 12;
    call.nInputLayout = RI_CreateInputLayout(aElements, 2);
    m_vLayouts.push_back(call.nInputLayout);
    return call;
  }

  // The texture on unit 0 with the sampler, over the whole view with u from 0 to fU.
  void Draw(unsigned nTexture, const SamplerState* pSampler, bool bHasMipmaps, float fU = 1.0f) {
    // Four vertices of x, y, z, u, v in strip order, which make the two triangles asked for below.
    // An fU of 2 runs past the right edge of the texture to test the address modes.
    const float v[] = {-1, -1, 0, 0, 0, 1, -1, 0, fU, 0, -1, 1, 0, 0, 1, 1, 1, 0, fU, 1};
    SDrawCall call = PositionUVCall(v, sizeof(v));
    call.topology = PT_TRIANGLE_STRIP;
    call.numPrimitive = 2;
    RI_SetShaderObject(m_nTextured);
    SamplerState* pState = const_cast<SamplerState*>(pSampler);
    // The sampler goes before the texture, because the minification filter also depends on whether
    // the texture has mip levels, which is known only in RI_SetTexture. Restoring runs in the
    // opposite order.
    if (pState) RI_SetState(*pState);
    RI_SetTexture(0, TT_2D, nTexture, bHasMipmaps);
    RI_DrawBatch(call);
    RI_RestoreTexture(0, TT_2D, nTexture, bHasMipmaps);
    if (pState) RI_RestoreState(*pState);
  }

  unsigned m_nTextured = 0;
  std::vector<unsigned> m_vTextures;
  // States are given the address of this slot, so it lives in the fixture and outlasts the states
  // that the tests create locally.
  SamplerStateInfo m_Slot{"Tex", ANY_SHADER, 0};
};

// Red, green / blue, white, first row first.
const std::vector<uint8_t> k2x2 = {
    255, 0, 0, 255,  0, 255, 0, 255,
    0, 0, 255, 255,  255, 255, 255, 255,
};

SSamplerDesc Sampler(ESamplerFilter eFilter, ETextureAddressMode eU = TEXTURE_ADDRESS_WRAP,
                     ETextureAddressMode eV = TEXTURE_ADDRESS_WRAP) {
  SSamplerDesc desc;
  desc.Filter = eFilter;
  desc.AddressU = eU;
  desc.AddressV = eV;
  return desc;
}

// Reads from the texture bound to the active unit, so the texture under test has to be bound there
// when this is called.
GLint TexParameter(GLenum nName) {
  GLint n = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, nName, &n);
  return n;
}

}  // namespace

// Without mip levels the default sampler must not leave a mipmap minification filter on the
// texture, which would then sample black.
TEST_F(TextureTest, TexturedQuadShowsTheTexels) {
  unsigned nTexture = Create(2, 2, DEFMT_A8R8G8B8, k2x2);
  Draw(nTexture, nullptr, false);  // the default sampler: linear magnification
  // The middle of the view is where the four texels meet, so linear filtering averages them: each
  // colour channel is 255 in two of the four, which gives 127.5.
  EXPECT_TRUE(qvtest::Near(ReadPixel(80, 60), RGBA{128, 128, 128, 255}, 3));
  SamplerState point(&m_Slot);
  // The texels are drawn much larger than a pixel, so the magnification filter decides, and point
  // sampling gives the exact colours.
  point.AttachSampler(Sampler(FILTER_MIN_MAG_MIP_POINT));
  Draw(nTexture, &point, false);
  EXPECT_EQ(ReadPixel(TexelX(0, 2), TexelY(0, 2)), kRed);
  EXPECT_EQ(ReadPixel(TexelX(1, 2), TexelY(0, 2)), kGreen);
  EXPECT_EQ(ReadPixel(TexelX(0, 2), TexelY(1, 2)), kBlue);
  EXPECT_EQ(ReadPixel(TexelX(1, 2), TexelY(1, 2)), kWhite);
}

// The filter asked for is not always the one GL gets. Without mip levels, minification is
// GL_LINEAR whatever the case, since a mipmap filter needs the missing levels, and an unknown
// filter value behaves like the default one.
TEST_F(TextureTest, SamplerParametersWhileSetAndAfterRestore) {
  struct Case {
    const char* szName;
    ESamplerFilter eFilter;
    bool bMipmaps;
    GLint nMin, nMag;
  } cases[] = {
      {"point", FILTER_MIN_MAG_MIP_POINT, true, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
      {"point, no mips", FILTER_MIN_MAG_MIP_POINT, false, GL_LINEAR, GL_NEAREST},
      {"default", FILTER_MIN_POINT_MAG_MIP_LINEAR, true, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
      {"default, no mips", FILTER_MIN_POINT_MAG_MIP_LINEAR, false, GL_LINEAR, GL_LINEAR},
      {"trilinear", FILTER_MIN_MAG_MIP_LINEAR, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
      {"min linear, mag point", FILTER_MIN_LINEAR_MAG_MIP_POINT, true, GL_LINEAR_MIPMAP_NEAREST,
       GL_NEAREST},
      {"anisotropic", FILTER_ANISOTROPIC, true, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
      {"out of range", static_cast<ESamplerFilter>(99), false, GL_LINEAR, GL_LINEAR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    // 4 x 4 texels of 4 bytes make 64. Each case gets a new texture, so parameters from an earlier
    // case cannot hide a missing one.
    unsigned nTexture = Create(4, 4, DEFMT_A8R8G8B8, std::vector<uint8_t>(64, 200));
    if (c.bMipmaps) AddMipmaps(nTexture);
    SamplerState state(&m_Slot);
    state.AttachSampler(Sampler(c.eFilter, TEXTURE_ADDRESS_CLAMP, TEXTURE_ADDRESS_MIRROR));
    RI_SetState(state);
    RI_SetTexture(0, TT_2D, nTexture, c.bMipmaps);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), c.nMin);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), c.nMag);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // Mirroring was asked for in this direction, but a texture without mip levels is clamped
    // instead.
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), c.bMipmaps ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE);
    RI_RestoreTexture(0, TT_2D, nTexture, c.bMipmaps);
    RI_RestoreState(state);
    // Restoring gives back GL's own default filter only when there are mip levels; otherwise it
    // stays at GL_LINEAR.
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER),
              c.bMipmaps ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
  }
}

TEST_F(TextureTest, AddressModesBeyondTheEdge) {
  struct Case {
    const char* szName;
    ETextureAddressMode eMode;
    RGBA atQuarterPast, atThreeQuartersPast;  // u = 1.26 and u = 1.76 on the first row
  } cases[] = {
      {"wrap", TEXTURE_ADDRESS_WRAP, kRed, kGreen},
      {"clamp", TEXTURE_ADDRESS_CLAMP, kGreen, kGreen},
      {"mirror", TEXTURE_ADDRESS_MIRROR, kGreen, kRed},
      {"border mirrors", TEXTURE_ADDRESS_BORDER, kGreen, kRed},
      {"mirror once wraps", TEXTURE_ADDRESS_MIRROR_ONCE, kRed, kGreen},
  };
  unsigned nTexture = Create(2, 2, DEFMT_A8R8G8B8, k2x2);
  // Needed for the modes to show at all: without mip levels the wrap modes are replaced by
  // clamping.
  AddMipmaps(nTexture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    SamplerState state(&m_Slot);
    state.AttachSampler(Sampler(FILTER_MIN_MAG_MIP_POINT, c.eMode));
    // u runs from 0 to 2 across the view. In a view 160 wide, pixel 100 has u = 100.5 / 160 * 2 =
    // 1.256. Wrapping gives 0.256, the red texel; mirroring gives 2 - 1.256 = 0.744, the green
    // one.
    Draw(nTexture, &state, true, 2.0f);
    EXPECT_EQ(ReadPixel(100, 20), c.atQuarterPast);
    EXPECT_EQ(ReadPixel(140, 20), c.atThreeQuartersPast);
  }
}

TEST_F(TextureTest, SubRectangleUpdateChangesOnlyItsTexels) {
  // Static and dynamic textures must give the same result for a partial update.
  for (bool bDynamic : {false, true}) {
    SCOPED_TRACE(bDynamic ? "dynamic" : "static");
    unsigned nTexture = Create(4, 4, DEFMT_A8R8G8B8, std::vector<uint8_t>(64, 0), bDynamic);
    std::vector<uint8_t> vWhite(2 * 1 * 4, 255);
    // Starts at column 1, row 2 and is two texels wide and one high, so it covers (1, 2) and (2,
    // 2).
    Upload(nTexture, DEFMT_A8R8G8B8, Rect{1, 2, 2, 1}, vWhite);
    SamplerState point(&m_Slot);
    point.AttachSampler(Sampler(FILTER_MIN_MAG_MIP_POINT));
    Draw(nTexture, &point, false);
    EXPECT_EQ(ReadPixel(TexelX(1, 4), TexelY(2, 4)), kWhite);
    EXPECT_EQ(ReadPixel(TexelX(2, 4), TexelY(2, 4)), kWhite);
    // The neighbours to the left and right and in the rows before and after, where a wrong offset
    // or pitch would spill over.
    for (auto [x, y] : {std::pair{0, 2}, {3, 2}, {1, 1}, {2, 3}})
      EXPECT_EQ(ReadPixel(TexelX(x, 4), TexelY(y, 4)), (RGBA{0, 0, 0, 0})) << x << "," << y;
  }
}

// Rows of one- and three-byte texels are not padded to four bytes.
TEST_F(TextureTest, NarrowFormatsUploadTightRows) {
  SamplerState point(&m_Slot);
  point.AttachSampler(Sampler(FILTER_MIN_MAG_MIP_POINT));
  unsigned nAlpha = Create(3, 3, DEFMT_A8, std::vector<uint8_t>(9, 0));
  // Two rows of two bytes: 10, 20 and then 30, 40. If rows were padded to four bytes, 30 and 40
  // would not land in the second row.
  Upload(nAlpha, DEFMT_A8, Rect{1, 1, 2, 2}, {10, 20, 30, 40});
  Draw(nAlpha, &point, false);
  // An alpha-only texture samples as black with its alpha, so alpha is the channel to look at.
  EXPECT_EQ(ReadPixel(TexelX(1, 3), TexelY(1, 3)).a, 10);
  EXPECT_EQ(ReadPixel(TexelX(2, 3), TexelY(1, 3)).a, 20);
  EXPECT_EQ(ReadPixel(TexelX(1, 3), TexelY(2, 3)).a, 30);
  EXPECT_EQ(ReadPixel(TexelX(2, 3), TexelY(2, 3)).a, 40);
  EXPECT_EQ(ReadPixel(TexelX(0, 3), TexelY(1, 3)).a, 0);

  std::vector<uint8_t> vRGB;
  // Red and blue differ from texel to texel, so a shifted row is noticed. A row is 9 bytes, which
  // is not a multiple of four.
  for (int i = 0; i < 9; ++i) vRGB.insert(vRGB.end(), {uint8_t(i * 20), 7, uint8_t(255 - i)});
  unsigned nRGB = Create(3, 3, DEFMT_R8G8B8, vRGB);
  Draw(nRGB, &point, false);
  for (int i = 0; i < 9; ++i) {
    // Texel i is in column i % 3 and row i / 3. The format has no alpha, so it reads as opaque.
    EXPECT_EQ(ReadPixel(TexelX(i % 3, 3), TexelY(i / 3, 3)),
              (RGBA{uint8_t(i * 20), 7, uint8_t(255 - i), 255}))
        << "texel " << i;
  }
}

TEST_F(TextureTest, HalfFloatTexelsSample) {
  // Half floats 1.0, 0.5, 0.0, 1.0, little-endian.
  unsigned nTexture = Create(1, 1, DEFMT_A16B16G16R16, {0x00, 0x3C, 0x00, 0x38, 0, 0, 0x00, 0x3C});
  Draw(nTexture, nullptr, false);
  // The channels lie in memory as red, green, blue, alpha. 0x3C00 is 1.0 and 0x3800 is 0.5, which
  // becomes 127.5 on the way to a byte, so a difference of 1 is allowed.
  EXPECT_TRUE(qvtest::Near(ReadPixel(80, 60), RGBA{255, 128, 0, 255}, 1));
}

TEST_F(TextureTest, MapsOutsideTheLevelOrWithoutAFormatAreRefused) {
  unsigned nTexture = RI_CreateTexture(4, 4, 0, DEFMT_A8R8G8B8, 0, TT_2D, true, RT_NONE);
  m_vTextures.push_back(nTexture);
  // Most cases break one rule of a 4 x 4 texture: 3 + 2 = 5 runs past the right edge, a height of
  // 5 past the last row, and level 1 is only 2 x 2, too small for 3 x 3. The others use a bad
  // level, a format that cannot be mapped or an unknown texture.
  struct Case {
    unsigned nTexture;
    int nLevel;
    EFormat eFormat;
    Rect rect;
  } cases[] = {
      {nTexture, 0, DEFMT_A8R8G8B8, {-1, 0, 2, 2}},
      {nTexture, 0, DEFMT_A8R8G8B8, {0, -1, 2, 2}},
      {nTexture, 0, DEFMT_A8R8G8B8, {0, 0, 0, 2}},
      {nTexture, 0, DEFMT_A8R8G8B8, {0, 0, 2, -2}},
      {nTexture, 0, DEFMT_A8R8G8B8, {3, 0, 2, 1}},
      {nTexture, 0, DEFMT_A8R8G8B8, {0, 0, 4, 5}},
      {nTexture, 1, DEFMT_A8R8G8B8, {0, 0, 3, 3}},
      {nTexture, -1, DEFMT_A8R8G8B8, {0, 0, 1, 1}},
      {nTexture, 0, DEFMT_DXT1, {0, 0, 1, 1}},
      {nTexture + 100, 0, DEFMT_A8R8G8B8, {0, 0, 1, 1}},
      {nTexture, 0, DEFMT_A16B16G16R16, {0, 0, 4, 4}},  // wider than the texture's own copy
  };
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    QvLockData lock;
    EXPECT_FALSE(RI_MapTexture(c.nTexture, c.nLevel, c.eFormat, lock, c.rect, 0))
        << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h << " level "
        << c.nLevel;
    // A refused map must also leave the pointer null, so that a caller can test either the result
    // or the pointer.
    EXPECT_EQ(lock.m_pBits, nullptr);
  }
  testing::internal::GetCapturedStdout();
  RI_UnmapTexture(nTexture, 0);  // nothing mapped: nothing happens
  QvLockData lock;
  // The last texel alone still fits, as 3 + 1 = 4. This also shows that the refused maps did not
  // leave the texture locked.
  EXPECT_TRUE(RI_MapTexture(nTexture, 0, DEFMT_A8R8G8B8, lock, Rect{3, 3, 1, 1}, 0));
  RI_UnmapTexture(nTexture, 0);
}

TEST_F(TextureTest, TexturesOnTwoUnitsStayOnTheirUnits) {
  // The shader adds the two textures, so the result does not depend on which sampler got unit 0.
  unsigned nProgram =
      Build(kTexturedVS,
            "precision mediump float; uniform sampler2D TexA; uniform sampler2D TexB;\n"
            "varying vec2 vUV;\n"
            "void main() { gl_FragColor = texture2D(TexA, vUV) + texture2D(TexB, vUV); }\n");
  unsigned nRed = Create(1, 1, DEFMT_A8R8G8B8, {255, 0, 0, 255});
  unsigned nGreen = Create(1, 1, DEFMT_A8R8G8B8, {0, 255, 0, 255});
  unsigned nOther = Create(1, 1, DEFMT_A8R8G8B8, {0, 0, 255, 255});
  // One triangle that covers the view. The coordinates reach 2 at the far corners, so inside the
  // view they run from 0 to 1.
  const float v[] = {-1, -1, 0, 0, 0, 3, -1, 0, 2, 0, -1, 3, 0, 0, 2};
  SDrawCall call = PositionUVCall(v, sizeof(v));
  call.numPrimitive = 1;
  RI_SetShaderObject(nProgram);
  for (int nRound = 0; nRound < 2; ++nRound) {
    SCOPED_TRACE(nRound ? "after an upload to a third texture" : "first draw");
    Clear(0, 0, 0, 1);
    RI_SetTexture(0, TT_2D, nRed, false);
    RI_SetTexture(1, TT_2D, nGreen, false);
    RI_DrawBatch(call);
    RI_RestoreTexture(0, TT_2D, nRed, false);
    RI_RestoreTexture(1, TT_2D, nGreen, false);
    // Red plus green gives yellow, and the summed alpha is clamped to 255. If either unit had lost
    // its texture, its colour would be missing.
    EXPECT_EQ(ReadPixel(80, 60), (RGBA{255, 255, 0, 255}));
    // Uploading binds a texture too. At the end of the first round this prepares the second: if
    // the upload left the third texture on a unit, blue would show in the next draw.
    Upload(nOther, DEFMT_A8R8G8B8, Rect{0, 0, 1, 1}, {0, 0, 200, 255});
  }
  // The same texture on both units.
  RI_SetTexture(0, TT_2D, nRed, false);
  RI_SetTexture(1, TT_2D, nRed, false);
  RI_DrawBatch(call);
  RI_RestoreTexture(0, TT_2D, nRed, false);
  RI_RestoreTexture(1, TT_2D, nRed, false);
  // Red added to itself is clamped to 255, so it stays plain red.
  EXPECT_EQ(ReadPixel(80, 60), kRed);
}

// Setting and restoring each check the unit for themselves, so the four calls give four messages
// in call order. Unit 16 is named twice because the sampler state is both set and restored.
TEST_F(TextureTest, SamplerUnitOutOfRangeIsSkipped) {
  SamplerStateInfo slot{"Far", ANY_SHADER, 16};
  SamplerState state(&slot);
  state.AttachSampler(Sampler(FILTER_MIN_MAG_MIP_POINT));
  testing::internal::CaptureStdout();
  RI_SetState(state);
  RI_SetTexture(40, TT_2D, 1, false);
  RI_RestoreTexture(-1, TT_2D, 1, false);
  RI_RestoreState(state);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[ClientError] Texture unit 16 is out of range\n"
            "[ClientError] Texture unit 40 is out of range\n"
            "[ClientError] Texture unit -1 is out of range\n"
            "[ClientError] Texture unit 16 is out of range\n");
}
