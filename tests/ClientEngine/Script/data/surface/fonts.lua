-- Fonts, their glyph caches and the text draw batches as QvClientEngine publishes them (the glyph
-- texture record is listed with the plain records).
return {
  classes = {
    { "QvFont", ctor = true, methods = { "PrintTextA", "PrintTextW", "UploadGPU", "Reset", "GetFontFace" },
      attrs = {} },
    { "SFontTexture", ctor = true, methods = { "GetCharInfo", "Reset", "AddDrawString" }, attrs = {
      "m_pDrawTextInfos", "m_nDrawTextInfoNum", "m_mCharInfo", "m_CharInfo", "m_TextureData", "m_nFontSize" } },
    { "SCharInfo", ctor = true, methods = {}, attrs = { "vStartUV", "nTextureIdx", "nWidth", "nHeight", "nOffset" } },
    { "SDrawTextInfo", ctor = true, methods = {}, attrs = { "m_string", "m_nCharNum", "m_x", "m_y", "m_color" } },
    { "FontDrawBatch", base = "DrawBatch", ctor = true, methods = {},
      attrs = { "m_pSubBatches", "m_nNeedLockVBSize" } },
    { "FontDrawSubBatch", base = "DrawBatch", ctor = true, methods = {},
      attrs = { "m_pFontFace", "m_nCharCount", "m_string", "m_TextInfo", "m_x", "m_y", "m_color" } },
  },
  functions = { "QvFont_Init", "QvFont_Unit", "QvFont_Render", "QvFont_LoadFont", "QvFont_UnloadFont",
    "QvFont_Clear", "QvFont_ResetAllFonts" },
  reflected = {},
  constants = {},
}
