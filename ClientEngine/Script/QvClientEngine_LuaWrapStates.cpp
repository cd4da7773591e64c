// Render state descriptors and state objects, sampler states and the semantic parameter
// builders, with the descriptor and semantic constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

// Exposes the render-state side of the engine to Lua through declarations on a shared QvCoreDecl.
// A script fills a plain descriptor, passes it to the constructor of a blend, depth-stencil or
// rasterizer state, and picks the field values from named integer constants. The QvLuaDestroy
// specializations give such objects up through Release instead of delete. ParameterBuilder results
// take their own route: Build's pointer and byte count travel in SBuiltParameter, which a QvLuaRet
// specialization unpacks into two Lua values.
template <>
void QvLuaDestroy<QvBlendState>(void* p) {
  // The cast from void* makes no type check and no base adjustment, so p must be the address of
  // the QvBlendState itself.
  static_cast<QvBlendState*>(p)->Release();
}
template <>
void QvLuaDestroy<QvDepthStencilState>(void* p) {
  static_cast<QvDepthStencilState*>(p)->Release();
}
template <>
void QvLuaDestroy<QvRasterizerState>(void* p) {
  static_cast<QvRasterizerState*>(p)->Release();
}
template <>
void QvLuaDestroy<SamplerState>(void* p) {
  static_cast<SamplerState*>(p)->Release();
}

namespace {

// A builder's bytes: the data, then their count.
struct SBuiltParameter {
  // Borrowed from the builder: nothing here copies or frees the bytes.
  const unsigned char* pData;
  // A plain int because Build fills it through a reference to this field.
  int nBytes;
};

}  // namespace

template <>
struct QvLuaIsMarker<SBuiltParameter> : std::true_type {};

// Lets one C++ return value reach the script as two. Keep pushes the results on the Lua stack
// itself, where a struct could not be handed over as a single number or string.
template <>
struct QvLuaRet<SBuiltParameter> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::Value;
  // The push order is the script's contract: the pointer comes first, the byte count second, as in
  // local p, n = builder:Build().
  static void Keep(const SBuiltParameter& r, QvLuaSlot& out) {
    lua_State* L = QvLuaCallingState();
    // The const_cast is needed because SWIG takes a plain void*. The final 0 is the ownership
    // flag: Lua gets a reference and will not free the bytes.
    SWIG_Lua_NewPointerObj(L, const_cast<unsigned char*>(r.pData), nullptr, 0);
    lua_pushinteger(L, r.nBytes);
    // The 2 matches the two pushes above and has to change with them.
    out.d = 2;
  }
};

