// The engine's header probe: what it accepts, what it reports, and that it never reads past the
// size it is given.
#include "Platform/PVRTexture/PVRTHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nsQV;

namespace {

// Writes 13 little-endian words, 52 bytes, with height 32 ahead of width 64. A version 1 header is
// the first 44 bytes, which ends before the magic number, so those cases pass a smaller size to
// the probe.
std::vector<uint8_t> Header(uint32_t nHeaderSize, uint32_t nFlags, uint32_t nMips) {
  const uint32_t aWords[13] = {nHeaderSize, 32, 64, nMips, nFlags, 0, 32, 0, 0, 0, 0, kPVRMagic, 1};
  std::vector<uint8_t> v;
  for (uint32_t w : aWords)
    for (int s = 0; s < 32; s += 8) v.push_back(uint8_t(w >> s));
  return v;
}

TEST(PVRTGetImageInfoFromMemory, HeaderTable) {
  // Each case pairs a header with the size reported to the probe. Sizes 51 and 43 are one byte
  // short of the two header lengths, and the case with its mip flag clear must report 0 levels
  // although the header says 6.
  struct SCase {
    const char* szName;
    std::vector<uint8_t> vBytes;
    unsigned nSize;  // bytes the probe is told of
    unsigned nResult;
    bool bCube;
    unsigned long nMips;
    const char* szOutput;
  } const kCases[] = {
      {"version 2", Header(52, 0x100 | OGL_RGBA_8888, 6), 52, 0, false, 6, ""},
      {"version 1", Header(44, OGL_RGBA_8888, 0), 44, 0, false, 0,
       "PVRTTextureLoadFromPointer warning: this is an old pvr - you can use a texture tool to "
       "update its header.\n"},
      {"mip flag clear", Header(52, OGL_RGBA_8888, 6), 52, 0, false, 0, ""},
      {"cube", Header(52, 0x1000 | 0x100 | OGL_RGBA_8888, 5), 52, 0, true, 5, ""},
      {"header size 0", Header(0, OGL_RGBA_8888, 0), 52, 1, false, 0,
       "PVRTTextureLoadFromPointer failed: not a valid pvr.\n"},
      {"version 3", Header(0x03525650u, OGL_RGBA_8888, 0), 52, 1, false, 0,
       "PVRTTextureLoadFromPointer failed: not a valid pvr.\n"},
      {"shorter than its header", Header(52, OGL_RGBA_8888, 0), 51, 1, false, 0,
       "PVRTTextureLoadFromPointer failed: not a valid pvr.\n"},
      {"shorter than a version 1 header", Header(44, OGL_RGBA_8888, 0), 43, 1, false, 0,
       "PVRTTextureLoadFromPointer failed: not a valid pvr.\n"},
      {"no bytes", {}, 0, 1, false, 0, "PVRTTextureLoadFromPointer failed: not a valid pvr.\n"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.szName);
    // Exactly the bytes the probe is told of, so that a read past them shows under the sanitizer.
    std::vector<uint8_t> vBytes(c.vBytes.begin(), c.vBytes.begin() + c.nSize);
    // 7 is none of the expected values, so a result the probe forgot to write shows up.
    unsigned long nWidth = 7, nHeight = 7, nMips = 7;
    bool bCube = false;
    // The probe prints its warnings and errors to stdout. The capture has to be closed by
    // GetCapturedStdout before the next case starts another.
    testing::internal::CaptureStdout();
    const unsigned nResult = PVRTGetImageInfoFromMemory(vBytes.empty() ? nullptr : vBytes.data(),
                                                        c.nSize, nWidth, nHeight, bCube, nMips);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.szOutput);
    EXPECT_EQ(nResult, c.nResult);
    // On failure only the return value and the message are checked; the outputs are left
    // unspecified.
    if (nResult == 0) {
      EXPECT_EQ(nWidth, 64u);
      EXPECT_EQ(nHeight, 32u);
      EXPECT_EQ(bCube, c.bCube);
      EXPECT_EQ(nMips, c.nMips);
    }
  }
}

TEST(PVRLevelSize, CompressedMinimumsAndBlocks) {
  // Plain levels are packed with no row padding: 3 * 5 pixels at 24 bits are 45 bytes.
  EXPECT_EQ(PVRLevelSize(EPVRCodec::Plain, 24, 3, 5), 45u);
  // PVRTC at 4 bits is never smaller than 8 x 8, so a 1 x 1 level takes 64 * 4 / 8 = 32 bytes.
  EXPECT_EQ(PVRLevelSize(EPVRCodec::PVRTC4, 4, 1, 1), 32u);
  EXPECT_EQ(PVRLevelSize(EPVRCodec::PVRTC4, 4, 32, 16), 256u);
  // At 2 bits the minimum is 16 x 8, so 8 x 8 is rounded up to 128 pixels, or 32 bytes.
  EXPECT_EQ(PVRLevelSize(EPVRCodec::PVRTC2, 2, 8, 8), 32u);
  EXPECT_EQ(PVRLevelSize(EPVRCodec::PVRTC2, 2, 32, 16), 128u);
  // ETC1 rounds up to whole 4 x 4 blocks of 8 bytes: width 5 needs two blocks, 16 bytes.
  EXPECT_EQ(PVRLevelSize(EPVRCodec::ETC1, 4, 5, 4), 16u);
  EXPECT_EQ(PVRLevelSize(EPVRCodec::ETC1, 4, 1, 1), 8u);
}

}  // namespace
