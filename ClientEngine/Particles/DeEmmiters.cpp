/*
 * Gives the sprite emitter its motion, LOD and spawn-time placement, and the trail emitter its
 * ordered list of nodes. Sprites are integrated right after the base update has aged and spawned
 * particles. The trail's spawn and perish callbacks only record indices and follow points during
 * that update, and LinkNodes then folds the records into the order array. Destroy drops the
 * trail's arrays together with the counters that describe them.
 */
#include "ClientEngine/Particles/DeEmmiters.h"

#include <cstring>

#include "ClientEngine/Particles/ParticleModule.h"

namespace nsQV {

DeEmmiterSprite::DeEmmiterSprite(ParticleEmmiterOwner* system, float minDuration, float maxDuration,
                                 bool randomDuration, bool randomDurationPerLoop)
    : ParticleEmmiterBase(system, minDuration, maxDuration, randomDuration, randomDurationPerLoop) {
  m_eEmmiterType = EMMITER_SPRITE;
}

DeEmmiterSprite::DeEmmiterSprite(const DeEmmiterSprite& src) : ParticleEmmiterBase(src) {
  m_eEmmiterType = EMMITER_SPRITE;
  m_eTopology = PT_TRIANGLES;
}

void DeEmmiterSprite::Update(float dt) {
  ParticleEmmiterBase::Update(dt);
  const QuatTransform& world = m_pSystem->GetWorldTransform();
  const Matrix3 rotation(world.rotate);
  // An equality test, not a bit test: affection 5 (1 | 4) turns the initial velocity at spawn but
  // does not follow the system.
  const bool follow = m_nParentAffection == EPA_PARTICLE_POSITION_ALWAYS;
  for (int i = m_nActiveParticleCount - 1; i >= 0; --i) {
    ParticleData& p = GetLiveParticle(i);
    // Velocity is stepped before position, so from rest with acceleration 10 and dt 0.1 the
    // particle has speed 1 and has already moved 0.1.
    p.vVelocity += p.vAcceleration * dt;
    p.tmLocal.trans += p.vVelocity * dt;
    // Only affection 1 follows the system; its scale is ignored.
    p.vPosition = follow ? rotation * p.tmLocal.trans + world.trans + p.vOffset : p.tmLocal.trans + p.vOffset;
    p.fRotation += p.fRotateSpeed * dt;
  }
}

void DeEmmiterSprite::CalculateCurrentLod() {
  if (!m_pSystem->AutoLodIsEnabled()) {
    m_fLod = 1.0f;
    return;
  }
  // Distances stay squared to avoid a root, so the fade is linear in squared distance.
  // GetInvertLodRange has to be the reciprocal of the difference of the two squares for the fade
  // to meet 0 at the far bound.
  const float d2 = m_pSystem->DistanceCameraSquare();
  const float min2 = m_pSystem->GetLodRangeMinSquare();
  if (d2 > m_pSystem->GetLodRangeMaxSquare())
    m_fLod = 0.0f;
  else if (d2 >= min2)
    m_fLod = 1.0f - (d2 - min2) * m_pSystem->GetInvertLodRange();
  else
    m_fLod = 1.0f;
}

void DeEmmiterSprite::OnInitParticle(uint32_t, ParticleData& p) {
  if (m_nParentAffection <= EPA_PARTICLE_POSITION_ALWAYS) return;
  const QuatTransform& world = m_pSystem->GetWorldTransform();
  const Quat& q = world.rotate;
  // The current velocity, copied from the initial one by the spawn modules, is not turned.
  if (m_nParentAffection & EPA_EMMITER_POSITION_ON_INIT) p.tmLocal.trans = q * p.tmLocal.trans;
  if (m_nParentAffection & EPA_PARTICLE_SPEED_ON_INIT) p.vInitVelocity = q * p.vInitVelocity;
  if (m_nParentAffection & EPA_PARTICLE_ACCELERATION_ON_INIT) p.vAcceleration = q * p.vAcceleration;
  if (m_nParentAffection & EPA_PARTICLE_POSITION_ON_INIT) {
    // With both position bits set (2 | 16 = 18) the offset was already turned above, and a second
    // turn would rotate it twice. The turn must come before the world translation is added.
    if (!(m_nParentAffection & EPA_EMMITER_POSITION_ON_INIT)) p.tmLocal.trans = q * p.tmLocal.trans;
    p.tmLocal.trans += world.trans;
    p.tmLocal.rotate = q;
  }
}

DeEmmiterTrail::DeEmmiterTrail(ParticleEmmiterOwner* system, float minDuration, float maxDuration,
                               bool randomDuration, bool randomDurationPerLoop)
    : ParticleEmmiterBase(system, minDuration, maxDuration, randomDuration, randomDurationPerLoop) {
  m_eEmmiterType = EMMITER_TRAIL;
  m_nScreenAlignType = 2;
  m_eTopology = PT_TRIANGLE_STRIP;
}

DeEmmiterTrail::DeEmmiterTrail(const DeEmmiterTrail& src) : ParticleEmmiterBase(src) {
  m_eEmmiterType = EMMITER_TRAIL;
  m_nScreenAlignType = 2;
  m_eTopology = PT_TRIANGLE_STRIP;
  // Virtual calls made while the base is being copied do not reach the trail's AddModule, so the
  // list is scanned here and both pointers come from this emitter's own modules, not from src.
  for (DeParticleModuleBase* module : m_vUpdateModules) TakeOverUVModule(module);
}

DeEmmiterTrail::~DeEmmiterTrail() { DeEmmiterTrail::Destroy(); }

void DeEmmiterTrail::Create() {
  ParticleEmmiterBase::Create();
  m_pFollowPoints.reset(m_nMaxParticles ? new Vec3[2 * m_nMaxParticles] : nullptr);
  m_pTrailOrder.reset(m_nMaxParticles ? new uint16_t[m_nMaxParticles]() : nullptr);
  m_pNewNodes.reset(m_nMaxParticles ? new uint16_t[m_nMaxParticles] : nullptr);
  // The trailing parentheses start the flags at false; OnParticlePerish asserts that, and
  // LinkNodes would otherwise drop living nodes.
  m_pDied.reset(m_nMaxParticles ? new bool[m_nMaxParticles]() : nullptr);
}

void DeEmmiterTrail::Destroy() {
  m_pFollowPoints.reset();
  m_pTrailOrder.reset();
  // The counts are cleared with the arrays, so births and deaths still pending cannot be applied
  // to arrays made by a later Create.
  m_nCurActiveParticleCount = 0;
  m_pNewNodes.reset();
  m_nNewNodes = 0;
  m_pDied.reset();
  m_nDied = 0;
  ParticleEmmiterBase::Destroy();
}

void DeEmmiterTrail::TakeOverUVModule(DeParticleModuleBase* module) {
  if (!module) return;
  if (module->GetType() == PM_SUB_IMAGE) {
    m_pSubImage = static_cast<DeEM_SubImage*>(module);
    module->Enable(false);
  } else if (module->GetType() == PM_UV_ANIMATION) {
    m_pUvAnimation = static_cast<DeEM_UvAnimation*>(module);
    module->Enable(false);
  }
}

void DeEmmiterTrail::AddModule(DeParticleModuleBase* module) {
  ParticleEmmiterBase::AddModule(module);
  TakeOverUVModule(module);
}

void DeEmmiterTrail::DelModule(DeParticleModuleBase* module) {
  // Forgotten before the base removes the module, so the trail keeps no pointer to a module it no
  // longer has.
  if (module && module == m_pSubImage) m_pSubImage = nullptr;
  if (module && module == m_pUvAnimation) m_pUvAnimation = nullptr;
  ParticleEmmiterBase::DelModule(module);
}

void DeEmmiterTrail::Reset() {
  ParticleEmmiterBase::Reset();
  Destroy();
  Create();
}

void DeEmmiterTrail::Update(float dt) {
  ParticleEmmiterBase::Update(dt);
  LinkNodes();
}

void DeEmmiterTrail::OnParticleSpawn(uint32_t index) {
  QV_ASSERT(m_nNewNodes < m_nMaxParticles);
  // Indices are kept in 16 bits, so the pool must not exceed 65536 particles.
  m_pNewNodes[m_nNewNodes++] = uint16_t(index);
  // Particle 3 owns slots 6 and 7.
  m_pFollowPoints[2 * index] = m_vFollowA;
  m_pFollowPoints[2 * index + 1] = m_vFollowB;
}

void DeEmmiterTrail::OnParticlePerish(uint32_t index) {
  // Ageing comes before spawning, so a node dies linked, at most once an update.
  QV_ASSERT(!m_pDied[index]);
  m_pDied[index] = true;
  ++m_nDied;
  m_pFollowPoints[2 * index] = Vec3::ZERO;
  m_pFollowPoints[2 * index + 1] = Vec3::ZERO;
}

void DeEmmiterTrail::LinkNodes() {
  // Also covers an emitter with no particles, whose arrays are null.
  if (m_nNewNodes == 0 && m_nDied == 0) return;
  uint16_t* order = m_pTrailOrder.get();
  uint32_t kept = 0;
  // Take the order 5, 2, 7 where 2 dies and then 4 and a reborn 2 spawn. This pass keeps 5, 7 and
  // clears the flag of 2; the kept nodes then shift by two, and the newborn go in reversed, giving
  // 2, 4, 5, 7.
  for (int i = 0; i < m_nCurActiveParticleCount; ++i) {
    const uint16_t index = order[i];
    if (m_pDied[index])
      m_pDied[index] = false;  // a node born again in this update is among the new ones
    else
      order[kept++] = index;
  }
  // Each recorded death must have been found in the order; one that was not would leave its flag
  // set for a later update.
  QV_ASSERT(kept + m_nDied == uint32_t(m_nCurActiveParticleCount) && kept + m_nNewNodes <= m_nMaxParticles);
  // The ranges can overlap, which memcpy does not allow.
  std::memmove(order + m_nNewNodes, order, sizeof(uint16_t) * kept);
  for (uint32_t i = 0; i < m_nNewNodes; ++i) order[i] = m_pNewNodes[m_nNewNodes - 1 - i];
  m_nCurActiveParticleCount = int(kept + m_nNewNodes);
  m_nNewNodes = 0;
  m_nDied = 0;
}

}  // namespace nsQV
