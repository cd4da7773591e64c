// One frame of 100 skin-animation components of 60 bones each, all playing a 31-key loop:
// AnimNodeSequence::Update (key search, map, one virtual bone access, pose, time) against a
// hand-written loop over the same flat key arrays with the key pair found by a forward step.
// Also the key search alone in steady play against a binary search per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientEngine/Skin/AnimNodeSequence.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

constexpr int kComponents = 100;
constexpr int kBones = 60;
// 31 keys make 30 intervals of 1/30 s, so a frame of kFrame advances half an interval and the key
// pair changes about every second frame.
constexpr int kKeys = 31;
constexpr float kDuration = 1.0f;
constexpr float kFrame = 1.0f / 60.0f;

// The last key takes kDuration itself, so the table ends exactly at the length of the loop. Key 15
// falls at 0.5 s.
float KeyTime(int k) { return k == kKeys - 1 ? kDuration : kDuration * float(k) / float(kKeys - 1); }
Vec3 KeyTrans(int b, int k) { return Vec3(float(b), float(k) * 0.1f, float(b + k) * 0.01f); }
// No component is negative and one is 1 before normalising, so the length is never zero and two
// neighbouring keys have a positive dot product.
Quat KeyRotate(int b, int k) {
  Quat q(0.1f * float(b % 7), 0.05f * float(k % 5), 0.02f * float(k), 1.0f);
  q.Normalize();
  return q;
}

SkelAnimation* NewAnimation() {
  SkelAnimation* pAnimation = new SkelAnimation();
  // Create has to come first, since the loops below write straight into the key time, name and
  // track arrays. The caller owns the result and ends with Release.
  pAnimation->Create(kDuration, kBones, kKeys);
  for (int k = 0; k < kKeys; ++k) pAnimation->GetKeyTimes()[k] = KeyTime(k);
  for (int b = 0; b < kBones; ++b) {
    pAnimation->GetTrackNames()[b] = TName(("Bone" + std::to_string(b)).c_str());
    for (int k = 0; k < kKeys; ++k) {
      pAnimation->GetTracks()[b].pTransKey[k] = KeyTrans(b, k);
      pAnimation->GetTracks()[b].pRotatekey[k] = KeyRotate(b, k);
    }
  }
  return pAnimation;
}

// The component side: bones by name with their local placements, in reverse track order so
// that the map is not the identity.
class Bones : public AnimSequenceOwner {
 public:
  Bones() : m_vLocal(kBones) {
    // Bone 0 is named "Bone59", which is track 59 of NewAnimation, and bone 59 is "Bone0".
    for (int b = 0; b < kBones; ++b) m_vNames.emplace_back(("Bone" + std::to_string(kBones - 1 - b)).c_str());
  }
  uint16_t GetBoneCount() const override { return kBones; }
  const TName& GetBoneName(uint16_t i) const override { return m_vNames[i]; }
  QuatTransform& GetBoneLocalTM(uint16_t i) override { return m_vLocal[i]; }

 private:
  std::vector<TName> m_vNames;
  std::vector<QuatTransform> m_vLocal;
};

