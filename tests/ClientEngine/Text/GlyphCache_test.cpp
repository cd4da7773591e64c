// Packing glyphs of DejaVu Sans into a cache's texels and laying a string out as quads, without
// a GPU: cell rules, repeats, spaces, glyphs above the ascender, full textures and the quads'
// places in clip space.
#include "ClientEngine/Text/GlyphCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include FT_MODULE_H

#include "support/FontFiles.h"

using namespace nsQV;

namespace {

// Texels in a heap block of exactly their size, so that a write past them is seen.
struct STexels {
  STexels(int w, int h) : pBlock(new uint8_t[size_t(w) * size_t(h)]()) {
    texels.pBits = pBlock.get();
    texels.nPitch = w;
    texels.nWidth = w;
    texels.nHeight = h;
  }
  uint8_t At(int x, int y) const { return pBlock[size_t(y) * size_t(texels.nPitch) + size_t(x)]; }
  std::unique_ptr<uint8_t[]> pBlock;
  SGlyphTexels texels;
};

std::vector<QvWChar> Chars(const char* szUtf8) {
  QvStringW text(szUtf8);
  return std::vector<QvWChar>(text.GetString(), text.GetString() + text.Size());
}

bool Rasterise(qvtest::DejaVuFace& face, SFontTexture& cache, const char* szText, STexels& t) {
  const std::vector<QvWChar> v = Chars(szText);
  return RasteriseMissingGlyphs(face.Library(), face.Face(), cache, v.data(), uint32_t(v.size()), t.texels);
}

std::vector<SScreenVertex> Quads(SFontTexture& cache, const char* szText, int x, int y, int w, int h) {
  const std::vector<QvWChar> v = Chars(szText);
  std::vector<SScreenVertex> vQuads(4 * v.size());
  BuildTextQuads(cache, v.data(), uint32_t(v.size()), x, y, 0xFFFFFFFFu, w, h, 512, 512, vQuads.data());
  return vQuads;
}

TEST(GlyphCache, TwoLettersAreTwoQuadsSideBySideFromTheTopLeftCorner) {
  qvtest::DejaVuFace face(16);
  SFontTexture cache(16, nullptr);
  STexels t(512, 512);
  ASSERT_TRUE(Rasterise(face, cache, "AB", t));
  const SCharInfo a = cache.GetCharInfo('A');
  const SCharInfo b = cache.GetCharInfo('B');
  ASSERT_TRUE(a.IsPresent() && b.IsPresent());
  const std::vector<SScreenVertex> q = Quads(cache, "AB", 0, 0, 480, 320);
  const float wA = 2.0f * float(a.nOffset + a.nWidth) / 480.0f;
  EXPECT_EQ(q[0].x, -1.0f);
  EXPECT_EQ(q[0].y, 1.0f);
  EXPECT_NEAR(q[1].x - q[0].x, wA, 1e-6);
  EXPECT_NEAR(q[0].y - q[2].y, 2.0f * float(a.nHeight) / 320.0f, 1e-6);
  EXPECT_EQ(q[4].x, q[1].x);  // B starts where A ends
  EXPECT_NEAR(q[1].u - q[0].u, float(a.nOffset + a.nWidth) / 512.0f, 1e-6);
  EXPECT_NEAR(q[2].v - q[0].v, float(a.nHeight) / 512.0f, 1e-6);
  EXPECT_EQ(q[0].u, a.vStartUV.x);
  EXPECT_EQ(q[0].v, a.vStartUV.y);
  // The cells sit side by side in the first row; the glyphs' pixels are in them.
  EXPECT_EQ(b.vStartUV.x * 512.0f, float(a.nOffset + a.nWidth));
  EXPECT_EQ(cache.m_TextureData.m_nCurUsedX, a.nOffset + a.nWidth + b.nOffset + b.nWidth);
  int nLit = 0;
  for (int y = 0; y < a.nHeight; ++y)
    for (int x = a.nOffset; x < a.nOffset + a.nWidth; ++x) nLit += t.At(x, y) != 0;
  EXPECT_GT(nLit, 10);
}

// Where a string's quads begin and how far each character advances.
TEST(GlyphCache, LayoutCases) {
  qvtest::DejaVuFace face(16);
  SFontTexture cache(16, nullptr);
  STexels t(512, 512);
  ASSERT_TRUE(Rasterise(face, cache, "Hi x", t));
  const float wH = 2.0f * float(cache.GetCharInfo('H').nOffset + cache.GetCharInfo('H').nWidth) / 160.0f;
  const float wSpace = 2.0f * float(cache.GetCharInfo(' ').nOffset + cache.GetCharInfo(' ').nWidth) / 160.0f;
  struct SCase {
    const char* szText;
    int x, y;
    size_t nQuad;   // the quad looked at
    float fLeft;    // its left edge
    float fTop;     // its top edge
  } kCases[] = {
      {"H", 80, 60, 0, 0.0f, 0.0f},                 // the centre of a 160 x 120 view
      {"H", 160, 120, 0, 1.0f, -1.0f},              // the bottom-right corner
      {"H", -40, 0, 0, -1.5f, 1.0f},                // off the left edge: not clipped
      {"HH", 0, 0, 1, -1.0f + wH, 1.0f},            // the second starts where the first ends
      {"H H", 0, 0, 2, -1.0f + wH + wSpace, 1.0f},  // a space advances by its empty cell
      {"H\xE2\x80\xA0H", 0, 0, 2, -1.0f + wH, 1.0f},    // an absent glyph advances nothing
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.szText);
    const std::vector<SScreenVertex> q = Quads(cache, c.szText, c.x, c.y, 160, 120);
    EXPECT_NEAR(q[4 * c.nQuad].x, c.fLeft, 1e-6);
    EXPECT_NEAR(q[4 * c.nQuad].y, c.fTop, 1e-6);
  }
  // The absent glyph's quad is empty, on the pen position.
  const std::vector<SScreenVertex> q = Quads(cache, "H\xE2\x80\xA0", 0, 0, 160, 120);
  for (int k = 4; k < 8; ++k) {
    EXPECT_NEAR(q[k].x, -1.0f + wH, 1e-6);
    EXPECT_EQ(q[k].y, 1.0f);
  }
}

