/*
 * Turns RGBA8 faces into the bytes of a legacy PVR file. WritePVR checks the faces and options,
 * then takes each face down its mip chain: encode a level, reorder it if twiddling is asked for,
 * append it, halve the image. The header is built after the data because it needs the level count
 * and the surface size. Both block encoders read pixels through one clamping helper, so small
 * levels need no special case.
 */
#include "Platform/PVRTexture/PVRTWriter.h"

#include <climits>
#include <cstring>

namespace nsQV {

namespace {

void Put16(std::vector<uint8_t>& v, unsigned n) {
  v.push_back(uint8_t(n));
  v.push_back(uint8_t(n >> 8));
}

void Put32(std::vector<uint8_t>& v, uint32_t n) {
  Put16(v, n & 0xFFFF);
  Put16(v, n >> 16);
}

// Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, 6 & 5 is 4. Zero would pass
// that test, so it has its own.
bool IsPowerOfTwo(uint32_t n) { return n && !(n & (n - 1)); }

// The pixel at (x, y), the edge repeated for positions past it.
const uint8_t* Pixel(const SRGBAImage& image, uint32_t x, uint32_t y) {
  // Needs a non-empty image: with a side of 0 the subtraction would wrap. Coordinates are
  // unsigned, so only the far edges need clamping.
  if (x >= image.nWidth) x = image.nWidth - 1;
  if (y >= image.nHeight) y = image.nHeight - 1;
  return &image.vPixels[(size_t(y) * image.nWidth + x) * 4];
}

unsigned Bits(uint8_t v, unsigned n) { return v >> (8 - n); }

// Colour A or B of a word, opaque or translucent as the block needs.
uint32_t PackColour(const int c[4], bool bOpaque, bool bColourB) {
  // Bit 15 marks an opaque colour. Colour A ends up in the low half of the word, whose bit 0 is
  // PVRTC's modulation mode flag, so its blue has one bit less, shifted up, and the flag stays 0.
  // The translucent form below does the same.
  if (bOpaque)
    return bColourB ? 0x8000u | Bits(uint8_t(c[0]), 5) << 10 | Bits(uint8_t(c[1]), 5) << 5 | Bits(uint8_t(c[2]), 5)
                    : 0x8000u | Bits(uint8_t(c[0]), 5) << 10 | Bits(uint8_t(c[1]), 5) << 5 | Bits(uint8_t(c[2]), 4) << 1;
  const uint32_t n = Bits(uint8_t(c[3]), 3) << 12 | Bits(uint8_t(c[0]), 4) << 8 | Bits(uint8_t(c[1]), 4) << 4;
  return bColourB ? n | Bits(uint8_t(c[2]), 4) : n | Bits(uint8_t(c[2]), 3) << 1;
}

std::vector<uint8_t> EncodePVRTC(const SRGBAImage& level, bool bTwoBpp) {
  const uint32_t nWordW = bTwoBpp ? 8 : 4;
  // PVRTC data is at least 2 x 2 words, so a 1 x 1 level at 4 bits per pixel is treated as 8 x 8
  // and takes 32 bytes; the padding repeats the edge pixels.
  const uint32_t dw = level.nWidth < 2 * nWordW ? 2 * nWordW : level.nWidth;
  const uint32_t dh = level.nHeight < 8 ? 8 : level.nHeight;
  const uint32_t bw = dw / nWordW, bh = dh / 4;
  std::vector<uint8_t> vOut(size_t(bw) * bh * 8);
  for (uint32_t by = 0; by < bh; ++by) {
    for (uint32_t bx = 0; bx < bw; ++bx) {
      int aMin[4] = {255, 255, 255, 255}, aMax[4] = {0, 0, 0, 0};
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < nWordW; ++x) {
          const uint8_t* p = Pixel(level, bx * nWordW + x, by * 4 + y);
          for (int c = 0; c < 4; ++c) {
            if (p[c] < aMin[c]) aMin[c] = p[c];
            if (p[c] > aMax[c]) aMax[c] = p[c];
          }
        }
      const bool bOpaque = aMin[3] == 255;
      uint32_t nMod = 0;
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < nWordW; ++x) {
          const uint8_t* p = Pixel(level, bx * nWordW + x, by * 4 + y);
          // Where the pixel lies between A and B, in eighths, over all channels.
          int nSpan = 0, nPos = 0;
          for (int c = 0; c < 4; ++c) {
            nSpan += aMax[c] - aMin[c];
            nPos += p[c] - aMin[c];
          }
          // Rounded to the nearest eighth: a position of 200 in a span of 510 gives (1600 + 255) /
          // 510 = 3. A flat word has no span and stays at A.
          const int nEighths = nSpan ? (8 * nPos + nSpan / 2) / nSpan : 0;
          if (bTwoBpp) {
            if (nEighths >= 4) nMod |= 1u << (y * 8 + x);
          } else {
            // The four codes stand for 0, 3, 5 and 8 eighths of B, so each cut lies between
            // neighbouring weights; exactly 4 eighths goes to 5.
            const unsigned nCode = nEighths < 2 ? 0 : nEighths < 4 ? 1 : nEighths < 7 ? 2 : 3;
            nMod |= nCode << (2 * (y * 4 + x));
          }
        }
      const uint32_t nColour = PackColour(aMin, bOpaque, false) | PackColour(aMax, bOpaque, true) << 16;
      // Words lie in Morton order, not row by row: in a 2 x 2 grid word (1, 0) goes to slot 2,
      // byte 16. The grid's sides must be powers of two, which WritePVR checks for PVRTC.
      uint8_t* pWord = &vOut[size_t(PVRTwiddleOffset(bx, by, bw, bh)) * 8];
      std::vector<uint8_t> vWord;
      Put32(vWord, nMod);
      Put32(vWord, nColour);
      std::memcpy(pWord, vWord.data(), 8);
    }
  }
  return vOut;
}

