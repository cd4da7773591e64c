// The three emitter kinds. Sprites move by velocity and acceleration and face the camera; a trail
// is a ribbon through the follow-point pairs its nodes captured at spawn and has no motion of its
// own; a beam is simulated and never drawn.
#pragma once

#include "ClientEngine/Particles/ParticleEmmiter.h"

namespace nsQV {

class DeEM_SubImage;
class DeEM_UvAnimation;

class DeEmmiterSprite : public ParticleEmmiterBase {
 public:
  DeEmmiterSprite(ParticleEmmiterOwner* system, float minDuration, float maxDuration,
                  bool randomDuration, bool randomDurationPerLoop);
  DeEmmiterSprite(const DeEmmiterSprite& src);  // type 0 and triangle lists, whatever src says

  // The base update, then motion of every live particle.
  void Update(float dt) override;
  // From the system's camera distance when its auto-LOD is on.
  void CalculateCurrentLod() override;
  // The spawn-time parent-affection bits.
  void OnInitParticle(uint32_t index, ParticleData& particle) override;
};

class DeEmmiterBeam : public ParticleEmmiterBase {
 public:
  DeEmmiterBeam(ParticleEmmiterOwner* system, float minDuration, float maxDuration,
                bool randomDuration, bool randomDurationPerLoop)
      : ParticleEmmiterBase(system, minDuration, maxDuration, randomDuration, randomDurationPerLoop) {
    m_eEmmiterType = EMMITER_BEAM;
  }
  DeEmmiterBeam(const DeEmmiterBeam& src) = default;
};

class DeEmmiterTrail : public ParticleEmmiterBase {
 public:
  DeEmmiterTrail(ParticleEmmiterOwner* system, float minDuration, float maxDuration,
                 bool randomDuration, bool randomDurationPerLoop);
  // Screen alignment 2 and triangle strips whatever src says; takes over its sub-image and UV
  // animation modules as AddModule does.
  DeEmmiterTrail(const DeEmmiterTrail& src);
  ~DeEmmiterTrail() override;

  void Create() override;
  void Destroy() override;
  // A sub-image or UV-animation module is remembered and switched off: the trail runs it once
  // per frame at its total time instead of per particle.
  void AddModule(DeParticleModuleBase* module) override;
  void DelModule(DeParticleModuleBase* module) override;
  // Always reallocates, so every node goes.
  void Reset() override;
  // The base update, then the order array takes in the update's births and deaths at once.
  void Update(float dt) override;
  // The new node captures the follow points; after the update it stands first in the order
  // array, before the nodes spawned earlier.
  void OnParticleSpawn(uint32_t index) override;
  // The dying node's follow points are zeroed; after the update it has left the order array
  // wherever it stood, so the order stays exact when lives differ.
  void OnParticlePerish(uint32_t index) override;

  // The pair of points the next spawned nodes capture.
  void SetFollowPostion(const Vec3& a, const Vec3& b) {
    m_vFollowA = a;
    m_vFollowB = b;
  }

  int GetNodeCount() const { return m_nCurActiveParticleCount; }
  const uint16_t* GetTrailOrder() const { return m_pTrailOrder.get(); }  // newest first
  const Vec3* GetFollowPoints(uint32_t index) const { return &m_pFollowPoints[2 * index]; }
  DeEM_SubImage* GetSubImage() const { return m_pSubImage; }
  DeEM_UvAnimation* GetUvAnimation() const { return m_pUvAnimation; }

  Transform m_UVTransform;

 private:
  void TakeOverUVModule(DeParticleModuleBase* module);
  // Drops the nodes that died and puts the newborn first, newest first: one pass over the order
  // per update, where moving it for every node would grow with the square of a large batch.
  void LinkNodes();

  std::unique_ptr<Vec3[]> m_pFollowPoints;  // two per particle index
  std::unique_ptr<uint16_t[]> m_pTrailOrder;
  int m_nCurActiveParticleCount = 0;
  std::unique_ptr<uint16_t[]> m_pNewNodes;  // spawned in this update, in spawn order
  uint32_t m_nNewNodes = 0;
  std::unique_ptr<bool[]> m_pDied;  // by particle index: died in this update
  uint32_t m_nDied = 0;
  Vec3 m_vFollowA = Vec3::ZERO;
  Vec3 m_vFollowB = Vec3::ZERO;
  DeEM_SubImage* m_pSubImage = nullptr;
  DeEM_UvAnimation* m_pUvAnimation = nullptr;
};

}  // namespace nsQV
