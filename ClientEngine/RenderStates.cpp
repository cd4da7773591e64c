#include "ClientEngine/RenderStates.h"

namespace nsQV {

QvBlendState::QvBlendState(const SBlendDesc& desc) : m_desc(desc) { RI_CreateState(this); }
QvBlendState::~QvBlendState() { RI_DestroyState(this); }

QvDepthStencilState::QvDepthStencilState(const SDepthStencilDesc& desc) : m_desc(desc) {
  RI_CreateState(this);
}
QvDepthStencilState::~QvDepthStencilState() { RI_DestroyState(this); }

QvRasterizerState::QvRasterizerState(const SRasterizerDesc& desc) : m_desc(desc) {
  RI_CreateState(this);
}
QvRasterizerState::~QvRasterizerState() { RI_DestroyState(this); }

SamplerState::~SamplerState() { RI_DestroySampler(m_handle); }

void SamplerState::AttachSampler(const SSamplerDesc& desc) {
  if (m_handle && desc == m_desc) return;
  m_desc = desc;
  RI_DestroySampler(m_handle);
  m_handle = RI_CreateSampler(m_desc);
}

QvBlendState* CreateState(const SBlendDesc& desc) {
  return desc == g_DefaultBlendDesc ? nullptr : new QvBlendState(desc);
}

QvDepthStencilState* CreateState(const SDepthStencilDesc& desc) {
  return desc == g_DefaultDepthStencilDesc ? nullptr : new QvDepthStencilState(desc);
}

QvRasterizerState* CreateState(const SRasterizerDesc& desc) {
  return desc == g_DefaultRasterizerDesc ? nullptr : new QvRasterizerState(desc);
}

}  // namespace nsQV
