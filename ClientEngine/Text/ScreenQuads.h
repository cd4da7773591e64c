// The 20-byte screen vertex and the quad buffers the font system makes at its start and shares
// with the user interface and the particles: a dynamic vertex buffer of nMaxChars quads, the
// layout of its vertices and a static index buffer of nMaxChars quads. Quads are four vertices
// in the order top-left, top-right, bottom-left, bottom-right.
#pragma once

#include <cstdint>

#include "Core/Math/QvVector.h"

namespace nsQV {

class InputLayout;
class QvIBO;
class QvVBO;

struct SScreenVertex {
  float x, y;      // DU_POSITION
  float u, v;      // DU_TEXCOORD
  uint32_t color;  // DU_COLOR, red in the low byte
};
static_assert(sizeof(SScreenVertex) == 20, "the screen vertex is 20 bytes");

constexpr uint32_t nMaxChars = 65535;
constexpr uint32_t kQuadBytes = 4 * sizeof(SScreenVertex);
// Indices are 16 bits wide: only the first 16,384 quads of a buffer can be addressed.
constexpr uint32_t kAddressableQuads = 0x10000 / 4;

extern InputLayout* g_pFontIL;
extern QvVBO* g_pFontVBO;
extern QvIBO* g_pFontIBO;
extern const uint32_t g_nFontVBSize;
extern const uint32_t g_nFontIBSize;
extern uint32_t g_nFontVBUsedSize;  // render side

// Quad q gets 4q, 4q+1, 4q+2, 4q+1, 4q+3, 4q+2, each truncated to 16 bits.
void FillQuadIndices(uint16_t* pIndices, uint32_t nQuads);

// trunc(r*255) | trunc(g*255) << 8 | trunc(b*255) << 16 | trunc(a*255) << 24, unclamped; a
// channel beyond the range of an int saturates there.
uint32_t PackColor(const Color& color);

}  // namespace nsQV
