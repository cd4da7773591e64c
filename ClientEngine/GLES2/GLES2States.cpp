// Render states: blend, depth-stencil and rasterizer handles, samplers and textures on units.
// Each state sets only what differs from GL's defaults and its restore puts exactly that back.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "ClientEngine/GLES2/GLES2Cache.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/Render/RenderStateDesc.h"
#include "ClientEngine/Render/RenderStates.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

using namespace gles2;

namespace {

// Translates engine state descriptions into GL values and applies them around draws.
// RI_CreateState fills a handle from the description; RI_SetState and RI_RestoreState read that
// handle and test the same conditions, so they rely on GL being at its defaults beforehand and on
// the handle not being rebuilt between the two. Samplers take two steps: RI_SetState notes a
// handle for a unit, then RI_SetTexture binds the texture and writes the parameters into it. Two
// per-unit handle arrays link these steps and let RI_RestoreTexture undo the parameters.
const GLenum GLESTextureType[] = {GL_TEXTURE_2D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D};

const GLenum GLESTextureAddressMode[] = {
    GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_REPEAT,
};

const GLenum GLESBlendFunction[] = {
    GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR,
};

const GLenum GLESCmpFunc[] = {
    GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

const GLenum GLESStencilOp[] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};

const GLenum GLESFace[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
const GLenum GLESCullFace[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

// Minimum and maximum exist with GL_EXT_blend_minmax or an ES 3 context; without them they add.
bool HasBlendMinMax() {
  // Asked once and kept for the life of the process, so the first call must come with a current
  // context. Either string may be null and then simply does not match.
  static const bool s_bHas = [] {
    const char* szExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* szVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return (szExtensions && std::strstr(szExtensions, "GL_EXT_blend_minmax")) ||
           (szVersion && std::strncmp(szVersion, "OpenGL ES 3", 11) == 0);
  }();
  return s_bHas;
}

GLenum BlendEquation(BlendOP eOp) {
  const GLenum aEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                               HasBlendMinMax() ? GLenum(GL_MIN_EXT) : GLenum(GL_FUNC_ADD),
                               HasBlendMinMax() ? GLenum(GL_MAX_EXT) : GLenum(GL_FUNC_ADD)};
  return Translate(aEquations, eOp, BLENDOP_ADD, "GLESBlend");
}

GLenum BlendFunction(Blend eBlend, Blend eDefault) {
  return Translate(GLESBlendFunction, eBlend, eDefault, "GLESBlendFunction");
}

void SetBlend(const SBlendSetting& s) {
  const unsigned* v = s.aValues;
  switch (s.eKind) {
    case SBlendSetting::EQUATION: glBlendEquation(v[0]); break;
    case SBlendSetting::FUNCTION: glBlendFunc(v[0], v[1]); break;
    case SBlendSetting::EQUATION_SEPARATE: glBlendEquationSeparate(v[0], v[1]); break;
    case SBlendSetting::FUNCTION_SEPARATE: glBlendFuncSeparate(v[0], v[1], v[2], v[3]); break;
    case SBlendSetting::COLOR_MASK: glColorMask(v[0], v[1], v[2], v[3]); break;
  }
}

// Undoes one setting by its kind alone, with GL's initial values: add, source one, destination
// zero, colour channels written. A kind added to SetBlend needs its counterpart here.
void RestoreBlend(const SBlendSetting& s) {
  switch (s.eKind) {
    case SBlendSetting::EQUATION: glBlendEquation(GL_FUNC_ADD); break;
    case SBlendSetting::FUNCTION: glBlendFunc(GL_ONE, GL_ZERO); break;
    case SBlendSetting::EQUATION_SEPARATE: glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD); break;
    case SBlendSetting::FUNCTION_SEPARATE:
      glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
      break;
    case SBlendSetting::COLOR_MASK: glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); break;
  }
}

// Set and restore both ask this, so m_vBlendFactor has to stay the same between them, or the blend
// colour could be left behind.
bool UsesBlendColor(const QvBlendState& state) {
  return state.m_bSetBlendColor && state.m_vBlendFactor != Color::Black;
}

