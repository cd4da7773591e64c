// PVRTC1 after the public Khronos Data Format description: every word holds two low-resolution
// colours, A and B, and a per-pixel modulation between them. A pixel's A and B are bilinear
// blends of the four words whose centres surround it (wrapping around the image), so the words
// are decoded once up front and the pixels then read them.
#include "Platform/PVRTexture/PVRTDecompress.h"

#include <vector>

#include "Platform/PVRTexture/PVRTHeader.h"

namespace nsQV {

namespace {

uint32_t ReadLE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t ReadBE(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int Expand4To5(uint32_t v) { return int(v << 1 | v >> 3); }
int Expand3To5(uint32_t v) { return int(v << 2 | v >> 1); }

// Alpha in 4 bits, red, green and blue in 5.
struct SARGB {
  int a, r, g, b;
};

// Bits 48-63 of the word.
SARGB ColourB(uint32_t c) {
  if (c & 0x8000) return {15, int(c >> 10 & 31), int(c >> 5 & 31), int(c & 31)};
  return {int(c >> 12 & 7) << 1, Expand4To5(c >> 8 & 15), Expand4To5(c >> 4 & 15),
          Expand4To5(c & 15)};
}

// Bits 32-47 of the word; bit 0 there is the modulation mode.
SARGB ColourA(uint32_t c) {
  if (c & 0x8000) return {15, int(c >> 10 & 31), int(c >> 5 & 31), Expand4To5(c >> 1 & 15)};
  return {int(c >> 12 & 7) << 1, Expand4To5(c >> 8 & 15), Expand4To5(c >> 4 & 15),
          Expand3To5(c >> 1 & 7)};
}

struct SWord {
  SARGB a, b;
};

// A modulation weight in eighths of B; kPunch marks a pixel whose alpha is forced to 0.
constexpr uint8_t kPunch = 0x80;
constexpr uint8_t kWeights[4] = {0, 3, 5, 8};
constexpr uint8_t kPunchWeights[4] = {0, 4, 4 | kPunch, 8};

enum EInterpolation : uint8_t { STORED, HV, H_ONLY, V_ONLY };

void Modulation4(uint32_t nMod, bool bPunch, uint8_t* pOut, uint32_t nStride) {
  const uint8_t* pTable = bPunch ? kPunchWeights : kWeights;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pOut[y * nStride + x] = pTable[nMod >> (2 * (y * 4 + x)) & 3];
}

// The stored samples of an 8 x 4 word; returns how the missing ones are made.
EInterpolation Modulation2(uint32_t nMod, bool bInterpolated, uint8_t* pOut, uint32_t nStride) {
  if (!bInterpolated) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) pOut[y * nStride + x] = (nMod >> (y * 8 + x) & 1) ? 8 : 0;
    return STORED;
  }
  EInterpolation eMode = HV;
  if (nMod & 1) {
    // Bit 20 chose the direction; pixel (4, 2) keeps only its high bit, read as two.
    eMode = (nMod & (1u << 20)) ? V_ONLY : H_ONLY;
    nMod = (nMod & (1u << 21)) ? nMod | (1u << 20) : nMod & ~(1u << 20);
  }
  // Pixel (0, 0) keeps only its high bit as well.
  nMod = (nMod & 2) ? nMod | 1 : nMod & ~1u;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      if (((x ^ y) & 1) == 0) {
        pOut[y * nStride + x] = kWeights[nMod & 3];
        nMod >>= 2;
      }
  return eMode;
}

}  // namespace

