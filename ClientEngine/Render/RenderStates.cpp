#include "ClientEngine/Render/RenderStates.h"

#include "ClientEngine/Render/RenderCommands.h"

namespace nsQV {

QvBlendState::QvBlendState(const SBlendDesc& desc) : m_desc(desc) { InitRenderResource(); }

QvDepthStencilState::QvDepthStencilState(const SDepthStencilDesc& desc) : m_desc(desc) {
  InitRenderResource();
}

QvRasterizerState::QvRasterizerState(const SRasterizerDesc& desc) : m_desc(desc) {
  InitRenderResource();
}

// Replaces the handle in one render-side step, so that draws never see it missing.
void SamplerState::InitDeviceResourceImpl() {
  RI_DestroySampler(m_handle);
  m_handle = RI_CreateSampler(m_desc);
}

void SamplerState::ReleaseDeviceResourceImpl() {
  RI_DestroySampler(m_handle);
  m_handle = nullptr;
}

namespace {

// Rebuilds a sampler's handle from a copy of the settings: the main thread keeps the state's
// own descriptor, the render side owns the handle.
class AttachSamplerCmd final : public TRenderCommand<AttachSamplerCmd> {
 public:
  AttachSamplerCmd(SamplerState* pState, const SSamplerDesc& desc) : m_pState(pState), m_desc(desc) {}
  void Execute() {
    RI_DestroySampler(m_pState->m_handle);
    m_pState->m_handle = RI_CreateSampler(m_desc);
  }

 private:
  SamplerState* m_pState;
  SSamplerDesc m_desc;
};

// The render side may still sample with a handle whose state is gone: it frees it in turn.
class DestroySamplerCmd final : public TRenderCommand<DestroySamplerCmd> {
 public:
  explicit DestroySamplerCmd(SES2SamplerHandle* pHandle) : m_pHandle(pHandle) {}
  void Execute() { RI_DestroySampler(m_pHandle); }

 private:
  SES2SamplerHandle* m_pHandle;
};

}  // namespace

// A state deleted without a release still frees its handle, on the render side like every GPU
// object. A released one has none left.
SamplerState::~SamplerState() {
  if (m_handle) RunOnRenderSide<DestroySamplerCmd>(m_handle);
}

// The handle is made on first attach and rebuilt when the settings change (main thread).
void SamplerState::AttachSampler(const SSamplerDesc& desc) {
  if (IsInitialized() && desc == m_desc) return;
  m_desc = desc;
  EnqueueRenderCommand<AttachSamplerCmd>(this, desc);
  m_bInitialized = true;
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
