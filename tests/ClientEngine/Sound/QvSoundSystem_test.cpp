/*
 * Drives the sound system against a live OpenAL device and compares its answers with what OpenAL
 * itself reports. The fixture writes small tone files into a temporary folder, makes that folder
 * the resource path and brings the system up; each test then plays files by name and uses the
 * returned source number to pause, stop or query that sound. Destroying the system after each test
 * keeps cached sounds and busy sources from reaching the next one. The last test does without the
 * fixture and initialises ALUT itself.
 */
#include "ClientEngine/Sound/QvSoundSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Core/IO/QvFileSystem.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

// OpenAL Soft reads its log level when it first starts, so this must come before any sound call:
// at that level it reports the sources and buffers a closing device still had.
const bool kOpenALWarnings = setenv("ALSOFT_LOGLEVEL", "2", 1) == 0;

// A linear congruential generator with a fixed seed, so every run gets the same bytes. The top
// byte of the state is taken because the low bits of such a generator repeat after short periods.
std::string RandomBytes(size_t n) {
  std::string bytes;
  uint32_t state = 12345;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes += char(state >> 24);
  }
  return bytes;
}

// Asks OpenAL directly, past the sound system. If the query fails, state stays 0, which equals
// none of the AL_* states compared here.
ALint SourceState(unsigned int source) {
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

// PlaySound has two failure values: 0 when the sound is refused or cannot be loaded, kNoFreeSource
// when every source is taken.
bool IsSource(unsigned int source) { return source != 0 && source != kNoFreeSource; }

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOpenALWarnings);
    m_dir.WriteFile("short.wav", qvtest::WavTone(0.05));
    m_dir.WriteFile("Short.wav", qvtest::WavTone(0.05));
    m_dir.WriteFile("long.wav", qvtest::WavTone(2.0));
    QvFileSystem::SetResourcePath(m_dir.Path().c_str());
    // The switch is static and outlives a test, so one that ended with sound disabled would
    // otherwise silence the next.
    QvSoundSystem::m_bEnable = true;
    ASSERT_NE(QvSoundSystem::GetSoundSystem(), nullptr) << "no null audio device";
  }
  void TearDown() override {
    QvSoundSystem::DestroySoundSystem();
    QvFileSystem::SetResourcePath("");
  }

  // Plays "long.wav" looping until no source is left; returns the sources in the order given.
  std::vector<unsigned int> PlayUntilFull() {
    std::vector<unsigned int> sources;
    // Looping matters here: a sound that ended by itself would free its source, and the count
    // would depend on timing.
    for (unsigned int source; IsSource(source = PlaySound("long.wav", true, false, false));) sources.push_back(source);
    return sources;
  }

  // Destroyed with the test object, after TearDown, so the files outlive the sound system that
  // loads them.
  qvtest::TempDir m_dir;
};

TEST_F(SoundTest, OneCacheEntryPerExactNameAndASourceEachPlay) {
  unsigned int first = PlaySound("short.wav");
  unsigned int second = PlaySound("short.wav", false, false, true);
  EXPECT_TRUE(IsSource(first));
  EXPECT_TRUE(IsSource(second));
  EXPECT_NE(first, second);
  EXPECT_EQ(QvSoundSystem::GetSoundSystem()->GetSoundCount(), 1u);
  EXPECT_EQ(SourceState(first), AL_PLAYING);

  EXPECT_TRUE(IsSource(PlaySound("Short.wav")));
  EXPECT_EQ(QvSoundSystem::GetSoundSystem()->GetSoundCount(), 2u) << "names are case-sensitive";
}