// Individual mode, halves side by side: each half its mean colour in 4 bits, and the table and
// indices with the least squared error.
std::vector<uint8_t> EncodeETC1(const SRGBAImage& level) {
  // Small and large step of each table. In a pixel's index, bit 0 picks the large step and bit 1
  // makes it negative.
  static const int kTable[8][2] = {{2, 8},   {5, 17},  {9, 29},  {13, 42},
                                   {18, 60}, {24, 80}, {33, 106}, {47, 183}};
  const uint32_t bw = (level.nWidth + 3) / 4, bh = (level.nHeight + 3) / 4;
  std::vector<uint8_t> vOut;
  for (uint32_t by = 0; by < bh; ++by) {
    for (uint32_t bx = 0; bx < bw; ++bx) {
      uint32_t hi = 0, lo = 0;
      for (int nHalf = 0; nHalf < 2; ++nHalf) {
        int aSum[3] = {};
        for (uint32_t x = 0; x < 2; ++x)
          for (uint32_t y = 0; y < 4; ++y) {
            const uint8_t* p = Pixel(level, bx * 4 + nHalf * 2 + x, by * 4 + y);
            for (int c = 0; c < 3; ++c) aSum[c] += p[c];
          }
        int aBase[3];
        for (int c = 0; c < 3; ++c) {
          // The mean of 8 pixels scaled to 0..15 with rounding: a sum of 1600 gives 200, then
          // (3000 + 127) / 255 = 12. It expands to 12 * 17 = 204, the value a decoder starts from,
          // so errors are measured against that.
          const int n4 = (aSum[c] / 8 * 15 + 127) / 255;
          aBase[c] = n4 * 17;
          hi |= uint32_t(n4) << (28 - 8 * c - 4 * nHalf);
        }
        int nBestTable = 0, nBestError = INT_MAX;
        uint32_t nBestBits = 0;
        // With the base fixed, each pixel's index can be chosen on its own, so trying all 8 tables
        // finds the least error. Strict comparisons keep the first of equal candidates.
        for (int t = 0; t < 8; ++t) {
          int nError = 0;
          uint32_t nBits = 0;
          for (uint32_t x = 0; x < 2; ++x)
            for (uint32_t y = 0; y < 4; ++y) {
              const uint8_t* p = Pixel(level, bx * 4 + nHalf * 2 + x, by * 4 + y);
              int nBest = INT_MAX, nIndex = 0;
              for (int i = 0; i < 4; ++i) {
                const int d = (i & 2) ? -kTable[t][i & 1] : kTable[t][i & 1];
                int e = 0;
                for (int c = 0; c < 3; ++c) {
                  int v = aBase[c] + d;
                  v = v < 0 ? 0 : v > 255 ? 255 : v;
                  e += (v - p[c]) * (v - p[c]);
                }
                if (e < nBest) nBest = e, nIndex = i;
              }
              nError += nBest;
              // ETC1 numbers pixels down the columns: x 2, y 1 in the block is pixel 9, with its
              // low index bit at 9 and its high bit at 25.
              const uint32_t i = (nHalf * 2 + x) * 4 + y;
              nBits |= uint32_t(nIndex >> 1) << (16 + i) | uint32_t(nIndex & 1) << i;
            }
          if (nError < nBestError) nBestError = nError, nBestTable = t, nBestBits = nBits;
        }
        // Bits 1 and 0 of this word stay 0, which selects individual mode and halves side by side.
        hi |= uint32_t(nBestTable) << (nHalf ? 2 : 5);
        lo |= nBestBits;
      }
      // ETC1 blocks are big-endian, unlike the little-endian words elsewhere in the file.
      for (int s = 24; s >= 0; s -= 8) vOut.push_back(uint8_t(hi >> s));
      for (int s = 24; s >= 0; s -= 8) vOut.push_back(uint8_t(lo >> s));
    }
  }
  return vOut;
}

