// Playback: time through ends, loops and directions; bones posed at the previous update's time;
// the bone-to-track map; script events with real Lua, also from callbacks that change the
// sequence; the sequence record; the reference on the animation; stale keys and negative speed.
#include "ClientEngine/Skin/AnimNodeSequence.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/IO/QvFileSystem.h"
#include "support/AnimationTestKit.h"
#include "support/LuaTest.h"
#include "support/TempDir.h"

using namespace nsQV;
using qvtest::FakeSkinBones;
using qvtest::NewAnimation;
using qvtest::NewChainAnimation;

namespace {

// One playback case. The fields up to dt go in: loops, direction, speed, state, start time and
// step. The rest is expected after a single UpdateTime(dt).
struct SPlay {
  const char* szRow;
  uint32_t nLoops;
  bool bForward;
  float fSpeed;
  EPlayState eState;
  float t0, dt;
  float t;
  uint32_t nKey, nLoopIndex;
  EPlayState eAfter;
};

// The time, key, loop and state an update reaches, and the pose taken there: "Root" moves
// along x by 2 a second.
TEST(AnimNodeSequenceTime, EndsLoopsAndDirections) {
  const uint32_t E = AnimNodeSequence::LOOP_ENDLESS;
  // One update takes at most one loop. From 0 by 3.5 with one loop, 3.5 - 1 = 2.5 is still past
  // the end and is held at 1.0, playing on. Reaching the end does not stop a sequence, only
  // passing it does. Endless forward restarts at 0 (0.9 + 0.3 gives 0.0, not 0.2), while backward
  // 0.1 - 0.3 = -0.2 becomes 0.8. Within the animation UpdateTime leaves the key at 0. Passing an
  // end sets it: 0 on a forward wrap, the last key, 2, on a backward wrap or a stop at the end.
  const SPlay kRows[] = {
      {"once, past the end", 0, true, 1, AS_PLAY, 0.0f, 1.2f, 1.0f, 2, 0, AS_STOP},
      {"two loops, past the end", 2, true, 1, AS_PLAY, 0.0f, 1.2f, 0.2f, 0, 1, AS_PLAY},
      {"a loop, far past the end", 1, true, 1, AS_PLAY, 0.0f, 3.5f, 1.0f, 0, 1, AS_PLAY},
      {"endless drops the overshoot", E, true, 1, AS_PLAY, 0.9f, 0.3f, 0.0f, 0, 0, AS_PLAY},
      {"endless backward keeps it", E, false, 1, AS_PLAY, 0.1f, 0.3f, 0.8f, 2, 0, AS_PLAY},
      {"a loop backward", 1, false, 1, AS_PLAY, 0.3f, 0.5f, 0.8f, 2, 1, AS_PLAY},
      {"once backward, past the start", 0, false, 1, AS_PLAY, 0.3f, 0.5f, 0.0f, 0, 0, AS_STOP},
      {"within 2^-23 of the end is the end", 0, true, 1, AS_PLAY, 0.5f, 0.49999994f, 1.0f, 0, 0, AS_PLAY},
      {"speed 2", 0, true, 2, AS_PLAY, 0.1f, 0.2f, 0.5f, 0, 0, AS_PLAY},
      {"negative speed plays backward", 0, true, -1, AS_PLAY, 0.5f, 0.2f, 0.3f, 0, 0, AS_PLAY},
      {"negative speed, past the start", 0, true, -2, AS_PLAY, 0.5f, 0.5f, 0.0f, 0, 0, AS_STOP},
      {"negative speed backward plays forward", 0, false, -1, AS_PLAY, 0.5f, 0.7f, 1.0f, 2, 0, AS_STOP},
      {"paused", 0, true, 1, AS_PAUSE, 0.5f, 0.2f, 0.5f, 0, 0, AS_PAUSE},
  };
  SkelAnimation* pAnimation = NewChainAnimation();
  for (const SPlay& row : kRows) {
    SCOPED_TRACE(row.szRow);
    AnimNodeSequence sequence;
    // A new sequence is stopped. The state may be set before Apply, which leaves it as it is.
    sequence.SetPlayState(row.eState);
    sequence.Apply(pAnimation, row.nLoops, row.t0, row.fSpeed, row.bForward);
    sequence.UpdateTime(row.dt);
    EXPECT_FLOAT_EQ(sequence.GetCurTime(), row.t);
    EXPECT_EQ(sequence.GetCurKeyPos(), row.nKey);
    EXPECT_EQ(sequence.GetLoopIndex(), row.nLoopIndex);
    EXPECT_EQ(sequence.GetPlayState(), row.eAfter);
    FakeSkinBones bones({"Root"});
    // A step of 0 poses the bone at the time just reached without moving on, so the x of Root must
    // be twice row.t.
    sequence.Update(0.0f, &bones);
    EXPECT_FLOAT_EQ(bones.vLocal[0].trans.x, 2.0f * row.t);
  }
  // The sequence of each row has been destroyed by the end of its pass. A count of 0 leaves only
  // the creator's hold, which the Release below gives up.
  EXPECT_EQ(pAnimation->GetRefCount(), 0) << "every sequence gave its reference back";
  pAnimation->Release();
}

TEST(AnimNodeSequenceTime, StateAndLoopSetters) {
  SkelAnimation* pAnimation = NewChainAnimation();
  AnimNodeSequence sequence;
  EXPECT_EQ(sequence.GetPlayState(), AS_STOP);
  EXPECT_EQ(sequence.GetSpeed(), 1.0f);
  EXPECT_FALSE(sequence.GetLoop());
  sequence.SetPlayState(AS_PLAY);
  sequence.Apply(pAnimation, 1, 0.0f, 1.0f, true);
  EXPECT_TRUE(sequence.GetLoop());
  // From 0 by 1.5 the time wraps once to 0.5 and the loop index becomes 1, which uses up the
  // single loop. GetLoop tells whether a further play is still to come, not whether one was asked
  // for.
  sequence.UpdateTime(1.5f);
  EXPECT_FALSE(sequence.GetLoop()) << "the one extra play has begun";
  // Switching the loop on makes it endless and starts the loop index again from 0.
  sequence.SetLoop(true);
  EXPECT_EQ(sequence.GetLoopCount(), AnimNodeSequence::LOOP_ENDLESS);
  EXPECT_EQ(sequence.GetLoopIndex(), 0u);
  // Moves the time on to about 0.7, so that the rewind caused by AS_STOP can be seen.
  sequence.UpdateTime(0.2f);
  sequence.SetPlayState(AS_STOP);
  EXPECT_EQ(sequence.GetCurTime(), 0.0f) << "stopping rewinds";
  EXPECT_EQ(sequence.GetCurKeyPos(), 0u);
  pAnimation->Release();
}

TEST(AnimNodeSequencePose, BonesTakeThePreviousUpdatesTime) {
  SkelAnimation* pAnimation = NewChainAnimation();
  // Three cases in one skeleton: a name equal to its track, one differing only in case, and one
  // without a track.
  FakeSkinBones bones({"Root", "tip", "Loose"});
  // Scale and the third bone get unusual values, so that anything the update overwrites by mistake
  // shows.
  bones.vLocal[0].scale = Vec3(2, 2, 2);
  bones.vLocal[2] = QuatTransform(Vec3(3, 3, 3), Quat(0, 1, 0, 0), Vec3(4, 4, 4));
  const QuatTransform loose = bones.vLocal[2];
  AnimNodeSequence sequence;
  sequence.Update(0.1f, &bones);  // no animation: nothing happens
  EXPECT_EQ(bones.vLocal[0].trans, Vec3(0, 0, 0));

  // The result tells whether the animation changed, so false on the second call is not a failure.
  ASSERT_TRUE(sequence.Apply(pAnimation, 0, 0.25f, 1.0f, true));
  EXPECT_FALSE(sequence.Apply(pAnimation, 0, 0.25f, 1.0f, true)) << "the same animation";
  sequence.SetPlayState(AS_PLAY);
  // Update poses first and advances after. Root moves by 2 a second, so at 0.25 it stands at 0.5,
  // and the time then goes on to 0.75.
  sequence.Update(0.5f, &bones);
  EXPECT_EQ(sequence.GetBoneTrackIndices(),
            (std::vector<uint16_t>{0, 1, AnimNodeSequence::NO_TRACK}))
      << "names compare without case; a bone no track names has none";
  EXPECT_EQ(bones.vLocal[0].trans, Vec3(0.5f, 0, 0)) << "posed at 0.25, before the advance";
  EXPECT_EQ(bones.vLocal[0].scale, Vec3(2, 2, 2)) << "scale is kept";
  EXPECT_EQ(bones.vLocal[1].trans, Vec3(0, 1, 0));
  EXPECT_EQ(bones.vLocal[2], loose);
  EXPECT_FLOAT_EQ(sequence.GetCurTime(), 0.75f);

  // The pose is 2 * 0.75 = 1.5. The advance would reach 1.75, which is past the end of 1.0, so the
  // sequence stops there.
  sequence.Update(1.0f, &bones);  // poses at 0.75, then stops at the end
  EXPECT_EQ(bones.vLocal[0].trans, Vec3(1.5f, 0, 0));
  EXPECT_EQ(sequence.GetPlayState(), AS_STOP);
  sequence.Update(0.5f, &bones);  // stopped: still posed, at the end
  EXPECT_EQ(bones.vLocal[0].trans, Vec3(2, 0, 0));
  EXPECT_EQ(bones.vLocal[1].rotate, qvtest::RotationZ(180)) << "the last key exactly";

  // A bone more (the component attached a mesh): the map follows the bone count.
  bones.vNames.emplace_back("Root");
  bones.vLocal.emplace_back();
  // Stopping sets the time back to 0, so the next update poses at the first key. The map has to be
  // rebuilt in that update, since one with three entries would not cover the fourth bone.
  sequence.SetPlayState(AS_STOP);
  sequence.Update(0.0f, &bones);
  EXPECT_EQ(sequence.GetBoneTrackIndices().size(), 4u);
  EXPECT_EQ(bones.vLocal[3].trans, Vec3(0, 0, 0)) << "key 0 exactly, at time 0";
  EXPECT_EQ(bones.vLocal[3].rotate, Quat());
  pAnimation->Release();
}

// A key left by a long animation, and time driven below 0: the pose stays a blend of the keys.
TEST(AnimNodeSequencePose, StaleKeysAndNegativeSpeedStayInRange) {
  std::vector<float> vTimes;
  std::vector<Vec3> vTrans;
  for (int k = 0; k < 10; ++k) vTimes.push_back(k / 9.0f), vTrans.push_back(Vec3(9, 9, 9));
  vTimes.back() = 1.0f;
  SkelAnimation* pLong = NewAnimation(1.0f, vTimes, {{"Root", vTrans, std::vector<Quat>(10)}});
  SkelAnimation* pChain = NewChainAnimation();
  FakeSkinBones bones({"Root", "Tip"});
  AnimNodeSequence sequence;
  sequence.SetPlayState(AS_PLAY);
  sequence.Apply(pLong, 0, 0.0f, 1.0f, true);
  // The pose is taken at 0, then the time runs past the end and stops on key 9, the last of ten.
  sequence.Update(2.0f, &bones);
  sequence.Update(0.0f, &bones);
  ASSERT_EQ(sequence.GetCurKeyPos(), 9u);
  // The key of 9 is left over from the long animation, while the last key of the new one is 2. The
  // update has to find a valid key before it reads any, which gives key 1 and x = 2 * 0.3 = 0.6.
  sequence.Apply(pChain, 0, 0.3f, 1.0f, true);
  sequence.Update(0.0f, &bones);
  EXPECT_EQ(sequence.GetCurKeyPos(), 1u);
  EXPECT_FLOAT_EQ(bones.vLocal[0].trans.x, 0.6f);

  // Each step moves the time back by 0.07 * 3 = 0.21, so the first one, from 0.1, already goes
  // below 0 and has to wrap.
  sequence.Apply(pChain, AnimNodeSequence::LOOP_ENDLESS, 0.1f, -3.0f, true);
  sequence.SetPlayState(AS_PLAY);
  for (int i = 0; i < 20; ++i) {
    sequence.Update(0.07f, &bones);
    ASSERT_GE(sequence.GetCurTime(), 0.0f);
    ASSERT_LE(sequence.GetCurTime(), 1.0f);
    ASSERT_GE(bones.vLocal[0].trans.x, 0.0f);
    ASSERT_LE(bones.vLocal[0].trans.x, 2.0f);
    // A linear blend of two unit quaternions is shorter than 1. Halfway between no turn and a turn
    // of 180 degrees its length is about 0.707, which the tolerance of 0.3 still admits.
    ASSERT_NEAR(bones.vLocal[1].rotate.Length(), 1.0f, 0.3f);
  }
  pChain->Release();
  pLong->Release();
}

// Events call global functions that count their calls.
class AnimEventTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    // The loop variable is new in each round, so each function counts under its own name. A
    // function that never ran has no entry, which Calls reads as 0.
    ASSERT_EQ(Eval("calls = {}\n"
                   "for _, n in ipairs({'OnA', 'OnB'}) do\n"
                   "  _G[n] = function() calls[n] = (calls[n] or 0) + 1 end\n"
                   "end\n"
                   "return true"),
              "true");
    m_pAnimation = NewChainAnimation();
  }
  void TearDown() override {
    // The pointer is null when a test has already given up the creator's reference itself.
    if (m_pAnimation) m_pAnimation->Release();
    LuaTest::TearDown();
  }

  std::string Calls(const char* szName) {
    return Eval(std::string("return calls.") + szName + " or 0");
  }
  // Plays from t0 in steps of dt.
  void Play(AnimNodeSequence& sequence, uint32_t nLoops, float fSpeed, float t0, float dt,
            int nSteps) {
    sequence.SetPlayState(AS_PLAY);
    sequence.Apply(m_pAnimation, nLoops, t0, fSpeed, true);
    // Set up after Apply, so it covers just the updates: calling events must leave the Lua stack
    // at the height it had.
    LuaStackCheck check(L);
    for (int i = 0; i < nSteps; ++i) sequence.UpdateTime(dt);
  }

  SkelAnimation* m_pAnimation = nullptr;
};

