// The software decoders against answers worked out by hand from the format rules.
#include "Platform/PVRTexture/PVRTDecompress.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Platform/PVRTexture/PVRTHeader.h"

using namespace nsQV;

namespace {

using Pixel = std::array<int, 4>;

Pixel At(const std::vector<uint8_t>& v, uint32_t w, uint32_t x, uint32_t y) {
  const uint8_t* p = &v[(size_t(y) * w + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// nWords identical PVRTC words.
std::vector<uint8_t> Words(size_t nWords, uint32_t nMod, uint32_t nColour) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < nWords; ++i)
    for (uint32_t word : {nMod, nColour})
      for (int s = 0; s < 32; s += 8) v.push_back(uint8_t(word >> s));
  return v;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, bool bTwoBpp, bool bAlpha,
                            uint32_t w, uint32_t h) {
  std::vector<uint8_t> out(size_t(w) * h * 4);
  DecompressPVRTC(data.data(), bTwoBpp, bAlpha, w, h, out.data());
  return out;
}

// Opaque colour A black (bits 32-47: 0x8000) and opaque colour B white (0xFFFF).
constexpr uint32_t kBlackWhite = 0xFFFF8000u;

TEST(PVRTwiddle, ReflectedMortonOrder) {
  EXPECT_EQ(PVRTwiddleOffset(13, 2, 16, 4), 54u);
  EXPECT_EQ(PVRTwiddleOffset(3, 1, 4, 2), 7u);
  EXPECT_EQ(PVRTwiddleOffset(1, 3, 2, 4), 7u);  // the taller side's bits go on top
  EXPECT_EQ(PVRTwiddleOffset(1, 1, 2, 2), 3u);
  EXPECT_EQ(PVRTwiddleOffset(0, 0, 1, 1), 0u);
}

TEST(PVRTC, EqualColoursGiveAUniformImageWhateverTheModulation) {
  // A: R5 20, G5 10, B4 6 (B5 12); B: R5 20, G5 10, B5 12. Both expand to (165, 82, 99).
  const uint32_t nA = 0x8000u | 20u << 10 | 10u << 5 | 6u << 1;
  const uint32_t nB = 0x8000u | 20u << 10 | 10u << 5 | 12u;
  for (bool bTwoBpp : {false, true}) {
    for (uint32_t nMod : {0x00000000u, 0xFFFFFFFFu, 0x5A3C96E1u}) {
      for (uint32_t nMode : {0u, 1u}) {
        // (Punch-through may clear alpha: an RGB image keeps it at 255.)
        std::vector<uint8_t> out = Decode(Words(8, nMod, nA | nMode | nB << 16), bTwoBpp,
                                          nMode == 0, bTwoBpp ? 16 : 8, 8);
        for (uint32_t i = 0; i < out.size() / 4; ++i)
          ASSERT_EQ(At(out, 1, i, 0), (Pixel{165, 82, 99, 255}))
              << "pixel " << i << " 2bpp " << bTwoBpp << " mod " << nMod << " mode " << nMode;
      }
    }
  }
}

TEST(PVRTC, FourBppModulationWeights) {
  // Every pixel's code is (x + y) % 4, in every word.
  uint32_t nMod = 0;
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) nMod |= ((x + y) % 4) << (2 * (y * 4 + x));
  const int kDirect[4] = {0, 95, 159, 255};
  std::vector<uint8_t> out = Decode(Words(4, nMod, kBlackWhite), false, true, 8, 8);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const int v = kDirect[(x + y) % 4];
      EXPECT_EQ(At(out, 8, x, y), (Pixel{v, v, v, 255})) << x << ", " << y;
    }
  // Punch-through: 01 and 10 are halfway, 10 with alpha 0; an RGB image keeps alpha 255.
  const int kPunch[4] = {0, 127, 127, 255};
  const int kAlpha[4] = {255, 255, 0, 255};
  std::vector<uint8_t> punch = Decode(Words(4, nMod, kBlackWhite | 1), false, true, 8, 8);
  std::vector<uint8_t> rgb = Decode(Words(4, nMod, kBlackWhite | 1), false, false, 8, 8);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const int c = int((x + y) % 4);
      EXPECT_EQ(At(punch, 8, x, y), (Pixel{kPunch[c], kPunch[c], kPunch[c], kAlpha[c]}));
      EXPECT_EQ(At(rgb, 8, x, y)[3], 255);
    }
}

TEST(PVRTC, TwoBppDirectBitsSelectAOrB) {
  const uint32_t nMod = 0x9C3A65F1u;
  std::vector<uint8_t> out = Decode(Words(4, nMod, kBlackWhite), true, true, 16, 8);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      const int v = (nMod >> ((y % 4) * 8 + x % 8) & 1) ? 255 : 0;
      EXPECT_EQ(At(out, 16, x, y), (Pixel{v, v, v, 255})) << x << ", " << y;
    }
}

