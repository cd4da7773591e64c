// Fonts and their glyph caches: loading, printing, resets, and the records scripts may read.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"
#include "ClientEngine/Text/QvFont.h"

QV_LUA_TYPE(nsQV::QvFont, "nsQV::QvFont *|QvFont *")
QV_LUA_TYPE(nsQV::SCharInfo, "nsQV::SCharInfo *|SCharInfo *")
QV_LUA_TYPE(nsQV::SDrawTextInfo, "nsQV::SDrawTextInfo *|SDrawTextInfo *")
QV_LUA_TYPE(nsQV::SFontTexture, "nsQV::SFontTexture *|SFontTexture *")
QV_LUA_TYPE(nsQV::STextureData, "nsQV::STextureData *|STextureData *")

namespace nsQV {

void DeclareQvClientEngineFonts(QvCoreDecl& d) {
  d.Class<QvFont>("QvFont")
      .Ctor<const TName&, int>()
      .Method("PrintTextA", &QvFont::PrintTextA)
      .Method("PrintTextW", &QvFont::PrintTextW)
      .Method("Reset", &QvFont::Reset);
  d.Class<SCharInfo>("SCharInfo")
      .Ctor<>()
      .Attr("vStartUV", &SCharInfo::vStartUV)
      .Attr("nTextureIdx", &SCharInfo::nTextureIdx)
      .Attr("nWidth", &SCharInfo::nWidth)
      .Attr("nHeight", &SCharInfo::nHeight)
      .Attr("nOffset", &SCharInfo::nOffset);
  d.Class<SDrawTextInfo>("SDrawTextInfo")
      .Ctor<>()
      .Attr("m_nCharNum", &SDrawTextInfo::m_nCharNum)
      .Attr("m_x", &SDrawTextInfo::m_x)
      .Attr("m_y", &SDrawTextInfo::m_y)
      .Attr("m_color", &SDrawTextInfo::m_color);
  d.Class<SFontTexture>("SFontTexture")
      .Ctor<int, TextureBase*>()
      .Method("GetCharInfo", &SFontTexture::GetCharInfo)
      .Method("Reset", &SFontTexture::Reset)
      .Method("AddDrawString", &SFontTexture::AddDrawString)
      .Attr("m_TextureData", &SFontTexture::m_TextureData)
      .ReadOnlyAttr("m_nFontSize", &SFontTexture::m_nFontSize);
  d.Class<STextureData>("STextureData")
      .Ctor<>()
      .ReadOnlyAttr("m_pTexture", &STextureData::m_pTexture)
      .Attr("m_nCurUsedX", &STextureData::m_nCurUsedX)
      .Attr("m_nCurUsedY", &STextureData::m_nCurUsedY);
  d.Function("QvFont_Init", &QvFont::Init, "QvFont::Init")
      .Function("QvFont_Unit", &QvFont::Unit, "QvFont::Unit")
      .Function("QvFont_LoadFont", &QvFont::LoadFont, "QvFont::LoadFont")
      .Function("QvFont_UnloadFont", &QvFont::UnloadFont, "QvFont::UnloadFont")
      .Function("QvFont_Clear", &QvFont::Clear, "QvFont::Clear")
      .Function("QvFont_ResetAllFonts", &QvFont::ResetAllFonts, "QvFont::ResetAllFonts");
}

}  // namespace nsQV
