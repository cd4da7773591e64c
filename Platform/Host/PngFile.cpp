#include "Platform/Host/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nsQV {

bool WritePNG(const char* szPath, const uint8_t* pPixels, int nWidth, int nHeight, std::string& strError) {
  if (!szPath || !pPixels || nWidth <= 0 || nHeight <= 0) {
    strError = "no image to write";
    return false;
  }
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(nWidth);
  image.height = static_cast<png_uint_32>(nHeight);
  image.format = PNG_FORMAT_RGBA;

  const std::string strTemp = std::string(szPath) + ".tmp";
  const bool bWritten = png_image_write_to_file(&image, strTemp.c_str(), 0, pPixels, 0, nullptr) != 0;
  if (!bWritten) {
    strError = std::string("cannot write ") + strTemp + ": " + image.message;
    png_image_free(&image);
    std::remove(strTemp.c_str());
    return false;
  }
  if (std::rename(strTemp.c_str(), szPath) != 0) {
    strError = std::string("cannot rename ") + strTemp + " to " + szPath + ": " + strerror(errno);
    std::remove(strTemp.c_str());
    return false;
  }
  return true;
}

}  // namespace nsQV
