// Fonts and their glyph caches: loading, printing, resets, the text draw batches, and the
// records scripts may read.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"
#include "ClientEngine/Text/QvFont.h"

namespace nsQV {
using SCharInfoMap = std::map<unsigned int, SCharInfo>;
}  // namespace nsQV

// The character table is entered through the alias SCharInfoMap because the comma in
// std::map<unsigned int, SCharInfo> would split it into two macro arguments. FT_Face carries no
// star in its name string since FreeType defines it as a pointer to FT_FaceRec_ already.
QV_LUA_TYPE(nsQV::QvFont, "nsQV::QvFont *|QvFont *")
QV_LUA_TYPE(nsQV::SCharInfo, "nsQV::SCharInfo *|SCharInfo *")
QV_LUA_TYPE(nsQV::SDrawTextInfo, "nsQV::SDrawTextInfo *|SDrawTextInfo *")
QV_LUA_TYPE(nsQV::SFontTexture, "nsQV::SFontTexture *|SFontTexture *")
QV_LUA_TYPE(nsQV::STextureData, "nsQV::STextureData *|STextureData *")
QV_LUA_DERIVED_TYPE(nsQV::FontDrawSubBatch, "nsQV::FontDrawSubBatch *|FontDrawSubBatch *", nsQV::DrawBatch)
QV_LUA_TYPE(FT_FaceRec_, "FT_Face|FT_FaceRec_ *")
QV_LUA_TYPE(std::vector<nsQV::QvWChar>, "std::vector< nsQV::QvWChar > *")
QV_LUA_TYPE(std::vector<nsQV::SDrawTextInfo>, "std::vector< nsQV::SDrawTextInfo > *")
QV_LUA_TYPE(std::vector<nsQV::FontDrawSubBatch>, "std::vector< nsQV::FontDrawSubBatch > *")
QV_LUA_TYPE(nsQV::SCharInfoMap, "std::map< unsigned int,nsQV::SCharInfo > *")

