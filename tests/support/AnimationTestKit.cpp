/*
 * Builds skeletal animations from key lists and writes one to bytes in memory; the chain animation
 * goes through the general builder.
 */
#include "support/AnimationTestKit.h"

#include <cmath>

using namespace nsQV;

namespace qvtest {

SkelAnimation* NewAnimation(float fDuration, const std::vector<float>& vTimes,
                            const std::vector<STrackKeys>& vTracks) {
  SkelAnimation* pAnimation = new SkelAnimation();
  const uint32_t nKeys = uint32_t(vTimes.size());
  // Create gets both counts before the loops write through the key and track pointers.
  pAnimation->Create(fDuration, uint32_t(vTracks.size()), nKeys);
  for (uint32_t k = 0; k < nKeys; ++k) pAnimation->GetKeyTimes()[k] = vTimes[k];
  for (uint32_t i = 0; i < vTracks.size(); ++i) {
    pAnimation->GetTrackNames()[i] = TName(vTracks[i].szName);
    BoneAnimTrack& track = pAnimation->GetTracks()[i];
    // Each track needs at least nKeys entries in both of its lists, as neither index is checked.
    for (uint32_t k = 0; k < nKeys; ++k) {
      track.pTransKey[k] = vTracks[i].vTrans[k];
      track.pRotatekey[k] = vTracks[i].vRotate[k];
    }
  }
  return pAnimation;
}

Quat RotationZ(float fDegrees) {
  // A quaternion holds half the angle: 90 degrees gives pi/4, so z and w are both about 0.7071.
  const double dHalf = double(fDegrees) * M_PI / 360.0;
  return Quat(0.0f, 0.0f, float(std::sin(dHalf)), float(std::cos(dHalf)));
}

SkelAnimation* NewChainAnimation() {
  const Vec3 kStill(0.0f, 1.0f, 0.0f);
  return NewAnimation(
      1.0f, {0.0f, 0.5f, 1.0f},
      {{"Root", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {Quat(), Quat(), Quat()}},
       {"Tip", {kStill, kStill, kStill}, {RotationZ(0), RotationZ(90), RotationZ(180)}},
       {"Nobody", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {Quat(), Quat(), Quat()}}});
}

std::string AnimationBytes(SkelAnimation& animation) {
  QvBinFileWriter writer;
  animation.Serialize(writer);
  return std::string(reinterpret_cast<const char*>(writer.GetWritedData()),
                     writer.GetWritedDataSize());
}

FakeSkinBones::FakeSkinBones(const std::vector<const char*>& vBoneNames)
    : vLocal(vBoneNames.size()) {
  // One name is added per element of vLocal, so the same bone index serves both lists.
  for (const char* szName : vBoneNames) vNames.emplace_back(szName);
}

}  // namespace qvtest
