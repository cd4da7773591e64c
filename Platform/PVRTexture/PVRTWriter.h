// Writing legacy PVR images from RGBA8 pixels, for the content tool and the tests: every pixel
// type we load, optional box-filtered mip chains, cube maps, and simple deterministic encoders
// for PVRTC (per word: A the minimum colour, B the maximum, nearest weight) and ETC1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/PVRTexture/PVRTHeader.h"

namespace nsQV {

// w x h RGBA8 pixels, rows from the top.
struct SRGBAImage {
  uint32_t nWidth = 0;
  uint32_t nHeight = 0;
  std::vector<uint8_t> vPixels;
};

struct SPVRWriteOptions {
  uint32_t nPixelType = OGL_RGBA_8888;
  bool bVersion1 = false;  // the 44-byte header
  bool bMipmaps = false;   // the whole chain, box-filtered from the top level
  bool bTwiddle = false;   // uncompressed data in Morton order (power-of-two sides)
};

// The image of one level in a pixel type's stored form.
std::vector<uint8_t> EncodePVRLevel(uint32_t nPixelType, const SRGBAImage& level);

// Half the size (at least 1 x 1), each pixel the mean of the 2 x 2 (or fewer) below it.
SRGBAImage HalveImage(const SRGBAImage& image);

// One face (a 2D texture) or six (+X, -X, +Y, -Y, +Z, -Z: a cube map) of equal size into a
// whole PVR file. False with strError when the faces or options do not fit together.
bool WritePVR(const std::vector<SRGBAImage>& vFaces, const SPVRWriteOptions& options,
              std::vector<uint8_t>& vFile, std::string& strError);

}  // namespace nsQV
