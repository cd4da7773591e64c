// Fonts from Lua: the font system started and stopped by script, a font loaded from the font
// folder and printed in, its glyph cache read back, and a missing font.
#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"
#include "ClientEngine/Text/QvFont.h"
#include "Core/Base/QvThread.h"
#include "Core/QvObjectSystem.h"
#include "support/FontFiles.h"
#include "support/ClientModuleTest.h"
#include "support/LuaTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {


// Runs font loading, printing and glyph caching from Lua on real font bytes written into the
// test's resource folder, then compares what scripts see with the engine's font map. The fixture
// opens the binding and names the modules E and C; tests keep their font in the Lua global F. Each
// test has to call QvFont_Init before it loads a font, and the teardown stops the font system
// again.
class FontModule : public ResourceFolderTest {
 protected:
  void SetUp() override {
    ResourceFolderTest::SetUp();
    g_nMainThreadID = OS_GetCurrentThreadID();
    m_dir.MakeDir("Fonts/");
    m_dir.WriteFile("Fonts/DejaVuSans.ttf", qvtest::DejaVuSansBytes());
    ASSERT_NE(g_pScriptEngine, nullptr);
    L = g_pScriptEngine->Runtime();
    const int nTop = lua_gettop(L);
    EXPECT_EQ(luaopen_QvClientEngine(L), 1);
    // Resetting to the saved top drops whatever luaopen left, so the scripts start on an even
    // stack.
    lua_settop(L, nTop);
    LuaEval(L, "E, C = QvClientEngine, QvCore");
  }
  void TearDown() override {
    // The script's font handle has to go while the font system is still up, so F is cleared and
    // collected before Unit.
    LuaEval(L, "F = nil; collectgarbage()");
    QvFont::Unit();
    ResourceFolderTest::TearDown();
  }

  lua_State* L = nullptr;
};

TEST_F(FontModule, ScriptsLoadFontsPrintAndReadTheirCaches) {
  // No text shaders in this folder: said, and no text drawn; the fonts load all the same.
  testing::internal::CaptureStdout();
  EXPECT_EQ(LuaEval(L, "return E.QvFont_Init()"), "true");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Cann't load vertex shader file = Font.vsh\n");
  EXPECT_EQ(LuaEval(L, "F = E.QvFont_LoadFont('DejaVuSans.ttf'); return swig_equals(F, E.QvFont_LoadFont('DejaVuSans.ttf'))"),
            "true");
  // Each size has a cache texture of its own, registered under the font name with the size at its
  // end. Sizes 16 and 24 therefore give the two textures counted below.
  EXPECT_EQ(LuaEval(L, "F:PrintTextA('Hi', 16, 0, 0, C.Color(1, 1, 1, 1))\n"
                       "F:PrintTextW(C.QvStringW('Hi'), 24, 0, 0, C.Color(1, 0, 0, 1))\n"
                       "local t = E.ResourceDatabase_GetTexture('DejaVuSans.ttf_Font_Texture_Size_24')\n"
                       "return t:GetWidth() .. ' ' .. t:GetFormat()"),
            "512 9");
  ASSERT_EQ(g_mFonts.size(), 1u);
  EXPECT_EQ(g_mFonts.begin()->second->GetFontTextures().size(), 2u);
  // Character 65 was never printed in this fresh cache, so its entry reads texture index 255,
  // while the size is the 20 passed in.
  EXPECT_EQ(LuaEval(L, "local c = E.SFontTexture(20, nil); local e = c:GetCharInfo(65)\n"
                       "return e.nTextureIdx .. ' ' .. c.m_nFontSize"),
            "255 20");

  testing::internal::CaptureStdout();
  EXPECT_EQ(LuaEval(L, "return E.QvFont_LoadFont('None.ttf')"), "nil");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Failed to load the font file[Fonts/None.ttf]!\n");
  // Unloading goes by name and empties the map although F still refers to the font at that moment.
  LuaEval(L, "E.QvFont_UnloadFont('DejaVuSans.ttf'); F = nil");
  EXPECT_TRUE(g_mFonts.empty());
}

TEST_F(FontModule, QueuesCachesAndTextBatchesAreReadable) {
  testing::internal::CaptureStdout();
  LuaEval(L, "E.QvFont_Init()");
  testing::internal::GetCapturedStdout();
  // m_CharInfo is reached in place: the width 9 written through first comes back from
  // GetCharInfo(0). Assigning m_nDrawTextInfoNum raises an error, which is the closing false.
  EXPECT_EQ(LuaEval(L, "local c = E.SFontTexture(20, nil); c:AddDrawString(C.QvStringW('Hey'), 3, 4, C.Color(1, 1, 1, 1))\n"
                       "local first = c.m_CharInfo; first.nWidth = 9\n"
                       "return c.m_nDrawTextInfoNum .. ' ' .. c.m_CharInfo.nTextureIdx .. ' ' .. c:GetCharInfo(0).nWidth ..\n"
                       "  ' ' .. swig_type(c.m_pDrawTextInfos) .. ' ' .. swig_type(c.m_mCharInfo) .. ' ' ..\n"
                       "  tostring(pcall(function() c.m_nDrawTextInfoNum = 3 end))"),
            "1 255 9 std::vector< nsQV::SDrawTextInfo > * std::map< unsigned int,nsQV::SCharInfo > * false");
  EXPECT_EQ(LuaEval(L, "local b, s = E.FontDrawBatch(), E.FontDrawSubBatch(); s.m_x = 12\n"
                       "local r = b.m_nNeedLockVBSize .. ' ' .. s.m_x .. ' ' .. s.m_nCharCount .. ' ' .. tostring(s.m_TextInfo) ..\n"
                       "  ' ' .. swig_type(b.m_pSubBatches)\n"
                       "b, s = nil, nil; collectgarbage(); return r"),
            "0 12 0 nil std::vector< nsQV::FontDrawSubBatch > *");
  // Queued, then handed to no view: dropped, nothing drawn.
  EXPECT_EQ(LuaEval(L, "F = E.QvFont_LoadFont('DejaVuSans.ttf'); F:PrintTextA('Hi', 16, 0, 0, C.Color(1, 1, 1, 1))\n"
                       "E.QvFont_Render(nil); return tostring(F:GetFontFace() ~= nil)"),
            "true");
  LuaEval(L, "F = nil");
}

}  // namespace
