#include "ClientEngine/Skin/SkelAnimation.h"

#include <algorithm>

#include "Core/Base/QvLog.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

namespace {

// On the wire: a track's name count and key count, then per key a rotation and a translation;
// a key time per key.
constexpr uint64_t kTrackHeadBytes = 4 + 4;
constexpr uint64_t kKeyBytes = 16 + 12;
constexpr uint64_t kKeyTimeBytes = 4;

// Whether nTracks tracks of nKeys keys and the key times fit in the bytes left, so that a damaged
// count can neither allocate beyond the file nor overflow the sum.
bool FitsInFile(uint64_t nTracks, uint64_t nKeys, uint64_t nRemaining) {
  if (nKeys > nRemaining / kKeyTimeBytes) return false;
  const uint64_t nTrackBytes = kTrackHeadBytes + kKeyBytes * nKeys;
  if (nTracks > nRemaining / nTrackBytes) return false;
  return nTracks * nTrackBytes + kKeyTimeBytes * nKeys <= nRemaining;
}

}  // namespace

void AnimEvent::CallBack() const {
  if (m_ScriptFuncName.IsValid())
    QvIScriptEngine::CreateScriptEngine()->do_func(m_ScriptFuncName.GetString());
}

void SkelAnimation::Create(float fDuration, uint32_t nTracks, uint32_t nKeys) {
  m_fDuration = fDuration;
  m_nTrackCount = nTracks;
  m_nKeyCount = nKeys;
  const size_t nAll = size_t(nTracks) * nKeys;
  m_vTransKeys.assign(nAll, Vec3::ZERO);
  m_vRotateKeys.assign(nAll, Quat::IDENTITY);
  m_vTracks.assign(nTracks, BoneAnimTrack());
  for (uint32_t i = 0; i < nTracks; ++i) {
    BoneAnimTrack& track = m_vTracks[i];
    track.pTransKey = m_vTransKeys.data() + size_t(i) * nKeys;
    track.pRotatekey = m_vRotateKeys.data() + size_t(i) * nKeys;
    track.nKeys = nKeys;
  }
  m_vTrackNames.resize(nTracks);
  m_vKeyTimes.assign(nKeys, 0.0f);
}

bool SkelAnimation::Serialize(QvSerializer& ar) {
  uint32_t nTracks = m_nTrackCount;
  float fDuration = m_fDuration;
  uint32_t nKeys = m_nKeyCount;
  ar << nTracks << fDuration << nKeys;
  if (ar.IsReader()) {
    if (ar.IsFailed() || !FitsInFile(nTracks, nKeys, ar.Remaining())) return false;
    Create(fDuration, nTracks, nKeys);
  }
  for (uint32_t i = 0; i < m_nTrackCount; ++i) {
    BoneAnimTrack& track = m_vTracks[i];
    uint32_t n = track.nKeys;
    ar << m_vTrackNames[i] << n;
    if (n != track.nKeys) return false;
    for (uint32_t k = 0; k < n; ++k) ar << track.pRotatekey[k] << track.pTransKey[k];
  }
  for (uint32_t k = 0; k < m_nKeyCount; ++k) ar << m_vKeyTimes[k];
  return !ar.IsFailed() && (ar.IsWriter() || IsPlayable());
}

bool SkelAnimation::IsPlayable() const {
  if (m_nKeyCount < 2 || !(m_vKeyTimes[0] == 0.0f) || !(m_vKeyTimes.back() == m_fDuration))
    return false;
  for (uint32_t k = 1; k < m_nKeyCount; ++k)
    if (!(m_vKeyTimes[k] >= m_vKeyTimes[k - 1])) return false;
  return true;
}

void SkelAnimation::AddEvent(float fTime, const TName& funcName) {
  for (AnimEvent& event : m_vEvents) {
    if (event.m_fTime == fTime) {
      event.m_ScriptFuncName = funcName;
      return;
    }
  }
  m_vEvents.push_back({fTime, funcName});
}

