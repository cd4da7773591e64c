#include "TextureFiles.h"

#include <gtest/gtest.h>

namespace qvtest {

using namespace nsQV;

SRGBAImage SolidImage(uint32_t nWidth, uint32_t nHeight, RGBA color) {
  SRGBAImage image{nWidth, nHeight, {}};
  for (uint32_t i = 0; i < nWidth * nHeight; ++i)
    image.vPixels.insert(image.vPixels.end(), {color.r, color.g, color.b, color.a});
  return image;
}

std::vector<uint8_t> PVRFile(const std::vector<SRGBAImage>& vFaces, const SPVRWriteOptions& options) {
  std::vector<uint8_t> vFile;
  std::string strError;
  EXPECT_TRUE(WritePVR(vFaces, options, vFile, strError)) << strError;
  return vFile;
}

void WriteBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& vBytes) {
  dir.WriteFile(name, std::string(vBytes.begin(), vBytes.end()));
}

std::vector<SRGBAImage> CubeFaces(uint32_t nSize, const RGBA (&aColors)[6]) {
  std::vector<SRGBAImage> vFaces;
  for (const RGBA& c : aColors) vFaces.push_back(SolidImage(nSize, nSize, c));
  return vFaces;
}

}  // namespace qvtest
