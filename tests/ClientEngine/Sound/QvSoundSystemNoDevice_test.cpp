// Without an audio device the sound system does not exist, and every sound call gives its
// failure value. A process of its own: OpenAL Soft picks its backends once, at its first use.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ClientEngine/Sound/QvSoundSystem.h"

using namespace nsQV;

namespace {

TEST(SoundWithoutDevice, EveryCallFailsQuietlyAndRetriesLeaveNothingBehind) {
  ASSERT_EQ(setenv("ALSOFT_DRIVERS", "nosuchbackend", 1), 0);
  for (int frame = 0; frame < 100; ++frame) {
    ASSERT_EQ(QvSoundSystem::GetSoundSystem(), nullptr);
    QvSoundSystem::GetSoundSystem();
  }
  EXPECT_EQ(QvSoundSystem::GetSourceListSize(), 0u);
  EXPECT_FALSE(QvSoundSystem::m_bInitialized);

  EXPECT_EQ(PlaySound("any.wav", true, false, false), 0u);
  PlaySound(5, AS_PLAY);
  PlaySound(5, AS_STOP);
  EnableSoundSystem(false);
  EXPECT_TRUE(QvSoundSystem::m_bEnable) << "a switch made while there is no system is lost";
  QvSoundSystem::DestroySoundSystem();
  EXPECT_EQ(QvSoundSystem::GetSourceListSize(), 0u);
}

}  // namespace
