// What the sound system actually mixes, recorded by OpenAL Soft's wave writer. A process of its
// own: OpenAL Soft reads its configuration once, at its first use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ClientEngine/QvSoundSystem.h"
#include "Core/QvFileSystem.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

void PutLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// A full-scale-ish 440 Hz tone, PCM 16-bit mono at 22,050 Hz.
std::string Tone(double seconds) {
  const uint32_t rate = 22050, frames = uint32_t(seconds * rate);
  std::string wav = "RIFF";
  PutLE(wav, 36 + frames * 2, 4);
  wav += "WAVEfmt ";
  for (uint32_t field : {16u, 1u | 1u << 16, rate, rate * 2, 2u | 16u << 16}) PutLE(wav, field, 4);
  wav += "data";
  PutLE(wav, frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) PutLE(wav, uint16_t(int16_t(20000 * std::sin(i * 440.0 * 6.2831853 / rate))), 2);
  return wav;
}

class SoundOutputTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new qvtest::TempDir;
    s_dir->WriteFile("alsoft.conf",
                     "[general]\nchannels = mono\nsample-type = int16\nfrequency = 22050\n"
                     "[wave]\nfile = " + *s_dir / "out.wav" + "\n");
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (*s_dir / "alsoft.conf").c_str(), 1);
    s_dir->WriteFile("tone.wav", Tone(0.3));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  void SetUp() override {
    QvFileSystem::SetResourcePath(s_dir->Path().c_str());
    QvSoundSystem::m_bEnable = true;
    ASSERT_NE(QvSoundSystem::GetSoundSystem(), nullptr) << "the wave writer did not open";
  }
  void TearDown() override { QvFileSystem::SetResourcePath(""); }

  // Runs the mixer for a while, closes the device so the file is complete, and returns the
  // loudest sample written.
  int PeakAfter(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    QvSoundSystem::DestroySoundSystem();
    std::string out = s_dir->ReadFile("out.wav");
    size_t data = out.find("data");
    EXPECT_NE(data, std::string::npos) << "no recording";
    int peak = 0;
    for (size_t i = data + 8; data != std::string::npos && i + 1 < out.size(); i += 2) {
      int16_t sample;
      memcpy(&sample, &out[i], 2);
      peak = std::max(peak, std::abs(int(sample)));
    }
    return peak;
  }

  static qvtest::TempDir* s_dir;
};

qvtest::TempDir* SoundOutputTest::s_dir = nullptr;

TEST_F(SoundOutputTest, APlayedSoundIsHeard) {
  ASSERT_NE(PlaySound("tone.wav"), 0u);
  EXPECT_GT(PeakAfter(0.4), 5000);
}

TEST_F(SoundOutputTest, SoundsStartedPausedOrRefusedStaySilent) {
  ASSERT_NE(PlaySound("tone.wav", false, true, false), 0u);
  EnableSoundSystem(false);
  EXPECT_EQ(PlaySound("tone.wav"), 0u);
  EXPECT_LT(PeakAfter(0.4), 100);
}

}  // namespace