TEST_F(SoundTest, ThirtyTwoSourcesThenNoneAndStoppedOnesComeBackInListOrder) {
  std::vector<unsigned int> sources = PlayUntilFull();
  ASSERT_EQ(sources.size(), kSoundSourceCount);
  EXPECT_EQ(std::set<unsigned int>(sources.begin(), sources.end()).size(), kSoundSourceCount);
  EXPECT_EQ(PlaySound("long.wav", true, false, false), kNoFreeSource);

  // The walk starts at the front; a source handed out moves to the back.
  PlaySound(sources[10], AS_STOP);
  PlaySound(sources[3], AS_STOP);
  EXPECT_EQ(PlaySound("long.wav", true, false, false), sources[3]);
  // Source 3 was just handed out and now sits at the back, behind 10. With both stopped, the walk
  // meets 10 first, then 3, although 3 came earlier in the original order.
  PlaySound(sources[3], AS_STOP);
  EXPECT_EQ(PlaySound("long.wav", true, false, false), sources[10]);
  EXPECT_EQ(PlaySound("long.wav", true, false, false), sources[3]);
  EXPECT_EQ(PlaySound("long.wav", true, false, false), kNoFreeSource);

  PlaySound(sources[0], AS_PAUSE);
  EXPECT_EQ(SourceState(sources[0]), AL_PAUSED);
  EXPECT_EQ(PlaySound("long.wav", true, false, false), kNoFreeSource) << "a paused source is not free";

  // The failed OpenAL calls made with kNoFreeSource do not stop the next sound from loading.
  PlaySound(sources[5], AS_STOP);
  // Source 5 is the only possible answer: 0 is paused and the others are looping.
  EXPECT_EQ(PlaySound("short.wav"), sources[5]);
}

TEST_F(SoundTest, SoundStartedPausedKeepsItsSourceUntilPlayedOrStopped) {
  unsigned int paused = PlaySound("long.wav", true, true, false);
  ASSERT_TRUE(IsSource(paused));
  // OpenAL also gives AL_INITIAL to a source that was never used, so this state alone does not
  // tell a held source from a free one.
  EXPECT_EQ(SourceState(paused), AL_INITIAL);
  std::vector<unsigned int> others = PlayUntilFull();
  EXPECT_EQ(others.size(), kSoundSourceCount - 1);
  for (unsigned int source : others) EXPECT_NE(source, paused);

  PlaySound(paused, AS_PLAY);
  EXPECT_EQ(SourceState(paused), AL_PLAYING);
  PlaySound(paused, AS_STOP);
  EXPECT_EQ(SourceState(paused), AL_STOPPED);
  EXPECT_EQ(PlaySound("short.wav"), paused);

  unsigned int held = PlaySound("short.wav", false, true, false);
  EXPECT_EQ(held, kNoFreeSource) << "every source is taken";
}

TEST_F(SoundTest, DisabledSystemHandsOutNothingButLetsPlayingSoundsRun) {
  unsigned int playing = PlaySound("long.wav", true, false, false);
  ASSERT_TRUE(IsSource(playing));
  EnableSoundSystem(false);
  EXPECT_EQ(PlaySound("long.wav"), 0u) << "even a cached sound is refused";
  EXPECT_EQ(PlaySound("short.wav"), 0u);
  EXPECT_EQ(SourceState(playing), AL_PLAYING);
  // Still 1, for "long.wav": the refused "short.wav" was not loaded into the cache either.
  EXPECT_EQ(QvSoundSystem::GetSoundSystem()->GetSoundCount(), 1u);
  EnableSoundSystem(true);
  EXPECT_TRUE(IsSource(PlaySound("long.wav")));
}

TEST_F(SoundTest, WavWithExtraChunksAndAuDecode) {
  // "Quorvel" is 7 bytes long, and RIFF pads a chunk of odd length with one byte that a reader has
  // to skip to find the next chunk.
  m_dir.WriteFile("odd-chunk.wav", qvtest::WavTone(0.05, 8000, "Quorvel"));
  m_dir.WriteFile("tone.au", qvtest::AuImage(400));
  for (const char* name : {"odd-chunk.wav", "tone.au"}) EXPECT_TRUE(IsSource(PlaySound(name))) << name;
  EXPECT_EQ(QvSoundSystem::GetSoundSystem()->GetSoundCount(), 2u);
}

