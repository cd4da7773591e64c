// Sound file images for tests, written here so that nothing binary is checked in.
#pragma once

#include <cstdint>
#include <string>

namespace qvtest {

// RIFF/WAVE, PCM 16-bit mono at 22,050 Hz: a 440 Hz tone of the given peak. A non-empty extra
// chunk goes before the format chunk, padded to an even size when its length is odd.
std::string WavTone(double seconds, int16_t peak = 8000, const std::string& extraChunk = "");

// Sun audio: 8-bit mu-law, mono, 8,000 Hz, samples bytes of a fixed pattern.
std::string AuImage(uint32_t samples);

}  // namespace qvtest
