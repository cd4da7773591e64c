// The renderer's start mode: the drawable and its formats, and whether a render thread runs.
#pragma once

#include <cstdint>

#include "ClientEngine/Render/TextureFormat.h"

namespace nsQV {

struct DisplayMode {
  void* hRenderWnd = nullptr;  // a platform window handle; the host passes none
  uint32_t nWidth = 0;         // the drawable in pixels
  uint32_t nHeight = 0;
  uint32_t nRefreshRate = 0;
  EFormat eDisplayFmt = DEFMT_UNKNOWN;
  EFormat eDepthStencilFmt = DEFMT_UNKNOWN;
  bool bFullScreen = false;
  bool bMultiRendering = false;
};

}  // namespace nsQV
