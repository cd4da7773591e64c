// Font files through the engine's font loader, as the text system opens them from the font
// folder, then a string of each size through the glyph packer and the quad writer, as the text
// batches draw it, into texels of exactly the cache's size. A file the loader refuses leaves no
// font; one it accepts packs every glyph it keeps inside the texels and is unloaded whole.
//
// The seeds are small TrueType fonts written here (a square, a triangle, a composite of the
// square, and a glyph left empty), so that mutations land on the tables FreeType reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ClientEngine/Text/GlyphCache.h"
#include "ClientEngine/Text/QvFont.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"
#include "Platform/Host/HeadlessGLView.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

constexpr int kTexels = 512;  // a cache's texture side

const uint8_t* s_pFile = nullptr;
size_t s_nFileSize = 0;

bool LoadFile(const char*, QvIStream* stream) {
  qvfuzz::Fill(*stream, s_pFile, s_nFileSize);
  return s_nFileSize != 0;
}

void Put16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

// A simple glyph: one closed contour of on-curve points in font units.
Bytes SimpleGlyph(const std::vector<std::pair<int, int>>& points) {
  int x0 = points[0].first, y0 = points[0].second, x1 = x0, y1 = y0;
  for (const auto& p : points) {
    x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
    y0 = std::min(y0, p.second), y1 = std::max(y1, p.second);
  }
  Bytes g;
  Put16(g, 1);
  for (int v : {x0, y0, x1, y1}) Put16(g, uint16_t(v));
  Put16(g, uint16_t(points.size() - 1));
  Put16(g, 0);  // no instructions
  for (size_t i = 0; i < points.size(); ++i) g.push_back(0x01);  // on curve, 16-bit deltas
  int last = 0;
  for (const auto& p : points) Put16(g, uint16_t(p.first - last)), last = p.first;
  last = 0;
  for (const auto& p : points) Put16(g, uint16_t(p.second - last)), last = p.second;
  if (g.size() % 2) g.push_back(0);
  return g;
}

// A composite glyph: the glyph at index `base`, moved by (dx, dy).
Bytes CompositeGlyph(uint16_t base, int dx, int dy) {
  Bytes g;
  Put16(g, 0xFFFF);  // -1 contours
  for (int v : {dx, dy, dx + 600, dy + 700}) Put16(g, uint16_t(v));
  Put16(g, 0x0003);  // 16-bit arguments, as offsets
  Put16(g, base);
  Put16(g, uint16_t(dx));
  Put16(g, uint16_t(dy));
  return g;
}

