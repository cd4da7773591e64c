// Particle benchmarks (and the particle fuzz harness) run emitters without a system: an owner
// with nothing to place or fade, and constant distributions.
#pragma once

#include "ClientEngine/Particles/Distribution.h"
#include "ClientEngine/Particles/ParticleEmmiterOwner.h"
#include "ClientEngine/Particles/ParticleModule.h"

namespace qvbench {

class BenchOwner : public nsQV::ParticleEmmiterOwner {
 public:
  const nsQV::QuatTransform& GetWorldTransform() const override { return m_World; }
  bool AutoLodIsEnabled() const override { return false; }
  float DistanceCameraSquare() const override { return 0.0f; }
  float GetLodRangeMinSquare() const override { return 0.0f; }
  float GetLodRangeMaxSquare() const override { return 1.0f; }
  float GetInvertLodRange() const override { return 1.0f; }
  float GetFadeFactor() const override { return 1.0f; }
  nsQV::DeParticleModuleBase* GetModule(uint32_t) const override { return nullptr; }
  nsQV::DeParticleModuleBase* CreateModule(nsQV::DeParticleModuleBase*) override { return nullptr; }
  void DestroyModule(nsQV::DeParticleModuleBase* module) override { delete module; }

 private:
  nsQV::QuatTransform m_World;
};

inline nsQV::Distribution<float>* Constant(float v) {
  auto* distri = new nsQV::DeDistributionConstFloat("Const");
  distri->m_Value = distri->m_Max = distri->m_Min = v;
  return distri;
}

}  // namespace qvbench