// The step from 0.45 to 0.65 passes both events. OnB wins because it was added first, although its
// time is the later one.
TEST_F(AnimEventTest, OneEventAnUpdateInListOrder) {
  m_pAnimation->AddEvent(0.6f, "OnB");
  m_pAnimation->AddEvent(0.5f, "OnA");
  AnimNodeSequence sequence;
  Play(sequence, 0, 1.0f, 0.45f, 0.2f, 1);
  EXPECT_EQ(Calls("OnB"), "1");
  EXPECT_EQ(Calls("OnA"), "0") << "at most one an update: the first listed";
}

TEST_F(AnimEventTest, AtSpeedTwoAnEventFiresAtTwiceItsTime) {
  m_pAnimation->AddEvent(0.5f, "OnA");
  AnimNodeSequence sequence;
  Play(sequence, 0, 2.0f, 0.0f, 0.25f, 1);
  EXPECT_EQ(Calls("OnA"), "0") << "t 0.5: the window [0.25, 0.5] does not hold 0.5 x 2";
  // The time goes from 0.5 to 1.0. The window reaches back by dt without the speed, so it is
  // [0.75, 1.0] and holds 0.5 * 2 = 1.0.
  sequence.UpdateTime(0.25f);
  EXPECT_EQ(Calls("OnA"), "1") << "t 1.0";

  m_pAnimation->AddEvent(0.95f, "OnB");
  AnimNodeSequence stopping;
  // The step from 0.8 would reach 1.1 and stops the sequence at 1.0, having passed the event at
  // 0.95.
  Play(stopping, 0, 1.0f, 0.8f, 0.3f, 1);
  EXPECT_EQ(stopping.GetPlayState(), AS_STOP);
  EXPECT_EQ(Calls("OnB"), "1") << "the update that stops fires too";
}

