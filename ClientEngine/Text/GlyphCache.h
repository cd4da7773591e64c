// The two steps of drawing a string that do not touch the GPU: packing the glyphs a cache lacks
// into its texels, and writing the string's quads from the cache's entries. Render side.
#pragma once

#include <cstdint>

#include "ClientEngine/Text/QvFont.h"
#include "ClientEngine/Text/ScreenQuads.h"

namespace nsQV {

// Texels of a cache's texture, one byte each, rows nPitch bytes apart.
struct SGlyphTexels {
  uint8_t* pBits = nullptr;
  int nPitch = 0;
  int nWidth = 0;
  int nHeight = 0;
};

// Rasterises, in string order and repeats included, each character c != 0 whose entry is
// absent, at the face's current size, into rows from the cache's cursor. Every copy stays in
// the texels; a glyph too large for the 8-bit fields or the texture width stays absent. False
// when a glyph did not fit below the last row: it and the rest of the pass stay absent.
bool RasteriseMissingGlyphs(FT_Library library, FT_Face face, SFontTexture& cache, const QvWChar* pChars,
                            uint32_t nChars, const SGlyphTexels& texels);

// Writes 4 vertices per character for the string at pixel (x, y) of a view of nViewWidth x
// nViewHeight pixels, in clip space, with texture coordinates in a texture of the size given.
// An absent glyph gets an empty quad and no advance.
void BuildTextQuads(SFontTexture& cache, const QvWChar* pChars, uint32_t nChars, int x, int y, uint32_t color,
                    int nViewWidth, int nViewHeight, int nTextureWidth, int nTextureHeight,
                    SScreenVertex* pVertices);

}  // namespace nsQV
