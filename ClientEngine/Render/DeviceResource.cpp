#include "ClientEngine/Render/DeviceResource.h"

#include <algorithm>
#include <vector>

#include "ClientEngine/Render/RenderCommands.h"

namespace nsQV {

namespace {

// Main thread: resources whose last reference went, one list per frame parity.
std::vector<QvDeviceResource*> g_qPendingReleaseResources[2];
uint8_t g_nCurFrameIndex = 1;
// Render side: GPU objects the rendering thread releases at its next frame command, and the
// resources a device reset releases and rebuilds.
std::vector<QvDeviceResource*> g_lPendingReleaseDevciceResources;
std::vector<QvDeviceResource*> g_lNDMResources;

bool IsMainThread() { return OS_GetCurrentThreadID() == g_nMainThreadID; }
bool IsRenderingThread() { return OS_GetCurrentThreadID() == g_nRenderingThreadID; }

void Erase(std::vector<QvDeviceResource*>& list, const QvDeviceResource* pResource) {
  list.erase(std::remove(list.begin(), list.end(), pResource), list.end());
}

class InitDeviceResourceCmd final : public TRenderCommand<InitDeviceResourceCmd> {
 public:
  explicit InitDeviceResourceCmd(QvDeviceResource* pResource) : m_pResource(pResource) {}
  void Execute() { m_pResource->InitDeviceResourceImpl(); }

 private:
  QvDeviceResource* m_pResource;
};

// Built on the render side it releases at once; built on the main thread it hands the resource
// to the rendering thread's next frame command.
class ReleaseDeviceResourceCmd final : public TRenderCommand<ReleaseDeviceResourceCmd> {
 public:
  explicit ReleaseDeviceResourceCmd(QvDeviceResource* pResource) : m_pResource(pResource) {
    if (IsRenderingThread()) {
      m_pResource->ReleaseDeviceResourceImpl();
      m_pResource = nullptr;
    }
  }
  void Execute() {
    if (m_pResource) g_lPendingReleaseDevciceResources.push_back(m_pResource);
  }

 private:
  QvDeviceResource* m_pResource;
};

// A resource deleted without going through Release leaves no pointer on the render side's lists.
class ForgetDeviceResourceCmd final : public TRenderCommand<ForgetDeviceResourceCmd> {
 public:
  explicit ForgetDeviceResourceCmd(const QvDeviceResource* pResource) : m_pResource(pResource) {}
  void Execute() {
    Erase(g_lPendingReleaseDevciceResources, m_pResource);
    Erase(g_lNDMResources, m_pResource);
  }

 private:
  const QvDeviceResource* m_pResource;
};

}  // namespace

QvDeviceResource::~QvDeviceResource() {
  if (m_bPendingRelease) {
    Erase(g_qPendingReleaseResources[0], this);
    Erase(g_qPendingReleaseResources[1], this);
  }
  RunOnRenderSide<ForgetDeviceResourceCmd>(this);
}

void QvDeviceResource::Release() {
  if (GetRefCount() != 0) {
    DecreaseRef();
    return;
  }
  if (m_bPendingRelease) return;
  OnRelease();
  ReleaseRenderResource(false);
  if (IsMainThread()) {
    m_bPendingRelease = true;
    g_qPendingReleaseResources[g_nCurFrameIndex & 1].push_back(this);
  } else {
    delete this;
  }
}

void QvDeviceResource::InitRenderResource() {
  if (m_bInitialized) return;
  RunOnRenderSide<InitDeviceResourceCmd>(this);
  m_bInitialized = true;
}

void QvDeviceResource::ReleaseRenderResource(bool bWait) {
  if (!m_bInitialized) return;
  RunOnRenderSide<ReleaseDeviceResourceCmd>(this);
  if (bWait && IsMainThread()) {
    g_renderCommandFence.BeginFence();
    g_renderCommandFence.Wait(0);
  }
  m_bInitialized = false;
}

void QvDeviceResource::ReleaseAllPreFramePendingResources() {
  QV_CHECK_MAIN_THREAD();
  const uint8_t nOther = (g_nCurFrameIndex & 1) ^ 1;
  // Destructors may release further resources: those go to the current parity's list.
  std::vector<QvDeviceResource*> doomed;
  doomed.swap(g_qPendingReleaseResources[nOther]);
  for (QvDeviceResource* pResource : doomed) {
    if (!pResource) continue;
    pResource->m_bPendingRelease = false;
    delete pResource;
  }
  doomed.clear();
  if (g_qPendingReleaseResources[nOther].empty()) g_qPendingReleaseResources[nOther].swap(doomed);
  g_nCurFrameIndex = nOther;
}

void QvDeviceResource::ReleasePendingDeviceResources() {
  QV_CHECK_RENDERING_THREAD();
  std::vector<QvDeviceResource*> pending;
  pending.swap(g_lPendingReleaseDevciceResources);
  for (QvDeviceResource* pResource : pending) pResource->ReleaseDeviceResourceImpl();
}

bool QvDeviceResource::HasPendingReleaseResource() {
  return !g_qPendingReleaseResources[0].empty() || !g_qPendingReleaseResources[1].empty();
}

void QvDeviceResource::AddNDMResource(QvDeviceResource* pResource) { g_lNDMResources.push_back(pResource); }

void QvDeviceResource::RemoveNDMResource(QvDeviceResource* pResource) { Erase(g_lNDMResources, pResource); }

bool QvDeviceResource::IsNDMResource(const QvDeviceResource* pResource) {
  return std::find(g_lNDMResources.begin(), g_lNDMResources.end(), pResource) != g_lNDMResources.end();
}

void QvDeviceResource::ReleaseAllNDMResources() {
  QV_CHECK_RENDERING_THREAD();
  // Walk a copy: a member that fails to take itself off the list cannot hold the reset up.
  const std::vector<QvDeviceResource*> members = g_lNDMResources;
  for (QvDeviceResource* pResource : members) pResource->ReleaseDeviceResourceImpl();
  g_lNDMResources = members;
}

void QvDeviceResource::RecreateAllNDMResources() {
  QV_CHECK_RENDERING_THREAD();
  std::vector<QvDeviceResource*> members;
  members.swap(g_lNDMResources);
  for (QvDeviceResource* pResource : members) pResource->InitDeviceResourceImpl();
}

}  // namespace nsQV