// Damaged headers included: freealut alone would read past the end of some of them (caught by
// the address sanitizer build).
TEST_F(SoundTest, UnloadableFilesGiveNoSoundAndOnlyAMissingOneIsLogged) {
  std::string wav = qvtest::WavTone(0.05);
  std::string overlong = wav;  // a data chunk longer than what follows it, shorter than the file
  // Bytes 40 and 41 are the low half of the little-endian data size. The new value, file size
  // minus 20, is 24 more than the bytes after the 44-byte header, yet a check against the whole
  // file size alone would accept it.
  overlong[40] = char(wav.size() - 20);
  overlong[41] = char((wav.size() - 20) >> 8);
  std::string au = qvtest::AuImage(400);
  m_dir.WriteFile("noise.wav", RandomBytes(4096));
  m_dir.WriteFile("header-only.wav", wav.substr(0, 30));
  m_dir.WriteFile("cut-data.wav", wav.substr(0, 44 + 100));
  m_dir.WriteFile("overlong-data.wav", overlong);
  m_dir.WriteFile("cut.au", au.substr(0, 200));
  // An AU header takes at least 24 bytes, so 20 end inside it.
  m_dir.WriteFile("header-only.au", au.substr(0, 20));
  m_dir.WriteFile("empty.wav", "");
  struct Case {
    const char* name;
    const char* log;
  } cases[] = {
      {"missing.wav", "[ClientError] Cann't load sound resource [missing.wav]!!!\n"},
      {"empty.wav", "[ClientError] Cann't load sound resource [empty.wav]!!!\n"},
      {"", "[ClientError] Cann't load sound resource []!!!\n"},
      {"noise.wav", ""},
      {"header-only.wav", ""},
      {"cut-data.wav", ""},
      {"overlong-data.wav", ""},
      {"cut.au", ""},
      {"header-only.au", ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    unsigned int source = PlaySound(c.name, false, false, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log) << c.name;
    EXPECT_EQ(source, 0u) << c.name;
  }
  // A failed load must not leave a cache entry behind.
  EXPECT_EQ(QvSoundSystem::GetSoundSystem()->GetSoundCount(), 0u);
  EXPECT_EQ(PlaySound(nullptr), 0u);
}

TEST_F(SoundTest, TeardownLeavesNoSourceOrBufferAndTheSystemStartsAgain) {
  // Teardown meets three kinds of source: one looping, one held paused and one playing once.
  PlaySound("long.wav", true, false, false);
  PlaySound("short.wav", false, true, false);
  PlaySound("Short.wav");
  PlaySound(0, AS_PLAY);  // an OpenAL error left pending must not keep the device open
  testing::internal::CaptureStderr();
  QvSoundSystem::DestroySoundSystem();
  std::string closing = testing::internal::GetCapturedStderr();
  EXPECT_EQ(closing.find("Deleted"), std::string::npos) << closing;
  EXPECT_EQ(QvSoundSystem::GetSourceListSize(), 0u);
  EXPECT_EQ(alcGetCurrentContext(), nullptr);

  // OpenAL Soft does report what a closing device still holds.
  ASSERT_TRUE(alutInit(nullptr, nullptr));
  // Left undeleted on purpose. Without this counterpart, the missing "Deleted" above could just
  // mean that the warnings were switched off or worded differently.
  ALuint leaked = alutCreateBufferHelloWorld();
  ASSERT_NE(leaked, 0u);
  testing::internal::CaptureStderr();
  alutExit();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Deleted 1 Buffer"), std::string::npos);

  ASSERT_NE(QvSoundSystem::GetSoundSystem(), nullptr);
  EXPECT_EQ(QvSoundSystem::GetSourceListSize(), kSoundSourceCount);
  EXPECT_TRUE(IsSource(PlaySound("short.wav")));
}

TEST(SoundFormats, FreealutDecodesWavAndAuFromMemory) {
  ASSERT_TRUE(alutInit(nullptr, nullptr));
  // ALUT answers this only between alutInit and alutExit. "audio/basic" is the MIME type of AU
  // files.
  std::string types = alutGetMIMETypes(ALUT_LOADER_BUFFER);
  EXPECT_NE(types.find("audio/x-wav"), std::string::npos) << types;
  EXPECT_NE(types.find("audio/basic"), std::string::npos) << types;
  alutExit();
}

}  // namespace
