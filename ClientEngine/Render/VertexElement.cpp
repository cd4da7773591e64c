/*
 * Maps a shader attribute name to its vertex usage by searching a table without regard to case.
 */
#include "ClientEngine/Render/VertexElement.h"

#include <strings.h>

namespace nsQV {

namespace {
// In enum order: "uv" matches entry 2, DU_TEXCOORD.
const char* const VertexElementName[DU_COUNT] = {
    "Position", "Normal", "UV", "BlendWeight", "BlendIndices",
    "Tangent", "Binormal", "Tessfactor", "Color",
};
}  // namespace

EVertexElementUsage GetVertexElementID(const char* szName) {
  for (int i = 0; i < DU_COUNT; ++i) {
    if (strcasecmp(szName, VertexElementName[i]) == 0) return static_cast<EVertexElementUsage>(i);
  }
  return DU_COUNT;
}

}  // namespace nsQV