namespace {

// The descriptors are default-constructed and then filled field by field. In SBlendDesc the
// per-target arrays are the read-only entries, since C++ cannot assign to an array member as a
// whole.
void DeclareDescriptors(QvCoreDecl& d) {
  // Arrays of eight, one per render target, as their first element.
  d.Class<SBlendDesc>("SBlendDesc")
      .Ctor<>()
      .ReadOnlyAttr("BlendEnable", &SBlendDesc::BlendEnable)
      .Attr("SrcBlend", &SBlendDesc::SrcBlend)
      .Attr("DestBlend", &SBlendDesc::DestBlend)
      .Attr("BlendOp", &SBlendDesc::BlendOp)
      .Attr("SrcBlendAlpha", &SBlendDesc::SrcBlendAlpha)
      .Attr("DestBlendAlpha", &SBlendDesc::DestBlendAlpha)
      .Attr("BlendOpAlpha", &SBlendDesc::BlendOpAlpha)
      .ReadOnlyAttr("RenderTargetWriteMask", &SBlendDesc::RenderTargetWriteMask);
  d.Class<SStencilOpDesc>("SStencilOpDesc")
      .Ctor<>()
      .Attr("StencilFailOp", &SStencilOpDesc::StencilFailOp)
      .Attr("StencilDepthFailOp", &SStencilOpDesc::StencilDepthFailOp)
      .Attr("StencilPassOp", &SStencilOpDesc::StencilPassOp)
      .Attr("StencilFunc", &SStencilOpDesc::StencilFunc);
  using DS = SDepthStencilDesc;
  d.Class<SDepthStencilDesc>("SDepthStencilDesc")
      .Ctor<>()
      .Attr("DepthEnable", &DS::DepthEnable)
      .Attr("DepthWriteMask", &DS::DepthWriteMask)
      .Attr("DepthFunc", &DS::DepthFunc)
      .Attr("StencilEnable", &DS::StencilEnable)
      .Attr("StencilReadMask", &DS::StencilReadMask)
      .Attr("StencilWriteMask", &DS::StencilWriteMask)
      .Attr("StencilOpFace", &DS::StencilOpFace)
      .Attr("FrontOp", &DS::FrontOp)
      .Attr("BackOp", &DS::BackOp);
  using RD = SRasterizerDesc;
  d.Class<SRasterizerDesc>("SRasterizerDesc")
      .Ctor<>()
      .Attr("FillMode", &RD::FillMode)
      .Attr("CullMode", &RD::CullMode)
      .Attr("CullFace", &RD::CullFace)
      .Attr("FrontCounterClockwise", &RD::FrontCounterClockwise)
      .Attr("DepthBias", &RD::DepthBias)
      .Attr("DepthBiasClamp", &RD::DepthBiasClamp)
      .Attr("SlopeScaledDepthBias", &RD::SlopeScaledDepthBias)
      .Attr("DepthClipEnable", &RD::DepthClipEnable)
      .Attr("ScissorEnable", &RD::ScissorEnable)
      .Attr("MultisampleEnable", &RD::MultisampleEnable)
      .Attr("AntialiasedLineEnable", &RD::AntialiasedLineEnable);
  using SD = SSamplerDesc;
  // The quoted strings are the names scripts use, so the third address mode is AddressS in Lua
  // too. Renaming a string breaks scripts even when the C++ still builds.
  d.Class<SSamplerDesc>("SSamplerDesc")
      .Ctor<>()
      .Attr("Filter", &SD::Filter)
      .Attr("AddressU", &SD::AddressU)
      .Attr("AddressV", &SD::AddressV)
      .Attr("AddressS", &SD::AddressS)
      .Attr("MipLODBias", &SD::MipLODBias)
      .Attr("MaxAnisotropy", &SD::MaxAnisotropy)
      .Attr("ComparisonFunc", &SD::ComparisonFunc)
      .Attr("BorderColor", &SD::BorderColor)
      .Attr("MinLOD", &SD::MinLOD)
      .Attr("MaxLOD", &SD::MaxLOD);
}

// The blend, depth-stencil and rasterizer constructors take their descriptor by reference, so a
// script has to make one first. SamplerState takes a pointer to a slot description instead, and
// that pointer may be null.
void DeclareStateObjects(QvCoreDecl& d) {
  // The GPU handles are the back end's: scripts may look, not write.
  d.Class<QvBlendState>("QvBlendState")
      .Ctor<const SBlendDesc&>()
      .Method("SetBlendFactor", &QvBlendState::SetBlendFactor)
      .Method("GetBlendFactor", &QvBlendState::GetBlendFactor)
      .ReadOnlyAttr("m_handle", &QvBlendState::m_handle)
      .Attr("m_desc", &QvBlendState::m_desc)
      .Attr("m_vBlendFactor", &QvBlendState::m_vBlendFactor)
      .Attr("m_bSetBlendColor", &QvBlendState::m_bSetBlendColor);
  // The stencil reference has a getter method but no setter method here; scripts change it by
  // assigning m_nStencilRef.
  d.Class<QvDepthStencilState>("QvDepthStencilState")
      .Ctor<const SDepthStencilDesc&>()
      .Method("GetStencilRef", &QvDepthStencilState::GetStencilRef)
      .ReadOnlyAttr("m_handle", &QvDepthStencilState::m_handle)
      .Attr("m_desc", &QvDepthStencilState::m_desc)
      .Attr("m_nStencilRef", &QvDepthStencilState::m_nStencilRef);
  d.Class<QvRasterizerState>("QvRasterizerState")
      .Ctor<const SRasterizerDesc&>()
      .ReadOnlyAttr("m_handle", &QvRasterizerState::m_handle)
      .Attr("m_desc", &QvRasterizerState::m_desc);
  // The sampler name goes out as c_str() through a getter, so it can be read but not assigned. The
  // text belongs to the info object and is valid no longer than that object's string.
  d.Class<SamplerStateInfo>("SamplerStateInfo")
      .Ctor<>()
      .Getter("m_SamplerName", [](const SamplerStateInfo& info) { return info.m_SamplerName.c_str(); })
      .Attr("m_shader", &SamplerStateInfo::m_shader)
      .Attr("m_index", &SamplerStateInfo::m_index);
  d.Class<SamplerState>("SamplerState")
      .Ctor<SamplerStateInfo*>()
      // A state a script made without a slot description names no slot.
      .Method("GetName", [](const SamplerState& state) { return state.m_pSamplerStateInfo ? state.GetName() : ""; })
      .Method("GetIndex", [](const SamplerState& state) { return state.m_pSamplerStateInfo ? state.GetIndex() : -1; })
      .Method("AttachSampler", &SamplerState::AttachSampler)
      .ReadOnlyAttr("m_pSamplerStateInfo", &SamplerState::m_pSamplerStateInfo)
      .ReadOnlyAttr("m_handle", &SamplerState::m_handle)
      .ReadOnlyAttr("m_desc", &SamplerState::m_desc);
  // No constructor is declared, so a script cannot make a builder through this class entry; it has
  // to be given one.
  d.Class<ParameterBuilder>("ParameterBuilder").Method("Build", [](ParameterBuilder& builder) {
    // Starting from null and 0 keeps the count defined even if Build leaves it untouched.
    SBuiltParameter built{nullptr, 0};
    // Build delivers its result in two ways, the data as return value and the size through the int
    // reference.
    built.pData = builder.Build(built.nBytes);
    return built;
  });
}

// In the tables below a name's position is its value, so the names must follow the enum from 0
// without gaps. The array bound comes from the last enumerator: one name too many fails to
// compile, while one too few leaves a null entry at the end.
void DeclareStateConstants(QvCoreDecl& d) {
  // VIEW_PROJ_MATRIX is 0, LIGHT_COLOR is 11 and the closing NO_SEMANTIC is 17.
  static const char* const kSemantics[NO_SEMANTIC + 1] = {
      "VIEW_PROJ_MATRIX", "VIEW_MATRIX",     "EYE_POS",         "CAMERA_RIGHT",        "CAMERA_UP",
      "CAMERA_DIR",       "SCREEN_SIZE",     "UI_RESOLUTION",   "LIGHT_POS",           "LIGHT_DIR",
      "LIGHT_INTENSITY",  "LIGHT_COLOR",     "WORLD_MATRIX",    "WORLD_MATRIX_ROTATE", "WORLD_VIEW_PROJ_MATRIX",
      "BONE_MATRICES",    "PARTICLE_SCREEN_ALIGN_TYPE", "NO_SEMANTIC"};
  // The <= is deliberate: the last enumerator is published too, here and in the loops below.
  for (int i = 0; i <= NO_SEMANTIC; ++i) d.Constant(kSemantics[i], i);
  static const char* const kAddressModes[TEXTURE_ADDRESS_COUNT + 1] = {
      "TEXTURE_ADDRESS_WRAP",   "TEXTURE_ADDRESS_MIRROR",      "TEXTURE_ADDRESS_CLAMP",
      "TEXTURE_ADDRESS_BORDER", "TEXTURE_ADDRESS_MIRROR_ONCE", "TEXTURE_ADDRESS_COUNT"};
  for (int i = 0; i <= TEXTURE_ADDRESS_COUNT; ++i) d.Constant(kAddressModes[i], i);
  // This table ends on a real filter, not on a count, so a filter added after it needs a new bound
  // here and in the loop. Each comparison filter sits nine above its plain counterpart:
  // FILTER_ANISOTROPIC is 8, FILTER_COMPARISON_ANISOTROPIC 17.
  static const char* const kFilters[FILTER_COMPARISON_ANISOTROPIC + 1] = {
      "FILTER_MIN_MAG_MIP_POINT",
      "FILTER_MIN_MAG_POINT_MIP_LINEAR",
      "FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT",
      "FILTER_MIN_POINT_MAG_MIP_LINEAR",
      "FILTER_MIN_LINEAR_MAG_MIP_POINT",
      "FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR",
      "FILTER_MIN_MAG_LINEAR_MIP_POINT",
      "FILTER_MIN_MAG_MIP_LINEAR",
      "FILTER_ANISOTROPIC",
      "FILTER_COMPARISON_MIN_MAG_MIP_POINT",
      "FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR",
      "FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT",
      "FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR",
      "FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT",
      "FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR",
      "FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT",
      "FILTER_COMPARISON_MIN_MAG_MIP_LINEAR",
      "FILTER_COMPARISON_ANISOTROPIC"};
  for (int i = 0; i <= FILTER_COMPARISON_ANISOTROPIC; ++i) d.Constant(kFilters[i], i);
  static const char* const kComparisons[CMP_COUNT + 1] = {"CMP_NEVER",    "CMP_LESS",     "CMP_EQUAL",
                                                          "CMP_LESSEQUAL", "CMP_GREATER", "CMP_NOTEQUAL",
                                                          "CMP_GREATEREQUAL", "CMP_ALWAYS", "CMP_COUNT"};
  for (int i = 0; i <= CMP_COUNT; ++i) d.Constant(kComparisons[i], i);
  static const char* const kBlends[BLEND_COUNT + 1] = {
      "BLEND_ZERO",        "BLEND_ONE",          "BLEND_SRCCOLOR",    "BLEND_INVSRCCOLOR", "BLEND_SRCALPHA",
      "BLEND_INVSRCALPHA", "BLEND_DESTALPHA",    "BLEND_INVDESTALPHA", "BLEND_DESTCOLOR",  "BLEND_INVDESTCOLOR",
      "BLEND_SRCALPHASAT", "BLEND_BLENDFACTOR",  "BLEND_INVBLENDFACTOR", "BLEND_COUNT"};
  for (int i = 0; i <= BLEND_COUNT; ++i) d.Constant(kBlends[i], i);
  static const char* const kBlendOps[BLENDOP_COUNT + 1] = {"BLENDOP_ADD", "BLENDOP_SUBTRACT", "BLENDOP_REVSUBTRACT",
                                                           "BLENDOP_MIN", "BLENDOP_MAX",      "BLENDOP_COUNT"};
  for (int i = 0; i <= BLENDOP_COUNT; ++i) d.Constant(kBlendOps[i], i);
  // Registered from the enumerators themselves, so these values need not be consecutive as a table
  // would require.
  d.Constant("COLOR_WRITE_ENABLE_RED", int(COLOR_WRITE_ENABLE_RED))
      .Constant("COLOR_WRITE_ENABLE_GREEN", int(COLOR_WRITE_ENABLE_GREEN))
      .Constant("COLOR_WRITE_ENABLE_BLUE", int(COLOR_WRITE_ENABLE_BLUE))
      .Constant("COLOR_WRITE_ENABLE_ALPHA", int(COLOR_WRITE_ENABLE_ALPHA))
      .Constant("COLOR_WRITE_ENABLE_ALL", int(COLOR_WRITE_ENABLE_ALL));
  static const char* const kStencilOps[STENCILOP_COUNT + 1] = {
      "STENCILOP_KEEP",   "STENCILOP_ZERO", "STENCILOP_REPLACE", "STENCILOP_INCRSAT", "STENCILOP_DECRSAT",
      "STENCILOP_INVERT", "STENCILOP_INCR", "STENCILOP_DECR",    "STENCILOP_COUNT"};
  for (int i = 0; i <= STENCILOP_COUNT; ++i) d.Constant(kStencilOps[i], i);
  d.Constant("FRONT", FRONT).Constant("BACK", BACK).Constant("TWOSIDE", TWOSIDE);
  d.Constant("FILL_POINT", FILL_POINT).Constant("FILL_WIREFRAME", FILL_WIREFRAME).Constant("FILL_SOLID", FILL_SOLID);
  d.Constant("CULL_FRONT", CULL_FRONT).Constant("CULL_BACK", CULL_BACK).Constant("CULL_BOTH", CULL_BOTH);
}

}  // namespace

// The entry point for this family. Descriptors are declared before the state objects whose
// constructors take them.
void DeclareQvClientEngineStates(QvCoreDecl& d) {
  DeclareDescriptors(d);
  DeclareStateObjects(d);
  DeclareStateConstants(d);
}

}  // namespace nsQV
