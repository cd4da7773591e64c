// Animations built in code for the skeletal-animation tests, their file bytes as the engine's
// writer makes them, and a component stand-in that holds bones by name.
#pragma once

#include <string>
#include <vector>

#include "ClientEngine/Skin/AnimSequenceOwner.h"
#include "ClientEngine/Skin/SkelAnimation.h"

namespace qvtest {

struct STrackKeys {
  const char* szName;
  std::vector<nsQV::Vec3> vTrans;
  std::vector<nsQV::Quat> vRotate;
};

// An unregistered animation (the caller releases it); every track has one key per key time.
nsQV::SkelAnimation* NewAnimation(float fDuration, const std::vector<float>& vTimes,
                                  const std::vector<STrackKeys>& vTracks);
// A 2-bone chain over 1 s with keys at 0, 0.5 and 1: "Root" moves along x (0, 1, 2), "Tip" turns
// about z by 0, 90 and 180 degrees, and "Nobody" matches no bone of the test skeletons.
nsQV::SkelAnimation* NewChainAnimation();
// The sequence file the engine's writer makes of the animation.
std::string AnimationBytes(nsQV::SkelAnimation& animation);
// A rotation of deg degrees about z.
nsQV::Quat RotationZ(float fDegrees);

class FakeSkinBones : public nsQV::AnimSequenceOwner {
 public:
  explicit FakeSkinBones(const std::vector<const char*>& vNames);

  uint16_t GetBoneCount() const override { return uint16_t(vNames.size()); }
  const nsQV::TName& GetBoneName(uint16_t i) const override { return vNames[i]; }
  nsQV::QuatTransform& GetBoneLocalTM(uint16_t i) override { return vLocal[i]; }

  std::vector<nsQV::TName> vNames;
  std::vector<nsQV::QuatTransform> vLocal;
};

}  // namespace qvtest
