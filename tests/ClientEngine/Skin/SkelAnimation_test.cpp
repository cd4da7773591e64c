// Animation sequences: the file written and read back bit for bit, loads through the resource
// database, damaged files refused whole, the key search and the pose between keys, events.
#include "ClientEngine/Skin/SkelAnimation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Core/IO/QvFileSystem.h"
#include "support/AnimationTestKit.h"
#include "support/TempDir.h"

using namespace nsQV;
using qvtest::AnimationBytes;
using qvtest::NewAnimation;
using qvtest::NewChainAnimation;
using qvtest::RotationZ;

namespace {

template <class T>
void Put(std::string& bytes, T v) {
  bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
T At(const std::string& bytes, size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

class SequenceFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { QvFileSystem::SetResourcePath(m_dir.Path().c_str()); }
  void TearDown() override {
    ResourceDatabase::ReleaseAllResources();
    EXPECT_TRUE(g_mResources.empty());
    QvFileSystem::SetResourcePath("");
  }

  // Loads the bytes saved under the name, with what the load wrote to standard output.
  SkelAnimation* Load(const char* szName, const std::string& bytes, std::string& strOut) {
    m_dir.WriteFile(szName, bytes);
    testing::internal::CaptureStdout();
    SkelAnimation* pAnimation = ResourceDatabase::LoadSequence(szName);
    strOut = testing::internal::GetCapturedStdout();
    return pAnimation;
  }

  qvtest::TempDir m_dir;
};

TEST(SkelAnimationFile, FieldsInOrderAndReadBackBitForBit) {
  SkelAnimation* pAnimation = NewChainAnimation();
  const std::string bytes = AnimationBytes(*pAnimation);
  // T, duration, K; per track its name, n and n keys of rotation then translation; K key times.
  const size_t kTrackBytes = 4 + 4 + 3 * 28;
  ASSERT_EQ(bytes.size(), 12 + (kTrackBytes + 4) + (kTrackBytes + 3) + (kTrackBytes + 6) + 12);
  EXPECT_EQ(At<uint32_t>(bytes, 0), 3u);
  EXPECT_EQ(At<float>(bytes, 4), 1.0f);
  EXPECT_EQ(At<uint32_t>(bytes, 8), 3u);
  EXPECT_EQ(bytes.substr(12, 8), std::string("\4\0\0\0Root", 8));
  EXPECT_EQ(At<uint32_t>(bytes, 20), 3u);
  EXPECT_EQ(At<float>(bytes, 24 + 12), 1.0f) << "key 0 rotation w, before its translation";
  EXPECT_EQ(At<float>(bytes, 24 + 28 + 16), 1.0f) << "key 1 translation x";
  EXPECT_EQ(At<float>(bytes, bytes.size() - 8), 0.5f);

  QvAlignedBuffer stream(uint32_t(bytes.size()), bytes.data());
  QvBinReader reader(&stream);
  SkelAnimation* pRead = new SkelAnimation();
  ASSERT_TRUE(pRead->Serialize(reader));
  EXPECT_EQ(pRead->Type(), RT_SEQUENCE);
  EXPECT_EQ(pRead->GetTrackCount(), 3u);
  EXPECT_EQ(pRead->GetKeyCount(), 3u);
  EXPECT_EQ(pRead->GetDuration(), 1.0f);
  EXPECT_EQ(pRead->GetTrackNames()[1], TName("Tip"));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::memcmp(pRead->GetTracks()[i].pTransKey, pAnimation->GetTracks()[i].pTransKey,
                          3 * sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(pRead->GetTracks()[i].pRotatekey, pAnimation->GetTracks()[i].pRotatekey,
                          3 * sizeof(Quat)), 0);
    EXPECT_EQ(pRead->GetTracks()[i].pScaleKey, nullptr);
  }
  EXPECT_EQ(AnimationBytes(*pRead), bytes);
  pRead->Release();
  pAnimation->Release();
}

TEST_F(SequenceFolderTest, LoadsOncePerIdThroughTheDatabase) {
  SkelAnimation* pWritten = NewChainAnimation();
  QvBinFileWriter writer;
  ASSERT_TRUE(pWritten->Serialize(writer));
  m_dir.MakeDir("Anims/");
  ASSERT_TRUE(writer.Dump("Anims/Bend.seq"));
  pWritten->Release();

  SkelAnimation* pAnimation = ResourceDatabase::LoadSequence("Anims/Bend.seq");
  ASSERT_NE(pAnimation, nullptr);
  EXPECT_EQ(ResourceDatabase::LoadSequence("Anims/Bend.seq"), pAnimation);
  EXPECT_EQ(ResourceDatabase::GetSequence("Anims/Bend.seq"), pAnimation);
  EXPECT_EQ(pAnimation->GetResourceID(), TName("Anims/Bend.seq"));
  EXPECT_EQ(pAnimation->GetRefCount(), 0);
  EXPECT_EQ(ResourceDatabase::GetMaterial("Anims/Bend.seq"), nullptr);
  ResourceDatabase::RegistResource("Other", new QvEngineResource(RT_MESH));
  EXPECT_EQ(ResourceDatabase::GetSequence("Other"), nullptr);
}

TEST_F(SequenceFolderTest, DamagedFilesAreRefusedWhole) {
  SkelAnimation* pGood = NewChainAnimation();
  const std::string good = AnimationBytes(*pGood);
  pGood->Release();
  // One track "A" of keys at the given times, each key count n.
  auto OneTrack = [](float fDuration, std::vector<float> vTimes, uint32_t n) {
    std::string bytes;
    Put(bytes, 1u);
    Put(bytes, fDuration);
    Put(bytes, uint32_t(vTimes.size()));
    Put(bytes, 1u);
    bytes += "A";
    Put(bytes, n);
    bytes.append(n * 28, '\0');
    for (float t : vTimes) Put(bytes, t);
    return bytes;
  };
  std::string hugeTracks = good;
  hugeTracks.replace(0, 4, "\xff\xff\xff\xff", 4);
  std::string hugeKeys = good;
  hugeKeys.replace(8, 4, "\xff\xff\xff\x0f", 4);
  struct SCase {
    const char* szName;
    std::string bytes;
    const char* szFailed = "serialize";  // the load that fails: reading the file, or decoding it
  } const kCases[] = {
      {"one_key.seq", OneTrack(0.0f, {0.0f}, 1)},
      {"short_track.seq", OneTrack(1.0f, {0.0f, 0.5f, 1.0f}, 2)},
      {"long_track.seq", OneTrack(1.0f, {0.0f, 1.0f}, 3)},
      {"decreasing.seq", OneTrack(1.0f, {0.0f, 0.7f, 0.4f, 1.0f}, 4)},
      {"late_start.seq", OneTrack(1.0f, {0.25f, 1.0f}, 2)},
      {"early_end.seq", OneTrack(2.0f, {0.0f, 1.0f}, 2)},
      {"nan_time.seq", OneTrack(1.0f, {0.0f, std::nanf(""), 1.0f}, 3)},
      {"truncated.seq", good.substr(0, good.size() - 1)},
      {"huge_tracks.seq", hugeTracks},
      {"huge_keys.seq", hugeKeys},
      {"empty.seq", "", "load"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.szName);
    std::string strOut;
    EXPECT_EQ(Load(c.szName, c.bytes, strOut), nullptr);
    EXPECT_EQ(strOut, std::string("[ClientError] Faild to ") + c.szFailed + " animation [" + c.szName + "]\n");
    EXPECT_EQ(ResourceDatabase::GetSequence(c.szName), nullptr);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(ResourceDatabase::LoadSequence("absent.seq"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Faild to load animation [absent.seq]\n");
  std::string strOut;
  // Equal neighbouring times are a zero-length step, not damage.
  SkelAnimation* pStep = Load("step.seq", OneTrack(1.0f, {0.0f, 0.5f, 0.5f, 1.0f}, 4), strOut);
  ASSERT_NE(pStep, nullptr) << strOut;
  uint32_t nKey = 2;
  EXPECT_EQ(pStep->CalcCurKeyPos(0.5f, nKey, true), 1.0f);
  EXPECT_EQ(nKey, 2u);
}

// Keys at 0, 0.25, 0.5, 0.75, 1: the key found from a starting key in either direction.
TEST(SkelAnimationKeys, SearchFromTheCurrentKey) {
  SkelAnimation* pAnimation = NewAnimation(1.0f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {});
  struct SCase {
    float t;
    uint32_t nFrom;
    bool bForward;
    uint32_t nKey;
    float fAlpha;
  } const kCases[] = {
      {0.0f, 3, true, 0, 0.0f},      // the start is key 0 exactly
      {1.0f, 0, false, 4, 1.0f},     // the end is the last key exactly
      {0.375f, 1, true, 2, 0.5f},    // forward from an earlier key
      {0.375f, 2, true, 2, 0.5f},    // already there
      {0.5f, 1, true, 2, 1.0f},      // on a key, forward: the key itself
      {0.5f, 3, false, 3, 0.0f},     // on a key, backward: the one after
      {0.375f, 3, false, 2, 0.5f},   // backward from a later key
      {0.6f, 2, false, 3, 0.4f},     // backward, t past the key: the next one
      {0.125f, 4, true, 1, 0.5f},    // forward from a key far past t
      {0.875f, 1, false, 4, 0.5f},   // backward from a key far before t
      {0.125f, 40, true, 1, 0.5f},   // a key of a longer animation
      {-0.5f, 2, true, 0, 0.0f},     // before the start
      {3.0f, 1, true, 4, 1.0f},      // after the end
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t << " from " << c.nFrom << (c.bForward ? " fwd" : " back"));
    uint32_t nKey = c.nFrom;
    EXPECT_FLOAT_EQ(pAnimation->CalcCurKeyPos(c.t, nKey, c.bForward), c.fAlpha);
    EXPECT_EQ(nKey, c.nKey);
  }
  pAnimation->Release();
}

TEST(SkelAnimationKeys, PoseBetweenKeys) {
  SkelAnimation* pAnimation = NewChainAnimation();
  Vec3 trans, scale(7, 7, 7);
  Quat rotate;
  ASSERT_TRUE(pAnimation->CalculateBoneTM(0, 0, 0.0f, trans, scale, rotate));
  EXPECT_EQ(trans, Vec3(0, 0, 0));
  ASSERT_TRUE(pAnimation->CalculateBoneTM(0, 2, 1.0f, trans, scale, rotate));
  EXPECT_EQ(trans, Vec3(2, 0, 0));
  ASSERT_TRUE(pAnimation->CalculateBoneTM(0, 1, 0.25f, trans, scale, rotate));
  EXPECT_EQ(trans, Vec3(0.25f, 0, 0));
  ASSERT_TRUE(pAnimation->CalculateBoneTM(1, 2, 0.5f, trans, scale, rotate));
  const Quat a = RotationZ(90), b = RotationZ(180);
  EXPECT_EQ(rotate, a * 0.5f + b * 0.5f) << "a blend, not normalised";
  EXPECT_EQ(scale, Vec3(7, 7, 7)) << "scale is never written";

  // The far side of the sphere: the second key is taken negated.
  BoneAnimTrack& tip = pAnimation->GetTracks()[1];
  tip.pRotatekey[2] = -b;
  ASSERT_TRUE(pAnimation->CalculateBoneTM(1, 2, 0.5f, trans, scale, rotate));
  EXPECT_EQ(rotate, a * 0.5f + b * 0.5f);

  Transform tm;
  ASSERT_TRUE(pAnimation->CalculateBoneTM(0, 1, 0.5f, tm));
  EXPECT_EQ(tm.GetTranslation(), Vec3(0.5f, 0, 0));
  EXPECT_EQ(tm.GetScale(), 1.0f);
  // Tracks and keys the animation does not have write nothing.
  trans = Vec3(9, 9, 9);
  EXPECT_FALSE(pAnimation->CalculateBoneTM(3, 1, 0.5f, trans, scale, rotate));
  EXPECT_FALSE(pAnimation->CalculateBoneTM(0, 3, 0.5f, trans, scale, rotate));
  EXPECT_FALSE(pAnimation->CalculateBoneTM(7, 1, 0.5f, tm));
  EXPECT_EQ(trans, Vec3(9, 9, 9));
  pAnimation->Release();
}

TEST(SkelAnimationEvents, AddRenamesAtAnEqualTimeAndRemoveTakesTheFirst) {
  SkelAnimation* pAnimation = NewChainAnimation();
  pAnimation->AddEvent(0.5f, "OnStep");
  pAnimation->AddEvent(0.25f, "OnLift");
  pAnimation->AddEvent(0.5f, "OnLand");
  ASSERT_EQ(pAnimation->GetEvents().size(), 2u);
  EXPECT_EQ(pAnimation->GetEvents()[0].m_ScriptFuncName, TName("OnLand"));
  pAnimation->RemoveEvent(0.3f);
  EXPECT_EQ(pAnimation->GetEvents().size(), 2u);
  pAnimation->RemoveEvent(0.5f);
  ASSERT_EQ(pAnimation->GetEvents().size(), 1u);
  EXPECT_EQ(pAnimation->GetEvents()[0].m_fTime, 0.25f);
  EXPECT_EQ(AnimationBytes(*pAnimation).size(), 12 + 3 * (8 + 3 * 28) + 13 + 12u) << "events are not stored";
  pAnimation->Release();
}

}  // namespace
