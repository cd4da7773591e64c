// Textures from legacy PVR images, in place of the GPU vendor's texture kit: checks the image
// against its size, uploads every face and level, and decodes PVRTC and ETC1 in software where
// the context lacks the compressed format. Calls GL on the calling thread (the render side);
// leaves the texture binding of the active unit and the unpack alignment as it found them.
// Results are 0 on success and 1 on failure; messages go to standard output as they are.
#pragma once

#include <cstdint>

#include "Platform/PVRTexture/PVRTHeader.h"

namespace nsQV {

// texName receives the GL texture name (GLuint).
unsigned PVRTTextureLoadFromPointer(const void* pData, uint32_t nSize, unsigned* pTexName,
                                    PVRLegacyHeader* pHeaderOut = nullptr,
                                    bool bAllowDecompress = true, unsigned nLoadFromLevel = 0);
// Reads the whole file (a path from the working folder) and forwards it.
unsigned PVRTTextureLoadFromPVR(const char* szPath, unsigned* pTexName,
                                PVRLegacyHeader* pHeaderOut = nullptr,
                                bool bAllowDecompress = true, unsigned nLoadFromLevel = 0);

// The context's abilities, read from GL once, at the first load.
enum EPVRTExtension {
  PVRT_EXT_PVRTC,          // GL_IMG_texture_compression_pvrtc
  PVRT_EXT_ETC1,           // GL_OES_compressed_ETC1_RGB8_texture
  PVRT_EXTENSION_COUNT,
};
bool PVRTHasExtension(EPVRTExtension eExtension);
// Tests pretend an extension is absent (or present again); the next detection starts afresh.
void PVRTOverrideExtension(EPVRTExtension eExtension, bool bPresent);
void PVRTForgetExtensions();

}  // namespace nsQV