TEST(GlyphCache, ASpaceIsAnEmptyCellOfHalfThePixelsPerEm) {
  qvtest::DejaVuFace face(16);
  SFontTexture cache(16, nullptr);
  STexels t(512, 512);
  ASSERT_TRUE(Rasterise(face, cache, " ", t));
  const SCharInfo space = cache.GetCharInfo(' ');
  ASSERT_TRUE(space.IsPresent());
  EXPECT_EQ(space.nWidth, face.Face()->size->metrics.y_ppem / 2);
  EXPECT_EQ(cache.m_TextureData.m_nCurUsedX, space.nOffset + space.nWidth);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(t.At(x, y), 0);
}

TEST(GlyphCache, ARepeatedNewCharacterTakesTwoCellsAndKeepsTheSecond) {
  qvtest::DejaVuFace face(16);
  SFontTexture cache(16, nullptr);
  STexels t(512, 512);
  ASSERT_TRUE(Rasterise(face, cache, "WW", t));
  const SCharInfo w = cache.GetCharInfo('W');
  EXPECT_EQ(cache.m_TextureData.m_nCurUsedX, 2 * (w.nOffset + w.nWidth));
  EXPECT_EQ(w.vStartUV.x * 512.0f, float(w.nOffset + w.nWidth));
  // Known glyphs are not rasterised again.
  ASSERT_TRUE(Rasterise(face, cache, "W", t));
  EXPECT_EQ(cache.m_TextureData.m_nCurUsedX, 2 * (w.nOffset + w.nWidth));
}

// A capital with two accents reaches above the ascender: its cell starts at its top, inside the
// texture, with the cursor at the texture's first row.
TEST(GlyphCache, AGlyphAboveTheAscenderStaysInsideTheTexture) {
  qvtest::DejaVuFace face(48);
  SFontTexture cache(48, nullptr);
  STexels t(64, 64);
  ASSERT_TRUE(Rasterise(face, cache, "\xE1\xBA\xAA", t));  // U+1EAA, A with circumflex and tilde
  EXPECT_GT(face.Face()->glyph->bitmap_top, int(face.Face()->size->metrics.ascender >> 6));
  const SCharInfo e = cache.GetCharInfo(0x1EAA);
  ASSERT_TRUE(e.IsPresent());
  EXPECT_EQ(e.nHeight, face.Face()->glyph->bitmap.rows);
  int nTopRow = -1;
  for (int y = 0; y < 64 && nTopRow < 0; ++y)
    for (int x = 0; x < 64; ++x)
      if (t.At(x, y) != 0) nTopRow = y;
  EXPECT_EQ(nTopRow, 0);
}

