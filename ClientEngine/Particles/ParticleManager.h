// The particle service: launches effects by resource id at a placement, keeps finished launched
// instances in a pool by id for reuse (oldest first), parents launched effects that were given
// no parent, and holds the global particle time scale. The client start makes it (Initialize),
// ticks the launched-particles root every frame, and at stop calls Uninitialize and deletes it.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "ClientEngine/Particles/DeTSingleton.h"
#include "Core/Base/QvNameTemplate.h"
#include "Core/Math/QvTransform.h"

namespace nsQV {

class ParticleSystem;
class QvTransformComponent;

// The parent of launched effects given no parent: a plain transform component made by the
// manager.
extern QvTransformComponent* g_pLaunchedParticleRoot;

class ParticleManager : public DeTSingleton<ParticleManager> {
 public:
  ParticleManager();
  ~ParticleManager();

  bool Initialize();
  // Destroys the root (its children are detached, not destroyed) and every managed system.
  void Uninitialize();

  // A pooled or new managed instance placed at tm under parent (or the root), playing and
  // visible; null when the effect cannot be loaded.
  ParticleSystem* LaunchParticle(const TName& id, const QuatTransform& tm, QvTransformComponent* pParent);
  // The oldest pooled instance of the id as it is, else a new managed clone of the resource.
  ParticleSystem* ReuseParticle(const TName& id);
  // A finished managed system: detached, then pooled under its resource id.
  void AddFreeResource(ParticleSystem* pSystem);
  // A system already in the list is not added again.
  void _AddFreeResource(const TName& id, ParticleSystem* pSystem);
  ParticleSystem* _PopFreeResource(const TName& id);
  void TickNoParentLaunchedParticles();

  bool IsEnable() const { return m_bEnable; }
  void SetTickSpeed(float f) { m_fTickSpeed = f; }
  float GetTickSpeed() const { return m_fTickSpeed; }

  // A system that is going leaves both lists.
  void Forget(ParticleSystem* pSystem);

  const std::vector<ParticleSystem*>& GetAllParticles() const { return m_lAllParticles; }
  // The pooled systems under id, oldest first.
  size_t GetFreeCount(const TName& id) const;

 private:
  std::vector<ParticleSystem*> m_lAllParticles;
  std::map<TName, std::list<ParticleSystem*>> m_mFreeParticles;
  bool m_bEnable = true;
  float m_fTickSpeed = 1.0f;
};

}  // namespace nsQV
