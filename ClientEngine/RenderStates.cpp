#include "ClientEngine/RenderStates.h"

namespace nsQV {

QvBlendState::QvBlendState(const SBlendDesc& desc) : m_desc(desc) { InitRenderResource(); }

QvDepthStencilState::QvDepthStencilState(const SDepthStencilDesc& desc) : m_desc(desc) {
  InitRenderResource();
}

QvRasterizerState::QvRasterizerState(const SRasterizerDesc& desc) : m_desc(desc) {
  InitRenderResource();
}

// A state deleted without a release still frees its handle.
SamplerState::~SamplerState() { RI_DestroySampler(m_handle); }

// Replaces the handle in one render-side step, so that draws never see it missing.
void SamplerState::InitDeviceResourceImpl() {
  RI_DestroySampler(m_handle);
  m_handle = RI_CreateSampler(m_desc);
}

void SamplerState::ReleaseDeviceResourceImpl() {
  RI_DestroySampler(m_handle);
  m_handle = nullptr;
}

// The handle is made on first attach and rebuilt when the settings change.
void SamplerState::AttachSampler(const SSamplerDesc& desc) {
  if (IsInitialized() && desc == m_desc) return;
  m_desc = desc;
  m_bInitialized = false;
  InitRenderResource();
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