TEST(GlyphCache, AFullTextureStopsThePassAndLeavesTheRestAbsent) {
  qvtest::DejaVuFace face(40);
  SFontTexture cache(40, nullptr);
  STexels t(96, 96);
  EXPECT_FALSE(Rasterise(face, cache, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", t));
  EXPECT_TRUE(cache.GetCharInfo('A').IsPresent());
  EXPECT_FALSE(cache.GetCharInfo('Z').IsPresent());
  EXPECT_LE(cache.m_TextureData.m_nCurUsedY, 96);
}

// Glyphs wider or taller than the cache's 8-bit fields, or than one row, are left absent.
TEST(GlyphCache, GlyphsTooLargeForTheirCellStayAbsent) {
  qvtest::DejaVuFace face(400);
  SFontTexture cache(400, nullptr);
  STexels t(512, 512);
  EXPECT_TRUE(Rasterise(face, cache, "W.", t));
  EXPECT_FALSE(cache.GetCharInfo('W').IsPresent());
  qvtest::DejaVuFace small(40);
  SFontTexture narrow(40, nullptr);
  STexels strip(16, 512);
  EXPECT_TRUE(Rasterise(small, narrow, "W", strip));
  EXPECT_FALSE(narrow.GetCharInfo('W').IsPresent());
}

// FreeType memory that remembers the largest block asked for.
struct SCountingMemory {
  static void* Alloc(FT_Memory memory, long size) {
    Largest(memory) = std::max(Largest(memory), size);
    return std::malloc(size_t(size));
  }
  static void Free(FT_Memory, void* block) { std::free(block); }
  static void* Realloc(FT_Memory memory, long, long size, void* block) {
    Largest(memory) = std::max(Largest(memory), size);
    return std::realloc(block, size_t(size));
  }
  static long& Largest(FT_Memory memory) { return static_cast<SCountingMemory*>(memory->user)->nLargest; }

  long nLargest = 0;
  FT_MemoryRec_ rec{this, Alloc, Free, Realloc};
};

// A glyph too large for its cell is measured, not rendered: a font asking for a huge size costs
// no bitmap of that size.
TEST(GlyphCache, GlyphsTooLargeForTheirCellAreNeverRendered) {
  SCountingMemory memory;
  FT_Library library = nullptr;
  ASSERT_EQ(FT_New_Library(&memory.rec, &library), 0);
  FT_Add_Default_Modules(library);
  const std::string strBytes = qvtest::DejaVuSansBytes();
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(strBytes.data()), FT_Long(strBytes.size()), 0,
                               &face),
            0);
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  FT_Set_Char_Size(face, 1024, 0, 4608, 72);
  FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, 3000 * 64, 0, 0};
  ASSERT_EQ(FT_Request_Size(face, &request), 0);
  memory.nLargest = 0;
  SFontTexture cache(3000, nullptr);
  STexels t(512, 512);
  const std::vector<QvWChar> v = Chars("W.");
  EXPECT_TRUE(RasteriseMissingGlyphs(library, face, cache, v.data(), uint32_t(v.size()), t.texels));
  EXPECT_FALSE(cache.GetCharInfo('W').IsPresent());
  EXPECT_LT(memory.nLargest, 1l << 20);  // a 3000-pixel 'W' would take megabytes
  FT_Done_Library(library);
}

// Looking a character up makes its absent entry, in the flat table or, past it, in the map; a
// reset makes every entry absent again.
TEST(GlyphCache, LookupsMakeAbsentEntriesThatAResetForgets) {
  SFontTexture cache(16, nullptr);
  const unsigned kChars[] = {0, 'A', 0xFFFE, 0xFFFF, 0x10000, 0x10FFFF, 0xFFFFFFFFu};
  for (unsigned c : kChars) {
    SCharInfo& e = cache.GetCharInfo(c);
    EXPECT_FALSE(e.IsPresent()) << c;
    e.nTextureIdx = 0;
    e.nWidth = 7;
    EXPECT_EQ(&cache.GetCharInfo(c), &e) << c;
  }
  EXPECT_EQ(cache.m_mCharInfo.size(), 4u);
  cache.Reset();
  for (unsigned c : kChars) EXPECT_FALSE(cache.GetCharInfo(c).IsPresent()) << c;
}

TEST(ScreenQuads, ColoursPackRedInTheLowByteUnclamped) {
  struct SCase {
    Color color;
    uint32_t nPacked;
  } kCases[] = {
      {{1, 0, 0, 1}, 0xFF0000FFu},
      {{0, 1, 0, 0}, 0x0000FF00u},
      {{0.5f, 0.5f, 0.5f, 0.5f}, 0x7F7F7F7Fu},
      {{2, 0, 0, 0}, 510u},                 // unclamped: spills into green
      {{-1.0f / 255.0f, 0, 0, 1}, 0xFFFFFFFFu},  // -1 | alpha: every bit
  };
  for (const SCase& c : kCases) EXPECT_EQ(PackColor(c.color), c.nPacked) << c.color.r;
}

TEST(ScreenQuads, QuadIndicesAreTwoTrianglesTruncatedTo16Bits) {
  std::vector<uint16_t> v(6 * 16385);
  FillQuadIndices(v.data(), 16385);
  EXPECT_EQ(std::vector<uint16_t>(v.begin(), v.begin() + 12), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
  EXPECT_EQ(std::vector<uint16_t>(v.end() - 6, v.end()), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
}

}  // namespace