TEST_F(AnimEventTest, OncePerCrossingAcrossLoops) {
  m_pAnimation->AddEvent(0.5f, "OnA");
  AnimNodeSequence sequence;
  // The times run 0.3, 0.6, 0.9, 0 and round again, since the overshoot is dropped. Steps 2, 6 and
  // 10 pass 0.5.
  Play(sequence, AnimNodeSequence::LOOP_ENDLESS, 1.0f, 0.0f, 0.3f, 10);  // 3 crossings of 0.5
  EXPECT_EQ(Calls("OnA"), "3");
  AnimNodeSequence backward;
  backward.SetPlayState(AS_PLAY);
  // Two loops mean three plays in all, and each passes 0.5 once on its way down. Twenty steps are
  // more than enough to reach the stop, and the count goes from 3 to 6.
  backward.Apply(m_pAnimation, 2, 0.9f, 1.0f, false);
  for (int i = 0; i < 20; ++i) backward.UpdateTime(0.3f);  // 3 plays backward, then stopped
  EXPECT_EQ(backward.GetPlayState(), AS_STOP);
  EXPECT_EQ(Calls("OnA"), "6");
}

// Callbacks that change what is being iterated or release the animation under it.
AnimNodeSequence* s_pSequence = nullptr;
// Lua takes plain C functions, and a lambda that captures cannot be one, so the callbacks below
// reach their objects through these two pointers.
SkelAnimation* s_pOther = nullptr;