void BM_SequenceUpdate(benchmark::State& state) {
  SkelAnimation* pAnimation = NewAnimation();
  std::vector<Bones> vBones(kComponents);
  std::vector<AnimNodeSequence> vSequences(kComponents);
  for (int c = 0; c < kComponents; ++c) {
    vSequences[c].SetPlayState(AS_PLAY);
    // The components start spread over the loop, so they sit at different keys in the same frame.
    // Component 25 gets 0.25, the same value the baseline takes as its start time.
    vSequences[c].Apply(pAnimation, AnimNodeSequence::LOOP_ENDLESS, float(c) / kComponents, 1.0f, true);
  }
  for (auto _ : state) {
    for (int c = 0; c < kComponents; ++c) vSequences[c].Update(kFrame, &vBones[c]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kComponents * kBones);
  // The sequences are destroyed before this function gives up its own hold on the animation.
  vSequences.clear();
  pAnimation->Release();
}
BENCHMARK(BM_SequenceUpdate);

// k is the upper key of the pair around t and stays between 1 and kKeys - 1, so k - 1 is always a
// valid key.
struct SPlain {
  float t;
  int k;
  std::vector<QuatTransform> vLocal;
};

void BM_SequenceUpdateBaseline(benchmark::State& state) {
  std::vector<float> vTimes(kKeys);
  std::vector<Vec3> vTrans(kBones * kKeys);
  std::vector<Quat> vRotate(kBones * kKeys);
  for (int k = 0; k < kKeys; ++k) vTimes[k] = KeyTime(k);
  for (int b = 0; b < kBones; ++b) {
    for (int k = 0; k < kKeys; ++k) {
      // The keys of one bone lie together: bone 2, key 5 is at 2 * 31 + 5 = 67.
      vTrans[b * kKeys + k] = KeyTrans(b, k);
      vRotate[b * kKeys + k] = KeyRotate(b, k);
    }
  }
  std::vector<SPlain> vPlain(kComponents);
  for (int c = 0; c < kComponents; ++c) vPlain[c] = {float(c) / kComponents, 1, std::vector<QuatTransform>(kBones)};
  for (auto _ : state) {
    for (SPlain& p : vPlain) {
      while (p.k < kKeys - 1 && vTimes[p.k] < p.t) ++p.k;
      // For t = 0.5 the step above stops at k = 15, whose time is 0.5, and a is 1; for t = 0 it
      // stays at k = 1 and a is 0.
      const float a = (p.t - vTimes[p.k - 1]) / (vTimes[p.k] - vTimes[p.k - 1]);
      for (int b = 0; b < kBones; ++b) {
        const int i = b * kKeys + p.k;
        // Track 0 goes to slot 59, the same reversed order that Bones gives through its names.
        QuatTransform& local = p.vLocal[kBones - 1 - b];
        local.trans = Lerp(vTrans[i - 1], vTrans[i], a);
        // q and -q are the same rotation, so a negative dot product flips the second weight to
        // blend along the shorter arc. The sum is not normalised again.
        const float s = vRotate[i - 1].Dot(vRotate[i]) >= 0.0f ? a : -a;
        local.rotate = vRotate[i - 1] * (1.0f - a) + vRotate[i] * s;
      }
      p.t += kFrame;
      // The search only steps forward, so k must go back to 1 along with t. What t ran past the
      // end is dropped, not carried over.
      if (p.t > kDuration) p.t = 0.0f, p.k = 1;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kComponents * kBones);
}
BENCHMARK(BM_SequenceUpdateBaseline);

// The key found for 10,000 frame times in play order, from the key of the frame before.
std::vector<float> PlayTimes() {
  std::vector<float> v;
  // A time past the end is stored as 0 and t restarts there, so the list holds about 60 rising
  // times per loop, then a jump back.
  for (float t = 0.0f; v.size() < 10000; t += kFrame) v.push_back(t > kDuration ? (t = 0.0f) : t);
  return v;
}

void BM_CalcCurKeyPosSteady(benchmark::State& state) {
  SkelAnimation* pAnimation = NewAnimation();
  const std::vector<float> vT = PlayTimes();
  // nKey lives outside the timed loop and goes into each call, so a search can begin from the last
  // key, also across passes.
  uint32_t nKey = 0;
  for (auto _ : state) {
    float sum = 0.0f;
    for (float t : vT) sum += pAnimation->CalcCurKeyPos(t, nKey, true);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * vT.size());
  pAnimation->Release();
}
BENCHMARK(BM_CalcCurKeyPosSteady);

void BM_KeySearchUpperBoundBaseline(benchmark::State& state) {
  std::vector<float> vTimes(kKeys);
  for (int k = 0; k < kKeys; ++k) vTimes[k] = KeyTime(k);
  const std::vector<float> vT = PlayTimes();
  for (auto _ : state) {
    float sum = 0.0f;
    for (float t : vT) {
      // Leaving out the first and last key keeps j between 1 and 30, so both j - 1 and j are
      // valid. t = 0 gives j = 1, and a time after key 29 gives j = 30.
      const size_t j = std::lower_bound(vTimes.begin() + 1, vTimes.end() - 1, t) - vTimes.begin();
      sum += (t - vTimes[j - 1]) / (vTimes[j] - vTimes[j - 1]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * vT.size());
}
BENCHMARK(BM_KeySearchUpperBoundBaseline);

QV_BENCH_PAIR(BM_SequenceUpdate, BM_SequenceUpdateBaseline);
QV_BENCH_PAIR(BM_CalcCurKeyPosSteady, BM_KeySearchUpperBoundBaseline);

}  // namespace
