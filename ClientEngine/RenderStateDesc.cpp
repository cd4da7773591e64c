/*
 * Gives the blend, stencil, depth-stencil, rasterizer and sampler descriptions their default
 * values and their equality tests. A constructor fills in the starting state, which a caller can
 * then change field by field, and the operators compare by value, not by identity. Blend,
 * depth-stencil and rasterizer state also have one shared default object each.
 */
#include "ClientEngine/RenderStateDesc.h"

#include <algorithm>
#include <iterator>

namespace nsQV {

// These three are built by the constructors below during static initialisation, so static objects
// in other source files cannot count on them being ready.
SBlendDesc g_DefaultBlendDesc;
SDepthStencilDesc g_DefaultDepthStencilDesc;
SRasterizerDesc g_DefaultRasterizerDesc;

SBlendDesc::SBlendDesc()
    : SrcBlend(BLEND_ONE), DestBlend(BLEND_ZERO), BlendOp(BLENDOP_ADD),
      SrcBlendAlpha(BLEND_ONE), DestBlendAlpha(BLEND_ZERO), BlendOpAlpha(BLENDOP_ADD) {
  std::fill(std::begin(BlendEnable), std::end(BlendEnable), false);
  // Only the first four targets write colour by default.
  for (int i = 0; i < 8; ++i) RenderTargetWriteMask[i] = i < 4 ? COLOR_WRITE_ENABLE_ALL : 0;
}

bool SBlendDesc::operator==(const SBlendDesc& o) const {
  return std::equal(std::begin(BlendEnable), std::end(BlendEnable), std::begin(o.BlendEnable)) &&
         SrcBlend == o.SrcBlend && DestBlend == o.DestBlend && BlendOp == o.BlendOp &&
         SrcBlendAlpha == o.SrcBlendAlpha && DestBlendAlpha == o.DestBlendAlpha &&
         BlendOpAlpha == o.BlendOpAlpha &&
         std::equal(std::begin(RenderTargetWriteMask), std::end(RenderTargetWriteMask),
                    std::begin(o.RenderTargetWriteMask));
}

// With these values the stencil test passes every time and leaves the stored value as it was, even
// once stencil is enabled.
SStencilOpDesc::SStencilOpDesc()
    : StencilFailOp(STENCILOP_KEEP), StencilDepthFailOp(STENCILOP_KEEP),
      StencilPassOp(STENCILOP_KEEP), StencilFunc(CMP_ALWAYS) {}

bool SStencilOpDesc::operator==(const SStencilOpDesc& o) const {
  return StencilFailOp == o.StencilFailOp && StencilDepthFailOp == o.StencilDepthFailOp &&
         StencilPassOp == o.StencilPassOp && StencilFunc == o.StencilFunc;
}

// The write flag is on though depth is off, so setting DepthEnable alone gives a less-than test
// that also writes depth. FrontOp and BackOp get their values from their own default constructor.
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

// Fields without effect count too, so two descriptions that differ only in FillMode are unequal.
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

// Floats are compared exactly: a MipLODBias of 0.0 and one of 0.001 make two descriptions unequal.
bool SSamplerDesc::operator==(const SSamplerDesc& o) const {
  return Filter == o.Filter && AddressU == o.AddressU && AddressV == o.AddressV &&
         AddressS == o.AddressS && MipLODBias == o.MipLODBias &&
         MaxAnisotropy == o.MaxAnisotropy && ComparisonFunc == o.ComparisonFunc &&
         BorderColor == o.BorderColor && MinLOD == o.MinLOD && MaxLOD == o.MaxLOD;
}

}  // namespace nsQV
