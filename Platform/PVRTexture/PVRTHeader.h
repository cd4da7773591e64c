// The legacy PVR container (header versions 1 and 2): the header, the pixel types we load, and
// the layout of the surfaces and levels that follow it. Nothing here touches GL.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nsQV {

// 13 little-endian 32-bit words in version 2 (52 bytes); version 1 (44 bytes) stops after the
// alpha mask.
struct PVRLegacyHeader {
  uint32_t dwHeaderSize = 0;
  uint32_t dwHeight = 0;
  uint32_t dwWidth = 0;
  uint32_t dwMipMapCount = 0;  // levels beyond the top one
  uint32_t dwpfFlags = 0;
  uint32_t dwTextureDataSize = 0;
  uint32_t dwBitCount = 0;
  uint32_t dwRBitMask = 0;
  uint32_t dwGBitMask = 0;
  uint32_t dwBBitMask = 0;
  uint32_t dwAlphaBitMask = 0;
  uint32_t dwPVR = 0;  // 'PVR!' in version 2
  uint32_t dwNumSurfs = 0;
};

constexpr uint32_t kPVRHeaderSizeV1 = 44;
constexpr uint32_t kPVRHeaderSizeV2 = 52;
constexpr uint32_t kPVRMagic = 0x21525650u;  // "PVR!"

enum EPVRFlag : uint32_t {
  PVRTEX_PIXELTYPE = 0xFFu,
  PVRTEX_MIPMAP = 0x100u,
  PVRTEX_TWIDDLE = 0x200u,
  PVRTEX_CUBEMAP = 0x1000u,
  PVRTEX_VOLUME = 0x4000u,
  PVRTEX_ALPHA = 0x8000u,
  PVRTEX_VERTICAL_FLIP = 0x10000u,
};

enum EPVRPixelType : uint32_t {
  MGLPT_PVRTC2 = 0x0C,
  MGLPT_PVRTC4 = 0x0D,
  OGL_RGBA_4444 = 0x10,
  OGL_RGBA_5551 = 0x11,
  OGL_RGBA_8888 = 0x12,
  OGL_RGB_565 = 0x13,
  OGL_RGB_555 = 0x14,  // bits 14-10 red, 9-5 green, 4-0 blue
  OGL_RGB_888 = 0x15,
  OGL_I_8 = 0x16,
  OGL_AI_88 = 0x17,    // luminance byte, then alpha byte
  OGL_PVRTC2 = 0x18,
  OGL_PVRTC4 = 0x19,
  OGL_BGRA_8888 = 0x1A,
  OGL_A_8 = 0x1B,
  ETC_RGB_4BPP = 0x36,
};

// How a pixel type is stored.
enum class EPVRCodec { Plain, PVRTC2, PVRTC4, ETC1 };

struct SPVRFormat {
  EPVRCodec eCodec;
  unsigned nBitsPerPixel;  // of the stored data
};

// The format of a pixel type, or false for a type we do not load.
bool GetPVRFormat(uint32_t nPixelType, SPVRFormat& format);

// Bytes of one level of w x h pixels, whose sides are already at least 1.
uint32_t PVRLevelSize(EPVRCodec eCodec, unsigned nBitsPerPixel, uint32_t w, uint32_t h);

// A header checked against the image that holds it.
struct SPVRImage {
  PVRLegacyHeader header;
  uint32_t nPixelType = 0;
  SPVRFormat format{EPVRCodec::Plain, 0};
  uint32_t nWidth = 0;
  uint32_t nHeight = 0;
  unsigned nLevels = 1;    // stored per surface
  unsigned nSurfaces = 1;  // 6 for a cube: +X, -X, +Y, -Y, +Z, -Z
  bool bFullChain = false;  // the levels go down to 1 x 1
  bool bHasAlpha = false;
  bool bTwiddled = false;
  const uint8_t* pData = nullptr;  // the first surface's top level
  uint32_t nSurfaceSize = 0;       // bytes of one surface with all its levels
};

// The kit's two header messages, on standard output as they are.
void PVRTPrintNotValid();
void PVRTPrintOldHeader();

// Reads the header words; false when size is below the header size the first word names, or
// that size is neither 44 nor 52. Never reads past size.
bool ReadPVRHeader(const void* pData, size_t nSize, PVRLegacyHeader& header);

// The engine's header probe: the sides, the cube flag and the mip count (0 unless the mip flag is
// set), read as 32-bit words from a header of size 52, or 44 with the old-header warning. Any
// other header size, or fewer bytes than the header, fails with "not a valid pvr". 0 on success,
// 1 on failure.
unsigned PVRTGetImageInfoFromMemory(const void* pData, unsigned nSize, unsigned long& nWidth,
                                    unsigned long& nHeight, bool& bCube,
                                    unsigned long& nMipCount);

// The full check of an image against outside input: header, pixel type, sides (0 < side <=
// nMaxSize, powers of two where the codec needs them, square for cubes), mip count, and every
// byte the layout names inside nSize. On failure szError says why (a static text).
bool ParsePVRHeader(const void* pData, size_t nSize, uint32_t nMaxSize, SPVRImage& image,
                    const char*& szError);

// Offset of level nLevel within a surface.
uint32_t PVRLevelOffset(const SPVRImage& image, unsigned nLevel);

// Side of level nLevel of a side of n pixels.
inline uint32_t PVRLevelSide(uint32_t n, unsigned nLevel) {
  uint32_t s = nLevel < 32 ? n >> nLevel : 0;
  return s ? s : 1;
}

// The position of cell (x, y) of a w x h grid (powers of two) in reflected Morton order: the
// bits interleaved with y in the lower bit of each pair for as long as the smaller side lasts,
// then the larger side's remaining bits.
uint32_t PVRTwiddleOffset(uint32_t x, uint32_t y, uint32_t w, uint32_t h);

}  // namespace nsQV
