// What the sound system actually mixes, recorded by OpenAL Soft's wave writer. A process of its
// own: OpenAL Soft reads its configuration once, at its first use.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ClientEngine/Sound/QvSoundSystem.h"
#include "Core/IO/QvFileSystem.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

class SoundOutputTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new qvtest::TempDir;
    s_dir->WriteFile("alsoft.conf",
                     "[general]\nchannels = mono\nsample-type = int16\nfrequency = 22050\n"
                     "[wave]\nfile = " + *s_dir / "out.wav" + "\n");
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (*s_dir / "alsoft.conf").c_str(), 1);
    s_dir->WriteFile("tone.wav", qvtest::WavTone(0.3, 20000));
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
