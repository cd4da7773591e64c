/*
 * Writes and reads RGBA8 images through libpng's simplified interface, which reports errors by
 * return value and a message in the image struct. Both directions need that struct zeroed and its
 * version set before the first call.
 */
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
  // The zero stride means tightly packed rows, nWidth * 4 bytes each.
  const bool bWritten = png_image_write_to_file(&image, strTemp.c_str(), 0, pPixels, 0, nullptr) != 0;
  if (!bWritten) {
    strError = std::string("cannot write ") + strTemp + ": " + image.message;
    png_image_free(&image);
    std::remove(strTemp.c_str());
    return false;
  }
  // The old image stays in place until the new one is complete, since the rename replaces it in
  // one step within the same folder.
  if (std::rename(strTemp.c_str(), szPath) != 0) {
    strError = std::string("cannot rename ") + strTemp + " to " + szPath + ": " + strerror(errno);
    std::remove(strTemp.c_str());
    return false;
  }
  return true;
}

bool ReadPNG(const char* szPath, std::vector<uint8_t>& vPixels, int& nWidth, int& nHeight, std::string& strError) {
  png_image png;
  memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, szPath)) {
    strError = png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  // The size depends on the format, so that must be set first: 10 x 10 pixels as RGBA take 400
  // bytes.
  vPixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, vPixels.data(), 0, nullptr)) {
    strError = png.message;
    png_image_free(&png);
    return false;
  }
  // The sizes are set only on success, while vPixels may already be resized when decoding fails.
  nWidth = static_cast<int>(png.width);
  nHeight = static_cast<int>(png.height);
  return true;
}

}  // namespace nsQV
