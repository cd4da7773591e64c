// Skeletal animations: the resource of a sequence file. Bone tracks sampled at key times that
// every track shares, and script events at animation times (added by scripts, never stored).
#pragma once

#include <cstdint>

#include <vector>

#include "ClientEngine/Resource/ResourceDatabase.h"
#include "Core/Base/QvNameTemplate.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Math/QvQuat.h"
#include "Core/Math/QvTransform.h"

namespace nsQV {

// One bone's keys; the arrays belong to the animation. Scale is never animated.
struct BoneAnimTrack {
  Vec3* pTransKey = nullptr;
  Quat* pRotatekey = nullptr;
  Vec3* pScaleKey = nullptr;
  uint32_t nKeys = 0;

  // The pose between key k - 1 and key k (key 0 itself for k = 0): translation by the clamped
  // Lerp, rotation by a linear blend along the shorter arc, not normalised. The scale is left
  // as it is. False, writing nothing, for a key the track does not have.
  bool Calculate(uint32_t k, float fAlpha, Vec3& trans, Vec3& scale, Quat& rotate) const;
};

// Inline: it runs once per bone per frame.
inline bool BoneAnimTrack::Calculate(uint32_t k, float fAlpha, Vec3& trans, Vec3&,
                                     Quat& rotate) const {
  if (k >= nKeys) return false;
  if (k == 0) {
    trans = pTransKey[0];
    rotate = pRotatekey[0];
    return true;
  }
  trans = Lerp(pTransKey[k - 1], pTransKey[k], fAlpha);
  const Quat& a = pRotatekey[k - 1];
  const Quat& b = pRotatekey[k];
  const float s = a.Dot(b) >= 0.0f ? fAlpha : -fAlpha;
  rotate = a * (1.0f - fAlpha) + b * s;
  return true;
}

struct AnimEvent {
  float m_fTime = 0.0f;
  TName m_ScriptFuncName;

  // Calls the global script function of that name, without arguments.
  void CallBack() const;
};

class SkelAnimation final : public QvEngineResource {
 public:
  SkelAnimation() : QvEngineResource(RT_SEQUENCE) {}

  // Room for nTracks tracks of nKeys keys each, with identity keys and zero key times until the
  // file fills them; the track names keep those of the tracks that remain, new ones are empty.
  void Create(float fDuration, uint32_t nTracks, uint32_t nKeys);

  // The file's fields in order. Reading refuses (false) a file that ends early or breaks what
  // playing relies on: fewer than 2 keys, a track whose key count is not the animation's, key
  // times that do not run from 0 up to the duration without going back.
  bool Serialize(QvSerializer& ar);

  // An event at exactly that time is renamed; otherwise one is appended.
  void AddEvent(float fTime, const TName& funcName);
  // The first event at exactly that time.
  void RemoveEvent(float fTime);
  // Calls the first listed event whose time x speed lies in [t - dt, t]: at most one a call.
  void TriggerEvent(float t, float dt, float fSpeed);

  // The key bracketing t (kept in nKey from one call to the next, searched from there in the
  // playing direction) and the blend towards it. t is held to [0, duration]; a key from another
  // animation is brought into range first, so the result is always a blend of existing keys.
  float CalcCurKeyPos(float t, uint32_t& nKey, bool bForward) const;

  // The pose of one track; false, writing nothing, for a track or key the animation lacks.
  bool CalculateBoneTM(uint32_t nTrackIndex, uint32_t nKey, float fAlpha, Vec3& trans,
                       Vec3& scale, Quat& rotate) const;
  bool CalculateBoneTM(uint32_t nTrackIndex, uint32_t nKey, float fAlpha, Transform& tm) const;

  const std::vector<TName>& GetTrackNames() const { return m_vTrackNames; }
  std::vector<TName>& GetTrackNames() { return m_vTrackNames; }
  uint32_t GetTrackCount() const { return m_nTrackCount; }
  BoneAnimTrack* GetTracks() { return m_vTracks.data(); }
  const BoneAnimTrack* GetTracks() const { return m_vTracks.data(); }
  float* GetKeyTimes() { return m_vKeyTimes.data(); }
  const float* GetKeyTimes() const { return m_vKeyTimes.data(); }
  uint32_t GetKeyCount() const { return m_nKeyCount; }
  float GetDuration() const { return m_fDuration; }
  const std::vector<AnimEvent>& GetEvents() const { return m_vEvents; }

 private:
  // Checks what Serialize promises of a file that was read whole.
  bool IsPlayable() const;

  std::vector<TName> m_vTrackNames;
  uint32_t m_nTrackCount = 0;
  std::vector<BoneAnimTrack> m_vTracks;
  // Every track's keys back to back, track after track: one allocation, walked in order.
  std::vector<Vec3> m_vTransKeys;
  std::vector<Quat> m_vRotateKeys;
  std::vector<float> m_vKeyTimes;
  uint32_t m_nKeyCount = 0;
  float m_fDuration = 0.0f;
  std::vector<AnimEvent> m_vEvents;
};

}  // namespace nsQV
