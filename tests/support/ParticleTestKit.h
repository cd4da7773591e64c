// Particle emitters without a particle system: an owner that keeps its modules in a list as a
// system does, a world placement and LOD settings a test sets directly, and constants for the
// distributions.
#pragma once

#include <vector>

#include "ClientEngine/Particles/ParticleEmmiterOwner.h"
#include "ClientEngine/Particles/ParticleModule.h"

namespace nsQV {

class TestParticleOwner : public ParticleEmmiterOwner {
 public:
  ~TestParticleOwner();

  const QuatTransform& GetWorldTransform() const override { return world; }
  bool AutoLodIsEnabled() const override { return autoLod; }
  float DistanceCameraSquare() const override { return distanceSquare; }
  float GetLodRangeMinSquare() const override { return lodMin * lodMin; }
  float GetLodRangeMaxSquare() const override { return lodMax * lodMax; }
  float GetInvertLodRange() const override { return 1.0f / (lodMax * lodMax - lodMin * lodMin); }
  float GetFadeFactor() const override { return fade; }
  DeParticleModuleBase* GetModule(uint32_t index) const override {
    return index < modules.size() ? modules[index] : nullptr;
  }
  DeParticleModuleBase* CreateModule(DeParticleModuleBase* module) override;
  void DestroyModule(DeParticleModuleBase* module) override;

  // A new module of the type in the list, as the system's CreateModule (type) makes it.
  DeParticleModuleBase* NewModule(int type);
  template <class M>
  M* New() {
    return static_cast<M*>(NewModule(M().GetType()));
  }

  QuatTransform world;
  bool autoLod = false;
  float distanceSquare = 0.0f, lodMin = 0.0f, lodMax = 100.0f;
  float fade = 1.0f;
  std::vector<DeParticleModuleBase*> modules;
  int destroyed = 0;
};

// Constants whose bounds are their value too, as a file's float constants are.
Distribution<float>* ConstFloat(float value, const char* name = "Const");
Distribution<Vec3>* ConstVec3(const Vec3& value, const char* name = "Const");
// A curve of (time, value) keys of one mode.
Distribution<float>* CurveFloat(std::initializer_list<std::pair<float, float>> keys, int mode = 0);
Distribution<Vec3>* CurveVec3(std::initializer_list<std::pair<float, Vec3>> keys, int mode = 0);

}  // namespace nsQV
