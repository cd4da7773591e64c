#include "ClientEngine/View/RenderTarget.h"

#include <algorithm>
#include <cstdio>

#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/Texture.h"
#include "Core/Base/QvLog.h"
#include "Core/Math/QvMath.h"

namespace nsQV {

std::vector<QvRenderTarget*> g_vRenderTargets;
std::multimap<unsigned long long, QvRenderTarget*> g_mFreeRenderTargets;

namespace {

// The renderer releases the pool at its reset and its shutdown.
const bool s_bHooked = [] {
  g_RendererHooks.ReleaseAllRenderTargets = &Renderer::ReleaseAllRenderTargets;
  return true;
}();

// Render textures are numbered across the process.
int s_nRenderTextureCount = 0;

class DestroyNameCmd final : public TRenderCommand<DestroyNameCmd> {
 public:
  DestroyNameCmd(void (*pfnDestroy)(unsigned), unsigned nName) : m_pfnDestroy(pfnDestroy), m_nName(nName) {}
  void Execute() { m_pfnDestroy(m_nName); }

 private:
  void (*m_pfnDestroy)(unsigned);
  unsigned m_nName;
};

// The render buffer again at the target's size and kind, in one step on the render side: a
// release queued for the rendering thread's next frame would take the new one.
class RebuildRenderBufferCmd final : public TRenderCommand<RebuildRenderBufferCmd> {
 public:
  explicit RebuildRenderBufferCmd(QvRenderTarget* pTarget) : m_pTarget(pTarget) {}
  void Execute() {
    m_pTarget->ReleaseDeviceResourceImpl();
    m_pTarget->InitDeviceResourceImpl();
  }

