// TrueType text through FreeType. A QvFont is one font file of the font folder with one face;
// for every pixel size it prints in, it keeps a glyph cache: a 512 x 512 alpha texture into
// which glyphs are rasterised on first use, packed in rows. Strings are queued on the main
// thread and drawn, once, over the first render view of the frame. Text is a single line: no
// breaks, no kerning, no wrapping.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Core/Base/QvNameTemplate.h"
#include "Core/Base/QvString.h"
#include "Core/IO/QvStream.h"
#include "Core/Math/QvMatrix.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class RenderView;
class Shader;
class TextureBase;

// A glyph's place in its cache: the cell's top-left corner in texture coordinates, 0 once
// rasterised (0xFF: absent), the glyph's width, the cell's height from its top to the glyph's
// bottom, and the left bearing, in pixels.
struct SCharInfo {
  Vec2 vStartUV{0, 0};
  uint8_t nTextureIdx = 0xFF;
  uint8_t nWidth = 0xFF;
  uint8_t nHeight = 0xFF;
  uint8_t nOffset = 0xFF;

  bool IsPresent() const { return nTextureIdx != 0xFF; }
};

// One queued string: its code points and the pixel position of its top-left corner, from the
// top-left corner of the view.
struct SDrawTextInfo {
  std::vector<QvWChar> m_string;
  uint32_t m_nCharNum = 0;
  int m_x = 0;
  int m_y = 0;
  Color m_color{1, 1, 1, 1};
};

// A glyph texture and the packing cursor, in pixels.
struct STextureData {
  TextureBase* m_pTexture = nullptr;
  int m_nCurUsedX = 0;
  int m_nCurUsedY = 0;
};

// One pixel size of one font. It holds a reference on its texture; the texture stays in the
// resource database after the cache is gone.
class SFontTexture {
 public:
  SFontTexture(int nFontSize, TextureBase* pTexture);
  ~SFontTexture();
  SFontTexture(const SFontTexture&) = delete;
  SFontTexture& operator=(const SFontTexture&) = delete;

  // The entry of c, made absent when there is none: the flat table below 65,535, the map above.
  SCharInfo& GetCharInfo(unsigned int c) { return c < kCharInfoCount ? m_CharInfo[c] : m_mCharInfo[c]; }
  // Forgets every glyph; the texture and the cursor stay.
  void Reset();
  void AddDrawString(const QvStringW& text, int x, int y, const Color& color);

  static constexpr unsigned int kCharInfoCount = 65535;

  std::vector<SDrawTextInfo> m_pDrawTextInfos;  // main thread
  // Render side. Lookups run for every character drawn: those of the Basic Multilingual Plane
  // take a flat table.
  std::map<unsigned int, SCharInfo> m_mCharInfo;
  std::unique_ptr<SCharInfo[]> m_CharInfo;
  STextureData m_TextureData;
  int m_nFontSize;
  // Render side: a full texture is said once.
  bool m_bFullLogged = false;
};

class QvFont {
 public:
  QvFont(const TName& name, int nTextureSize);
  ~QvFont();
  QvFont(const QvFont&) = delete;
  QvFont& operator=(const QvFont&) = delete;

  // Main thread. FreeType and the shared buffers (ScreenQuads.h); the buffers are made first,
  // so the user interface and the particles have them even when FreeType does not start.
  static bool Init();
  static void Unit();
  // The font under that name, loaded from "Fonts/" + name on first use; null (logged) when the
  // file or its face cannot be read.
  static QvFont* LoadFont(const TName& name);
  static void UnloadFont(const TName& name);
  // Queues every font's strings for the view (the first view of a frame takes them all).
  static void Render(RenderView* pView);
  static void ResetAllFonts();
  static void Clear();  // render side: the vertex buffer is free again

  // Main thread: queues a string of that pixel size at (x, y); empty text or a size of 0 or
  // less queues nothing. The UTF-8 form stops at the first illegal or truncated sequence.
  void PrintTextW(const QvStringW& text, int nSize, int x, int y, const Color& color);
  void PrintTextA(const char* szText, int nSize, int x, int y, const Color& color);
  // Builds this font's text command for the view; the matrix is not used.
  void UploadGPU(RenderView* pView, const Matrix4& matViewProj);
  void Reset();
  FT_Face GetFontFace() const { return m_pFace; }

  const TName& GetName() const { return m_Name; }
  const std::vector<SFontTexture*>& GetFontTextures() const { return m_vFontTextures; }

 private:
  SFontTexture* FindFontTexture(int nSize);
  SFontTexture* CreateFontTexture(int nSize);

  TName m_Name;
  FT_Long m_nNumFaces = 0;
  FT_Face m_pFace = nullptr;
  int m_nTextureSize;
  std::vector<SFontTexture*> m_vFontTextures;
  QvDataBuffer m_FileData;  // FreeType reads the face from it for the face's whole life
};

extern std::map<TName, QvFont*> g_mFonts;
extern Shader* g_pFontShader;
extern int g_nFontTextureIdx;
// The FreeType library, null outside Init .. Unit.
FT_Library GetFreeTypeLibrary();

}  // namespace nsQV
