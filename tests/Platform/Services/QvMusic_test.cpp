// The music service on SDL2_mixer's real decoders, with SDL's dummy audio driver: what reaches the
// output is counted in the mixer's post-mix hook.
#include "Platform/Services/QvMusic.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "ClientEngine/Render/PlayState.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

using namespace nsQV;

// The tests hand AS_ values to the service as plain ints, so both sets of constants must agree
// number for number.
static_assert(int(QvMusicService::MUSIC_PAUSE) == AS_PAUSE && int(QvMusicService::MUSIC_PLAY) == AS_PLAY &&
              int(QvMusicService::MUSIC_STOP) == AS_STOP);

namespace {

// The mixer's audio thread writes these while the test thread reads and resets them, so they are
// atomic.
std::atomic<long> s_nSounding{0};  // output samples that were not silence
std::atomic<int> s_nLoudest{0};

// The hook gets raw bytes and reads them as signed 16-bit samples, so length / 2 is the sample
// count with both channels included. Totals are gathered in locals and published once per buffer.
void CountOutput(void*, Uint8* stream, int length) {
  const Sint16* samples = reinterpret_cast<const Sint16*>(stream);
  long sounding = 0;
  int loudest = 0;
  for (int i = 0; i < length / 2; ++i) {
    sounding += samples[i] != 0;
    loudest = std::max(loudest, std::abs(int(samples[i])));
  }
  s_nSounding += sounding;
  if (loudest > s_nLoudest) s_nLoudest = loudest;
}

// Tries a range of ids because the mixer's own device id is not at hand; an id with no open device
// reports as stopped.
bool AnyDeviceRunning() {
  for (SDL_AudioDeviceID id = 1; id <= 64; ++id)
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) return true;
  return false;
}

// Polls every 2 ms and gives false once the time is up, so callers assert the result instead of
// hanging. The unsigned subtraction stays right even if the tick counter wraps.
template <class Condition>
bool WaitFor(Condition done, Uint32 milliseconds = 10000) {
  const Uint32 start = SDL_GetTicks();
  while (!done()) {
    if (SDL_GetTicks() - start > milliseconds) return false;
    SDL_Delay(2);
  }
  return true;
}

class MusicTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.MakeDir("RunGame/Music/");
    dir.WriteFile("RunGame/Music/short.wav", qvtest::WavTone(kShortSeconds));
    dir.WriteFile("RunGame/Music/long.wav", qvtest::WavTone(30.0));
    dir.WriteFile("RunGame/Music/quiet.wav", qvtest::WavTone(30.0, 2000));
    // Hooked in before the first PlayMusic, so the count takes in a music's output from its start.
    Mix_SetPostMix(&CountOutput, nullptr);
  }

  // Plays of the short tone that reached the output so far (44.1 kHz stereo from 22.05 kHz mono).
  static double Plays() { return double(s_nSounding) / (kShortSeconds * 22050 * 4); }
  static void Reset() {
    s_nSounding = 0;
    s_nLoudest = 0;
  }

  // One play counts as 0.2 * 22050 * 4 = 17640 samples: doubled for the output rate and doubled
  // again for stereo.
  static constexpr double kShortSeconds = 0.2;
  // Must stay declared before music: the service is built from this path, and members are
  // destroyed in reverse order, so the folder outlives the service.
  qvtest::TempDir dir;
  QvMusicService music{dir.Path()};
};

}  // namespace

