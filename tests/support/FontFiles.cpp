/*
 * Supplies real glyph data to text tests. The bytes of one installed font go either into a
 * resource folder, from which the engine loads its font, or into a bare FreeType face kept in
 * memory. StartRenderer takes the first way up to a loaded QvFont, and TearDown undoes it and
 * hands the view back to the base class for its GL checks.
 */
#include "FontFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Text/QvFont.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/IO/QvFileSystem.h"
#include "TempDir.h"

namespace qvtest {

const char* const kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string DejaVuSansBytes() {
  std::ifstream file(kDejaVuSansPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  EXPECT_FALSE(bytes.str().empty()) << kDejaVuSansPath << " (fonts-dejavu-core) cannot be read";
  return bytes.str();
}

void WriteFontFolder(const TempDir& dir) {
  const std::string strFile = __FILE__;
  const std::string strShaders = strFile.substr(0, strFile.rfind("/tests/")) + "/samples/RunGame/Shaders/GLES/";
  dir.MakeDir("Shaders/GLES/");
  for (const char* szFile : {"Font.fsh", "Font.vsh"}) {
    std::ifstream in(strShaders + szFile);
    const std::string strSource((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(strSource.empty()) << szFile;
    dir.WriteFile(std::string("Shaders/GLES/") + szFile, strSource);
  }
  dir.MakeDir("Fonts/");
  dir.WriteFile("Fonts/DejaVuSans.ttf", DejaVuSansBytes());
}

DejaVuFace::DejaVuFace(int nPixelSize) : m_strBytes(DejaVuSansBytes()) {
  EXPECT_EQ(FT_Init_FreeType(&m_pLibrary), 0);
  // FreeType does not copy the buffer, so m_strBytes must stay unchanged for as long as the face
  // is used.
  EXPECT_EQ(FT_New_Memory_Face(m_pLibrary, reinterpret_cast<const FT_Byte*>(m_strBytes.data()),
                               FT_Long(m_strBytes.size()), 0, &m_pFace),
            0);
  if (!m_pFace) return;
  FT_Select_Charmap(m_pFace, FT_ENCODING_UNICODE);
  // Sizes are in 1/64 point: 1024 is 16 points, and height 0 takes the same value. At 4608 by 72
  // dpi that makes 1024 pixels across and 16 down, until SetPixelSize replaces it.
  FT_Set_Char_Size(m_pFace, 1024, 0, 4608, 72);
  SetPixelSize(nPixelSize);
}

DejaVuFace::~DejaVuFace() {
  // This also frees the library's faces, so m_pFace needs no call of its own; the font bytes are
  // destroyed after this body.
  if (m_pLibrary) FT_Done_FreeType(m_pLibrary);
}

void DejaVuFace::SetPixelSize(int nPixelSize) {
  // With both resolutions 0 the width is in 1/64 pixel, so 32 pixels ask for 2048; height 0 lets
  // the width set both scales.
  FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(nPixelSize) * 64, 0, 0};
  EXPECT_EQ(FT_Request_Size(m_pFace, &request), 0);
}

void FontRendererTest::StartRenderer(bool bRenderingThread) {
  using namespace nsQV;
  g_nMainThreadID = OS_GetCurrentThreadID();
  QvFileSystem::SetResourcePath(m_dir.Path().c_str());
  WriteFontFolder(m_dir);
  QvFileSystem::SetShaderPath("Shaders/GLES/");
  if (bRenderingThread) {
    // A context can be current on one thread at a time, so a rendering thread needs these hooks to
    // take it and let it go.
    g_RendererHooks.MakeRenderContextCurrent = [] { GetGLView()->MakeCurrent(); };
    g_RendererHooks.ReleaseRenderContext = [] { GetGLView()->ClearCurrent(); };
  }
  Renderer::CreateRenderer();
  DisplayMode mode;
  mode.nWidth = kGLViewWidth;
  mode.nHeight = kGLViewHeight;
  mode.bMultiRendering = bRenderingThread;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Renderer::Init(mode));
  testing::internal::GetCapturedStdout();
  ASSERT_NE(g_pFontShader, nullptr);
  m_pFont = QvFont::LoadFont("DejaVuSans.ttf");
  ASSERT_NE(m_pFont, nullptr);
}

void FontRendererTest::TearDown() {
  using namespace nsQV;
  // Stopping releases the glyph textures with the database and stops on a leak.
  Renderer::DestoryRenderer();
  for (RenderView* pView : g_renderViews) delete pView;
  g_renderViews.clear();
  g_RendererHooks.MakeRenderContextCurrent = nullptr;
  g_RendererHooks.ReleaseRenderContext = nullptr;
  QvFileSystem::SetShaderPath(nullptr);
  QvFileSystem::SetResourcePath("");
  // The base class skips its error and state checks when the view is not current, so the context
  // is taken back first.
  m_pView->MakeCurrent();
  m_pView->BindDrawable();
  GLStateTest::TearDown();
}

}  // namespace qvtest
