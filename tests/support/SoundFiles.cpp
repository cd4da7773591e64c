/*
 * Each image is assembled as a byte string, header first and samples after, with sizes worked out
 * from the sample count. WAV fields go low byte first, Sun audio fields high byte first.
 */
#include "support/SoundFiles.h"

#include <cmath>

namespace qvtest {

namespace {
void PutLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

void PutBE(std::string& out, uint32_t value) {
  for (int i = 3; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
}
}  // namespace

std::string WavTone(double seconds, int16_t peak, const std::string& extraChunk) {
  const uint32_t rate = 22050, frames = uint32_t(seconds * rate);
  std::string extra;
  if (!extraChunk.empty()) {
    extra = "LIST";
    PutLE(extra, uint32_t(extraChunk.size()), 4);
    extra += extraChunk;
    // The pad byte is not counted in the chunk's own size, but it does count in the RIFF size
    // below.
    if (extraChunk.size() % 2) extra += '\0';
  }
  std::string wav = "RIFF";
  // 36 is "WAVE" (4), the format chunk (8 + 16) and the data header (8); one second without an
  // extra chunk gives 36 + 44100 = 44136.
  PutLE(wav, uint32_t(36 + extra.size() + frames * 2), 4);
  wav += "WAVE" + extra + "fmt ";
  PutLE(wav, 16, 4);
  PutLE(wav, 1, 2);  // PCM
  PutLE(wav, 1, 2);  // mono
  PutLE(wav, rate, 4);
  PutLE(wav, rate * 2, 4);
  PutLE(wav, 2, 2);
  PutLE(wav, 16, 2);
  wav += "data";
  PutLE(wav, frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i)
    PutLE(wav, uint16_t(int16_t(peak * std::sin(i * 440.0 * 6.2831853 / rate))), 2);
  return wav;
}

std::string AuImage(uint32_t samples) {
  std::string au = ".snd";
  // The first field is the header's length: the 4-byte mark and five 4-byte fields make 24.
  for (uint32_t field : {24u, samples, 1u, 8000u, 1u}) PutBE(au, field);
  for (uint32_t i = 0; i < samples; ++i) au += char(i * 7);
  return au;
}

}  // namespace qvtest