TEST_F(AnimEventTest, CallbacksMayChangeTheSequence) {
  // Removes the very event that is running and the one after it, then adds another, all while the
  // update is still working on the list.
  lua_register(L, "DropEvents", [](lua_State*) {
    SkelAnimation* pAnimation = s_pSequence->GetSkelAnimation();
    pAnimation->RemoveEvent(0.5f);
    pAnimation->RemoveEvent(0.6f);
    pAnimation->AddEvent(0.7f, "OnB");
    return 0;
  });
  lua_register(L, "SwapAnimation", [](lua_State*) {
    s_pSequence->Apply(s_pOther, 0, 0.0f, 1.0f, true);
    return 0;
  });
  AnimNodeSequence sequence;
  s_pSequence = &sequence;
  m_pAnimation->AddEvent(0.5f, "DropEvents");
  m_pAnimation->AddEvent(0.6f, "OnA");
  // The step from 0.4 to 0.7 reaches the event at 0.5, which runs DropEvents. OnA is gone before
  // it could be called, and only the newly added event remains.
  Play(sequence, 0, 1.0f, 0.4f, 0.3f, 1);
  EXPECT_EQ(m_pAnimation->GetEvents().size(), 1u);
  EXPECT_EQ(Calls("OnA"), "0");

  // The sequence held the only reference besides the creator's: replacing it in the callback
  // deletes the animation whose event is running.
  m_pAnimation->AddEvent(0.8f, "SwapAnimation");
  s_pOther = NewChainAnimation();
  SkelAnimation* pFirst = m_pAnimation;
  // Clearing the member keeps TearDown from releasing an animation that no longer exists by then.
  m_pAnimation = nullptr;
  pFirst->Release();  // the creator's; the sequence's is the last
  // The step from 0.7 to 0.9 passes the swap at 0.8. Once the callback returns, the update must
  // not touch the old animation, nor overwrite the start time of 0 that the new one was given.
  sequence.UpdateTime(0.2f);
  EXPECT_EQ(sequence.GetSkelAnimation(), s_pOther);
  EXPECT_EQ(sequence.GetCurTime(), 0.0f);
  // Makes the sequence give back its reference first, so that the Release below is the last one
  // and the sequence's destructor finds nothing to release.
  sequence.Apply(nullptr, 0, 0.0f, 1.0f, true);
  s_pOther->Release();
  s_pSequence = nullptr;
}

