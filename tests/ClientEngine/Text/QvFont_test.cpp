// Fonts on the GL view with the renderer started: DejaVu Sans loaded from a temporary resource
// folder through the sample game's text shaders, strings drawn over the default view and read
// back, the draws of each view traced, and the failures of loading and drawing.
#include "ClientEngine/Text/QvFont.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/Text/ScreenQuads.h"
#include "ClientEngine/View/RenderView.h"
#include "support/FontFiles.h"

using namespace nsQV;

namespace {

constexpr int W = qvtest::kGLViewWidth;
constexpr int H = qvtest::kGLViewHeight;

// A text draw: the view drawing it and its index range.
struct STextDraw {
  RenderView* pView;
  uint32_t nIndexOffset;
  uint32_t numIndices;
};
std::vector<STextDraw> s_Draws;

void TraceDraw(const SDrawCall& call) {
  if (g_pFontVBO && call.nVertexBuffer == g_pFontVBO->m_nHandle)
    s_Draws.push_back({g_pCurRenderView, call.nIndexOffset, call.numIndices});
}

class FontTest : public FontRendererTest {
 protected:
  void SetUp() override {
    FontRendererTest::SetUp();
    s_Draws.clear();
    g_pfnTraceDrawBatch = &TraceDraw;
    StartRenderer(false);
  }
  void TearDown() override {
    g_pfnTraceDrawBatch = nullptr;
    FontRendererTest::TearDown();
  }

