// What an emitter reads from and asks of the system that owns it. The particle system is the
// owner (it derives from this and forwards to its own members of the same names); emitters see
// nothing else of it, which keeps the two sides of the system/emitter cycle apart.
#pragma once

#include <cstdint>

#include "Core/Math/QvTransform.h"

namespace nsQV {

class DeParticleModuleBase;

class ParticleEmmiterOwner {
 public:
  // World placement: rotation and translation place spawning particles (parent affection).
  virtual const QuatTransform& GetWorldTransform() const = 0;

  // Auto-LOD: squared distance to the camera against the squared range.
  virtual bool AutoLodIsEnabled() const = 0;
  virtual float DistanceCameraSquare() const = 0;
  virtual float GetLodRangeMinSquare() const = 0;
  virtual float GetLodRangeMaxSquare() const = 0;
  virtual float GetInvertLodRange() const = 0;  // 1 / (max^2 - min^2)

  virtual float GetFadeFactor() const = 0;

  // The module at a position of the owner's list, null out of range.
  virtual DeParticleModuleBase* GetModule(uint32_t index) const = 0;
  // A copy of the module appended to the owner's module list (null for a type it cannot copy),
  // and the removal and deletion of one of its modules.
  virtual DeParticleModuleBase* CreateModule(DeParticleModuleBase* module) = 0;
  virtual void DestroyModule(DeParticleModuleBase* module) = 0;

 protected:
  ~ParticleEmmiterOwner() = default;
};

}  // namespace nsQV
