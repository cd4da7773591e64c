// RGBA8 images as PNG files: frame captures of the GL views, and the tools' and tests' images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nsQV {

// Writes nWidth x nHeight RGBA8 pixels, top row first, to szPath through a temporary file that
// is renamed over the old one. On failure returns false and puts the reason in strError.
bool WritePNG(const char* szPath, const uint8_t* pPixels, int nWidth, int nHeight, std::string& strError);

// Reads a PNG of any format as RGBA8 pixels, top row first. On failure returns false and puts
// the reason in strError.
bool ReadPNG(const char* szPath, std::vector<uint8_t>& vPixels, int& nWidth, int& nHeight, std::string& strError);

}  // namespace nsQV