  static void Frame() {
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
  }
  // What one frame writes on standard output.
  static std::string LoggedFrame() {
    testing::internal::CaptureStdout();
    Frame();
    return testing::internal::GetCapturedStdout();
  }
  // Pixels of the drawable with any colour, as (x, y) from the top-left corner.
  static std::vector<std::pair<int, int>> LitPixels() {
    std::vector<uint8_t> v(size_t(W) * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
    std::vector<std::pair<int, int>> vLit;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint8_t* p = &v[(size_t(H - 1 - y) * W + size_t(x)) * 4];
        if (p[0] | p[1] | p[2]) vLit.emplace_back(x, y);
      }
    return vLit;
  }
  SFontTexture* Cache(size_t i) const { return m_pFont->GetFontTextures()[i]; }
};

TEST_F(FontTest, LoadingGivesOneFontPerNameAndNullWithTheLineForABadFile) {
  EXPECT_EQ(QvFont::LoadFont("DejaVuSans.ttf"), m_pFont);
  m_dir.WriteFile("Fonts/Empty.ttf", "");
  m_dir.WriteFile("Fonts/Bad.ttf", std::string(4096, 'x'));
  m_dir.WriteFile("Fonts/Short.ttf", qvtest::DejaVuSansBytes().substr(0, 12));
  struct SCase {
    const char* szName;
    const char* szLine;
  } kCases[] = {
      {"Missing.ttf", "[ClientError] Failed to load the font file[Fonts/Missing.ttf]!\n"},
      {"Empty.ttf", "[ClientError] Failed to load the font file[Fonts/Empty.ttf]!\n"},
      {"Bad.ttf", "[ClientError] Failed to load the free type font[Fonts/Bad.ttf]!\n"},
      {"Short.ttf", "[ClientError] Failed to load the free type font[Fonts/Short.ttf]!\n"},
  };
  for (const SCase& c : kCases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(QvFont::LoadFont(c.szName), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.szLine);
  }
  EXPECT_EQ(g_mFonts.size(), 1u);
  // An unloaded font is loaded afresh; its glyph textures stay in the database.
  m_pFont->PrintTextA("A", 16, 0, 0, Color::White);
  Frame();
  QvFont::UnloadFont("DejaVuSans.ttf");
  EXPECT_TRUE(g_mFonts.empty());
  EXPECT_NE(ResourceDatabase::GetTexture("DejaVuSans.ttf_Font_Texture_Size_16"), nullptr);
  m_pFont = QvFont::LoadFont("DejaVuSans.ttf");
  ASSERT_NE(m_pFont, nullptr);
  m_pFont->PrintTextA("A", 16, 0, 0, Color::White);
  Frame();
  EXPECT_EQ(s_Draws.size(), 2u);
}

TEST_F(FontTest, EachPixelSizeHasItsOwnNamedGlyphTexture) {
  m_pFont->PrintTextA("Ab", 16, 0, 0, Color::White);
  m_pFont->PrintTextA("Ab", 24, 0, 40, Color::White);
  m_pFont->PrintTextA("Ab", 16, 0, 80, Color::White);
  m_pFont->PrintTextA("Ab", 0, 0, 0, Color::White);
  m_pFont->PrintTextA("Ab", -3, 0, 0, Color::White);
  m_pFont->PrintTextA("", 30, 0, 0, Color::White);
  m_pFont->PrintTextA(nullptr, 30, 0, 0, Color::White);
  ASSERT_EQ(m_pFont->GetFontTextures().size(), 2u);
  EXPECT_EQ(Cache(0)->m_TextureData.m_pTexture, ResourceDatabase::GetTexture("DejaVuSans.ttf_Font_Texture_Size_16"));
  EXPECT_EQ(Cache(1)->m_TextureData.m_pTexture, ResourceDatabase::GetTexture("DejaVuSans.ttf_Font_Texture_Size_24"));
  Frame();
  ASSERT_EQ(s_Draws.size(), 3u);  // one draw per string, the caches in creation order
  EXPECT_EQ(s_Draws[1].nIndexOffset, 12u);
  EXPECT_EQ(s_Draws[2].nIndexOffset, 24u);
  EXPECT_GT(Cache(1)->GetCharInfo('A').nHeight, Cache(0)->GetCharInfo('A').nHeight);

  // A reset forgets the glyphs; they come again further on in the same texture.
  const int nUsedX = Cache(0)->m_TextureData.m_nCurUsedX;
  QvFont::ResetAllFonts();
  EXPECT_FALSE(Cache(0)->GetCharInfo('A').IsPresent());
  EXPECT_FALSE(Cache(0)->GetCharInfo('b').IsPresent());
  m_pFont->PrintTextA("A", 16, 0, 0, Color::White);
  Frame();
  EXPECT_EQ(Cache(0)->GetCharInfo('A').vStartUV.x * 512.0f, float(nUsedX));
}

TEST_F(FontTest, AStringLightsItsGlyphBoxesOnlyAndForOneFrame) {
  m_pFont->PrintTextA("HI", 16, 10, 10, Color::White);
  Frame();
  const SCharInfo h = Cache(0)->GetCharInfo('H');
  const SCharInfo i = Cache(0)->GetCharInfo('I');
  const int nRight = 10 + h.nOffset + h.nWidth + i.nOffset + i.nWidth;
  const int nBottom = 10 + std::max(h.nHeight, i.nHeight);
  const std::vector<std::pair<int, int>> vLit = LitPixels();
  EXPECT_GT(vLit.size(), 30u);
  for (const auto& p : vLit) {
    EXPECT_TRUE(p.first >= 10 && p.first < nRight && p.second >= 10 && p.second < nBottom)
        << p.first << ", " << p.second;
  }
  // Both letters show: lit columns left and right of the boundary between them.
  const int nSplit = 10 + h.nOffset + h.nWidth;
  EXPECT_TRUE(std::any_of(vLit.begin(), vLit.end(), [&](const auto& p) { return p.first < nSplit; }));
  EXPECT_TRUE(std::any_of(vLit.begin(), vLit.end(), [&](const auto& p) { return p.first >= nSplit; }));
  Frame();
  EXPECT_TRUE(LitPixels().empty());
}

TEST_F(FontTest, OnlyTheFirstViewShowsTheText) {
  RenderView* pSecond = Renderer::CreateRenderView(nullptr, W, H);
  ASSERT_NE(pSecond, nullptr);
  m_pFont->PrintTextA("two", 16, 0, 0, Color::White);
  Frame();
  ASSERT_EQ(s_Draws.size(), 1u);
  EXPECT_EQ(s_Draws[0].pView, Renderer::GetDefaultRenderView());
  EXPECT_EQ(s_Draws[0].numIndices, 18u);
}

TEST_F(FontTest, Utf8TextLaysOutByCodePointAndStopsAtAnIllegalSequence) {
  struct SCase {
    const char* szText;
    uint32_t nChars;
  } kCases[] = {
      {"h\xC3\xA9llo \xE2\x82\xAC", 7},  // héllo €
      {"\xF0\x9F\x98\x80!", 2},          // a character DejaVu lacks, then one it has
      {"AB\xC3(CD", 2},                  // an illegal sequence ends the text
      {"AB\xE2\x82", 2},                 // so does a truncated one
      {"\xFF", 0},
  };
  for (const SCase& c : kCases) m_pFont->PrintTextA(c.szText, 16, 0, 0, Color::White);
  Frame();
  ASSERT_EQ(s_Draws.size(), 4u);
  for (size_t k = 0; k < s_Draws.size(); ++k) EXPECT_EQ(s_Draws[k].numIndices, 6 * kCases[k].nChars) << k;
  EXPECT_TRUE(Cache(0)->GetCharInfo(0xE9).IsPresent());
  EXPECT_TRUE(Cache(0)->GetCharInfo(0x20AC).IsPresent());
}

// The first frames pack their glyphs one after the other; the frame whose glyphs no longer fit
// starts the cache over and draws all of its text.
TEST_F(FontTest, AFullGlyphTextureStartsOverAndKeepsDrawing) {
  const char* const kFrames[] = {"ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "abcdefghijklm", "nopqrstuvwxyz", "0123456789"};
  std::string strLog;
  for (const char* szText : kFrames) {
    m_pFont->PrintTextA(szText, 130, 0, 0, Color::White);
    strLog += LoggedFrame();
  }
  EXPECT_EQ(strLog, "");
  ASSERT_EQ(s_Draws.size(), 5u);
  for (char c : std::string(kFrames[4])) EXPECT_TRUE(Cache(0)->GetCharInfo(unsigned(c)).IsPresent()) << c;
  EXPECT_FALSE(Cache(0)->GetCharInfo('A').IsPresent());
  EXPECT_LE(Cache(0)->m_TextureData.m_nCurUsedY + 100, 512);

  // One frame's glyphs that do not fit even in an empty texture: the rest stays absent, said once.
  const char* szMany = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  m_pFont->PrintTextA(szMany, 200, 0, 0, Color::White);
  strLog = LoggedFrame();
  m_pFont->PrintTextA(szMany, 200, 0, 0, Color::White);
  strLog += LoggedFrame();
  EXPECT_EQ(strLog, "[ClientError] Font texture [DejaVuSans.ttf_Font_Texture_Size_200] is full: the glyphs that do "
                    "not fit are not drawn\n");
  EXPECT_TRUE(Cache(1)->GetCharInfo('A').IsPresent());
  EXPECT_FALSE(Cache(1)->GetCharInfo('9').IsPresent());
}

TEST_F(FontTest, TextPastTheAddressableQuadsIsDroppedWithALine) {
  m_pFont->PrintTextW(QvStringW(std::string(20000, 'a').c_str()), 8, 0, 0, Color::White);
  m_pFont->PrintTextA("late", 8, 0, 20, Color::White);
  // Every repeat of a new character is rasterised again, which fills the texture on the way.
  EXPECT_EQ(LoggedFrame(),
            "[ClientError] Font texture [DejaVuSans.ttf_Font_Texture_Size_8] is full: the glyphs that do not fit are "
            "not drawn\n"
            "[ClientError] Too much text in one frame: 3620 characters are not drawn\n");
  EXPECT_TRUE(Cache(0)->GetCharInfo('a').IsPresent());
  ASSERT_EQ(s_Draws.size(), 1u);
  EXPECT_EQ(s_Draws[0].numIndices, 6u * kAddressableQuads);
  // The next frame starts at the buffer's beginning again.
  m_pFont->PrintTextA("ok", 8, 0, 0, Color::White);
  Frame();
  ASSERT_EQ(s_Draws.size(), 2u);
  EXPECT_EQ(s_Draws[1].nIndexOffset, 0u);
}

}  // namespace
