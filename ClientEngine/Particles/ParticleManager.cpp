/*
 * Hands out particle systems by resource id, taking a pooled one if it can and otherwise cloning
 * the loaded resource. Each clone is recorded in m_lAllParticles and stays there while it plays
 * and while it waits in m_mFreeParticles, until Forget or Uninitialize. The launched-particles
 * root is made in the constructor and is null after Uninitialize, so the code that uses it later
 * checks for that.
 */
#include "ClientEngine/Particles/ParticleManager.h"

#include <algorithm>

#include "ClientEngine/Particles/ParticleResource.h"
#include "ClientEngine/Particles/ParticleSystem.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

QvTransformComponent* g_pLaunchedParticleRoot = nullptr;

ParticleManager::ParticleManager() {
  g_pLaunchedParticleRoot =
      static_cast<QvTransformComponent*>(CreateObject(QvTransformComponent::StaticGetNativeClassName()));
}

ParticleManager::~ParticleManager() = default;

bool ParticleManager::Initialize() {
  WriteLog("ClientInfo", "Initialize the particle system manager success!");
  return true;
}

void ParticleManager::Uninitialize() {
  DestroyObject(g_pLaunchedParticleRoot);
  g_pLaunchedParticleRoot = nullptr;
  // Emptied first: a system going now finds nothing of itself left to take out.
  std::vector<ParticleSystem*> all;
  // The loop below walks a local vector, so a Forget call made during destruction cannot
  // invalidate its iterator.
  all.swap(m_lAllParticles);
  m_mFreeParticles.clear();
  for (ParticleSystem* pSystem : all) DestroyObject(pSystem);
}

// A pooled instance comes back as it was left, so placement, parent affection, loop timing and
// visibility are all set again on each launch.
ParticleSystem* ParticleManager::LaunchParticle(const TName& id, const QuatTransform& tm,
                                                QvTransformComponent* pParent) {
  ParticleSystem* pSystem = ReuseParticle(id);
  if (!pSystem) return nullptr;
  pSystem->m_tmLocal = tm;
  pSystem->SetParentAffection(EPA_PARTICLE_POSITION_ON_INIT);
  if (QvTransformComponent* pHolder = pParent ? pParent : g_pLaunchedParticleRoot) pHolder->Attach(pSystem);
  pSystem->ForcePlay();
  pSystem->SetVisible(true);
  return pSystem;
}

ParticleSystem* ParticleManager::ReuseParticle(const TName& id) {
  if (ParticleSystem* pPooled = _PopFreeResource(id)) return pPooled;
  ParticleResource* pResource = nullptr;
  if (!ResourceDatabase::LoadParticle(id, pResource) || !pResource) return nullptr;
  ParticleSystem* pSystem = pResource->CreateParticleSystem();
  if (!pSystem) return nullptr;
  pSystem->SetManageMode(1);
  m_lAllParticles.push_back(pSystem);
  return pSystem;
}

void ParticleManager::AddFreeResource(ParticleSystem* pSystem) {
  if (!pSystem) return;
  pSystem->ClearRelation();
  if (ParticleResource* pResource = pSystem->GetParticleResource())
    _AddFreeResource(pResource->GetResourceID(), pSystem);
}

void ParticleManager::_AddFreeResource(const TName& id, ParticleSystem* pSystem) {
  if (!pSystem) return;
  std::list<ParticleSystem*>& pool = m_mFreeParticles[id];
  // A system listed twice would be handed to two launches at once.
  if (std::find(pool.begin(), pool.end(), pSystem) == pool.end()) pool.push_back(pSystem);
}

ParticleSystem* ParticleManager::_PopFreeResource(const TName& id) {
  auto it = m_mFreeParticles.find(id);
  if (it == m_mFreeParticles.end()) return nullptr;
  // A system a script destroyed while pooled is on its way out: it is not handed out again.
  while (!it->second.empty()) {
    // With a pool of A and B where A is pending destruction, A is dropped from the pool and B
    // returned.
    ParticleSystem* pSystem = it->second.front();
    it->second.pop_front();
    if (!pSystem->IsPendingDestroy()) return pSystem;
  }
  return nullptr;
}

void ParticleManager::TickNoParentLaunchedParticles() {
  if (g_pLaunchedParticleRoot) g_pLaunchedParticleRoot->Tick();
}

void ParticleManager::Forget(ParticleSystem* pSystem) {
  m_lAllParticles.erase(std::remove(m_lAllParticles.begin(), m_lAllParticles.end(), pSystem), m_lAllParticles.end());
  // The id is not known here, so each pool is searched. Only pointers are compared; the system
  // itself is not read.
  for (auto& entry : m_mFreeParticles) entry.second.remove(pSystem);
}

size_t ParticleManager::GetFreeCount(const TName& id) const {
  auto it = m_mFreeParticles.find(id);
  return it == m_mFreeParticles.end() ? 0 : it->second.size();
}

}  // namespace nsQV