TEST(PVRTC, TwoBppInterpolatedSamples) {
  // Stored samples: 11 on even rows, 00 on odd rows. Pixel (1, 0) lies between two 11 samples
  // in its row and two 00 samples above (wrapping to row 7) and below.
  struct SCase {
    uint32_t nMod;
    int nBetween;  // pixel (1, 0)
  } const kCases[] = {
      {0x00FF00FEu, 127},  // bit 0 clear: the mean of 4, (8 + 8 + 0 + 0 + 2) / 4 = 4 eighths
      {0x00FF00FFu, 0},    // bit 0 and bit 20 set: vertical neighbours only
      {0x00EF00FFu, 255},  // bit 0 set, bit 20 clear: horizontal neighbours only
  };
  for (const SCase& c : kCases) {
    std::vector<uint8_t> out = Decode(Words(4, c.nMod, kBlackWhite | 1), true, true, 16, 8);
    EXPECT_EQ(At(out, 16, 1, 0), (Pixel{c.nBetween, c.nBetween, c.nBetween, 255})) << c.nMod;
    EXPECT_EQ(At(out, 16, 0, 0), (Pixel{255, 255, 255, 255}));  // one bit, read as 11
    EXPECT_EQ(At(out, 16, 4, 2), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(At(out, 16, 1, 1), (Pixel{0, 0, 0, 255}));
  }
}

TEST(PVRTC, WordsInMortonOrderBlendBetweenTheirCentres) {
  // A 16 x 8 image is 4 x 2 words; all black but word (3, 1), at Morton offset 7, white.
  std::vector<uint8_t> data = Words(8, 0, 0x80008000u);
  std::vector<uint8_t> white = Words(1, 0, 0xFFFFFFFEu);
  std::copy(white.begin(), white.end(), data.begin() + 7 * 8);
  std::vector<uint8_t> out = Decode(data, false, false, 16, 8);
  EXPECT_EQ(At(out, 16, 14, 6), (Pixel{255, 255, 255, 255}));  // the word's centre
  EXPECT_EQ(At(out, 16, 14, 2), (Pixel{0, 0, 0, 255}));        // the centre of word (3, 0)
  EXPECT_EQ(At(out, 16, 12, 6), (Pixel{127, 127, 127, 255}));  // halfway to word (2, 1)
  EXPECT_EQ(At(out, 16, 0, 6), (Pixel{127, 127, 127, 255}));   // halfway, wrapping to x = 16
}

TEST(PVRTC, SmallLevelsAreTheTopLeftOfTheMinimumArea) {
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < 4; ++i) {
    std::vector<uint8_t> w = Words(1, 0x1B2C3D4Eu * (i + 1), 0x8000u | i << 11 | (0xFFFFu - i * 0x1111u) << 16);
    data.insert(data.end(), w.begin(), w.end());
  }
  for (bool bTwoBpp : {false, true}) {
    const uint32_t nMinW = bTwoBpp ? 16 : 8;
    if (bTwoBpp) data.insert(data.end(), data.begin(), data.end());
    std::vector<uint8_t> full = Decode(data, bTwoBpp, true, nMinW, 8);
    for (uint32_t s : {4u, 2u, 1u}) {
      std::vector<uint8_t> small = Decode(data, bTwoBpp, true, s, s);
      for (uint32_t y = 0; y < s; ++y)
        for (uint32_t x = 0; x < s; ++x)
          EXPECT_EQ(At(small, s, x, y), At(full, nMinW, x, y)) << s << ": " << x << ", " << y;
    }
  }
}

std::vector<uint8_t> Block(uint32_t hi, uint32_t lo) {
  std::vector<uint8_t> v;
  for (uint32_t word : {hi, lo})
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(word >> s));
  return v;
}

TEST(ETC1, IndividualModeSideBySide) {
  // Bases (8, 4, 12) x 17 and (2, 6, 1) x 17; tables 3 {13, 42} and 5 {24, 80}; halves left
  // and right. Pixel (1, 0): index 3 (-42); (3, 2): index 2 (-24); (2, 3): index 1 (+80).
  std::vector<uint8_t> block = Block(0x8246C174u, 0x40100810u);
  std::vector<uint8_t> out(4 * 4 * 4);
  DecompressETC1(block.data(), 4, 4, out.data());
  EXPECT_EQ(At(out, 4, 0, 0), (Pixel{149, 81, 217, 255}));
  EXPECT_EQ(At(out, 4, 1, 0), (Pixel{94, 26, 162, 255}));
  EXPECT_EQ(At(out, 4, 3, 2), (Pixel{10, 78, 0, 255}));  // clamped at 0
  EXPECT_EQ(At(out, 4, 2, 3), (Pixel{114, 182, 97, 255}));
  EXPECT_EQ(At(out, 4, 1, 3), (Pixel{149, 81, 217, 255}));
  EXPECT_EQ(At(out, 4, 2, 0), (Pixel{58, 126, 41, 255}));
}

TEST(ETC1, DifferentialModeTopAndBottom) {
  // Base (16, 8, 31) in 5 bits with deltas (-1, +2, -4); tables 0 {2, 8} and 7 {47, 183}.
  std::vector<uint8_t> block = Block(0x8742FC1Fu, 0);
  std::vector<uint8_t> out(4 * 4 * 4);
  DecompressETC1(block.data(), 4, 4, out.data());
  EXPECT_EQ(At(out, 4, 3, 1), (Pixel{134, 68, 255, 255}));
  EXPECT_EQ(At(out, 4, 0, 2), (Pixel{170, 129, 255, 255}));
}

TEST(ETC1, PartialBlocksKeepTheirTopLeft) {
  std::vector<uint8_t> block = Block(0x8246C174u, 0x40100810u);
  std::vector<uint8_t> full(4 * 4 * 4), small(3 * 2 * 4, 0xEE);
  DecompressETC1(block.data(), 4, 4, full.data());
  DecompressETC1(block.data(), 3, 2, small.data());
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(At(small, 3, x, y), At(full, 4, x, y));
}

}  // namespace
