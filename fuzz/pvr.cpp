// PVR images through the engine's header probe and the PVR layer's full check, and every level
// the check accepts through the software decoders. The image comes in a block of exactly its
// size, so a read past its end is reported; an accepted image's levels all lie inside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/PVRTexture/PVRTDecompress.h"
#include "Platform/PVRTexture/PVRTHeader.h"
#include "Platform/PVRTexture/PVRTWriter.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

// Sides the harness decodes, so that a run stays quick.
constexpr uint32_t kMaxSide = 256;

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    SRGBAImage image{16, 8, std::vector<uint8_t>(16 * 8 * 4)};
    for (size_t i = 0; i < image.vPixels.size(); ++i) image.vPixels[i] = uint8_t(i * 29);
    for (uint32_t nType : {uint32_t(OGL_RGBA_8888), uint32_t(OGL_RGB_565), uint32_t(OGL_PVRTC4),
                           uint32_t(OGL_PVRTC2), uint32_t(ETC_RGB_4BPP)}) {
      SPVRWriteOptions options;
      options.nPixelType = nType;
      options.bMipmaps = true;
      options.bVersion1 = nType == OGL_RGB_565;
      Bytes file;
      std::string error;
      QV_ASSERT(WritePVR({image}, options, file, error));
      seeds.push_back(file);
    }
    return seeds;
  }();
  return s_seeds;
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, nullptr)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes image(data, data + size);
  const uint8_t* pImage = image.empty() ? nullptr : image.data();
  unsigned long nWidth = 0, nHeight = 0, nMips = 0;
  bool bCube = false;
  PVRTGetImageInfoFromMemory(pImage, unsigned(size), nWidth, nHeight, bCube, nMips);
  SPVRImage parsed;
  const char* szError = nullptr;
  if (!ParsePVRHeader(pImage, size, kMaxSide, parsed, szError)) return 0;
  QV_ASSERT(uint64_t(parsed.nSurfaceSize) * parsed.nSurfaces <= size - parsed.header.dwHeaderSize);
  if (parsed.format.eCodec == EPVRCodec::Plain) return 0;
  std::vector<uint8_t> out;
  for (unsigned nFace = 0; nFace < parsed.nSurfaces; ++nFace) {
    for (unsigned nLevel = 0; nLevel < parsed.nLevels; ++nLevel) {
      const uint32_t w = PVRLevelSide(parsed.nWidth, nLevel), h = PVRLevelSide(parsed.nHeight, nLevel);
      const uint8_t* pLevel = parsed.pData + size_t(nFace) * parsed.nSurfaceSize + PVRLevelOffset(parsed, nLevel);
      out.assign(size_t(w) * h * 4, 0);
      if (parsed.format.eCodec == EPVRCodec::ETC1)
        DecompressETC1(pLevel, w, h, out.data());
      else
        DecompressPVRTC(pLevel, parsed.format.eCodec == EPVRCodec::PVRTC2, parsed.bHasAlpha, w, h, out.data());
    }
  }
  return 0;
}