// A TrueType font of the glyphs (glyph 0 the empty .notdef), 'A' onwards mapped to glyph 1
// onwards, with the tables FreeType needs: head, hhea, maxp, hmtx, cmap, loca and glyf.
Bytes TrueTypeFont(const std::vector<Bytes>& glyphs, uint16_t unitsPerEm) {
  const uint16_t n = uint16_t(glyphs.size() + 1);
  std::vector<std::pair<std::string, Bytes>> tables;
  Bytes head;
  Put32(head, 0x00010000);
  Put32(head, 0x00010000);
  Put32(head, 0);  // checksum adjustment: FreeType does not check it
  Put32(head, 0x5F0F3CF5);
  Put16(head, 0x000B);
  Put16(head, unitsPerEm);
  for (int i = 0; i < 4; ++i) Put32(head, 0);  // created, modified
  for (int v : {0, -200, 1000, 800}) Put16(head, uint16_t(v));
  Put16(head, 0);
  Put16(head, 8);
  Put16(head, 2);
  Put16(head, 0);  // short offsets
  Put16(head, 0);
  Bytes hhea;
  Put32(hhea, 0x00010000);
  for (int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0}) Put16(hhea, uint16_t(v));
  Put16(hhea, n);
  Bytes maxp;
  Put32(maxp, 0x00010000);
  Put16(maxp, n);
  for (int v : {16, 2, 16, 2, 2, 0, 0, 0, 0, 64, 0, 2, 1}) Put16(maxp, uint16_t(v));
  Bytes hmtx;
  for (uint16_t i = 0; i < n; ++i) Put16(hmtx, 700), Put16(hmtx, 50);
  Bytes cmap;
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  const uint16_t first = 'A', last = uint16_t('A' + glyphs.size() - 1);
  for (int v : {4, 32, 0, 4, 4, 1, 0}) Put16(cmap, uint16_t(v));  // 2 segments
  for (int v : {int(last), 0xFFFF, 0, int(first), 0xFFFF, 1 - int(first), 1, 0, 0}) Put16(cmap, uint16_t(v));
  Bytes glyf, loca;
  Put16(loca, 0);
  Put16(loca, 0);  // .notdef: no outline
  for (const Bytes& g : glyphs) {
    glyf.insert(glyf.end(), g.begin(), g.end());
    Put16(loca, uint16_t(glyf.size() / 2));
  }
  tables = {{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
            {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
  Bytes font;
  Put32(font, 0x00010000);
  Put16(font, uint16_t(tables.size()));
  for (int v : {64, 2, int(tables.size()) * 16 - 64}) Put16(font, uint16_t(v));
  uint32_t offset = uint32_t(12 + 16 * tables.size());
  for (const auto& table : tables) {
    font.insert(font.end(), table.first.begin(), table.first.end());
    Put32(font, 0);
    Put32(font, offset);
    Put32(font, uint32_t(table.second.size()));
    offset += uint32_t((table.second.size() + 3) & ~size_t(3));
  }
  for (const auto& table : tables) {
    font.insert(font.end(), table.second.begin(), table.second.end());
    while (font.size() % 4) font.push_back(0);
  }
  return font;
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    const Bytes square = SimpleGlyph({{100, 0}, {100, 700}, {600, 700}, {600, 0}});
    const Bytes triangle = SimpleGlyph({{50, 0}, {350, 750}, {650, 0}});
    return std::vector<Bytes>{
        TrueTypeFont({square, triangle, CompositeGlyph(1, 20, -100), Bytes()}, 1000),
        TrueTypeFont({triangle}, 64),
    };
  }();
  return s_seeds;
}

HeadlessGLView* s_pView = nullptr;

void Start() {
  s_pView = new HeadlessGLView();
  QV_ASSERT(s_pView->Create(1, 1));
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
  QV_ASSERT(QvFont::Init());
  QvFileSystem::SetFileLoader(nullptr, LoadFile);
}

// Packs and lays out the string at a pixel size as a text batch does, checking every glyph
// kept lies inside the texels.
void Draw(QvFont& font, int nSize, const std::vector<QvWChar>& text) {
  FT_Face face = font.GetFontFace();
  FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(nSize) * 64, 0, 0};
  if (FT_Request_Size(face, &request) != 0) return;
  SFontTexture cache(nSize, nullptr);
  std::vector<uint8_t> bits(size_t(kTexels) * kTexels);
  const SGlyphTexels texels{bits.data(), kTexels, kTexels, kTexels};
  RasteriseMissingGlyphs(GetFreeTypeLibrary(), face, cache, text.data(), uint32_t(text.size()), texels);
  for (QvWChar c : text) {
    const SCharInfo& entry = cache.GetCharInfo(unsigned(c));
    if (c == 0 || !entry.IsPresent()) continue;
    const float x = entry.vStartUV.x * kTexels, y = entry.vStartUV.y * kTexels;
    QV_ASSERT(x >= 0 && y >= 0 && x + entry.nOffset + entry.nWidth <= kTexels && y + entry.nHeight <= kTexels);
  }
  std::vector<SScreenVertex> vertices(4 * text.size());
  BuildTextQuads(cache, text.data(), uint32_t(text.size()), 3, 4, 0xFFFFFFFFu, 64, 32, kTexels, kTexels,
                 vertices.data());
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_pFile = data;
  s_nFileSize = size;
  const TName name("Fuzz.ttf");
  QvFont* font = QvFont::LoadFont(name);
  if (font == nullptr) {
    QV_ASSERT(g_mFonts.count(name) == 0);
    return 0;
  }
  QV_ASSERT(font->GetFontFace() != nullptr);
  const std::vector<QvWChar> text = {'A', 'B', 'C', 'D', 'E', 'A', ' ', 0x263A, 0x1F600, 0};
  for (int nSize : {1, 12, 40, 200}) Draw(*font, nSize, text);
  QvFont::UnloadFont(name);
  QV_ASSERT(g_mFonts.count(name) == 0);
  return 0;
}
