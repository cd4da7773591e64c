// Pixel formats, texture kinds, image descriptions and the record of a mapped texture area.
#pragma once

#include <cstdint>

namespace nsQV {

enum ETextureType : int32_t {
  TT_1D = 0,
  TT_2D = 1,
  TT_CUBE = 2,
  TT_VOLUME = 3,
  TT_UNKNOWN = 4,
};

// The order of a cube map's faces, in files and in GL.
enum ECubeMapFace : int32_t {
  CMF_FACE_POSITIVE_X = 0,
  CMF_FACE_NEGATIVE_X = 1,
  CMF_FACE_POSITIVE_Y = 2,
  CMF_FACE_NEGATIVE_Y = 3,
  CMF_FACE_POSITIVE_Z = 4,
  CMF_FACE_NEGATIVE_Z = 5,
  CMF_FACE_SIZE = 6,
};

enum EImageFileFormat : int32_t {
  IFF_BMP = 0, IFF_JPG, IFF_TGA, IFF_PNG, IFF_DDS, IFF_PPM, IFF_DIB, IFF_HDR, IFF_PFM, IFF_PVR,
  IFF_UNKNOWN,
};

enum ERenderTargetType : int32_t {
  RT_RENDERTARGET = 0,
  RT_CUBE_RENDERTARGET = 1,
  RT_DEPTHSTENCIL = 2,
  RT_NONE = 3,
};

// Named after the Direct3D 9 formats, in their order.
enum EFormat : int32_t {
  DEFMT_UNKNOWN = 0, DEFMT_R8G8B8, DEFMT_A8R8G8B8, DEFMT_X8R8G8B8, DEFMT_R5G6B5, DEFMT_X1R5G5B5,
  DEFMT_A1R5G5B5, DEFMT_A4R4G4B4, DEFMT_R3G3B2, DEFMT_A8, DEFMT_A8R3G3B2, DEFMT_X4R4G4B4,
  DEFMT_A2B10G10R10, DEFMT_A8B8G8R8, DEFMT_X8B8G8R8, DEFMT_G16R16, DEFMT_A2R10G10B10,
  DEFMT_A16B16G16R16, DEFMT_A8P8, DEFMT_P8, DEFMT_L8, DEFMT_A8L8, DEFMT_A4L4, DEFMT_V8U8,
  DEFMT_L6V5U5, DEFMT_X8L8V8U8, DEFMT_Q8W8V8U8, DEFMT_V16U16, DEFMT_A2W10V10U10,
  DEFMT_D16_LOCKABLE, DEFMT_D32, DEFMT_D15S1, DEFMT_D24S8, DEFMT_D24X8, DEFMT_D24X4S4, DEFMT_D16,
  DEFMT_D32F_LOCKABLE, DEFMT_D24FS8, DEFMT_L16, DEFMT_UYVY, DEFMT_R8G8_B8G8, DEFMT_YUY2,
  DEFMT_G8R8_G8B8, DEFMT_DXT1, DEFMT_DXT2, DEFMT_DXT3, DEFMT_DXT4, DEFMT_DXT5, DEFMT_MULTI2_ARGB8,
  DEFMT_VERTEXDATA, DEFMT_INDEX16, DEFMT_INDEX32, DEFMT_Q16W16V16U16, DEFMT_R16F, DEFMT_G16R16F,
  DEFMT_A16B16G16R16F, DEFMT_R32F, DEFMT_G32R32F, DEFMT_A32B32G32R32F, DEFMT_CxV8U8,
  DEFMT_COUNT,
};

// What an image file says of the texture it holds.
struct QvImageInfo {
  unsigned nWidth = 0;
  unsigned nHeight = 0;
  unsigned nDepth = 0;
  unsigned nMipLevels = 0;
  EFormat eFormat = DEFMT_UNKNOWN;
  ETextureType eTexType = TT_UNKNOWN;
  EImageFileFormat eImageFileFormat = IFF_UNKNOWN;
};

struct QvLockData {
  int m_nPitch = 0;           // bytes per row of the mapped area
  void* m_pBits = nullptr;    // the mapped memory
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

}  // namespace nsQV