namespace nsQV {

namespace {

void DeclareFonts(QvCoreDecl& d) {
  // A font is built from a TName and an int. Making one here and obtaining one through
  // QvFont_LoadFont are separate routes, and QvFont_UnloadFont is entered as the counterpart of
  // the second.
  d.Class<QvFont>("QvFont")
      .Ctor<const TName&, int>()
      .Method("PrintTextA", &QvFont::PrintTextA)
      .Method("PrintTextW", &QvFont::PrintTextW)
      .Method("UploadGPU", &QvFont::UploadGPU)
      .Method("Reset", &QvFont::Reset)
      .Method("GetFontFace", &QvFont::GetFontFace);
  d.Class<SCharInfo>("SCharInfo")
      .Ctor<>()
      .Attr("vStartUV", &SCharInfo::vStartUV)
      .Attr("nTextureIdx", &SCharInfo::nTextureIdx)
      .Attr("nWidth", &SCharInfo::nWidth)
      .Attr("nHeight", &SCharInfo::nHeight)
      .Attr("nOffset", &SCharInfo::nOffset);
  // The count follows the code points: both change together or not at all.
  d.Class<SDrawTextInfo>("SDrawTextInfo")
      .Ctor<>()
      .ReadOnlyAttr("m_string", &SDrawTextInfo::m_string)
      .ReadOnlyAttr("m_nCharNum", &SDrawTextInfo::m_nCharNum)
      .Attr("m_x", &SDrawTextInfo::m_x)
      .Attr("m_y", &SDrawTextInfo::m_y)
      .Attr("m_color", &SDrawTextInfo::m_color);
  // The number of queued texts is not stored: the getter takes the vector's size at the moment of
  // the call and narrows it to 32 bits, so it cannot drift from m_pDrawTextInfos. Both the list
  // and the character map are read-only, and scripts add texts through AddDrawString. m_CharInfo
  // yields a reference to entry 0, not the whole table.
  d.Class<SFontTexture>("SFontTexture")
      .Ctor<int, TextureBase*>()
      .Method("GetCharInfo", &SFontTexture::GetCharInfo)
      .Method("Reset", &SFontTexture::Reset)
      .Method("AddDrawString", &SFontTexture::AddDrawString)
      .ReadOnlyAttr("m_pDrawTextInfos", &SFontTexture::m_pDrawTextInfos)
      .Getter("m_nDrawTextInfoNum",
              [](const SFontTexture& t) { return uint32_t(t.m_pDrawTextInfos.size()); })
      .ReadOnlyAttr("m_mCharInfo", &SFontTexture::m_mCharInfo)
      // The table's first entry, which lives as long as the cache.
      .Getter("m_CharInfo", [](SFontTexture& t) -> SCharInfo& { return t.m_CharInfo[0]; })
      .Attr("m_TextureData", &SFontTexture::m_TextureData)
      .ReadOnlyAttr("m_nFontSize", &SFontTexture::m_nFontSize);
  // The texture pointer is read-only, while the two positions that tell how much of it is used can
  // be written, and changing them affects where later glyphs are taken to go.
  d.Class<STextureData>("STextureData")
      .Ctor<>()
      .ReadOnlyAttr("m_pTexture", &STextureData::m_pTexture)
      .Attr("m_nCurUsedX", &STextureData::m_nCurUsedX)
      .Attr("m_nCurUsedY", &STextureData::m_nCurUsedY);
}

// What a text batch draws is written by the font system: scripts read it.
void DeclareFontBatches(QvCoreDecl& d) {
  using SB = FontDrawSubBatch;
  // The character count describes m_string, so neither can be assigned alone from a script.
  // Position and colour do not depend on the text's length and remain writable.
  d.Class<FontDrawSubBatch>("FontDrawSubBatch")
      .Ctor<>()
      .ReadOnlyAttr("m_pFontFace", &SB::m_pFontFace)
      .ReadOnlyAttr("m_nCharCount", &SB::m_nCharCount)
      .ReadOnlyAttr("m_string", &SB::m_string)
      .ReadOnlyAttr("m_TextInfo", &SB::m_TextInfo)
      .Attr("m_x", &SB::m_x)
      .Attr("m_y", &SB::m_y)
      .Attr("m_color", &SB::m_color);
  // The sub-batches and the vertex-buffer size belong together, so both are read-only; replacing
  // the list alone would leave a size that no longer fits it.
  d.Class<FontDrawBatch>("FontDrawBatch")
      .Ctor<>()
      .ReadOnlyAttr("m_pSubBatches", &FontDrawBatch::m_pSubBatches)
      .ReadOnlyAttr("m_nNeedLockVBSize", &FontDrawBatch::m_nNeedLockVBSize);
}

}  // namespace

void DeclareQvClientEngineFonts(QvCoreDecl& d) {
  DeclareFonts(d);
  DeclareFontBatches(d);
  // These static functions act on the fonts as a whole or find one of them, in contrast to the
  // methods above, which need a QvFont. Reset on an object concerns that font, whereas
  // QvFont_ResetAllFonts takes no object.
  d.Function("QvFont_Init", &QvFont::Init, "QvFont::Init")
      .Function("QvFont_Unit", &QvFont::Unit, "QvFont::Unit")
      .Function("QvFont_Render", &QvFont::Render, "QvFont::Render")
      .Function("QvFont_LoadFont", &QvFont::LoadFont, "QvFont::LoadFont")
      .Function("QvFont_UnloadFont", &QvFont::UnloadFont, "QvFont::UnloadFont")
      .Function("QvFont_Clear", &QvFont::Clear, "QvFont::Clear")
      .Function("QvFont_ResetAllFonts", &QvFont::ResetAllFonts, "QvFont::ResetAllFonts");
}

}  // namespace nsQV
