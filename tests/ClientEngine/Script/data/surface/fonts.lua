-- Fonts and their glyph caches.
return {
  classes = {
    { "QvFont", ctor = true, methods = { "PrintTextA", "PrintTextW", "Reset" } },
    { "SCharInfo", ctor = true, attrs = { "vStartUV", "nTextureIdx", "nWidth", "nHeight", "nOffset" } },
    { "SDrawTextInfo", ctor = true, attrs = { "m_nCharNum", "m_x", "m_y", "m_color" } },
    { "SFontTexture", ctor = true, methods = { "GetCharInfo", "Reset", "AddDrawString" },
      attrs = { "m_TextureData", "m_nFontSize" } },
  },
  functions = { "QvFont_Init", "QvFont_Unit", "QvFont_LoadFont", "QvFont_UnloadFont", "QvFont_Clear",
    "QvFont_ResetAllFonts" },
}
