-- Plain records: material parameters, shader macros and variable parameters, a texture with its
-- sampler, a font's glyph texture, and the profiling mark.
return {
  classes = {
    { "STextureParamInfo", ctor = true, attrs = { "nTextureName", "nTextureResourceID" } },
    { "SSamplerParamInfo", ctor = true, attrs = { "nSamplerName", "dSampler" } },
    { "STextureSampler", ctor = true, attrs = { "resID", "sampler" } },
    { "SShaderMacro", ctor = true, attrs = { "strName", "strDefinition" } },
    { "SVariableParam", ctor = true, attrs = { "shader", "strParamName", "nByteCount", "pValue" } },
    { "STextureData", ctor = true, attrs = { "m_pTexture", "m_nCurUsedX", "m_nCurUsedY" } },
    { "AutoProfileTime", ctor = true, attrs = { "time", "prestr" } },
  },
}