void SkelAnimation::RemoveEvent(float fTime) {
  auto it = std::find_if(m_vEvents.begin(), m_vEvents.end(),
                         [fTime](const AnimEvent& event) { return event.m_fTime == fTime; });
  if (it != m_vEvents.end()) m_vEvents.erase(it);
}

void SkelAnimation::TriggerEvent(float t, float dt, float fSpeed) {
  const float fFrom = t - dt;
  for (const AnimEvent& event : m_vEvents) {
    const float fAt = event.m_fTime * fSpeed;
    if (fAt >= fFrom && fAt <= t) {
      // The function may add or remove events, or replace and release this animation: call it
      // from a copy, and touch nothing of this object afterwards.
      const AnimEvent fired = event;
      fired.CallBack();
      return;
    }
  }
}

float SkelAnimation::CalcCurKeyPos(float t, uint32_t& nKey, bool bForward) const {
  const uint32_t K = m_nKeyCount;
  if (K < 2) {
    nKey = 0;
    return 0.0f;
  }
  // Also takes a NaN time to the start.
  if (!(t > 0.0f)) t = 0.0f;
  if (t > m_fDuration) t = m_fDuration;
  if (t == 0.0f) {
    nKey = 0;
    return 0.0f;
  }
  if (t == m_fDuration) {
    nKey = K - 1;
    return 1.0f;
  }
  const float* kt = m_vKeyTimes.data();
  uint32_t k = std::min(std::max(nKey, 1u), K - 1);
  if (bForward) {
    while (k < K - 1 && kt[k] < t) ++k;
  } else if (kt[k] <= t) {
    k = std::min(k + 1, K - 1);
  } else {
    uint32_t j = k - 1;
    while (j > 0 && kt[j] > t) --j;
    k = j + 1;
  }
  // A key left far from t (another animation's, or a jump in time): search the whole range.
  if (!(kt[k - 1] <= t && t <= kt[k])) k = uint32_t(std::lower_bound(kt + 1, kt + K - 1, t) - kt);
  nKey = k;
  const float fSpan = kt[k] - kt[k - 1];
  if (!(fSpan > 0.0f)) return 1.0f;
  return std::min(std::max((t - kt[k - 1]) / fSpan, 0.0f), 1.0f);
}

bool SkelAnimation::CalculateBoneTM(uint32_t nTrackIndex, uint32_t nKey, float fAlpha,
                                    Vec3& trans, Vec3& scale, Quat& rotate) const {
  return nTrackIndex < m_nTrackCount &&
         m_vTracks[nTrackIndex].Calculate(nKey, fAlpha, trans, scale, rotate);
}

bool SkelAnimation::CalculateBoneTM(uint32_t nTrackIndex, uint32_t nKey, float fAlpha,
                                    Transform& tm) const {
  Vec3 trans;
  Vec3 scale(1.0f, 1.0f, 1.0f);
  Quat rotate;
  if (!CalculateBoneTM(nTrackIndex, nKey, fAlpha, trans, scale, rotate)) return false;
  // Scale is never animated.
  tm.Build(rotate, trans, 1.0f);
  return true;
}

SkelAnimation* ResourceDatabase::GetSequence(const TName& id) {
  return static_cast<SkelAnimation*>(FindResource(id, RT_SEQUENCE));
}

SkelAnimation* ResourceDatabase::LoadSequence(const TName& id) {
  if (SkelAnimation* pCached = GetSequence(id)) return pCached;
  QvBinFileReader reader;
  if (!reader.Load(id.GetString())) {
    WriteLog("ClientError", "Faild to load animation [%s]", id.GetString());
    return nullptr;
  }
  SkelAnimation* pAnimation = new SkelAnimation();
  if (!pAnimation->Serialize(reader)) {
    WriteLog("ClientError", "Faild to serialize animation [%s]", id.GetString());
    delete pAnimation;
    return nullptr;
  }
  RegistResource(id, pAnimation);
  return pAnimation;
}

}  // namespace nsQV