// The animation is written to a temporary folder and its creator's object released, so the tests
// get theirs from the resource database, by name, as a stored record does.
class SequenceRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvFileSystem::SetResourcePath(m_dir.Path().c_str());
    SkelAnimation* pAnimation = NewChainAnimation();
    QvBinFileWriter writer;
    ASSERT_TRUE(pAnimation->Serialize(writer));
    ASSERT_TRUE(writer.Dump("Chain.seq"));
    pAnimation->Release();
  }
  void TearDown() override {
    // The sequences are locals of the tests and have given back their references by now, so the
    // database can let go of everything. It is global, and a leftover would be found by name in a
    // later test.
    ResourceDatabase::ReleaseAllResources();
    EXPECT_TRUE(g_mResources.empty());
    QvFileSystem::SetResourcePath("");
  }

  static std::string Record(AnimNodeSequence& sequence) {
    QvBinFileWriter writer;
    EXPECT_TRUE(sequence.Serialize(writer));
    // The length is passed because the record contains zero bytes, which would end a C string
    // early.
    return std::string(reinterpret_cast<const char*>(writer.GetWritedData()),
                       writer.GetWritedDataSize());
  }
  static bool Read(AnimNodeSequence& sequence, const std::string& bytes) {
    QvAlignedBuffer stream(uint32_t(bytes.size()), bytes.data());
    QvBinReader reader(&stream);
    return sequence.Serialize(reader);
  }

  qvtest::TempDir m_dir;
};

