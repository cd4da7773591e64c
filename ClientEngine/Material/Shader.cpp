/*
 * Binds textures, samplers and render states to a program and sends them to the render interface
 * for drawing. The constructor makes one state object per texture and sampler slot of the program,
 * and the bind calls fill these by index or name. Apply sends the program, states and environment
 * parameters, then the textures, then the batch parameters; its parts can also be called
 * separately. Cancel restores textures and states afterwards. Parameters live in the program's own
 * buffer, not in the shader.
 */
#include "ClientEngine/Material/Shader.h"

#include <strings.h>

#include "ClientEngine/Render/RenderCommands.h"

namespace nsQV {

namespace {

template <class T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

template <class T>
void Replace(T*& pHeld, T* pNew) {
  // Takes over the caller's reference, as there is no AddRef here. Attaching the state already
  // held must not release it, or the pointer stored next could be to a freed object.
  if (pHeld != pNew) ReleaseAndClear(pHeld);
  pHeld = pNew;
}

}  // namespace

Shader::Shader(QvShaderResource* pShaderResource) : m_pShaderResource(pShaderResource) {
  // Without a program (a script's bad argument) the shader is as a destroyed one.
  if (!m_pShaderResource) return;
  m_pShaderResource->AddRef();
  for (int i = 0; i < m_pShaderResource->TextureStatesCount(); ++i)
    m_vTextureStates.push_back(std::make_unique<TextureState>(m_pShaderResource->GetTextureStateInfo(i)));
  for (int i = 0; i < m_pShaderResource->SamplerStatesCount(); ++i)
    m_vSamplerStates.push_back(new SamplerState(m_pShaderResource->GetSamplerStateInfo(i)));
}

Shader::~Shader() { Destroy(); }

Shader* Shader::CreateShaderFromFile(const char* szFSFile, const char* szVSFile) {
  QvShaderResource* pResource = QvShaderResource::LoadShaderResource(szFSFile, szVSFile);
  return pResource ? new Shader(pResource) : nullptr;
}

// Leaves the pointers null and both lists empty, so a second call, such as the destructor's after
// an explicit one, does nothing.
void Shader::Destroy() {
  // The states point at the program's slot descriptions: they go before the program.
  m_vTextureStates.clear();
  for (SamplerState*& pState : m_vSamplerStates) ReleaseAndClear(pState);
  m_vSamplerStates.clear();
  ReleaseAndClear(m_pBlendState);
  ReleaseAndClear(m_pRasterizerState);
  ReleaseAndClear(m_pDepthStencilState);
  m_bAlphaBlend = false;
  ReleaseAndClear(m_pShaderResource);
}

void Shader::AttachState(QvBlendState* pState) {
  Replace(m_pBlendState, pState);
  // The flag follows the blend state: attaching null both drops the state and clears the flag.
  m_bAlphaBlend = pState != nullptr;
}

void Shader::AttachState(QvRasterizerState* pState) { Replace(m_pRasterizerState, pState); }

void Shader::AttachState(QvDepthStencilState* pState) { Replace(m_pDepthStencilState, pState); }

// Replaces the depth and rasterizer states with new ones, and leaves the blend state as it was.
void Shader::AttachOverlayStates(bool bCullFace) {
  SDepthStencilDesc depth;
  depth.DepthEnable = false;
  depth.DepthWriteMask = false;
  AttachState(CreateState(depth));
  SRasterizerDesc rasterizer;
  rasterizer.CullFace = bCullFace;
  rasterizer.FrontCounterClockwise = false;
  AttachState(CreateState(rasterizer));
}

TextureState* Shader::FindTextureState(const char* szName) {
  const int nIndex = GetTextureIndex(szName);
  return nIndex >= 0 ? m_vTextureStates[size_t(nIndex)].get() : nullptr;
}

int Shader::GetTextureIndex(const char* szName) const {
  for (size_t i = 0; i < m_vTextureStates.size(); ++i)
    if (szName && strcasecmp(m_vTextureStates[i]->GetName(), szName) == 0) return int(i);
  return -1;
}

void Shader::BindTexture(int nIndex, TextureBase* pTexture) {
  if (nIndex >= 0 && nIndex < TextureStatesCount()) m_vTextureStates[size_t(nIndex)]->BindTexture(pTexture);
}

void Shader::BindTexture(int nIndex, const TName& textureID) {
  if (nIndex >= 0 && nIndex < TextureStatesCount())
    m_vTextureStates[size_t(nIndex)]->BindTexture(ResourceDatabase::LoadTexture(textureID));
}

void Shader::BindTexture(const char* szName, TextureBase* pTexture) {
  if (TextureState* pState = FindTextureState(szName)) pState->BindTexture(pTexture);
}

bool Shader::BindTextureRes(const char* szName, const TName& textureID) {
  TextureState* pState = FindTextureState(szName);
  if (!pState) return false;
  TextureBase* pTexture = ResourceDatabase::LoadTexture(textureID);
  if (!pTexture) return false;
  // A texture of the wrong type is refused by the slot, with its own line.
  pState->BindTexture(pTexture);
  // A refused texture does not end up in the slot, so comparing the two pointers tells whether the
  // bind took effect.
  return pState->m_pTexture == pTexture;
}

void Shader::BindSampler(const char* szName, const SSamplerDesc& desc) {
  for (SamplerState* pState : m_vSamplerStates) {
    if (szName && strcasecmp(pState->GetName(), szName) == 0) {
      pState->AttachSampler(desc);
      return;
    }
  }
}

void Shader::ApplyTexture(TextureState& state) {
  const TextureBase* pTexture = state.GetAppliedTexture();
  // A slot without a texture is skipped, so nothing is sent for its unit.
  if (pTexture)
    RI_SetTexture(state.GetIndex(), state.GetType(), pTexture->GetHandle(), pTexture->GetMipMapCount() > 0);
}

void Shader::RestoreTexture(TextureState& state) {
  const TextureBase* pTexture = state.GetAppliedTexture();
  if (pTexture)
    RI_RestoreTexture(state.GetIndex(), state.GetType(), pTexture->GetHandle(), pTexture->GetMipMapCount() > 0);
}

void Shader::ApplyNoTextures() {
  QV_CHECK_RENDERING_THREAD();
  if (!m_pShaderResource) return;
  // The program comes first because GL uniform uploads act on the program in use, and
  // CommitEnvParameters below makes such uploads.
  RI_SetShaderObject(m_pShaderResource->m_shaderObj);
  if (m_pBlendState) RI_SetState(*m_pBlendState);
  if (m_pRasterizerState) RI_SetState(*m_pRasterizerState);
  if (m_pDepthStencilState) RI_SetState(*m_pDepthStencilState);
  for (SamplerState* pState : m_vSamplerStates) RI_SetState(*pState);
  CommitEnvParameters();
}

// Covers everything but the batch list: after it, a caller can draw several objects with one
// CommitBatchParameters for each.
void Shader::ApplyNoBatchParameters() {
  ApplyNoTextures();
  ApplyOnlyTextures();
}

void Shader::ApplyOnlyTextures() {
  for (auto& pState : m_vTextureStates) ApplyTexture(*pState);
}

void Shader::Apply() {
  ApplyNoBatchParameters();
  CommitBatchParameters();
}

void Shader::CommitTextureToGPU(int nIndex, TextureBase* pTexture) {
  if (nIndex < 0 || nIndex >= TextureStatesCount()) return;
  TextureState& state = *m_vTextureStates[size_t(nIndex)];
  // Has to precede ApplyTexture, which sends the texture the state reports as applied. Cancel sets
  // the transient texture back to null.
  state.SetTransientTexture(pTexture);
  ApplyTexture(state);
}

int Shader::GetVSParameterIndex(const char* szName) const {
  // One buffer holds the uniforms for both the VS and the PS calls, so they share their indices.
  // Without a program the answer is -1, as for an unknown name.
  return m_pShaderResource ? m_pShaderResource->GetParameterBuffer().GetParameterIndex(szName) : -1;
}

int Shader::GetPSParameterIndex(const char* szName) const { return GetVSParameterIndex(szName); }

bool Shader::SetVSParameter(const char* szName, const void* pData, int nLength) {
  // The bytes are uploaded at once, so the program has to be in use, as it is after
  // ApplyNoTextures. False when there is no program or no parameter of that name.
  return m_pShaderResource && m_pShaderResource->GetParameterBuffer().CommiteParameter(szName, pData, nLength);
}

bool Shader::SetVSParameter(int nIndex, const void* pData, int nLength) {
  return m_pShaderResource && m_pShaderResource->GetParameterBuffer().CommiteParameter(nIndex, pData, nLength);
}

bool Shader::SetPSParameter(const char* szName, const void* pData, int nLength) {
  return SetVSParameter(szName, pData, nLength);
}

bool Shader::SetPSParameter(int nIndex, const void* pData, int nLength) {
  return SetVSParameter(nIndex, pData, nLength);
}

// A destroyed shader has no program left: its applications do nothing.
void Shader::CommitBatchParameters() {
  if (m_pShaderResource) m_pShaderResource->GetParameterBuffer().CommitBatchParameters();
}

void Shader::CommitEnvParameters() {
  if (m_pShaderResource) m_pShaderResource->GetParameterBuffer().CommitEnvParameters();
}

void Shader::Commit() {
  CommitEnvParameters();
  CommitBatchParameters();
}

void Shader::Cancel() {
  QV_CHECK_RENDERING_THREAD();
  for (auto& pState : m_vTextureStates) {
    // The restore asks the state for its applied texture, so it has to run before the transient
    // one is cleared.
    RestoreTexture(*pState);
    pState->SetTransientTexture(nullptr);
  }
  for (SamplerState* pState : m_vSamplerStates) RI_RestoreState(*pState);
  if (m_pBlendState) RI_RestoreState(*m_pBlendState);
  if (m_pRasterizerState) RI_RestoreState(*m_pRasterizerState);
  if (m_pDepthStencilState) RI_RestoreState(*m_pDepthStencilState);
}

}  // namespace nsQV
