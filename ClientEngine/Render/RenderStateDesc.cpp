/*
 * Gives each render state descriptor its defaults, a field-by-field equality and a routine that
 * moves it through a serializer. CreateState returns null for a blend, depth-stencil or rasterizer
 * descriptor that equals its g_Default object, so a field missing from a comparison would silently
 * lose that setting. The serialization routines run the same statements for reading and writing,
 * which makes the order of their lines the file format.
 */
#include "ClientEngine/Render/RenderStateDesc.h"

#include <algorithm>
#include <iterator>

namespace nsQV {

// These start with the constructor values, and Renderer::Init passes them through RI_InitStateDesc
// before it queues any render command. CreateState compares against them, so changing one later
// changes which descriptors yield no state object.
SBlendDesc g_DefaultBlendDesc;
SDepthStencilDesc g_DefaultDepthStencilDesc;
SRasterizerDesc g_DefaultRasterizerDesc;

// ONE and ZERO with ADD let the source replace the target: source * 1 + target * 0.
SBlendDesc::SBlendDesc()
    : SrcBlend(BLEND_ONE), DestBlend(BLEND_ZERO), BlendOp(BLENDOP_ADD),
      SrcBlendAlpha(BLEND_ONE), DestBlendAlpha(BLEND_ZERO), BlendOpAlpha(BLENDOP_ADD) {
  // Without this fill a local descriptor would hold indeterminate flags, and operator== would
  // compare them.
  std::fill(std::begin(BlendEnable), std::end(BlendEnable), false);
  // Only the first four targets write colour by default.
  for (int i = 0; i < 8; ++i) RenderTargetWriteMask[i] = i < 4 ? COLOR_WRITE_ENABLE_ALL : 0;
}

// With source 0.8 at alpha 0.25 over a target of 0.4, colour becomes 0.8 * 0.25 + 0.4 * 0.75 =
// 0.5. The separate alpha factors keep the constructor's ONE and ZERO.
SBlendDesc AlphaBlendDesc() {
  SBlendDesc blend;
  blend.BlendEnable[0] = true;
  blend.SrcBlend = BLEND_SRCALPHA;
  blend.DestBlend = BLEND_INVSRCALPHA;
  return blend;
}

// Fields count even while blending is off: two descriptors that differ only in SrcBlend are
// unequal.
bool SBlendDesc::operator==(const SBlendDesc& o) const {
  return std::equal(std::begin(BlendEnable), std::end(BlendEnable), std::begin(o.BlendEnable)) &&
         SrcBlend == o.SrcBlend && DestBlend == o.DestBlend && BlendOp == o.BlendOp &&
         SrcBlendAlpha == o.SrcBlendAlpha && DestBlendAlpha == o.DestBlendAlpha &&
         BlendOpAlpha == o.BlendOpAlpha &&
         std::equal(std::begin(RenderTargetWriteMask), std::end(RenderTargetWriteMask),
                    std::begin(o.RenderTargetWriteMask));
}

// With these values the test passes for any stencil content and leaves the buffer unchanged, even
// when stencil is enabled.
SStencilOpDesc::SStencilOpDesc()
    : StencilFailOp(STENCILOP_KEEP), StencilDepthFailOp(STENCILOP_KEEP),
      StencilPassOp(STENCILOP_KEEP), StencilFunc(CMP_ALWAYS) {}

bool SStencilOpDesc::operator==(const SStencilOpDesc& o) const {
  return StencilFailOp == o.StencilFailOp && StencilDepthFailOp == o.StencilDepthFailOp &&
         StencilPassOp == o.StencilPassOp && StencilFunc == o.StencilFunc;
}

// FrontOp and BackOp are not listed because their own default constructor sets them.
SDepthStencilDesc::SDepthStencilDesc()
    : DepthEnable(false), DepthWriteMask(true), DepthFunc(CMP_LESS), StencilEnable(false),
      StencilReadMask(0xFFFFFFFFu), StencilWriteMask(0xFFFFFFFFu), StencilOpFace(FRONT) {}

bool SDepthStencilDesc::operator==(const SDepthStencilDesc& o) const {
  return DepthEnable == o.DepthEnable && DepthWriteMask == o.DepthWriteMask &&
         DepthFunc == o.DepthFunc && StencilEnable == o.StencilEnable &&
         StencilReadMask == o.StencilReadMask && StencilWriteMask == o.StencilWriteMask &&
         StencilOpFace == o.StencilOpFace && FrontOp == o.FrontOp && BackOp == o.BackOp;
}

// FillMode, DepthBiasClamp, DepthClipEnable and AntialiasedLineEnable have no effect here; they
// take the values the renderer's default holds, so that comparisons and files see defined bytes.
SRasterizerDesc::SRasterizerDesc()
    : FillMode(FILL_POINT), CullMode(CULL_BACK), CullFace(false), FrontCounterClockwise(true),
      DepthBias(0.0f), DepthBiasClamp(0.0f), SlopeScaledDepthBias(0.0f), DepthClipEnable(false),
      ScissorEnable(false), MultisampleEnable(false), AntialiasedLineEnable(false) {}

// The floats compare exactly: 0.0f equals -0.0f, while a NaN bias makes a descriptor unequal even
// to itself.
bool SRasterizerDesc::operator==(const SRasterizerDesc& o) const {
  return FillMode == o.FillMode && CullMode == o.CullMode && CullFace == o.CullFace &&
         FrontCounterClockwise == o.FrontCounterClockwise && DepthBias == o.DepthBias &&
         DepthBiasClamp == o.DepthBiasClamp && SlopeScaledDepthBias == o.SlopeScaledDepthBias &&
         DepthClipEnable == o.DepthClipEnable && ScissorEnable == o.ScissorEnable &&
         MultisampleEnable == o.MultisampleEnable &&
         AntialiasedLineEnable == o.AntialiasedLineEnable;
}

SSamplerDesc::SSamplerDesc()
    : Filter(FILTER_MIN_POINT_MAG_MIP_LINEAR), AddressU(TEXTURE_ADDRESS_WRAP),
      AddressV(TEXTURE_ADDRESS_WRAP), AddressS(TEXTURE_ADDRESS_WRAP), MipLODBias(0.0f),
      MaxAnisotropy(0), ComparisonFunc(CMP_NEVER), BorderColor(Color::Black), MinLOD(0.0f),
      MaxLOD(0.0f) {}

// SamplerState::AttachSampler relies on this to keep the existing handle when an initialized
// sampler gets the same settings again.
bool SSamplerDesc::operator==(const SSamplerDesc& o) const {
  return Filter == o.Filter && AddressU == o.AddressU && AddressV == o.AddressV &&
         AddressS == o.AddressS && MipLODBias == o.MipLODBias &&
         MaxAnisotropy == o.MaxAnisotropy && ComparisonFunc == o.ComparisonFunc &&
         BorderColor == o.BorderColor && MinLOD == o.MinLOD && MaxLOD == o.MaxLOD;
}

namespace {

// A flag is one byte on disk; any byte other than 0 reads as true.
void SerializeFlag(QvSerializer& ar, bool& value) {
  // When writing, the byte starts as the flag and comes back unchanged; when reading, the
  // serializer overwrites it and the last line turns it into a valid bool.
  unsigned char byte = value ? 1 : 0;
  ar << byte;
  value = byte != 0;
}

}  // namespace

// The file order is not the struct order: the enumerations come before BlendEnable. They are
// stored by number, so renumbering an enumerator changes the meaning of existing files.
QvSerializer& operator<<(QvSerializer& ar, SBlendDesc& desc) {
  SerializeEnum(ar, desc.SrcBlend);
  SerializeEnum(ar, desc.DestBlend);
  SerializeEnum(ar, desc.BlendOp);
  SerializeEnum(ar, desc.SrcBlendAlpha);
  SerializeEnum(ar, desc.DestBlendAlpha);
  SerializeEnum(ar, desc.BlendOpAlpha);
  for (bool& bEnable : desc.BlendEnable) SerializeFlag(ar, bEnable);
  for (uint8_t& nMask : desc.RenderTargetWriteMask) ar << nMask;
  return ar;
}

QvSerializer& operator<<(QvSerializer& ar, SStencilOpDesc& desc) {
  SerializeEnum(ar, desc.StencilFailOp);
  SerializeEnum(ar, desc.StencilDepthFailOp);
  SerializeEnum(ar, desc.StencilPassOp);
  SerializeEnum(ar, desc.StencilFunc);
  return ar;
}

QvSerializer& operator<<(QvSerializer& ar, SDepthStencilDesc& desc) {
  SerializeFlag(ar, desc.DepthEnable);
  SerializeFlag(ar, desc.DepthWriteMask);
  SerializeEnum(ar, desc.DepthFunc);
  SerializeFlag(ar, desc.StencilEnable);
  ar << desc.StencilReadMask << desc.StencilWriteMask;
  SerializeEnum(ar, desc.StencilOpFace);
  // Both faces are stored even when StencilEnable is false, so the record keeps the same fields
  // whatever the flags say.
  return ar << desc.FrontOp << desc.BackOp;
}

// Fields without effect are moved too; dropping one would shift everything after it in existing
// files.
QvSerializer& operator<<(QvSerializer& ar, SRasterizerDesc& desc) {
  SerializeEnum(ar, desc.FillMode);
  SerializeEnum(ar, desc.CullMode);
  SerializeFlag(ar, desc.CullFace);
  SerializeFlag(ar, desc.FrontCounterClockwise);
  ar << desc.DepthBias << desc.DepthBiasClamp << desc.SlopeScaledDepthBias;
  SerializeFlag(ar, desc.DepthClipEnable);
  SerializeFlag(ar, desc.ScissorEnable);
  SerializeFlag(ar, desc.MultisampleEnable);
  SerializeFlag(ar, desc.AntialiasedLineEnable);
  return ar;
}

// The comparison function comes before the bias and anisotropy in the file.
QvSerializer& operator<<(QvSerializer& ar, SSamplerDesc& desc) {
  SerializeEnum(ar, desc.Filter);
  SerializeEnum(ar, desc.AddressU);
  SerializeEnum(ar, desc.AddressV);
  SerializeEnum(ar, desc.AddressS);
  SerializeEnum(ar, desc.ComparisonFunc);
  return ar << desc.MipLODBias << desc.MaxAnisotropy << desc.BorderColor << desc.MinLOD
            << desc.MaxLOD;
}

}  // namespace nsQV