// Masks apply to a pixel read as a little-endian value, so for OGL_AI_88 the alpha byte, stored
// second, is 0xFF00.
uint32_t AlphaMask(uint32_t nPixelType) {
  switch (nPixelType) {
    case OGL_RGBA_4444: return 0x000F;
    case OGL_RGBA_5551: return 0x0001;
    case OGL_RGBA_8888: case OGL_BGRA_8888: return 0xFF000000u;
    case OGL_AI_88: return 0xFF00;
    case OGL_A_8: return 0xFF;
    default: return 0;
  }
}

}  // namespace

std::vector<uint8_t> EncodePVRLevel(uint32_t nPixelType, const SRGBAImage& level) {
  if (nPixelType == OGL_PVRTC2 || nPixelType == MGLPT_PVRTC2) return EncodePVRTC(level, true);
  if (nPixelType == OGL_PVRTC4 || nPixelType == MGLPT_PVRTC4) return EncodePVRTC(level, false);
  if (nPixelType == ETC_RGB_4BPP) return EncodeETC1(level);
  std::vector<uint8_t> v;
  const size_t nPixels = size_t(level.nWidth) * level.nHeight;
  for (size_t i = 0; i < nPixels; ++i) {
    const uint8_t* p = &level.vPixels[i * 4];
    const uint8_t r = p[0], g = p[1], b = p[2], a = p[3];
    switch (nPixelType) {
      case OGL_RGBA_4444: Put16(v, Bits(r, 4) << 12 | Bits(g, 4) << 8 | Bits(b, 4) << 4 | Bits(a, 4)); break;
      case OGL_RGBA_5551: Put16(v, Bits(r, 5) << 11 | Bits(g, 5) << 6 | Bits(b, 5) << 1 | Bits(a, 1)); break;
      case OGL_RGBA_8888: v.insert(v.end(), {r, g, b, a}); break;
      case OGL_RGB_565: Put16(v, Bits(r, 5) << 11 | Bits(g, 6) << 5 | Bits(b, 5)); break;
      case OGL_RGB_555: Put16(v, Bits(r, 5) << 10 | Bits(g, 5) << 5 | Bits(b, 5)); break;
      case OGL_RGB_888: v.insert(v.end(), {r, g, b}); break;
      case OGL_I_8: v.push_back(r); break;
      case OGL_AI_88: v.insert(v.end(), {r, a}); break;
      case OGL_BGRA_8888: v.insert(v.end(), {b, g, r, a}); break;
      case OGL_A_8: v.push_back(a); break;
      default: return {};
    }
  }
  return v;
}

SRGBAImage HalveImage(const SRGBAImage& image) {
  SRGBAImage half;
  // An odd side loses its last column or row: 5 becomes 2, covering pixels 0 to 3. This matches
  // the shift in PVRLevelSide, so writer and loader agree on the size of each level.
  half.nWidth = image.nWidth > 1 ? image.nWidth / 2 : 1;
  half.nHeight = image.nHeight > 1 ? image.nHeight / 2 : 1;
  half.vPixels.resize(size_t(half.nWidth) * half.nHeight * 4);
  const uint32_t sx = image.nWidth > 1 ? 2 : 1, sy = image.nHeight > 1 ? 2 : 1;
  for (uint32_t y = 0; y < half.nHeight; ++y)
    for (uint32_t x = 0; x < half.nWidth; ++x)
      for (int c = 0; c < 4; ++c) {
        unsigned nSum = 0;
        for (uint32_t j = 0; j < sy; ++j)
          for (uint32_t i = 0; i < sx; ++i) nSum += Pixel(image, x * sx + i, y * sy + j)[c];
        const unsigned n = sx * sy;
        half.vPixels[(size_t(y) * half.nWidth + x) * 4 + c] = uint8_t((nSum + n / 2) / n);
      }
  return half;
}

