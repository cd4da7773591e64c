// The playback of one animation on one skin-animation component: play state, time and key,
// speed, direction and loops, and the map from the component's bones to the animation's tracks.
// Each update poses the bones at the time the previous update reached, then advances the time,
// which may call one script event. The sequence holds a reference on its animation.
#pragma once

#include <cstdint>

#include <vector>

#include "ClientEngine/Render/PlayState.h"
#include "ClientEngine/Skin/AnimSequenceOwner.h"
#include "ClientEngine/Skin/SkelAnimation.h"

namespace nsQV {

class AnimNodeSequence {
 public:
  static constexpr uint16_t NO_TRACK = 0xFFFF;          // a bone no track drives
  static constexpr uint32_t LOOP_ENDLESS = 0xFFFFFFFF;  // a loop count

  AnimNodeSequence() = default;
  ~AnimNodeSequence();
  AnimNodeSequence(const AnimNodeSequence&) = delete;
  AnimNodeSequence& operator=(const AnimNodeSequence&) = delete;

  // Sets the start and current time, loops, speed and direction. True when the animation is not
  // the one held: it then replaces it and the bone map must be built again. The play state, key
  // and loop index stay as they are.
  bool Apply(SkelAnimation* pAnimation, uint32_t nLoopCount, float fStartTime, float fSpeed,
             bool bForward);
  SkelAnimation* GetSkelAnimation() const { return m_pSkelAnimation; }

  // Maps every bone to the first track of its name. Nothing without an animation.
  void BuildBoneTrackIndices(AnimSequenceOwner* pSkinAnimObject);
  // Poses the bones at the current time, then UpdateTime (dt). Nothing without an animation; a
  // map of another bone count is built again first.
  void Update(float dt, AnimSequenceOwner* pSkinAnimObject);
  // Advances a playing sequence by dt seconds through ends and loops, then fires at most one
  // event of the window [t - dt, t]. A negative speed plays the other way.
  void UpdateTime(float dt);

  // The sequence record: loops, start time, speed, direction and the animation's id. Reading
  // loads a named animation (none when it fails) and moves to the start time; an empty id keeps
  // the animation held. False when the record ran past the data.
  bool Serialize(QvSerializer& ar);

  // Stopping also rewinds: loop index, key and time to 0.
  void SetPlayState(EPlayState eState);
  EPlayState GetPlayState() const { return m_ePlayState; }
  void Reset();
  void ResetWithoutLoopIdx();
  void SetLoopCount(uint32_t nLoopCount);
  uint32_t GetLoopCount() const { return m_nLoopCount; }
  void SetLoop(bool bLoop);
  // True while loops remain to be played.
  bool GetLoop() const { return m_nLoopIndex != m_nLoopCount; }
  void SetSpeed(float fSpeed) { m_fSpeed = fSpeed; }
  float GetSpeed() const { return m_fSpeed; }

  float GetCurTime() const { return m_fCurTime; }
  float GetStartTime() const { return m_fStartTime; }
  uint32_t GetCurKeyPos() const { return m_nCurKeyPos; }
  uint32_t GetLoopIndex() const { return m_nLoopIndex; }
  bool IsForward() const { return m_bForward; }
  const std::vector<uint16_t>& GetBoneTrackIndices() const { return m_vBoneTrackIndices; }

 private:
  // The direction time runs in: the set one, turned round by a negative speed.
  bool PlaysForward() const { return m_bForward == !(m_fSpeed < 0.0f); }
  void SetAnimation(SkelAnimation* pAnimation);

  EPlayState m_ePlayState = AS_STOP;
  SkelAnimation* m_pSkelAnimation = nullptr;
  uint32_t m_nCurKeyPos = 0;
  bool m_bForward = true;
  float m_fStartTime = 0.0f;
  float m_fCurTime = 0.0f;
  float m_fSpeed = 1.0f;
  uint32_t m_nLoopCount = 0;
  uint32_t m_nLoopIndex = 0;
  // One track index per component bone, built for the animation held (emptied when it changes).
  std::vector<uint16_t> m_vBoneTrackIndices;
};

}  // namespace nsQV
