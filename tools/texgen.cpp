// texgen: writes a square PNG of one colour, a checkerboard of two, or a soft round spot, for
// pvrgen to turn into a texture.
//
//   texgen out.png SIZE RRGGBBAA [RRGGBBAA CELLS | spot]
//
// SIZE is the side in pixels (1 to 4096); CELLS the checkerboard's cells along a side. A spot is
// the colour whose alpha falls from full at the centre to none at the edge of the inscribed
// circle.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Host/PngFile.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: texgen out.png SIZE RRGGBBAA [RRGGBBAA CELLS | spot]\n");
  return 2;
}

bool ParseNumber(const char* szText, long nMax, long& nValue) {
  char* pEnd = nullptr;
  nValue = std::strtol(szText, &pEnd, 10);
  return *szText && !*pEnd && nValue >= 1 && nValue <= nMax;
}

bool ParseColour(const char* szText, uint8_t (&rgba)[4]) {
  const std::string strText = szText;
  if (strText.size() != 8) return false;
  for (int i = 0; i < 4; ++i) {
    const std::string strByte = strText.substr(static_cast<size_t>(i) * 2, 2);
    char* pEnd = nullptr;
    const long nByte = std::strtol(strByte.c_str(), &pEnd, 16);
    if (*pEnd) return false;
    rgba[i] = static_cast<uint8_t>(nByte);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool bSpot = argc == 5 && std::string(argv[4]) == "spot";
  if (argc != 4 && argc != 6 && !bSpot) return Usage();
  long nSize = 0, nCells = 1;
  uint8_t a[4], b[4];
  if (!ParseNumber(argv[2], 4096, nSize) || !ParseColour(argv[3], a)) return Usage();
  if (argc == 6 && (!ParseColour(argv[4], b) || !ParseNumber(argv[5], nSize, nCells))) return Usage();
  const int n = static_cast<int>(nSize);
  const float fRadius = 0.5f * static_cast<float>(n);
  std::vector<uint8_t> pixels(static_cast<size_t>(n) * static_cast<size_t>(n) * 4);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const bool bSecond = argc == 6 && ((x * nCells / n) + (y * nCells / n)) % 2 == 1;
      const uint8_t* c = bSecond ? b : a;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)) * 4];
      for (int i = 0; i < 4; ++i) p[i] = c[i];
      if (bSpot) {
        const float dx = static_cast<float>(x) + 0.5f - fRadius, dy = static_cast<float>(y) + 0.5f - fRadius;
        const float fFall = 1.0f - std::sqrt(dx * dx + dy * dy) / fRadius;
        p[3] = static_cast<uint8_t>(static_cast<float>(a[3]) * (fFall > 0.0f ? fFall : 0.0f));
      }
    }
  }
  std::string strError;
  if (!nsQV::WritePNG(argv[1], pixels.data(), n, n, strError)) {
    std::fprintf(stderr, "texgen: %s\n", strError.c_str());
    return 1;
  }
  return 0;
}
