/*
 * Plays one animation onto the bones of a component. An update makes sure the bone map fits, asks
 * the animation for the key and blend at the current time, writes the local placement of the bones
 * that have a track, and then moves the clock. The current key is carried between updates as the
 * starting point of the next key search, so looping sets it to the end where play resumes.
 * Replacing the animation empties the bone map, which must be built again before posing.
 */
#include "ClientEngine/Skin/AnimNodeSequence.h"

#include <algorithm>
#include <cmath>

namespace nsQV {

namespace {

// A time this close to the end is the end, compared in double.
constexpr double kEndSnap = 1.0 / 8388608.0;  // 2^-23

}  // namespace

AnimNodeSequence::~AnimNodeSequence() { SetAnimation(nullptr); }

void AnimNodeSequence::SetAnimation(SkelAnimation* pAnimation) {
  // The new reference is taken before the old one is released, so passing the animation already
  // held cannot destroy it halfway.
  if (pAnimation) pAnimation->AddRef();
  SkelAnimation* pOld = m_pSkelAnimation;
  m_pSkelAnimation = pAnimation;
  m_vBoneTrackIndices.clear();
  if (pOld) pOld->Release();
}

bool AnimNodeSequence::Apply(SkelAnimation* pAnimation, uint32_t nLoopCount, float fStartTime,
                             float fSpeed, bool bForward) {
  m_fStartTime = fStartTime;
  m_fCurTime = fStartTime;
  m_nLoopCount = nLoopCount;
  m_fSpeed = fSpeed;
  m_bForward = bForward;
  // The same animation still restarts at fStartTime, but its bone map stays valid, so false tells
  // the caller to skip the rebuild.
  if (pAnimation == m_pSkelAnimation) return false;
  SetAnimation(pAnimation);
  return true;
}

void AnimNodeSequence::BuildBoneTrackIndices(AnimSequenceOwner* pSkinAnimObject) {
  if (!m_pSkelAnimation || !pSkinAnimObject) return;
  const uint16_t nBones = pSkinAnimObject->GetBoneCount();
  const std::vector<TName>& names = m_pSkelAnimation->GetTrackNames();
  // Indices at or above NO_TRACK cannot be stored: such tracks drive no bone.
  const uint32_t nTracks = std::min<uint32_t>(m_pSkelAnimation->GetTrackCount(), NO_TRACK);
  m_vBoneTrackIndices.assign(nBones, NO_TRACK);
  for (uint16_t i = 0; i < nBones; ++i) {
    const TName& boneName = pSkinAnimObject->GetBoneName(i);
    for (uint32_t t = 0; t < nTracks; ++t) {
      if (names[t] == boneName) {
        m_vBoneTrackIndices[i] = uint16_t(t);
        break;
      }
    }
  }
}

void AnimNodeSequence::Update(float dt, AnimSequenceOwner* pSkinAnimObject) {
  if (!m_pSkelAnimation || !pSkinAnimObject) return;
  const uint16_t nBones = pSkinAnimObject->GetBoneCount();
  // This catches a map emptied by SetAnimation or a changed bone count. Bones reordered at the
  // same count go unnoticed, so the component must rebuild the map itself.
  if (m_vBoneTrackIndices.size() != nBones) BuildBoneTrackIndices(pSkinAnimObject);
  const float fAlpha = m_pSkelAnimation->CalcCurKeyPos(m_fCurTime, m_nCurKeyPos, PlaysForward());
  // Locals: the bone calls could otherwise make the compiler reload them for every bone.
  const BoneAnimTrack* pTracks = m_pSkelAnimation->GetTracks();
  const uint16_t* pMap = m_vBoneTrackIndices.data();
  const uint32_t nKey = m_nCurKeyPos;
  for (uint16_t i = 0; i < nBones; ++i) {
    const uint16_t nTrack = pMap[i];
    if (nTrack == NO_TRACK) continue;
    QuatTransform& local = pSkinAnimObject->GetBoneLocalTM(i);
    pTracks[nTrack].Calculate(nKey, fAlpha, local.trans, local.scale, local.rotate);
  }
  // Time moves after the loop because an event may replace the animation or the map, leaving
  // pTracks and pMap dangling.
  UpdateTime(dt);
}

void AnimNodeSequence::UpdateTime(float dt) {
  if (m_ePlayState != AS_PLAY || !m_pSkelAnimation) return;
  const float D = m_pSkelAnimation->GetDuration();
  const uint32_t nLastKey = std::max(m_pSkelAnimation->GetKeyCount(), 1u) - 1;
  const bool bForward = PlaysForward();
  // Two reversals cancel out: backward with speed -1 and dt 0.1 adds 0.1, which matches
  // PlaysForward.
  float t = m_fCurTime + (m_bForward ? dt : -dt) * m_fSpeed;
  // A time snapped to D does not pass the t > D test, so the end pose is shown before the sequence
  // loops or stops.
  if (std::fabs(double(D) - double(t)) <= kEndSnap) t = D;
  if (bForward && t > D) {
    if (m_nLoopCount == LOOP_ENDLESS) {
      m_nLoopIndex = 0;
      m_nCurKeyPos = 0;
      t = 0.0f;
    } else if (m_nLoopIndex < m_nLoopCount) {
      // The count is of repeats: with m_nLoopCount 2 the index goes 0, 1, 2 and the animation
      // plays three times.
      ++m_nLoopIndex;
      m_nCurKeyPos = 0;
      // The overshoot carries into the next pass: with D = 2, t = 2.3 becomes 0.3. A step longer
      // than a whole pass is held at D.
      t = std::min(t - D, D);
    } else {
      m_nCurKeyPos = nLastKey;
      t = D;
      // Set directly, because SetPlayState(AS_STOP) would rewind to 0 and lose the end pose.
      m_ePlayState = AS_STOP;
    }
  } else if (!bForward && t < 0.0f) {
    if (m_nLoopCount == LOOP_ENDLESS || m_nLoopIndex < m_nLoopCount) {
      m_nLoopIndex = m_nLoopCount == LOOP_ENDLESS ? 0 : m_nLoopIndex + 1;
      m_nCurKeyPos = nLastKey;
      t = std::max(t + D, 0.0f);
    } else {
      m_nCurKeyPos = 0;
      t = 0.0f;
      m_ePlayState = AS_STOP;
    }
  }
  m_fCurTime = t;
  // Last: the event's script may replace the animation or this sequence's settings.
  m_pSkelAnimation->TriggerEvent(t, dt, m_fSpeed);
}

bool AnimNodeSequence::Serialize(QvSerializer& ar) {
  TName id = m_pSkelAnimation ? m_pSkelAnimation->GetResourceID() : TName();
  ar << m_nLoopCount << m_fStartTime << m_fSpeed << m_bForward << id;
  // Tested before loading, so a record cut short does not replace the animation held.
  if (ar.IsFailed()) return false;
  if (ar.IsReader() && id.IsValid()) {
    SetAnimation(ResourceDatabase::LoadSequence(id));
    m_fCurTime = m_fStartTime;
  }
  return true;
}

void AnimNodeSequence::SetPlayState(EPlayState eState) {
  m_ePlayState = eState;
  if (eState == AS_STOP) Reset();
}

void AnimNodeSequence::Reset() {
  m_nLoopIndex = 0;
  ResetWithoutLoopIdx();
}

void AnimNodeSequence::ResetWithoutLoopIdx() {
  m_nCurKeyPos = 0;
  m_fCurTime = 0.0f;
}

void AnimNodeSequence::SetLoopCount(uint32_t nLoopCount) {
  m_nLoopIndex = 0;
  m_nLoopCount = nLoopCount;
}

void AnimNodeSequence::SetLoop(bool bLoop) { SetLoopCount(bLoop ? LOOP_ENDLESS : 0); }

}  // namespace nsQV
