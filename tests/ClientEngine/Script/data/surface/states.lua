-- Render state descriptors and state objects, sampler states, the parameter builders, and the
-- descriptor and shader-parameter-semantic constants.

local function numbered(names, out)
  for i, name in ipairs(names) do out[name] = i - 1 end
  return out
end

local constants = {
  COLOR_WRITE_ENABLE_RED = 1, COLOR_WRITE_ENABLE_GREEN = 2, COLOR_WRITE_ENABLE_BLUE = 4,
  COLOR_WRITE_ENABLE_ALPHA = 8, COLOR_WRITE_ENABLE_ALL = 15,
}
numbered({ "VIEW_PROJ_MATRIX", "VIEW_MATRIX", "EYE_POS", "CAMERA_RIGHT", "CAMERA_UP", "CAMERA_DIR", "SCREEN_SIZE",
  "UI_RESOLUTION", "LIGHT_POS", "LIGHT_DIR", "LIGHT_INTENSITY", "LIGHT_COLOR", "WORLD_MATRIX",
  "WORLD_MATRIX_ROTATE", "WORLD_VIEW_PROJ_MATRIX", "BONE_MATRICES", "PARTICLE_SCREEN_ALIGN_TYPE", "NO_SEMANTIC" },
  constants)
numbered({ "TEXTURE_ADDRESS_WRAP", "TEXTURE_ADDRESS_MIRROR", "TEXTURE_ADDRESS_CLAMP", "TEXTURE_ADDRESS_BORDER",
  "TEXTURE_ADDRESS_MIRROR_ONCE", "TEXTURE_ADDRESS_COUNT" }, constants)
numbered({ "FILTER_MIN_MAG_MIP_POINT", "FILTER_MIN_MAG_POINT_MIP_LINEAR", "FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT",
  "FILTER_MIN_POINT_MAG_MIP_LINEAR", "FILTER_MIN_LINEAR_MAG_MIP_POINT", "FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR",
  "FILTER_MIN_MAG_LINEAR_MIP_POINT", "FILTER_MIN_MAG_MIP_LINEAR", "FILTER_ANISOTROPIC",
  "FILTER_COMPARISON_MIN_MAG_MIP_POINT", "FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR",
  "FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT", "FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR",
  "FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT", "FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR",
  "FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT", "FILTER_COMPARISON_MIN_MAG_MIP_LINEAR",
  "FILTER_COMPARISON_ANISOTROPIC" }, constants)
numbered({ "CMP_NEVER", "CMP_LESS", "CMP_EQUAL", "CMP_LESSEQUAL", "CMP_GREATER", "CMP_NOTEQUAL",
  "CMP_GREATEREQUAL", "CMP_ALWAYS", "CMP_COUNT" }, constants)
numbered({ "BLEND_ZERO", "BLEND_ONE", "BLEND_SRCCOLOR", "BLEND_INVSRCCOLOR", "BLEND_SRCALPHA",
  "BLEND_INVSRCALPHA", "BLEND_DESTALPHA", "BLEND_INVDESTALPHA", "BLEND_DESTCOLOR", "BLEND_INVDESTCOLOR",
  "BLEND_SRCALPHASAT", "BLEND_BLENDFACTOR", "BLEND_INVBLENDFACTOR", "BLEND_COUNT" }, constants)
numbered({ "BLENDOP_ADD", "BLENDOP_SUBTRACT", "BLENDOP_REVSUBTRACT", "BLENDOP_MIN", "BLENDOP_MAX",
  "BLENDOP_COUNT" }, constants)
numbered({ "STENCILOP_KEEP", "STENCILOP_ZERO", "STENCILOP_REPLACE", "STENCILOP_INCRSAT", "STENCILOP_DECRSAT",
  "STENCILOP_INVERT", "STENCILOP_INCR", "STENCILOP_DECR", "STENCILOP_COUNT" }, constants)
numbered({ "FRONT", "BACK", "TWOSIDE" }, constants)
numbered({ "FILL_POINT", "FILL_WIREFRAME", "FILL_SOLID" }, constants)
numbered({ "CULL_FRONT", "CULL_BACK", "CULL_BOTH" }, constants)

return {
  classes = {
    { "QvBlendState", ctor = true, methods = { "SetBlendFactor", "GetBlendFactor" },
      attrs = { "m_handle", "m_desc", "m_vBlendFactor", "m_bSetBlendColor" } },
    { "QvDepthStencilState", ctor = true, methods = { "GetStencilRef" },
      attrs = { "m_handle", "m_desc", "m_nStencilRef" } },
    { "QvRasterizerState", ctor = true, attrs = { "m_handle", "m_desc" } },
    { "SBlendDesc", ctor = true,
      attrs = { "BlendEnable", "SrcBlend", "DestBlend", "BlendOp", "SrcBlendAlpha", "DestBlendAlpha",
        "BlendOpAlpha", "RenderTargetWriteMask" } },
    { "SDepthStencilDesc", ctor = true,
      attrs = { "DepthEnable", "DepthWriteMask", "DepthFunc", "StencilEnable", "StencilReadMask",
        "StencilWriteMask", "StencilOpFace", "FrontOp", "BackOp" } },
    { "SRasterizerDesc", ctor = true,
      attrs = { "FillMode", "CullMode", "CullFace", "FrontCounterClockwise", "DepthBias", "DepthBiasClamp",
        "SlopeScaledDepthBias", "DepthClipEnable", "ScissorEnable", "MultisampleEnable", "AntialiasedLineEnable" } },
    { "SSamplerDesc", ctor = true,
      attrs = { "Filter", "AddressU", "AddressV", "AddressS", "MipLODBias", "MaxAnisotropy", "ComparisonFunc",
        "BorderColor", "MinLOD", "MaxLOD" } },
    { "SStencilOpDesc", ctor = true,
      attrs = { "StencilFailOp", "StencilDepthFailOp", "StencilPassOp", "StencilFunc" } },
    { "SamplerState", ctor = true, methods = { "GetName", "GetIndex", "AttachSampler" },
      attrs = { "m_pSamplerStateInfo", "m_handle", "m_desc" } },
    { "SamplerStateInfo", ctor = true, attrs = { "m_SamplerName", "m_shader", "m_index" } },
    { "ParameterBuilder", methods = { "Build" } },
  },
  constants = constants,
}
