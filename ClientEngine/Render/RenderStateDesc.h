// Render state descriptors in the style of Direct3D 10: blending, depth and stencil,
// rasterization and texture sampling. Materials store them in their files; a descriptor equal
// to its default needs no GPU state at all.
#pragma once

#include <cstdint>

#include "Core/IO/QvSerializer.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

enum Blend : int32_t {
  BLEND_ZERO = 0, BLEND_ONE, BLEND_SRCCOLOR, BLEND_INVSRCCOLOR, BLEND_SRCALPHA, BLEND_INVSRCALPHA,
  BLEND_DESTALPHA, BLEND_INVDESTALPHA, BLEND_DESTCOLOR, BLEND_INVDESTCOLOR, BLEND_SRCALPHASAT,
  BLEND_BLENDFACTOR, BLEND_INVBLENDFACTOR, BLEND_COUNT,
};

enum BlendOP : int32_t {
  BLENDOP_ADD = 0, BLENDOP_SUBTRACT, BLENDOP_REVSUBTRACT, BLENDOP_MIN, BLENDOP_MAX, BLENDOP_COUNT,
};

enum : uint8_t {
  COLOR_WRITE_ENABLE_RED = 1,
  COLOR_WRITE_ENABLE_GREEN = 2,
  COLOR_WRITE_ENABLE_BLUE = 4,
  COLOR_WRITE_ENABLE_ALPHA = 8,
  COLOR_WRITE_ENABLE_ALL = 15,
};

enum CmpFunc : int32_t {
  CMP_NEVER = 0, CMP_LESS, CMP_EQUAL, CMP_LESSEQUAL, CMP_GREATER, CMP_NOTEQUAL, CMP_GREATEREQUAL,
  CMP_ALWAYS, CMP_COUNT,
};

enum StencilOP : int32_t {
  STENCILOP_KEEP = 0, STENCILOP_ZERO, STENCILOP_REPLACE, STENCILOP_INCRSAT, STENCILOP_DECRSAT,
  STENCILOP_INVERT, STENCILOP_INCR, STENCILOP_DECR, STENCILOP_COUNT,
};

enum EFace : int32_t { FRONT = 0, BACK = 1, TWOSIDE = 2 };
enum EFillMode : int32_t { FILL_POINT = 0, FILL_WIREFRAME = 1, FILL_SOLID = 2 };
enum Cull : int32_t { CULL_FRONT = 0, CULL_BACK = 1, CULL_BOTH = 2 };

enum ESamplerFilter : int32_t {
  FILTER_MIN_MAG_MIP_POINT = 0,
  FILTER_MIN_MAG_POINT_MIP_LINEAR,
  FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT,
  FILTER_MIN_POINT_MAG_MIP_LINEAR,
  FILTER_MIN_LINEAR_MAG_MIP_POINT,
  FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR,
  FILTER_MIN_MAG_LINEAR_MIP_POINT,
  FILTER_MIN_MAG_MIP_LINEAR,
  FILTER_ANISOTROPIC,
  FILTER_COMPARISON_MIN_MAG_MIP_POINT,
  FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR,
  FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT,
  FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR,
  FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT,
  FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR,
  FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT,
  FILTER_COMPARISON_MIN_MAG_MIP_LINEAR,
  FILTER_COMPARISON_ANISOTROPIC,
};

enum ETextureAddressMode : int32_t {
  TEXTURE_ADDRESS_WRAP = 0, TEXTURE_ADDRESS_MIRROR, TEXTURE_ADDRESS_CLAMP, TEXTURE_ADDRESS_BORDER,
  TEXTURE_ADDRESS_MIRROR_ONCE, TEXTURE_ADDRESS_COUNT,
};

struct SBlendDesc {
  SBlendDesc();
  bool operator==(const SBlendDesc& o) const;
  bool operator!=(const SBlendDesc& o) const { return !(*this == o); }

  bool BlendEnable[8];
  Blend SrcBlend;
  Blend DestBlend;
  BlendOP BlendOp;
  Blend SrcBlendAlpha;
  Blend DestBlendAlpha;
  BlendOP BlendOpAlpha;
  uint8_t RenderTargetWriteMask[8];
};

// Source alpha over the inverse on the first target: what text and the interface draw with.
SBlendDesc AlphaBlendDesc();

struct SStencilOpDesc {
  SStencilOpDesc();
  bool operator==(const SStencilOpDesc& o) const;
  bool operator!=(const SStencilOpDesc& o) const { return !(*this == o); }

  StencilOP StencilFailOp;
  StencilOP StencilDepthFailOp;
  StencilOP StencilPassOp;
  CmpFunc StencilFunc;
};

struct SDepthStencilDesc {
  SDepthStencilDesc();
  bool operator==(const SDepthStencilDesc& o) const;
  bool operator!=(const SDepthStencilDesc& o) const { return !(*this == o); }

  bool DepthEnable;
  bool DepthWriteMask;
  CmpFunc DepthFunc;
  bool StencilEnable;
  uint32_t StencilReadMask;
  uint32_t StencilWriteMask;
  EFace StencilOpFace;
  SStencilOpDesc FrontOp;
  SStencilOpDesc BackOp;
};

struct SRasterizerDesc {
  SRasterizerDesc();
  bool operator==(const SRasterizerDesc& o) const;
  bool operator!=(const SRasterizerDesc& o) const { return !(*this == o); }

  EFillMode FillMode;
  Cull CullMode;
  bool CullFace;  // culling on
  bool FrontCounterClockwise;
  float DepthBias;
  float DepthBiasClamp;
  float SlopeScaledDepthBias;
  bool DepthClipEnable;
  bool ScissorEnable;
  bool MultisampleEnable;
  bool AntialiasedLineEnable;
};

struct SSamplerDesc {
  SSamplerDesc();
  bool operator==(const SSamplerDesc& o) const;
  bool operator!=(const SSamplerDesc& o) const { return !(*this == o); }

  ESamplerFilter Filter;
  ETextureAddressMode AddressU;
  ETextureAddressMode AddressV;
  ETextureAddressMode AddressS;
  float MipLODBias;
  uint32_t MaxAnisotropy;
  CmpFunc ComparisonFunc;
  Color BorderColor;
  float MinLOD;
  float MaxLOD;
};

// The defaults a state object is measured against; the renderer fills them at start.
extern SBlendDesc g_DefaultBlendDesc;
extern SDepthStencilDesc g_DefaultDepthStencilDesc;
extern SRasterizerDesc g_DefaultRasterizerDesc;

// Moves an enumeration as a 32-bit integer, in either direction.
template <class E>
void SerializeEnum(QvSerializer& ar, E& value) {
  int v = static_cast<int>(value);
  ar << v;
  value = static_cast<E>(v);
}

// One routine per record moves it in its file order, reading or writing as the serializer does.
QvSerializer& operator<<(QvSerializer& ar, SBlendDesc& desc);
QvSerializer& operator<<(QvSerializer& ar, SStencilOpDesc& desc);
QvSerializer& operator<<(QvSerializer& ar, SDepthStencilDesc& desc);
QvSerializer& operator<<(QvSerializer& ar, SRasterizerDesc& desc);
QvSerializer& operator<<(QvSerializer& ar, SSamplerDesc& desc);

}  // namespace nsQV
