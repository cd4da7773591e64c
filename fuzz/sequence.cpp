// Animation sequence files through the sequence decoder: any input either fails to decode or
// decodes to an animation whose encoding decodes again to the same encoding, and which plays:
// every key search at times in and around its range lands on a key pair it has, with a blend
// in [0, 1], and poses a bone from it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ClientEngine/Skin/AnimNodeSequence.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    for (uint32_t nKeys = 2; nKeys < 5; ++nKeys) {
      SkelAnimation animation;
      animation.Create(1.0f, nKeys - 1, nKeys);
      for (uint32_t k = 0; k < nKeys; ++k) animation.GetKeyTimes()[k] = float(k) / float(nKeys - 1);
      for (uint32_t t = 0; t + 1 < nKeys; ++t) {
        animation.GetTrackNames()[t] = TName(t == 0 ? "Root" : "Tip");
        animation.GetTracks()[t].pTransKey[nKeys - 1] = Vec3(1.0f, 2.0f, 3.0f);
      }
      seeds.push_back(qvfuzz::Write([&](QvBinWriter& writer) { animation.Serialize(writer); }));
    }
    return seeds;
  }();
  return s_seeds;
}

// One bone of each track's name.
class Bones : public AnimSequenceOwner {
 public:
  explicit Bones(const SkelAnimation& animation)
      : m_vNames(animation.GetTrackNames()), m_vLocal(m_vNames.size()) {}
  uint16_t GetBoneCount() const override { return uint16_t(m_vNames.size()); }
  const TName& GetBoneName(uint16_t i) const override { return m_vNames[i]; }
  QuatTransform& GetBoneLocalTM(uint16_t i) override { return m_vLocal[i]; }

 private:
  std::vector<TName> m_vNames;
  std::vector<QuatTransform> m_vLocal;
};

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, nullptr)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data, size);
  QvBinReader reader(&stream);
  SkelAnimation* pAnimation = new SkelAnimation();
  if (!pAnimation->Serialize(reader)) {
    delete pAnimation;
    return 0;
  }
  QV_ASSERT(uint64_t(pAnimation->GetTrackCount()) * pAnimation->GetKeyCount() * 28 <= size);
  SkelAnimation reread;
  qvfuzz::CheckReencoding(*pAnimation, reread);

  const float D = pAnimation->GetDuration();
  const uint32_t nKeys = pAnimation->GetKeyCount();
  const float kTimes[] = {-1.0f, 0.0f, D * 0.25f, D * 0.5f, D * 0.999f, D, D * 2.0f + 1.0f};
  for (uint32_t nFrom : {0u, nKeys / 2, nKeys - 1, nKeys + 7}) {
    for (bool bForward : {true, false}) {
      for (float t : kTimes) {
        uint32_t nKey = nFrom;
        const float fAlpha = pAnimation->CalcCurKeyPos(t, nKey, bForward);
        QV_ASSERT(nKey < nKeys && fAlpha >= 0.0f && fAlpha <= 1.0f);
        QV_ASSERT(nKey > 0 || fAlpha == 0.0f);
      }
    }
  }
  Bones bones(*pAnimation);
  AnimNodeSequence sequence;
  sequence.SetPlayState(AS_PLAY);
  sequence.Apply(pAnimation, AnimNodeSequence::LOOP_ENDLESS, D * 0.5f, -1.5f, true);
  for (int i = 0; i < 8; ++i) sequence.Update(0.3f, &bones);
  sequence.Apply(nullptr, 0, 0.0f, 1.0f, true);
  delete pAnimation;
  return 0;
}
