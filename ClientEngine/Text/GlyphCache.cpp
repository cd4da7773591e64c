#include "ClientEngine/Text/GlyphCache.h"

#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "Core/Base/QvLog.h"

namespace nsQV {

namespace {

// One loaded glyph of a pass: its copy (released at the end of the pass) and its entry.
struct SLoadedGlyph {
  FT_BitmapGlyph pGlyph;
  SCharInfo* pEntry;
};

// An 8-bit gray bitmap of the glyph: the glyph's own one, or a converted copy in `converted`
// for the other pixel modes (mono strikes of embedded bitmaps above all) and bottom-up rows.
const FT_Bitmap* GrayBitmap(FT_Library library, const FT_Bitmap& bitmap, FT_Bitmap& converted) {
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch >= 0 && bitmap.num_grays == 256) return &bitmap;
  if (FT_Bitmap_Convert(library, &bitmap, &converted, 1) != 0) return nullptr;
  // The conversion keeps the levels of the source: 0 and 1 for a mono bitmap.
  const int nLevels = converted.num_grays;
  if (nLevels > 1 && nLevels != 256) {
    for (unsigned r = 0; r < converted.rows; ++r) {
      uint8_t* pRow = converted.buffer + r * unsigned(converted.pitch);
      for (unsigned c = 0; c < converted.width; ++c) pRow[c] = uint8_t(pRow[c] * 255 / (nLevels - 1));
    }
  }
  return &converted;
}

}  // namespace

bool RasteriseMissingGlyphs(FT_Library library, FT_Face face, SFontTexture& cache, const QvWChar* pChars,
                            uint32_t nChars, const SGlyphTexels& texels) {
  std::vector<SLoadedGlyph> vGlyphs;
  for (uint32_t i = 0; i < nChars; ++i) {
    const QvWChar c = pChars[i];
    if (c == 0) continue;
    SCharInfo& entry = cache.GetCharInfo(unsigned(c));
    if (entry.IsPresent()) continue;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(c)), FT_LOAD_DEFAULT) != 0) {
      WriteLog("ClientError", "Failed to FT_Load_Glyph !");
      continue;
    }
    // An outline whose bitmap could not fit the 8-bit fields stays absent without being
    // rendered: a damaged font can ask for bitmaps of any size.
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_BBox box;
      FT_Outline_Get_CBox(&slot->outline, &box);
      if (box.xMax - box.xMin > 0xFF * 64 || box.yMax - box.yMin > 0xFF * 64) continue;
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
      WriteLog("ClientError", "Failed to FT_Load_Glyph !");
      continue;
    }
    FT_Glyph pGlyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &pGlyph) != 0) {
      WriteLog("ClientError", "Failed to FT_Get_Glyph !");
      continue;
    }
    // A rendered slot gives a bitmap glyph, whose left and top are the slot's.
    if (pGlyph->format != FT_GLYPH_FORMAT_BITMAP) {
      FT_Done_Glyph(pGlyph);
      continue;
    }
    vGlyphs.push_back({reinterpret_cast<FT_BitmapGlyph>(pGlyph), &entry});
  }
  if (vGlyphs.empty()) return true;

  STextureData& cursor = cache.m_TextureData;
  const int nAscender = int(face->size->metrics.ascender >> 6);
  const int nHalfX = face->size->metrics.x_ppem / 2;
  const int nHalfY = face->size->metrics.y_ppem / 2;
  bool bFits = true;
  int h = 0;
  for (const SLoadedGlyph& glyph : vGlyphs) {
    if (!bFits) break;
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    const FT_Bitmap* pBitmap = GrayBitmap(library, glyph.pGlyph->bitmap, converted);
    if (!pBitmap) continue;
    const int nRows = int(pBitmap->rows);
    int w = int(pBitmap->width);
    if (w == 0) w = nHalfX;
    if (nRows == 0) w = nHalfY;
    // A glyph above the ascender would start above its cell.
    const int t = std::max(glyph.pGlyph->top >= 0 ? nAscender - glyph.pGlyph->top : nAscender, 0);
    const int b = t + nRows;
    const int l = std::max(glyph.pGlyph->left, 0);
    // What the 8-bit fields or one row of the texture cannot hold stays absent.
    if (w > 0xFF || b > 0xFF || l > 0xFF || l + w >= texels.nWidth) {
      FT_Bitmap_Done(library, &converted);
      continue;
    }
    h = std::max(h, b);
    int x = cursor.m_nCurUsedX + l;
    if (x + w >= texels.nWidth) {
      cursor.m_nCurUsedX = 0;
      cursor.m_nCurUsedY += h;
      x = l;
    }
    if (cursor.m_nCurUsedY + b > texels.nHeight) {
      bFits = false;
      FT_Bitmap_Done(library, &converted);
      break;
    }
    if (pBitmap->buffer && nRows > 0) {
      const size_t nCopy = size_t(std::min(w, int(pBitmap->width)));
      for (int r = 0; r < nRows; ++r) {
        std::memcpy(texels.pBits + size_t(cursor.m_nCurUsedY + t + r) * size_t(texels.nPitch) + size_t(x),
                    pBitmap->buffer + size_t(r) * size_t(pBitmap->pitch), nCopy);
      }
    }
    SCharInfo& entry = *glyph.pEntry;
    entry.nOffset = uint8_t(l);
    entry.nWidth = uint8_t(w);
    entry.nHeight = uint8_t(b);
    entry.nTextureIdx = 0;
    entry.vStartUV = Vec2(float(x - l) / float(texels.nWidth), float(cursor.m_nCurUsedY) / float(texels.nHeight));
    cursor.m_nCurUsedX += l + w;
    FT_Bitmap_Done(library, &converted);
  }
  for (const SLoadedGlyph& glyph : vGlyphs) FT_Done_Glyph(reinterpret_cast<FT_Glyph>(glyph.pGlyph));
  return bFits;
}

void BuildTextQuads(SFontTexture& cache, const QvWChar* pChars, uint32_t nChars, int x, int y, uint32_t color,
                    int nViewWidth, int nViewHeight, int nTextureWidth, int nTextureHeight,
                    SScreenVertex* pVertices) {
  const float fW = float(nViewWidth);
  const float fH = float(nViewHeight);
  const float fTW = float(nTextureWidth);
  const float fTH = float(nTextureHeight);
  float X = 2.0f * float(x) / fW - 1.0f;
  const float Y = 1.0f - 2.0f * float(y) / fH;
  for (uint32_t i = 0; i < nChars; ++i, pVertices += 4) {
    const SCharInfo& e = cache.GetCharInfo(unsigned(pChars[i]));
    if (!e.IsPresent()) {
      for (int k = 0; k < 4; ++k) pVertices[k] = {X, Y, 0.0f, 0.0f, color};
      continue;
    }
    const float fCell = float(e.nOffset + e.nWidth);
    const float w = 2.0f * fCell / fW;
    const float h = 2.0f * float(e.nHeight) / fH;
    const float s0 = e.vStartUV.x, t0 = e.vStartUV.y;
    const float du = fCell / fTW;
    const float dv = float(e.nHeight) / fTH;
    pVertices[0] = {X, Y, s0, t0, color};
    pVertices[1] = {X + w, Y, s0 + du, t0, color};
    pVertices[2] = {X, Y - h, s0, t0 + dv, color};
    pVertices[3] = {X + w, Y - h, s0 + du, t0 + dv, color};
    X += w;
  }
}

}  // namespace nsQV