void DecompressPVRTC(const void* pData, bool bTwoBpp, bool bHasAlpha, uint32_t w, uint32_t h,
                     uint8_t* pRGBA) {
  const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
  const uint32_t nWordW = bTwoBpp ? 8 : 4;
  const uint32_t dw = w < 2 * nWordW ? 2 * nWordW : w, dh = h < 8 ? 8 : h;
  const uint32_t bw = dw / nWordW, bh = dh / 4;

  std::vector<SWord> vWords(size_t(bw) * bh);
  std::vector<uint8_t> vMod(size_t(dw) * dh);
  std::vector<uint8_t> vMode(vWords.size(), STORED);
  for (uint32_t by = 0; by < bh; ++by) {
    for (uint32_t bx = 0; bx < bw; ++bx) {
      const uint8_t* p = pBytes + 8 * size_t(PVRTwiddleOffset(bx, by, bw, bh));
      const uint32_t nMod = ReadLE(p), nColour = ReadLE(p + 4);
      const size_t nWord = size_t(by) * bw + bx;
      vWords[nWord] = {ColourA(nColour & 0xFFFF), ColourB(nColour >> 16)};
      uint8_t* pOut = &vMod[size_t(by) * 4 * dw + size_t(bx) * nWordW];
      if (bTwoBpp)
        vMode[nWord] = Modulation2(nMod, nColour & 1, pOut, dw);
      else
        Modulation4(nMod, nColour & 1, pOut, dw);
    }
  }
  if (bTwoBpp) {
    // The samples between the stored ones, from stored neighbours (possibly in the next word).
    for (uint32_t y = 0; y < dh; ++y) {
      for (uint32_t x = 0; x < dw; ++x) {
        const EInterpolation eMode = EInterpolation(vMode[size_t(y / 4) * bw + x / 8]);
        if (eMode == STORED || ((x ^ y) & 1) == 0) continue;
        const int l = vMod[size_t(y) * dw + (x + dw - 1) % dw];
        const int r = vMod[size_t(y) * dw + (x + 1) % dw];
        const int u = vMod[size_t((y + dh - 1) % dh) * dw + x];
        const int d = vMod[size_t((y + 1) % dh) * dw + x];
        int n = eMode == HV ? (l + r + u + d + 2) / 4 : eMode == H_ONLY ? (l + r + 1) / 2 : (u + d + 1) / 2;
        vMod[size_t(y) * dw + x] = uint8_t(n);
      }
    }
  }

  // Each cell between four word centres blends the same four words: walk the cells, so that the
  // words are looked up once per cell rather than per pixel.
  const int nW = int(nWordW);
  const int nShiftRGB = bTwoBpp ? 2 : 1;  // C / (2 or 4) + C / (64 or 128) reaches 255
  for (uint32_t cy = 0; cy < bh; ++cy) {
    for (uint32_t cx = 0; cx < bw; ++cx) {
      const SWord* aCorner[4] = {&vWords[size_t(cy) * bw + cx], &vWords[size_t(cy) * bw + (cx + 1) % bw],
                                 &vWords[size_t((cy + 1) % bh) * bw + cx],
                                 &vWords[size_t((cy + 1) % bh) * bw + (cx + 1) % bw]};
      int aChannels[4][8];
      for (int k = 0; k < 4; ++k) {
        const SWord& word = *aCorner[k];
        const int aValues[8] = {word.a.r, word.a.g, word.a.b, word.a.a,
                                word.b.r, word.b.g, word.b.b, word.b.a};
        for (int c = 0; c < 8; ++c) aChannels[k][c] = aValues[c];
      }
      for (int yr = 0; yr < 4; ++yr) {
        const uint32_t y = (cy * 4 + 2 + uint32_t(yr)) % dh;
        if (y >= h) continue;
        for (int xr = 0; xr < nW; ++xr) {
          const uint32_t x = (cx * nWordW + nWordW / 2 + uint32_t(xr)) % dw;
          if (x >= w) continue;
          const int f00 = (nW - xr) * (4 - yr), f10 = xr * (4 - yr);
          const int f01 = (nW - xr) * yr, f11 = xr * yr;
          int aBlend[8];
          for (int c = 0; c < 8; ++c)
            aBlend[c] = aChannels[0][c] * f00 + aChannels[1][c] * f10 + aChannels[2][c] * f01 +
                        aChannels[3][c] * f11;
          for (int c = 0; c < 8; ++c) {
            const int v = aBlend[c];
            aBlend[c] = (c & 3) == 3 ? (bTwoBpp ? (v >> 1) + (v >> 5) : v + (v >> 4))
                                     : (v >> nShiftRGB) + (v >> (nShiftRGB + 5));
          }
          const uint8_t nMod = vMod[size_t(y) * dw + x];
          const int m = nMod & ~kPunch;
          uint8_t* pOut = pRGBA + (size_t(y) * w + x) * 4;
          for (int c = 0; c < 4; ++c) pOut[c] = uint8_t((aBlend[c] * (8 - m) + aBlend[c + 4] * m) / 8);
          if (nMod & kPunch) pOut[3] = 0;
          if (!bHasAlpha) pOut[3] = 255;
        }
      }
    }
  }
}

void DecompressETC1(const void* pData, uint32_t w, uint32_t h, uint8_t* pRGBA) {
  static const int kTable[8][2] = {{2, 8},   {5, 17},  {9, 29},  {13, 42},
                                   {18, 60}, {24, 80}, {33, 106}, {47, 183}};
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  const uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
  for (uint32_t by = 0; by < bh; ++by) {
    for (uint32_t bx = 0; bx < bw; ++bx, p += 8) {
      const uint32_t hi = ReadBE(p), lo = ReadBE(p + 4);
      const bool bFlip = hi & 1;
      int aBase[2][3];
      if (hi & 2) {
        auto expand5 = [](int v) { return (v << 3) | (v >> 2); };
        auto delta = [](uint32_t v) { return int(v & 3) - int(v & 4); };
        for (int c = 0; c < 3; ++c) {
          const int nShift = 27 - 8 * c;
          const int v = int(hi >> nShift & 31);
          aBase[0][c] = expand5(v);
          aBase[1][c] = expand5((v + delta(hi >> (nShift - 3))) & 31);
        }
      } else {
        for (int c = 0; c < 3; ++c) {
          aBase[0][c] = int(hi >> (28 - 8 * c) & 15) * 17;
          aBase[1][c] = int(hi >> (24 - 8 * c) & 15) * 17;
        }
      }
      const int aTable[2] = {int(hi >> 5 & 7), int(hi >> 2 & 7)};
      for (uint32_t x = 0; x < 4; ++x) {
        for (uint32_t y = 0; y < 4; ++y) {
          const uint32_t px = bx * 4 + x, py = by * 4 + y;
          if (px >= w || py >= h) continue;
          const uint32_t i = x * 4 + y;
          const int nIndex = int((lo >> (16 + i) & 1) << 1 | (lo >> i & 1));
          const int nSub = bFlip ? (y >= 2) : (x >= 2);
          const int* pRow = kTable[aTable[nSub]];
          const int nDelta = (nIndex & 2) ? -pRow[nIndex & 1] : pRow[nIndex & 1];
          uint8_t* pOut = pRGBA + (size_t(py) * w + px) * 4;
          for (int c = 0; c < 3; ++c) {
            const int v = aBase[nSub][c] + nDelta;
            pOut[c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
          }
          pOut[3] = 255;
        }
      }
    }
  }
}

}  // namespace nsQV
