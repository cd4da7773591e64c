// The renderer's start mode: the drawable and its formats, and whether a render thread runs.
#pragma once

#include <cstdint>

#include "ClientEngine/Render/TextureFormat.h"

namespace nsQV {

struct DisplayMode {
  void* hRenderWnd = nullptr;  // a platform window handle; the host passes none
  uint32_t nWidth = 0;         // the drawable in pixels
  uint32_t nHeight = 0;
  // The host leaves these three unset, and this back end reads none of them.
  uint32_t nRefreshRate = 60;
  EFormat eDisplayFmt = DEFMT_A8R8G8B8;
  EFormat eDepthStencilFmt = DEFMT_D24X8;  // the 24-bit depth the view asks for
  bool bFullScreen = false;
  bool bMultiRendering = false;
};

}  // namespace nsQV
