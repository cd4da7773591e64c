// pvrgen: PNG images to a legacy PVR texture file.
//
//   pvrgen [--type T] [--mipmaps] [--v1] [--twiddle] out.pvr face.png [5 more faces]
//
// One PNG makes a 2D texture, six (+X, -X, +Y, -Y, +Z, -Z) a cube map. T is one of rgba8888
// (the default), bgra8888, rgba4444, rgba5551, rgb565, rgb555, rgb888, i8, ai88, a8, pvrtc2,
// pvrtc4 and etc1. --mipmaps adds the whole box-filtered chain, --v1 writes the old 44-byte
// header, --twiddle stores uncompressed pixels in Morton order.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Host/PngFile.h"
#include "Platform/PVRTexture/PVRTWriter.h"

using namespace nsQV;

namespace {

struct STypeName {
  const char* szName;
  uint32_t nPixelType;
};

const STypeName kTypes[] = {
    {"rgba8888", OGL_RGBA_8888}, {"bgra8888", OGL_BGRA_8888}, {"rgba4444", OGL_RGBA_4444},
    {"rgba5551", OGL_RGBA_5551}, {"rgb565", OGL_RGB_565},     {"rgb555", OGL_RGB_555},
    {"rgb888", OGL_RGB_888},     {"i8", OGL_I_8},             {"ai88", OGL_AI_88},
    {"a8", OGL_A_8},             {"pvrtc2", OGL_PVRTC2},      {"pvrtc4", OGL_PVRTC4},
    {"etc1", ETC_RGB_4BPP},
};

bool ReadPNG(const char* szPath, SRGBAImage& image, std::string& strError) {
  int nWidth = 0, nHeight = 0;
  if (!nsQV::ReadPNG(szPath, image.vPixels, nWidth, nHeight, strError)) return false;
  image.nWidth = static_cast<uint32_t>(nWidth);
  image.nHeight = static_cast<uint32_t>(nHeight);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pvrgen [--type T] [--mipmaps] [--v1] [--twiddle] out.pvr face.png "
               "[5 more faces]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SPVRWriteOptions options;
  std::vector<const char*> vPaths;
  for (int i = 1; i < argc; ++i) {
    const std::string strArg = argv[i];
    if (strArg == "--type" && i + 1 < argc) {
      const std::string strType = argv[++i];
      bool bKnown = false;
      for (const STypeName& t : kTypes)
        if (strType == t.szName) options.nPixelType = t.nPixelType, bKnown = true;
      if (!bKnown) {
        std::fprintf(stderr, "pvrgen: unknown type %s\n", strType.c_str());
        return 2;
      }
    } else if (strArg == "--mipmaps") {
      options.bMipmaps = true;
    } else if (strArg == "--v1") {
      options.bVersion1 = true;
    } else if (strArg == "--twiddle") {
      options.bTwiddle = true;
    } else if (strArg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      vPaths.push_back(argv[i]);
    }
  }
  if (vPaths.size() != 2 && vPaths.size() != 7) return Usage();

  std::vector<SRGBAImage> vFaces(vPaths.size() - 1);
  std::string strError;
  for (size_t i = 0; i < vFaces.size(); ++i) {
    if (!ReadPNG(vPaths[i + 1], vFaces[i], strError)) {
      std::fprintf(stderr, "pvrgen: %s: %s\n", vPaths[i + 1], strError.c_str());
      return 1;
    }
  }
  std::vector<uint8_t> vFile;
  if (!WritePVR(vFaces, options, vFile, strError)) {
    std::fprintf(stderr, "pvrgen: %s\n", strError.c_str());
    return 1;
  }
  // Written beside the target and renamed over it, so a failed run keeps the old file.
  const std::string strTemp = std::string(vPaths[0]) + ".tmp";
  std::FILE* pFile = std::fopen(strTemp.c_str(), "wb");
  bool bWritten = pFile && std::fwrite(vFile.data(), 1, vFile.size(), pFile) == vFile.size();
  if (pFile) bWritten = std::fclose(pFile) == 0 && bWritten;
  if (!bWritten || std::rename(strTemp.c_str(), vPaths[0]) != 0) {
    std::remove(strTemp.c_str());
    std::fprintf(stderr, "pvrgen: cannot write %s\n", vPaths[0]);
    return 1;
  }
  return 0;
}
