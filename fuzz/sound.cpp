// Sound images through the sound system's loader: the image check that guards freealut's
// in-memory reader, then freealut itself, on OpenAL Soft's null device. The image reaches them
// in a block of exactly its size, so any read past its end is reported; a sound that loads has
// a buffer no larger than its samples can decode to, and one that does not leaves no sound
// behind.
#include <AL/al.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ClientEngine/Sound/QvSoundSystem.h"
#include "Core/IO/QvFileSystem.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

const uint8_t* g_pImage = nullptr;
size_t g_nImageSize = 0;

bool LoadImage(const char*, QvIStream* stream) {
  qvfuzz::Fill(*stream, g_pImage, g_nImageSize);
  return g_nImageSize != 0;
}

void PutLE(Bytes& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutBE(Bytes& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

enum WavFormat : uint16_t { kPCM = 1, kALaw = 6, kMuLaw = 7, kImaADPCM = 0x11 };

// RIFF/WAVE, an optional odd-sized chunk before the format chunk and one after the samples.
// IMA ADPCM's format chunk carries its block layout (4 bits a sample, 256-byte blocks).
Bytes Wav(WavFormat format, uint16_t channels, uint16_t bits, uint32_t frames, bool chunkBefore, bool chunkAfter = false) {
  const uint32_t dataSize = frames * channels * bits / 8;
  const uint16_t blockAlign = format == kImaADPCM ? 256 * channels : channels * bits / 8;
  Bytes body;
  PutTag(body, "WAVE");
  const auto putList = [&] {
    PutTag(body, "LIST");
    PutLE(body, 3, 4);
    body.insert(body.end(), {'a', 'b', 'c', 0});  // padded to even
  };
  if (chunkBefore) putList();
  PutTag(body, "fmt ");
  PutLE(body, format == kImaADPCM ? 20 : 16, 4);
  PutLE(body, format, 2);
  PutLE(body, channels, 2);
  PutLE(body, 22050, 4);
  PutLE(body, 22050u * blockAlign / (format == kImaADPCM ? 505 : 1), 4);
  PutLE(body, blockAlign, 2);
  PutLE(body, bits, 2);
  if (format == kImaADPCM) {
    PutLE(body, 2, 2);
    PutLE(body, 505, 2);  // samples a block
  }
  PutTag(body, "data");
  PutLE(body, dataSize, 4);
  for (uint32_t i = 0; i < dataSize; ++i) body.push_back(uint8_t(i * 37));
  if (chunkAfter) putList();
  Bytes image;
  PutTag(image, "RIFF");
  PutLE(image, uint32_t(body.size()), 4);
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

// Sun audio: encoding 1 mu-law, 2 8-bit linear, 3 16-bit linear, 27 A-law; length -1 for "to the end".
Bytes Au(uint32_t encoding, uint32_t channels, uint32_t samples, bool lengthToEnd) {
  Bytes image;
  PutTag(image, ".snd");
  PutBE(image, 24);
  PutBE(image, lengthToEnd ? 0xFFFFFFFFu : samples);
  PutBE(image, encoding);
  PutBE(image, 8000);
  PutBE(image, channels);
  for (uint32_t i = 0; i < samples; ++i) image.push_back(uint8_t(i * 13));
  return image;
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> seeds = {
      Wav(kPCM, 1, 16, 64, false),
      Wav(kPCM, 2, 16, 32, true),
      Wav(kPCM, 1, 8, 100, false),
      Wav(kPCM, 2, 8, 7, true, true),
      Wav(kALaw, 1, 8, 90, false),
      Wav(kMuLaw, 2, 8, 40, true, true),
      Wav(kImaADPCM, 1, 4, 1010, false),
      Wav(kImaADPCM, 2, 4, 505, false, true),
      Au(1, 1, 80, false),
      Au(2, 1, 64, true),
      Au(3, 2, 128, false),
      Au(27, 1, 50, false),  // A-law
      Bytes{'R', 'I', 'F', 'F'},
  };
  return seeds;
}

void Start() {
  setenv("ALSOFT_DRIVERS", "null", 1);
  QvFileSystem::SetFileLoader(nullptr, LoadImage);
  QV_ASSERT(QvSoundSystem::GetSoundSystem() != nullptr);
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_pImage = data;
  g_nImageSize = size;
  QvSoundSystem* system = QvSoundSystem::GetSoundSystem();
  const QvStringA name("fuzz.wav");
  QvSound* sound = system->OpenSound(name, ST_SOUND2D, true);
  if (sound == nullptr) {
    QV_ASSERT(system->GetSoundCount() == 0);
    return 0;
  }
  QV_ASSERT(system->OpenSound(name, ST_SOUND2D, true) == sound && system->GetSoundCount() == 1);
  ALint bytes = -1;
  alGetBufferi(sound->GetBuffer(), AL_SIZE, &bytes);
  // mu-law and A-law samples decode to 16 bits; nothing else grows.
  QV_ASSERT(alGetError() == AL_NO_ERROR && bytes >= 0 && size_t(bytes) <= 2 * size);
  sound->Release();
  QV_ASSERT(system->GetSoundCount() == 0);
  return 0;
}
