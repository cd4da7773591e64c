/*
 * Checks the legacy PVR header at the front of a memory block and works out where its pixel data
 * lies. ReadPVRHeader is the common entry: the full parser builds on it to settle format, sides,
 * surfaces and levels, then compares the bytes these need with the bytes present, while the image
 * info query only copies out a few fields. The size, offset and twiddle helpers share one layout:
 * levels follow each other from the largest down, and surfaces have equal sizes.
 */
#include "Platform/PVRTexture/PVRTHeader.h"

#include <cstdio>
#include <cstring>

namespace nsQV {

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t ReadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsPowerOfTwo(uint32_t n) { return n && !(n & (n - 1)); }

// Gives 0 for 0 as well as for 1; 256 gives 8.
unsigned Log2Floor(uint32_t n) {
  unsigned l = 0;
  while (n >>= 1) ++l;
  return l;
}

}  // namespace

bool GetPVRFormat(uint32_t nPixelType, SPVRFormat& format) {
  switch (nPixelType) {
    case OGL_RGBA_4444: case OGL_RGBA_5551: case OGL_RGB_565: case OGL_RGB_555: case OGL_AI_88:
      format = {EPVRCodec::Plain, 16};
      return true;
    case OGL_RGBA_8888: case OGL_BGRA_8888: format = {EPVRCodec::Plain, 32}; return true;
    case OGL_RGB_888: format = {EPVRCodec::Plain, 24}; return true;
    case OGL_I_8: case OGL_A_8: format = {EPVRCodec::Plain, 8}; return true;
    case OGL_PVRTC2: case MGLPT_PVRTC2: format = {EPVRCodec::PVRTC2, 2}; return true;
    case OGL_PVRTC4: case MGLPT_PVRTC4: format = {EPVRCodec::PVRTC4, 4}; return true;
    case ETC_RGB_4BPP: format = {EPVRCodec::ETC1, 4}; return true;
    default: return false;
  }
}

// Block formats round small sides up to their least stored area: a 4 x 4 PVRTC4 level takes 8 * 8
// / 2 = 32 bytes, and a 5 x 5 ETC1 level takes 2 * 2 blocks of 8, also 32. The product is formed
// in 64 bits so that it cannot wrap before the clamp.
uint32_t PVRLevelSize(EPVRCodec eCodec, unsigned nBitsPerPixel, uint32_t w, uint32_t h) {
  uint64_t n = 0;
  switch (eCodec) {
    case EPVRCodec::Plain: n = uint64_t(w) * h * nBitsPerPixel / 8; break;
    case EPVRCodec::PVRTC4: n = uint64_t(w < 8 ? 8 : w) * (h < 8 ? 8 : h) / 2; break;
    case EPVRCodec::PVRTC2: n = uint64_t(w < 16 ? 16 : w) * (h < 8 ? 8 : h) / 4; break;
    case EPVRCodec::ETC1: n = uint64_t((w + 3) / 4) * ((h + 3) / 4) * 8; break;
  }
  // Sides are bounded by the maximum texture size long before this saturates.
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(n);
}

// The first word is the header's own size and selects what else may be read, so it is checked
// against nSize before the other words are touched. On failure header is left as it was.
bool ReadPVRHeader(const void* pData, size_t nSize, PVRLegacyHeader& header) {
  if (!pData || nSize < 4) return false;
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  uint32_t nHeaderSize = ReadWord(p);
  if ((nHeaderSize != kPVRHeaderSizeV1 && nHeaderSize != kPVRHeaderSizeV2) || nSize < nHeaderSize)
    return false;
  // Words beyond the stated header size stay zero, so a shorter header yields zero in the fields
  // it lacks.
  uint32_t aWords[13] = {};
  for (uint32_t i = 0; i < nHeaderSize / 4; ++i) aWords[i] = ReadWord(p + 4 * i);
  static_assert(sizeof(PVRLegacyHeader) == sizeof(aWords), "the header is 13 words");
  std::memcpy(&header, aWords, sizeof aWords);
  return true;
}

void PVRTPrintNotValid() {
  std::printf("PVRTTextureLoadFromPointer failed: not a valid pvr.\n");
  std::fflush(stdout);
}

void PVRTPrintOldHeader() {
  std::printf(
      "PVRTTextureLoadFromPointer warning: this is an old pvr - you can use a texture tool to "
      "update its header.\n");
  std::fflush(stdout);
}

// Returns 0 for success and 1 for failure, the reverse of the bool functions here; on failure the
// outputs are not written.
unsigned PVRTGetImageInfoFromMemory(const void* pData, unsigned nSize, unsigned long& nWidth,
                                    unsigned long& nHeight, bool& bCube,
                                    unsigned long& nMipCount) {
  PVRLegacyHeader header;
  if (!ReadPVRHeader(pData, nSize, header)) {
    PVRTPrintNotValid();
    return 1;
  }
  if (header.dwHeaderSize == kPVRHeaderSizeV1) PVRTPrintOldHeader();
  nWidth = header.dwWidth;
  nHeight = header.dwHeight;
  bCube = header.dwpfFlags & PVRTEX_CUBEMAP;
  // The stored count is ignored unless the mipmap flag is set.
  nMipCount = (header.dwpfFlags & PVRTEX_MIPMAP) ? header.dwMipMapCount : 0;
  return 0;
}

