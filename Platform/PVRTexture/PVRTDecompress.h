// Software decoders for the compressed formats a GL context may lack: PVRTC1 (2 and 4 bits per
// pixel) and ETC1. Both write w x h RGBA8 pixels, rows from the top, 4 bytes each. No GL.
#pragma once

#include <cstdint>

namespace nsQV {

// One level of PVRTC1 words (Morton order) of a w x h image with power-of-two sides: the data
// holds PVRLevelSize bytes (levels smaller than one word's area are stored at 8 x 8, or
// 16 x 8 for 2 bpp, and only their top-left pixels are kept). Without bHasAlpha every alpha
// is 255.
void DecompressPVRTC(const void* pData, bool bTwoBpp, bool bHasAlpha, uint32_t w, uint32_t h,
                     uint8_t* pRGBA);

// One level of ETC1 blocks (big-endian 64-bit words, rows of ceil(w / 4) blocks); alpha 255.
void DecompressETC1(const void* pData, uint32_t w, uint32_t h, uint8_t* pRGBA);

}  // namespace nsQV