bool WritePVR(const std::vector<SRGBAImage>& vFaces, const SPVRWriteOptions& options,
              std::vector<uint8_t>& vFile, std::string& strError) {
  SPVRFormat format;
  // The comma sets the message and then returns false. The checks all come before vFile is
  // touched, so a refused call leaves it as it was.
  if (!GetPVRFormat(options.nPixelType, format)) return strError = "unsupported pixel type", false;
  if (vFaces.size() != 1 && vFaces.size() != 6) return strError = "one face or six", false;
  const uint32_t w = vFaces[0].nWidth, h = vFaces[0].nHeight;
  for (const SRGBAImage& face : vFaces) {
    if (face.nWidth != w || face.nHeight != h || face.vPixels.size() != size_t(w) * h * 4 || !w || !h)
      return strError = "faces of different or empty sizes", false;
  }
  // PVRTC words are laid out in Morton order in any case, so these types are flagged and need
  // power-of-two sides even without bTwiddle.
  const bool bTwiddled = options.bTwiddle || format.eCodec == EPVRCodec::PVRTC2 ||
                         format.eCodec == EPVRCodec::PVRTC4;
  if (bTwiddled && (!IsPowerOfTwo(w) || !IsPowerOfTwo(h)))
    return strError = "twiddled data needs power-of-two sides", false;
  if (vFaces.size() == 6 && w != h) return strError = "cube faces must be square", false;

  std::vector<uint8_t> vData;
  unsigned nMips = 0;
  for (const SRGBAImage& face : vFaces) {
    SRGBAImage level = face;
    // Counted afresh for each face, so the header gets the levels of one face: 8 x 2 goes on to 4
    // x 1, 2 x 1 and 1 x 1, which is 3.
    nMips = 0;
    for (;;) {
      std::vector<uint8_t> vLevel = EncodePVRLevel(options.nPixelType, level);
      // PVRTC is left out because its encoder has already placed the words.
      if (options.bTwiddle && format.eCodec == EPVRCodec::Plain) {
        const unsigned nBytes = format.nBitsPerPixel / 8;
        std::vector<uint8_t> vTwiddled(vLevel.size());
        for (uint32_t y = 0; y < level.nHeight; ++y)
          for (uint32_t x = 0; x < level.nWidth; ++x)
            std::memcpy(&vTwiddled[size_t(PVRTwiddleOffset(x, y, level.nWidth, level.nHeight)) * nBytes],
                        &vLevel[(size_t(y) * level.nWidth + x) * nBytes], nBytes);
        vLevel.swap(vTwiddled);
      }
      vData.insert(vData.end(), vLevel.begin(), vLevel.end());
      if (!options.bMipmaps || (level.nWidth == 1 && level.nHeight == 1)) break;
      level = HalveImage(level);
      ++nMips;
    }
  }

  uint32_t nFlags = options.nPixelType;
  if (options.bMipmaps) nFlags |= PVRTEX_MIPMAP;
  if (bTwiddled) nFlags |= PVRTEX_TWIDDLE;
  if (vFaces.size() == 6) nFlags |= PVRTEX_CUBEMAP;
  const uint32_t nAlphaMask = AlphaMask(options.nPixelType);
  bool bAlpha = nAlphaMask != 0;
  if (format.eCodec == EPVRCodec::PVRTC2 || format.eCodec == EPVRCodec::PVRTC4) {
    // PVRTC keeps alpha only when some pixel is translucent.
    for (const SRGBAImage& face : vFaces)
      for (size_t i = 3; i < face.vPixels.size(); i += 4) bAlpha = bAlpha || face.vPixels[i] != 255;
  }
  if (bAlpha) nFlags |= PVRTEX_ALPHA;
  vFile.clear();
  Put32(vFile, options.bVersion1 ? kPVRHeaderSizeV1 : kPVRHeaderSizeV2);
  Put32(vFile, h);
  Put32(vFile, w);
  Put32(vFile, nMips);
  Put32(vFile, nFlags);
  // Bytes of one surface with all its levels; the division is exact because equal faces give equal
  // sizes.
  Put32(vFile, uint32_t(vData.size() / vFaces.size()));
  Put32(vFile, format.nBitsPerPixel);
  for (int i = 0; i < 3; ++i) Put32(vFile, 0);
  Put32(vFile, nAlphaMask);
  if (!options.bVersion1) {
    Put32(vFile, kPVRMagic);
    Put32(vFile, uint32_t(vFaces.size()));
  }
  vFile.insert(vFile.end(), vData.begin(), vData.end());
  return true;
}

}  // namespace nsQV