// Sums the levels before nLevel, so level 0 starts at 0 and passing the level count gives the size
// of a whole surface. It needs the image's format and sides already set.
uint32_t PVRLevelOffset(const SPVRImage& image, unsigned nLevel) {
  uint64_t nOffset = 0;
  for (unsigned l = 0; l < nLevel; ++l)
    nOffset += PVRLevelSize(image.format.eCodec, image.format.nBitsPerPixel,
                            PVRLevelSide(image.nWidth, l), PVRLevelSide(image.nHeight, l));
  return nOffset > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(nOffset);
}

// The image is reset first, but a failure may leave it partly filled; pData is set only once every
// check has passed. szError is written only on failure.
bool ParsePVRHeader(const void* pData, size_t nSize, uint32_t nMaxSize, SPVRImage& image,
                    const char*& szError) {
  image = SPVRImage();
  if (!ReadPVRHeader(pData, nSize, image.header)) {
    szError = "not a valid pvr";
    return false;
  }
  const PVRLegacyHeader& h = image.header;
  image.nPixelType = h.dwpfFlags & PVRTEX_PIXELTYPE;
  if (!GetPVRFormat(image.nPixelType, image.format)) {
    szError = "unsupported pixel type";
    return false;
  }
  if (h.dwpfFlags & PVRTEX_VOLUME) {
    szError = "volume textures are not supported";
    return false;
  }
  image.nWidth = h.dwWidth;
  image.nHeight = h.dwHeight;
  if (h.dwWidth == 0 || h.dwHeight == 0 || h.dwWidth > nMaxSize || h.dwHeight > nMaxSize) {
    szError = "bad texture size";
    return false;
  }
  const bool bPVRTC =
      image.format.eCodec == EPVRCodec::PVRTC2 || image.format.eCodec == EPVRCodec::PVRTC4;
  // PVRTC words count as twiddled whatever the flag says.
  image.bTwiddled = bPVRTC || (h.dwpfFlags & PVRTEX_TWIDDLE);
  if (image.bTwiddled && (!IsPowerOfTwo(h.dwWidth) || !IsPowerOfTwo(h.dwHeight))) {
    szError = "twiddled data needs power-of-two sides";
    return false;
  }
  image.nSurfaces = (h.dwpfFlags & PVRTEX_CUBEMAP) ? 6 : 1;
  if (image.nSurfaces == 6 && h.dwWidth != h.dwHeight) {
    szError = "cube faces must be square";
    return false;
  }
  // The header's count leaves out the top level: a 256 x 64 image allows 8 mips, down to 1 x 1,
  // which makes 9 levels and a full chain.
  const unsigned nMaxMips = Log2Floor(h.dwWidth > h.dwHeight ? h.dwWidth : h.dwHeight);
  const uint32_t nMips = (h.dwpfFlags & PVRTEX_MIPMAP) ? h.dwMipMapCount : 0;
  if (nMips > nMaxMips) {
    szError = "too many mip levels";
    return false;
  }
  image.nLevels = nMips + 1;
  image.bFullChain = nMips == nMaxMips;
  image.bHasAlpha = (h.dwpfFlags & PVRTEX_ALPHA) || h.dwAlphaBitMask != 0;
  image.nSurfaceSize = PVRLevelOffset(image, image.nLevels);
  const uint64_t nNeeded = uint64_t(image.nSurfaceSize) * image.nSurfaces;
  // The subtraction cannot wrap, as ReadPVRHeader has already required nSize to cover the header.
  if (nNeeded > nSize - h.dwHeaderSize) {
    szError = "the file is shorter than its data";
    return false;
  }
  image.pData = static_cast<const uint8_t*>(pData) + h.dwHeaderSize;
  return true;
}

// Interleaves the bits of x and y, y in the lower place of each pair, as far as the shorter side
// reaches; the longer side's remaining bits go on top. Both sides must be powers of two. With w =
// 8, h = 4, x = 5, y = 2, the pairs give 2 + 4, the rest is 5 >> 2 = 1 shifted by 4, and the
// offset is 22. The unit is whatever the caller counts in, such as 8-byte words for PVRTC.
uint32_t PVRTwiddleOffset(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  uint32_t nMin = w < h ? w : h;
  uint32_t nOffset = 0;
  unsigned nShift = 0;
  for (uint32_t nBit = 1; nBit < nMin; nBit <<= 1) {
    if (y & nBit) nOffset |= 1u << nShift;
    if (x & nBit) nOffset |= 1u << (nShift + 1);
    nShift += 2;
  }
  const uint32_t nRest = w > h ? x : y;
  nOffset |= (nRest >> Log2Floor(nMin)) << nShift;
  return nOffset;
}

}  // namespace nsQV
