// One particle, and how a particle follows the system that spawned it.
#pragma once

#include "Core/Math/QvTransform.h"

namespace nsQV {

// Parent affection: 1 drags live particles with the system every update; the larger values are
// bits applied once, at spawn. EPA_IGNORE_SCALE is published but acts nowhere.
enum EParentAffection {
  EPA_IGNORE = 0,
  EPA_PARTICLE_POSITION_ALWAYS = 1,
  EPA_EMMITER_POSITION_ON_INIT = 2,
  EPA_PARTICLE_SPEED_ON_INIT = 4,
  EPA_PARTICLE_ACCELERATION_ON_INIT = 8,
  EPA_PARTICLE_POSITION_ON_INIT = 16,
  EPA_IGNORE_SCALE = 32,
};

// Age = fTotalLife - fLife. The initial fields are what the spawn modules set; the update modules
// derive the current ones from them.
struct ParticleData {
  float fLife;  // remaining, seconds
  float fTotalLife;
  Vec3 vVelocity;
  Vec3 vInitVelocity;
  Vec3 vAcceleration;
  Vec3 vOffset;  // added to the position every update
  Vec3 vPosition;  // drawn
  Vec3 vPrevPosition;
  float fRotation;  // radians
  float fRotateSpeed;
  Color cColor;  // drawn
  Color cInitColor;
  Vec3 vSize;  // drawn
  Vec3 vInitSize;
  QuatTransform tmLocal;  // translation: the position before placement
  QuatTransform tmUV;  // applied to the corner texture coordinates

  float GetAge() const { return fTotalLife - fLife; }

  void Reset() {
    fLife = fTotalLife = 0.0f;
    vVelocity = vInitVelocity = vAcceleration = vOffset = vPosition = vPrevPosition = Vec3::ZERO;
    fRotation = fRotateSpeed = 0.0f;
    cColor = cInitColor = Color::White;
    vSize = vInitSize = Vec3(1.0f, 1.0f, 1.0f);
    tmLocal.MakeIdentity();
    tmUV.MakeIdentity();
  }
};

}  // namespace nsQV
