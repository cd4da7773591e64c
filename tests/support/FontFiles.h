// Font tests: the TrueType font the project installs (DejaVu Sans, fonts-dejavu-core), and a
// FreeType face of it at a pixel size set the way the text batches set it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "GLTest.h"
#include "TempDir.h"

namespace nsQV {
class QvFont;
}

namespace qvtest {

extern const char* const kDejaVuSansPath;

// The font file's bytes; empty (with a test failure) when it cannot be read.
std::string DejaVuSansBytes();

// A resource folder for text: the sample game's text shaders under "Shaders/GLES/" and the font
// as "Fonts/DejaVuSans.ttf".
void WriteFontFolder(const TempDir& dir);

// A face of the font, owned by its own library: character size as the font loader sets it, then
// the cell size request of a text batch of that pixel size.
class DejaVuFace {
 public:
  explicit DejaVuFace(int nPixelSize);
  ~DejaVuFace();
  DejaVuFace(const DejaVuFace&) = delete;
  DejaVuFace& operator=(const DejaVuFace&) = delete;

  void SetPixelSize(int nPixelSize);
  FT_Library Library() const { return m_pLibrary; }
  FT_Face Face() const { return m_pFace; }

 private:
  std::string m_strBytes;
  FT_Library m_pLibrary = nullptr;
  FT_Face m_pFace = nullptr;
};

// The renderer started on the GL view, with or without a rendering thread, over a new font
// folder, and DejaVu Sans loaded; everything is released and checked at the end, and views made
// besides the default one are deleted.
class FontRendererTest : public GLStateTest {
 protected:
  void StartRenderer(bool bRenderingThread);
  void TearDown() override;

  TempDir m_dir;
  nsQV::QvFont* m_pFont = nullptr;
};

}  // namespace qvtest

using qvtest::FontRendererTest;