TEST_F(MusicTest, LoopCountsFollowThePlatformPlayer) {
  for (int loops : {0, 1, 2}) {
    Reset();
    ASSERT_TRUE(music.PlayMusic("Music/short.wav", loops));
    ASSERT_TRUE(WaitFor([] { return !Mix_PlayingMusic(); }));
    // The count is of repeats after the first play, so 0 sounds once and 2 sounds three times.
    EXPECT_NEAR(Plays(), loops + 1, 0.1) << "loops " << loops;
  }
  Reset();
  ASSERT_TRUE(music.PlayMusic("Music/short.wav", -1));
  // 4.5 plays is more than any finite count above reaches, and the music must still be playing
  // then.
  ASSERT_TRUE(WaitFor([] { return Plays() > 4.5; }));
  EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(MusicTest, ANewMusicReplacesTheOldOne) {
  ASSERT_TRUE(music.PlayMusic("Music/long.wav", 0));
  // Waits until the loud tone is really heard, so the later peak check would notice it if it kept
  // sounding.
  ASSERT_TRUE(WaitFor([] { return s_nLoudest > 7000; }));
  ASSERT_TRUE(music.PlayMusic("Music/quiet.wav", 0));
  EXPECT_EQ(music.PlayerFile(), dir / "RunGame/Music/quiet.wav");
  Reset();
  ASSERT_TRUE(WaitFor([] { return s_nSounding > 20000; }));
  // The quiet tone is made with 2000; the extra 1 leaves room for rounding in the conversion.
  EXPECT_LE(s_nLoudest, 2001);  // only the quiet one sounds
  EXPECT_TRUE(music.IsSessionActive());
}

TEST_F(MusicTest, WhatCannotPlayLeavesNoPlayerAndStopsTheOldOne) {
  dir.WriteFile("RunGame/Music/broken.wav", "RIFF\x10\0\0\0WAVEjunkjunk");
  testing::internal::CaptureStderr();
  for (const char* name : {"Music/absent.ogg", "Music", "", static_cast<const char*>(nullptr), "Music/broken.wav"}) {
    // The long music is started again before each bad name, so every failure has to stop a running
    // one by itself.
    ASSERT_TRUE(music.PlayMusic("Music/long.wav", 0));
    EXPECT_FALSE(music.PlayMusic(name, 0)) << (name ? name : "null");
    EXPECT_FALSE(music.HasPlayer());
    EXPECT_FALSE(Mix_PlayingMusic());
    music.SetCurrentMusicState(AS_PLAY);  // nothing to play
    EXPECT_FALSE(Mix_PlayingMusic());
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Music: cannot open " + (dir / "RunGame/Music/broken.wav")), std::string::npos) << log;
  // A missing file fails without being named in the log, while one that exists but cannot be
  // decoded is reported.
  EXPECT_EQ(log.find("absent"), std::string::npos) << log;
}

TEST_F(MusicTest, PauseAndStopKeepThePlaceAndTheSessionRunsOnlyWhilePlaying) {
  // Two seconds count as 2.0 * 22050 * 4 = 176400 samples.
  constexpr double kToneSeconds = 2.0, kToneSamples = kToneSeconds * 22050 * 4;
  dir.WriteFile("RunGame/Music/tone.wav", qvtest::WavTone(kToneSeconds));
  ASSERT_TRUE(music.PlayMusic("Music/tone.wav", 0));
  EXPECT_TRUE(music.IsSessionActive());
  ASSERT_TRUE(WaitFor([] { return s_nSounding > 5000; }));
  // Stop holds the place just as pause does, and so does 7, which is none of the three states.
  for (int state : {int(AS_PAUSE), int(AS_STOP), 7}) {
    music.SetCurrentMusicState(state);
    EXPECT_FALSE(music.IsSessionActive()) << state;
    EXPECT_FALSE(AnyDeviceRunning()) << state;
    const long held = s_nSounding;
    // Gives a device that was still running time to mix more buffers, which would move the count.
    SDL_Delay(60);
    EXPECT_EQ(s_nSounding, held) << state;
    EXPECT_LT(held, kToneSamples / 2) << "the music ended before it was held";
    music.SetCurrentMusicState(AS_PLAY);
    EXPECT_TRUE(music.IsSessionActive());
    EXPECT_TRUE(AnyDeviceRunning());
    // Each round plays another eighth, 22050 samples, so the three holds all fall in the first
    // half of the tone.
    ASSERT_TRUE(WaitFor([held] { return s_nSounding > held + kToneSamples / 8; }));
  }
  ASSERT_TRUE(WaitFor([] { return !Mix_PlayingMusic(); }));
  // A restart after any hold would repeat samples and push the total above one play.
  EXPECT_NEAR(s_nSounding / kToneSamples, 1.0, 0.02);  // resumed, never restarted

  // An ended music starts again, as does one that an interruption held.
  Reset();
  music.SetCurrentMusicState(AS_PLAY);
  ASSERT_TRUE(WaitFor([] { return s_nSounding > 5000; }));
  music.SetCurrentMusicState(AS_PAUSE);
  // Ending an interruption resumes from the held place, so the total is again a single play.
  music.EndInterruption();
  EXPECT_TRUE(music.IsSessionActive());
  ASSERT_TRUE(WaitFor([] { return !Mix_PlayingMusic(); }));
  EXPECT_NEAR(s_nSounding / kToneSamples, 1.0, 0.02);
}

TEST_F(MusicTest, StatesWithoutAPlayerDoNothing) {
  for (int state : {AS_PLAY, AS_PAUSE, AS_STOP}) music.SetCurrentMusicState(state);
  music.EndInterruption();
  EXPECT_FALSE(music.HasPlayer());
  EXPECT_FALSE(music.IsSessionActive());
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));  // no device was opened for it
}

TEST_F(MusicTest, WithoutAnAudioDeviceMusicFailsWithALogLine) {
  // SDL knows no driver of this name, so opening the audio device fails.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(music.PlayMusic("Music/short.wav", 0));
  EXPECT_FALSE(music.PlayMusic("Music/short.wav", 0));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("Music: no audio device (", 0), 0u) << log;
  EXPECT_FALSE(music.HasPlayer());
  music.SetCurrentMusicState(AS_PLAY);
}