TEST_F(SequenceRecordTest, ReadBackStoppedAtTheStartTime) {
  SkelAnimation* pAnimation = ResourceDatabase::LoadSequence("Chain.seq");
  ASSERT_NE(pAnimation, nullptr);
  AnimNodeSequence saved;
  saved.SetPlayState(AS_PLAY);
  saved.Apply(pAnimation, 3, 0.25f, 1.5f, false);
  saved.UpdateTime(0.1f);
  const std::string bytes = Record(saved);
  // The record in order, little-endian: loop count 3, start time 0.25, speed 1.5, one byte for the
  // direction, then the name with its length of 9 in front. The time reached by UpdateTime and the
  // play state are not stored, which is why reading starts at 0.25 and stopped.
  EXPECT_EQ(bytes, std::string("\3\0\0\0", 4) + std::string("\0\0\x80\x3e", 4) +
                       std::string("\0\0\xc0\x3f", 4) + std::string("\0\x09\0\0\0Chain.seq", 14));

  AnimNodeSequence read;
  ASSERT_TRUE(Read(read, bytes));
  EXPECT_EQ(read.GetSkelAnimation(), pAnimation);
  // One reference each for saved and read. The database's own hold is not counted.
  EXPECT_EQ(pAnimation->GetRefCount(), 2);
  EXPECT_EQ(read.GetLoopCount(), 3u);
  EXPECT_EQ(read.GetStartTime(), 0.25f);
  EXPECT_EQ(read.GetCurTime(), 0.25f);
  EXPECT_EQ(read.GetSpeed(), 1.5f);
  EXPECT_FALSE(read.IsForward());
  EXPECT_EQ(read.GetPlayState(), AS_STOP);

  // No animation stored: the one held stays.
  AnimNodeSequence empty;
  // An empty sequence stores no name. Reading that keeps the animation but still replaces the
  // other values, so the loop count drops from 3 to 0.
  ASSERT_TRUE(Read(read, Record(empty)));
  EXPECT_EQ(read.GetSkelAnimation(), pAnimation);
  EXPECT_EQ(read.GetLoopCount(), 0u);
  // The stored length still says 9, but only 7 bytes of the name are left.
  EXPECT_FALSE(Read(read, bytes.substr(0, bytes.size() - 2))) << "a cut record";
}

TEST_F(SequenceRecordTest, AMissingAnimationLeavesNone) {
  AnimNodeSequence read;
  read.Apply(ResourceDatabase::LoadSequence("Chain.seq"), 0, 0.0f, 1.0f, true);
  // The 13 zero bytes fill the fields in front of the name: three of four bytes and one for the
  // direction. The name follows, with its length of 10.
  std::string bytes(13, '\0');
  bytes += std::string("\x0a\0\0\0absent.seq", 14);
  testing::internal::CaptureStdout();
  // A name that cannot be loaded does not fail the read. Unlike an empty name, it makes the
  // sequence give up the animation it held.
  ASSERT_TRUE(Read(read, bytes));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Faild to load animation [absent.seq]\n");
  EXPECT_EQ(read.GetSkelAnimation(), nullptr);
  EXPECT_EQ(ResourceDatabase::GetSequence("Chain.seq")->GetRefCount(), 0) << "released";
  FakeSkinBones bones({"Root"});
  read.SetPlayState(AS_PLAY);
  read.Update(0.5f, &bones);
  EXPECT_EQ(read.GetCurTime(), 0.0f) << "nothing to play";
}

}  // namespace
