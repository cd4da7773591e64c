// Text with a rendering thread: strings queued on the main thread travel through the command
// ring, their glyphs are rasterised and drawn on the rendering thread, and a font is unloaded
// while frames are in flight.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Text/QvFont.h"
#include "ClientEngine/View/RenderView.h"
#include "support/FontFiles.h"

using namespace nsQV;

namespace {

using FontThreadTest = FontRendererTest;

TEST_F(FontThreadTest, StringsAreRasterisedAndDrawnOnTheRenderingThread) {
  StartRenderer(true);
  ASSERT_NE(g_nRenderingThreadID, g_nMainThreadID);
  QvFont* pFont = m_pFont;
  const char* const kFrames[] = {"first", "Second frame", "third: 3 new glyphs"};
  for (const char* szText : kFrames) {
    pFont->PrintTextA(szText, 16, 4, 4, Color::White);
    pFont->PrintTextA(szText, 30, 4, 40, Color(1, 0, 0, 1));
    Renderer::IssueRendering();
  }
  // Unloading waits for the frames that still draw with the font.
  QvFont::UnloadFont("DejaVuSans.ttf");
  Renderer::WaitRenderComplete();
  Renderer::Unit();
  qvtest::GetGLView()->MakeCurrent();
  qvtest::GetGLView()->BindDrawable();
  std::vector<uint8_t> v(size_t(qvtest::kGLViewWidth) * qvtest::kGLViewHeight * 4);
  glReadPixels(0, 0, qvtest::kGLViewWidth, qvtest::kGLViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
  int nWhite = 0, nRed = 0;
  for (size_t i = 0; i < v.size(); i += 4) {
    nWhite += v[i] > 0 && v[i + 1] > 0;
    nRed += v[i] > 0 && v[i + 1] == 0;
  }
  EXPECT_GT(nWhite, 50);
  EXPECT_GT(nRed, 50);
}

}  // namespace