// The stencil reference and the function it goes with are set together.
bool SetsStencilFunc(const SDepthStencilHandle& h) {
  // GL starts with GL_ALWAYS, reference 0 and a mask of all ones; one difference is enough,
  // because a single call carries all three.
  return h.nStencilFunc != GL_ALWAYS || h.nStencilRef != 0 || h.nReadMask != 0xFFFFFFFFu;
}
bool SetsStencilOps(const SDepthStencilHandle& h) {
  return h.nFailOp != GL_KEEP || h.nDepthFailOp != GL_KEEP || h.nPassOp != GL_KEEP;
}

bool IsMipmapFilter(int nValue) { return nValue != GL_NEAREST && nValue != GL_LINEAR; }

// Texture units: the sampler handle each one samples with, and the one its texture was set with.
const SES2SamplerHandle* g_pCurSamplerHandles[kMaxTextureUnits];
// Kept apart from the current handle because the sampler state may be restored or replaced before
// the texture is; the undo has to follow the parameters actually written.
const SES2SamplerHandle* s_pAppliedSamplerHandles[kMaxTextureUnits];
// Stands in on units with no sampler handle, so that RI_SetTexture can leave a non-null applied
// handle, which RI_RestoreTexture takes as the sign that there is something to undo.
const SES2SamplerHandle s_DefaultSampler{};

bool CheckUnit(int nUnit) {
  if (nUnit >= 0 && nUnit < kMaxTextureUnits) return true;
  WriteLog("ClientError", "Texture unit %d is out of range", nUnit);
  return false;
}