 private:
  QvRenderTarget* m_pTarget;
};

ETextureType RenderTextureType(ERenderTargetType eType) {
  switch (eType) {
    case RT_RENDERTARGET: case RT_DEPTHSTENCIL: return TT_2D;
    case RT_CUBE_RENDERTARGET: return TT_CUBE;
    default: return TT_UNKNOWN;
  }
}

// A side of 0 stays 0.
uint32_t RoundUpToPowerOfTwo(uint32_t n) { return n == 0 ? 0 : MakePower2(n); }

int MaxSide() { return std::min(kMaxRenderTargetSide, RI_GetMaxRenderTargetSize()); }

}  // namespace

void DestroyNameOnRenderSide(void (*pfnDestroy)(unsigned), unsigned nName) {
  RunOnRenderSide<DestroyNameCmd>(pfnDestroy, nName);
}

QvRenderTarget::~QvRenderTarget() {
  DropTexture();
  if (m_rbo != 0) DestroyNameOnRenderSide(&RI_DestroyRenderBuffer, m_rbo);
}

void QvRenderTarget::DropTexture() {
  TextureBase* pTexture = m_pTexture;
  if (!pTexture) return;
  m_pTexture = nullptr;
  pTexture->Release();
  // Nobody else holds it: the database's own count goes too, or the texture would stay
  // registered and be rebuilt by every reset until shutdown.
  if (pTexture->GetRefCount() == 0 && !pTexture->IsPendingRelease()) pTexture->Release();
}

bool QvRenderTarget::Create(int nWidth, int nHeight, EFormat eFormat, ERenderTargetType eType, bool bRTT) {
  const int nMax = MaxSide();
  if (nWidth < 0 || nHeight < 0 || nWidth > nMax || nHeight > nMax) {
    WriteLog("ClientError", "Render target of %d x %d refused: sides run from 0 to %d", nWidth, nHeight, nMax);
    return false;
  }
  DropTexture();
  const bool bHadBuffer = m_bInitialized && !m_bRTT;
  const bool bChanged = nWidth != m_width || nHeight != m_height || eFormat != m_format || eType != m_eRTType;
  m_width = nWidth;
  m_height = nHeight;
  m_format = eFormat;
  m_eRTType = eType;
  m_bRTT = bRTT;
  if (bHadBuffer && !bRTT) {
    if (bChanged) RunOnRenderSide<RebuildRenderBufferCmd>(this);
    return true;
  }
  // A render texture's mark stands for no GPU object of the target's own.
  if (bHadBuffer) ReleaseRenderResource(false);
  else m_bInitialized = false;
  if (!bRTT) {
    InitRenderResource();
    return true;
  }
  const ETextureType eTexType = RenderTextureType(eType);
  char szName[96];
  std::snprintf(szName, sizeof(szName), "__RTT %d w:%d h:%d f:%d t:%d r:%d", s_nRenderTextureCount++, nWidth, nHeight,
                int(eFormat), int(eTexType), int(eType));
  Texture2D* pTexture = ResourceDatabase::CreateRenderTexture(TName(szName), unsigned(nWidth), unsigned(nHeight),
                                                              eFormat, 0, eTexType, eType);
  if (!pTexture) return false;
  pTexture->InitRenderResource();
  pTexture->AddRef();
  m_pTexture = pTexture;
  // The texture is the surface: the target has no render buffer of its own to make.
  m_bInitialized = true;
  return true;
}

void QvRenderTarget::OnRelease() { DropTexture(); }

void QvRenderTarget::InitDeviceResourceImpl() {
  AddNDMResource(this);
  m_rbo = RI_CreateRenderBuffer(m_width, m_height, m_format, m_eRTType);
}

void QvRenderTarget::ReleaseDeviceResourceImpl() {
  RemoveNDMResource(this);
  if (m_rbo != 0) RI_DestroyRenderBuffer(m_rbo);
  m_rbo = 0;
}

unsigned long long RenderTargetKey(unsigned nWidth, unsigned nHeight, EFormat eFormat, ERenderTargetType eType,
                                   bool bRTT) {
  return (static_cast<unsigned long long>(nWidth & 0xFFFFu) << 48) |
         (static_cast<unsigned long long>(nHeight & 0xFFFFu) << 32) |
         (static_cast<unsigned long long>(uint32_t(eFormat) & 0xFFFFu) << 16) |
         (static_cast<unsigned long long>(uint32_t(eType) & 0xFFu) << 8) | (bRTT ? 1u : 0u);
}

QvRenderTarget* Renderer::RequireRenderTarget(unsigned short nWidth, unsigned short nHeight, EFormat eFormat,
                                              ERenderTargetType eType, bool bRTT) {
  const uint32_t w = RoundUpToPowerOfTwo(nWidth), h = RoundUpToPowerOfTwo(nHeight);
  const int nMax = MaxSide();
  // Out-of-range kinds would share keys with others.
  if (w > uint32_t(nMax) || h > uint32_t(nMax) || eFormat < DEFMT_UNKNOWN || eFormat >= DEFMT_COUNT ||
      eType < RT_RENDERTARGET || eType > RT_NONE) {
    WriteLog("ClientError", "No render target of %u x %u, format %d, type %d: sides run to %d", w, h, int(eFormat),
             int(eType), nMax);
    return nullptr;
  }
  const unsigned long long key = RenderTargetKey(w, h, eFormat, eType, bRTT);
  auto it = g_mFreeRenderTargets.find(key);
  if (it != g_mFreeRenderTargets.end()) {
    QvRenderTarget* pTarget = it->second;
    g_mFreeRenderTargets.erase(it);
    return pTarget;
  }
  QvRenderTarget* pTarget = new QvRenderTarget(key);
  if (!pTarget->Create(int(w), int(h), eFormat, eType, bRTT)) {
    WriteLog("ClientError", "Failed to create a render target of %u x %u, format %d, type %d", w, h, int(eFormat),
             int(eType));
    pTarget->Release();
    return nullptr;
  }
  g_vRenderTargets.push_back(pTarget);
  return pTarget;
}

void Renderer::RecycleRenderTarget(QvRenderTarget* pTarget) {
  // Only the pool's own targets, once each: anything else could be handed out after it is gone,
  // or to two borrowers at once.
  if (!pTarget || std::find(g_vRenderTargets.begin(), g_vRenderTargets.end(), pTarget) == g_vRenderTargets.end())
    return;
  auto range = g_mFreeRenderTargets.equal_range(pTarget->m_id);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == pTarget) return;
  }
  g_mFreeRenderTargets.emplace(pTarget->m_id, pTarget);
}

void Renderer::ReleaseAllRenderTargets() {
  std::vector<QvRenderTarget*> targets;
  targets.swap(g_vRenderTargets);
  g_mFreeRenderTargets.clear();
  for (QvRenderTarget* pTarget : targets) {
    if (g_pCurSceneRT == pTarget) g_pCurSceneRT = nullptr;
    pTarget->Release();
  }
}

QvRenderTarget* Renderer::GetCurSceneRT() { return g_pCurSceneRT; }
void Renderer::SetCurSceneRT(QvRenderTarget* pTarget) { g_pCurSceneRT = pTarget; }

}  // namespace nsQV