// In ES 2 these parameters belong to the texture object, not the unit, so the texture must already
// be bound to nTarget on the active unit.
void SetSampler(GLenum nTarget, const SES2SamplerHandle& h, bool bHasMipmaps) {
  if (bHasMipmaps) {
    for (int i = 0; i < h.nCount; ++i) glTexParameteri(nTarget, h.aSet[i].nName, h.aSet[i].nValue);
    return;
  }
  // Without mip levels a mipmap minification filter would leave the texture incomplete (black).
  bool bMinFilter = false;
  for (int i = 0; i < h.nCount; ++i) {
    const SES2SamplerHandle::SPair& pair = h.aSet[i];
    if (pair.nName != GL_TEXTURE_MIN_FILTER && pair.nName != GL_TEXTURE_MAG_FILTER) continue;
    bMinFilter |= pair.nName == GL_TEXTURE_MIN_FILTER;
    // A GL_NEAREST_MIPMAP_NEAREST minification filter thus becomes GL_LINEAR, while a GL_NEAREST
    // magnification filter goes through unchanged.
    glTexParameteri(nTarget, pair.nName, IsMipmapFilter(pair.nValue) ? GL_LINEAR : pair.nValue);
  }
  // A handle with no minification entry relies on GL's default, GL_NEAREST_MIPMAP_LINEAR, which
  // needs mip levels as well.
  if (!bMinFilter) glTexParameteri(nTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // The sampler's own wrap modes are passed over. ES 2 treats a texture whose sides are not powers
  // of two as incomplete unless it clamps, so this covers such textures too.
  glTexParameteri(nTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(nTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Must get the same handle and bHasMipmaps as SetSampler, or other parameters would be undone than
// were written.
void RestoreSampler(GLenum nTarget, const SES2SamplerHandle& h, bool bHasMipmaps) {
  if (bHasMipmaps) {
    for (int i = 0; i < h.nCount; ++i)
      glTexParameteri(nTarget, h.aRestore[i].nName, h.aRestore[i].nValue);
    return;
  }
  for (int i = 0; i < h.nCount; ++i) {
    if (h.aSet[i].nName == GL_TEXTURE_MAG_FILTER)
      glTexParameteri(nTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  // Not GL's own default: that one is a mipmap filter and would make a texture without mip levels
  // incomplete.
  glTexParameteri(nTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(nTarget, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(nTarget, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// Makes the unit active with the texture bound; the target it is bound to, or 0 for a bad unit.
GLenum BindOnUnit(int nUnit, ETextureType eType, unsigned nTexture) {
  if (!CheckUnit(nUnit)) return 0;
  GLenum nTarget = Translate(GLESTextureType, eType, TT_2D, "GLESTextureType");
  // Binding acts on the active unit, so the unit comes first; it stays active, and the
  // glTexParameteri calls of the callers reach this texture.
  ActiveTextureUnit(nUnit);
  BindTexture(nTarget, nTexture);
  return nTarget;
}

}  // namespace

namespace gles2 {
void ResetSamplerUnits() {
  for (int i = 0; i < kMaxTextureUnits; ++i)
    g_pCurSamplerHandles[i] = s_pAppliedSamplerHandles[i] = nullptr;
}
}  // namespace gles2

void RI_InitStateDesc(SBlendDesc& blend, SDepthStencilDesc& depthStencil,
                      SRasterizerDesc& rasterizer, SSamplerDesc& sampler) {
  RI_InitStateDesc(blend, depthStencil, rasterizer);
  sampler = SSamplerDesc();
}

void RI_InitStateDesc(SBlendDesc& blend, SDepthStencilDesc& depthStencil,
                      SRasterizerDesc& rasterizer) {
  blend = SBlendDesc();
  depthStencil = SDepthStencilDesc();
  rasterizer = SRasterizerDesc();
}

void RI_CreateState(QvBlendState* pState) {
  const SBlendDesc& d = pState->m_desc;
  SBlendHandle& h = pState->m_handle;
  // Settings are appended at nCount, so a state created a second time has to start from an empty
  // handle.
  h = SBlendHandle();
  pState->m_bSetBlendColor = false;
  if (!d.BlendEnable[0]) return;
  h.bBlend = true;
  auto add = [&h](SBlendSetting::EKind eKind, unsigned a, unsigned b, unsigned c, unsigned e) {
    // At most five settings are added, one per kind, so aSettings needs room for five.
    h.aSettings[h.nCount++] = {eKind, {a, b, c, e}};
  };
  GLenum nColorOp = BlendEquation(d.BlendOp);
  GLenum nSrc = BlendFunction(d.SrcBlend, BLEND_ONE);
  GLenum nDest = BlendFunction(d.DestBlend, BLEND_ZERO);
  // Until the alpha part differs, the colour calls govern alpha as well.
  if (d.BlendOp != BLENDOP_ADD) add(SBlendSetting::EQUATION, nColorOp, 0, 0, 0);
  if (d.SrcBlend != BLEND_ONE || d.DestBlend != BLEND_ZERO)
    add(SBlendSetting::FUNCTION, nSrc, nDest, 0, 0);
  if (d.BlendOpAlpha != BLENDOP_ADD)
    add(SBlendSetting::EQUATION_SEPARATE, nColorOp, BlendEquation(d.BlendOpAlpha), 0, 0);
  // The order counts, as the separate call overrides the plain one before it. Colour SRC_ALPHA and
  // ONE_MINUS_SRC_ALPHA with alpha ONE and ONE_MINUS_SRC_ALPHA gives two settings: FUNCTION, then
  // FUNCTION_SEPARATE with all four factors.
  if (d.SrcBlendAlpha != BLEND_ONE || d.DestBlendAlpha != BLEND_ZERO) {
    add(SBlendSetting::FUNCTION_SEPARATE, nSrc, nDest, BlendFunction(d.SrcBlendAlpha, BLEND_ONE),
        BlendFunction(d.DestBlendAlpha, BLEND_ZERO));
  }
  uint8_t nMask = d.RenderTargetWriteMask[0];
  if (nMask != COLOR_WRITE_ENABLE_ALL) {
    add(SBlendSetting::COLOR_MASK, (nMask & COLOR_WRITE_ENABLE_RED) != 0,
        (nMask & COLOR_WRITE_ENABLE_GREEN) != 0, (nMask & COLOR_WRITE_ENABLE_BLUE) != 0,
        (nMask & COLOR_WRITE_ENABLE_ALPHA) != 0);
  }
  pState->m_bSetBlendColor = d.SrcBlend == BLEND_BLENDFACTOR || d.DestBlend == BLEND_BLENDFACTOR ||
                             d.SrcBlendAlpha == BLEND_BLENDFACTOR ||
                             d.DestBlendAlpha == BLEND_BLENDFACTOR;
}

void RI_DestroyState(QvBlendState* pState) { pState->m_handle = SBlendHandle(); }

void RI_SetState(QvBlendState& state) {
  const SBlendHandle& h = state.m_handle;
  if (!h.bBlend) return;
  glEnable(GL_BLEND);
  for (int i = 0; i < h.nCount; ++i) SetBlend(h.aSettings[i]);
  if (UsesBlendColor(state)) {
    const Color& c = state.m_vBlendFactor;
    glBlendColor(c.r, c.g, c.b, c.a);
  }
}

void RI_RestoreState(QvBlendState& state) {
  const SBlendHandle& h = state.m_handle;
  if (!h.bBlend) return;
  // Plain and separate settings go back to the same values, so the order does not matter here.
  for (int i = 0; i < h.nCount; ++i) RestoreBlend(h.aSettings[i]);
  if (UsesBlendColor(state)) glBlendColor(0, 0, 0, 0);
  glDisable(GL_BLEND);
}

void RI_CreateState(QvDepthStencilState* pState) {
  const SDepthStencilDesc& d = pState->m_desc;
  SDepthStencilHandle& h = pState->m_handle;
  h = SDepthStencilHandle();
  h.bDepthTest = d.DepthEnable;
  h.bDepthWrite = d.DepthWriteMask;
  h.nDepthFunc = Translate(GLESCmpFunc, d.DepthFunc, CMP_LESS, "GLESCmpFunc");
  // Without stencil the remaining fields keep the handle's defaults, and set and restore stop at
  // bStencil before reading them. A face other than FRONT or TWOSIDE counts as no stencil.
  if (!d.StencilEnable || (d.StencilOpFace != FRONT && d.StencilOpFace != TWOSIDE)) return;
  h.bStencil = true;
  h.nFace = Translate(GLESFace, d.StencilOpFace, FRONT, "GLESFace");
  h.nReadMask = d.StencilReadMask;
  h.nWriteMask = d.StencilWriteMask;
  h.nStencilFunc = Translate(GLESCmpFunc, d.FrontOp.StencilFunc, CMP_ALWAYS, "GLESCmpFunc");
  h.nFailOp = Translate(GLESStencilOp, d.FrontOp.StencilFailOp, STENCILOP_KEEP, "GLESStencilOp");
  h.nDepthFailOp =
      Translate(GLESStencilOp, d.FrontOp.StencilDepthFailOp, STENCILOP_KEEP, "GLESStencilOp");
  h.nPassOp = Translate(GLESStencilOp, d.FrontOp.StencilPassOp, STENCILOP_KEEP, "GLESStencilOp");
}

void RI_DestroyState(QvDepthStencilState* pState) { pState->m_handle = SDepthStencilHandle(); }

void RI_SetState(QvDepthStencilState& state) {
  SDepthStencilHandle& h = state.m_handle;
  if (h.bDepthTest) glEnable(GL_DEPTH_TEST);
  if (!h.bDepthWrite) glDepthMask(GL_FALSE);
  if (h.nDepthFunc != GL_LESS) glDepthFunc(h.nDepthFunc);
  if (!h.bStencil) return;
  // The reference is not part of the description and may change between draws. Keeping the value
  // used here lets the restore test the same condition: with GL_ALWAYS, a full read mask and a
  // reference of 1, the call is made now and undone later even if m_nStencilRef has since gone
  // back to 0.
  h.nStencilRef = state.m_nStencilRef;
  glEnable(GL_STENCIL_TEST);
  if (h.nWriteMask != 0xFFFFFFFFu) glStencilMaskSeparate(h.nFace, h.nWriteMask);
  if (SetsStencilFunc(h))
    glStencilFuncSeparate(h.nFace, h.nStencilFunc, h.nStencilRef, h.nReadMask);
  if (SetsStencilOps(h)) glStencilOpSeparate(h.nFace, h.nFailOp, h.nDepthFailOp, h.nPassOp);
}

void RI_RestoreState(QvDepthStencilState& state) {
  const SDepthStencilHandle& h = state.m_handle;
  if (h.bDepthTest) glDisable(GL_DEPTH_TEST);
  // glClear obeys the depth mask, so leaving it off would make later depth clears do nothing.
  if (!h.bDepthWrite) glDepthMask(GL_TRUE);
  if (h.nDepthFunc != GL_LESS) glDepthFunc(GL_LESS);
  if (!h.bStencil) return;
  if (h.nWriteMask != 0xFFFFFFFFu) glStencilMaskSeparate(h.nFace, 0xFFFFFFFFu);
  if (SetsStencilFunc(h)) glStencilFuncSeparate(h.nFace, GL_ALWAYS, 0, 0xFFFFFFFFu);
  if (SetsStencilOps(h)) glStencilOpSeparate(h.nFace, GL_KEEP, GL_KEEP, GL_KEEP);
  glDisable(GL_STENCIL_TEST);
}

void RI_CreateState(QvRasterizerState* pState) {
  const SRasterizerDesc& d = pState->m_desc;
  SRasterizerHandle& h = pState->m_handle;
  // No reset comes first, because each field that set and restore read is assigned below.
  h.bCullEnable = d.CullFace;
  h.nCullFace = Translate(GLESCullFace, d.CullMode, CULL_BACK, "GLESCullFace");
  h.nFrontFace = d.FrontCounterClockwise ? GL_CCW : GL_CW;
  h.fOffsetFactor = d.DepthBias;
  h.fOffsetUnits = d.SlopeScaledDepthBias;
  h.bScissor = d.ScissorEnable;
  h.bSampleCoverage = d.MultisampleEnable;
}

void RI_DestroyState(QvRasterizerState* pState) { pState->m_handle = SRasterizerHandle(); }

void RI_SetState(QvRasterizerState& state) {
  const SRasterizerHandle& h = state.m_handle;
  if (h.bCullEnable) glEnable(GL_CULL_FACE);
  // Face and winding are sent whether or not culling is on; the restore tests the same fields, so
  // they are still undone.
  if (h.nCullFace != GL_BACK) glCullFace(h.nCullFace);
  if (h.nFrontFace != GL_CCW) glFrontFace(h.nFrontFace);
  if (h.fOffsetFactor != 0.0f || h.fOffsetUnits != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(h.fOffsetFactor, h.fOffsetUnits);
  }
  if (h.bScissor) glEnable(GL_SCISSOR_TEST);
  if (h.bSampleCoverage) glEnable(GL_SAMPLE_COVERAGE);
}

void RI_RestoreState(QvRasterizerState& state) {
  const SRasterizerHandle& h = state.m_handle;
  if (h.bCullEnable) glDisable(GL_CULL_FACE);
  if (h.nCullFace != GL_BACK) glCullFace(GL_BACK);
  if (h.nFrontFace != GL_CCW) glFrontFace(GL_CCW);
  if (h.fOffsetFactor != 0.0f || h.fOffsetUnits != 0.0f) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 0.0f);
  }
  if (h.bScissor) glDisable(GL_SCISSOR_TEST);
  if (h.bSampleCoverage) glDisable(GL_SAMPLE_COVERAGE);
}

SES2SamplerHandle* RI_CreateSampler(const SSamplerDesc& desc) {
  SES2SamplerHandle* pHandle = new SES2SamplerHandle;
  // Records a parameter and the value that undoes it at the same index. At most four are added,
  // two filters and two wrap modes, so both arrays need room for four.
  auto add = [pHandle](GLenum nName, GLint nValue, GLint nRestore) {
    pHandle->aSet[pHandle->nCount] = {nName, nValue};
    pHandle->aRestore[pHandle->nCount] = {nName, nRestore};
    ++pHandle->nCount;
  };
  // FILTER_MIN_MAG_POINT_MIP_LINEAR needs no entry here, as GL's default GL_NEAREST_MIPMAP_LINEAR
  // already does that; it appears only in the magnification switch below.
  switch (desc.Filter) {
    case FILTER_MIN_MAG_MIP_POINT:
    case FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT:
      add(GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR);
      break;
    case FILTER_MIN_LINEAR_MAG_MIP_POINT:
    case FILTER_MIN_MAG_LINEAR_MIP_POINT:
      add(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR);
      break;
    case FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR:
    case FILTER_MIN_MAG_MIP_LINEAR:
      add(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_LINEAR);
      break;
    default: break;
  }
  switch (desc.Filter) {
    case FILTER_MIN_MAG_MIP_POINT:
    case FILTER_MIN_MAG_POINT_MIP_LINEAR:
    case FILTER_MIN_LINEAR_MAG_MIP_POINT:
    case FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR:
      add(GL_TEXTURE_MAG_FILTER, GL_NEAREST, GL_LINEAR);
      break;
    default: break;
  }
  if (desc.AddressU != TEXTURE_ADDRESS_WRAP) {
    add(GL_TEXTURE_WRAP_S,
        Translate(GLESTextureAddressMode, desc.AddressU, TEXTURE_ADDRESS_WRAP,
                  "GLESTextureAddressMode"),
        GL_REPEAT);
  }
  if (desc.AddressV != TEXTURE_ADDRESS_WRAP) {
    add(GL_TEXTURE_WRAP_T,
        Translate(GLESTextureAddressMode, desc.AddressV, TEXTURE_ADDRESS_WRAP,
                  "GLESTextureAddressMode"),
        GL_REPEAT);
  }
  return pHandle;
}

void RI_DestroySampler(SES2SamplerHandle* pHandle) {
  for (int i = 0; i < kMaxTextureUnits; ++i) {
    // Both arrays may still point at the handle; clearing them first keeps RI_SetTexture and
    // RI_RestoreTexture from reading freed memory.
    if (g_pCurSamplerHandles[i] == pHandle) g_pCurSamplerHandles[i] = nullptr;
    if (s_pAppliedSamplerHandles[i] == pHandle) s_pAppliedSamplerHandles[i] = nullptr;
  }
  delete pHandle;
}

void RI_SetState(SamplerState& state) {
  // No GL call yet: the handle takes effect at the next RI_SetTexture on this unit, so this has to
  // come first.
  if (CheckUnit(state.GetIndex())) g_pCurSamplerHandles[state.GetIndex()] = state.m_handle;
}

void RI_RestoreState(SamplerState& state) {
  if (CheckUnit(state.GetIndex())) g_pCurSamplerHandles[state.GetIndex()] = nullptr;
}

void RI_SetTexture(int nUnit, ETextureType eType, unsigned nTexture, bool bHasMipmaps) {
  GLenum nTarget = BindOnUnit(nUnit, eType, nTexture);
  if (nTarget == 0) return;
  const SES2SamplerHandle* pHandle = g_pCurSamplerHandles[nUnit];
  if (!pHandle) pHandle = &s_DefaultSampler;
  s_pAppliedSamplerHandles[nUnit] = pHandle;
  SetSampler(nTarget, *pHandle, bHasMipmaps);
}

void RI_RestoreTexture(int nUnit, ETextureType eType, unsigned nTexture, bool bHasMipmaps) {
  // The texture is bound again because another may have been bound since. nTexture, eType and
  // bHasMipmaps must be the ones given to RI_SetTexture, as the parameters live in the texture.
  GLenum nTarget = BindOnUnit(nUnit, eType, nTexture);
  if (nTarget == 0 || !s_pAppliedSamplerHandles[nUnit]) return;
  RestoreSampler(nTarget, *s_pAppliedSamplerHandles[nUnit], bHasMipmaps);
  // Clearing the entry makes a second restore without a new set bind the texture and change no
  // parameters.
  s_pAppliedSamplerHandles[nUnit] = nullptr;
}

}  // namespace nsQV
