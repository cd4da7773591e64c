// Textures: creation with the format table, and mapped rectangles staged in CPU memory and
// uploaded with one glTexSubImage2D at unmap.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "ClientEngine/GLES2/GLES2Cache.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "Core/Base/QvAssert.h"
#include "Core/Base/QvLog.h"
#include "Platform/PVRTexture/PVRTexture.h"

namespace nsQV {

using namespace gles2;

namespace {

using QvByte = unsigned char;

struct SPixelFormat {
  GLenum nFormat;
  GLenum nType;
  int nBytesPerPixel;  // 0: the format has no GL form
};

// A packed type holds a whole pixel in one short, so the four channels of
// GL_UNSIGNED_SHORT_4_4_4_4 take 2 bytes, while four half floats take 4 * 2 = 8. An unlisted
// format still gets a valid GL pair, but its 0 bytes make RI_MapTexture refuse it.
SPixelFormat GetPixelFormat(EFormat eFormat) {
  switch (eFormat) {
    case DEFMT_A8R8G8B8: case DEFMT_X8R8G8B8: return {GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case DEFMT_R8G8B8: return {GL_RGB, GL_UNSIGNED_BYTE, 3};
    case DEFMT_R5G6B5: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case DEFMT_X1R5G5B5: case DEFMT_A1R5G5B5: return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2};
    case DEFMT_A4R4G4B4: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2};
    case DEFMT_A8: case DEFMT_P8: case DEFMT_L8: return {GL_ALPHA, GL_UNSIGNED_BYTE, 1};
    case DEFMT_A8P8: case DEFMT_A8L8: case DEFMT_V8U8:
      return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2};
    case DEFMT_A16B16G16R16: return {GL_RGBA, GL_HALF_FLOAT_OES, 8};
    default: return {GL_ALPHA, GL_UNSIGNED_BYTE, 0};
  }
}

// The CPU copy of a dynamic texture: mapped rectangles are staged in it, row pitch of the
// rectangle, from the rectangle's offset in the texture.
struct SDynamicTextureData {
  std::vector<QvByte> vData;  // empty until first mapped
  int nBytesPerPixel = 0;
  int nPitch = 0;
  int size = 0;
};

struct STextureRecord {
  int nWidth = 0;
  int nHeight = 0;
  bool bDynamic = false;
  SDynamicTextureData dynamic;
};

struct STextureMap {
  GLuint nTexture;
  std::unique_ptr<QvByte[]> pOwnedBlock;  // null when the block lies in the CPU copy
  QvByte* pData;
  GLenum nFormat;
  GLenum nType;
  Rect rect;
};

std::unordered_map<GLuint, STextureRecord> s_mTextures;
std::vector<STextureMap> g_pMapTextureData;  // the most recent map last

// Every texture the back end made, so that maps are checked against its size; textures from
// PVR images are registered the same way, with the image's pitch and size.
void RegisterTexture(GLuint nTexture, int nWidth, int nHeight, bool bDynamic,
                     int nBytesPerPixel, int nPitch, int nSize) {
  STextureRecord& record = s_mTextures[nTexture];
  // Starting from a fresh record drops the size and CPU copy of an earlier texture under the same
  // name, which GL may hand out again after a deletion.
  record = STextureRecord();
  record.nWidth = nWidth;
  record.nHeight = nHeight;
  record.bDynamic = bDynamic;
  if (bDynamic) {
    record.dynamic.nBytesPerPixel = nBytesPerPixel;
    record.dynamic.nPitch = nPitch;
    record.dynamic.size = nSize;
  }
}

// Halves the size once per level, but not below 1: level 3 of a 100 x 60 texture is 12 x 7, and
// level 6 is 1 x 1. The limit of 30 keeps the shift within the width of an int.
bool InsideLevel(const STextureRecord& record, int nLevel, const Rect& rect) {
  if (nLevel < 0 || nLevel > 30) return false;
  int nWidth = record.nWidth >> nLevel, nHeight = record.nHeight >> nLevel;
  if (nWidth < 1) nWidth = 1;
  if (nHeight < 1) nHeight = 1;
  // Comparing w with the room left after x, instead of x + w with the level's width, cannot
  // overflow, because x is already known to be at least 0. Empty rectangles are refused, so a
  // mapped block has at least one row and one column.
  return rect.x >= 0 && rect.y >= 0 && rect.w > 0 && rect.h > 0 && rect.w <= nWidth - rect.x &&
         rect.h <= nHeight - rect.y;
}

QvImageInfo PVRImageInfo(unsigned long nWidth, unsigned long nHeight, bool bCube,
                         unsigned long nMipCount) {
  QvImageInfo info;
  info.nWidth = unsigned(nWidth);
  info.nHeight = unsigned(nHeight);
  info.nMipLevels = unsigned(nMipCount);
  info.eTexType = bCube ? TT_CUBE : TT_2D;
  info.eImageFileFormat = IFF_PVR;
  return info;
}

// A texture the PVR layer made; a dynamic one gets the CPU copy record its header describes.
void RegisterPVRTexture(GLuint nTexture, const PVRLegacyHeader& header, bool bDynamic) {
  const int nBytesPerPixel = int(header.dwBitCount / 8);
  // The pitch is that of the top level, for example 128 * 4 = 512 bytes for a 32-bit image 128
  // pixels wide. Clearing the top bit of the data size keeps it from turning negative as an int.
  RegisterTexture(nTexture, int(header.dwWidth), int(header.dwHeight), bDynamic, nBytesPerPixel,
                  int(header.dwWidth) * nBytesPerPixel, int(header.dwTextureDataSize & 0x7FFFFFFF));
}

}  // namespace

unsigned RI_CreateTexture(int nWidth, int nHeight, int, EFormat eFormat, int nLevel,
                          ETextureType, bool bDynamic, ERenderTargetType) {
  SPixelFormat format = GetPixelFormat(eFormat);
  GLuint nTexture = 0;
  glGenTextures(1, &nTexture);
  BindTexture(GL_TEXTURE_2D, nTexture);
  // nLevel is the last level, not a count, so 0 makes one level. With 64 x 16 and nLevel 6 the
  // sizes run 64 x 16, 32 x 8, 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
  for (int l = 0; l <= nLevel && l < 31; ++l) {
    const int w = nWidth >> l, h = nHeight >> l;
    // OpenGL ES 2.0 wants the internal format equal to the format, hence the same value twice. The
    // null pointer reserves storage without filling it.
    glTexImage2D(GL_TEXTURE_2D, l, format.nFormat, w > 0 ? w : 1, h > 0 ? h : 1, 0, format.nFormat,
                 format.nType, nullptr);
  }
  int nPitch = nWidth * format.nBytesPerPixel;
  RegisterTexture(nTexture, nWidth, nHeight, bDynamic, format.nBytesPerPixel, nPitch,
                  nPitch * nHeight);
  return nTexture;
}

unsigned RI_CreateTextureFromMemory(const void* pData, unsigned nSize, unsigned, unsigned,
                                    unsigned, EFormat, bool bDynamic) {
  GLuint nTexture = 0;
  PVRLegacyHeader header;
  if (PVRTTextureLoadFromPointer(pData, nSize, &nTexture, &header, true, 0) != 0) {
    WriteLog("ClientError", "Failed to create a texture from a PVR image of %u bytes", nSize);
    return 0;
  }
  RegisterPVRTexture(nTexture, header, bDynamic);
  return nTexture;
}

unsigned RI_CreateTextureFromFile(const char* szPath, QvImageInfo& info, unsigned& nDataSize) {
  GLuint nTexture = 0;
  PVRLegacyHeader header;
  if (PVRTTextureLoadFromPVR(szPath, &nTexture, &header, true, 0) != 0) return 0;
  RegisterPVRTexture(nTexture, header, false);
  info = PVRImageInfo(header.dwWidth, header.dwHeight, header.dwpfFlags & PVRTEX_CUBEMAP,
                      (header.dwpfFlags & PVRTEX_MIPMAP) ? header.dwMipMapCount : 0);
  nDataSize = header.dwTextureDataSize;
  return nTexture;
}

bool RI_GetImageInfoFromMemory(const void* pData, unsigned nSize, QvImageInfo& info) {
  unsigned long nWidth = 0, nHeight = 0, nMipCount = 0;
  bool bCube = false;
  if (PVRTGetImageInfoFromMemory(pData, nSize, nWidth, nHeight, bCube, nMipCount) != 0) {
    WriteLog("ClientError", "PVRT GetImageInfoFromMemory Failed!!!");
    return false;
  }
  info = PVRImageInfo(nWidth, nHeight, bCube, nMipCount);
  return true;
}

void RI_DestroyTexture(unsigned nTexture) {
  if (nTexture == 0) return;
  // Pending maps go first, since their pData may point into the copy that is freed with the
  // record. Walking down from the end means an erase shifts only entries already visited.
  for (size_t i = g_pMapTextureData.size(); i-- > 0;) {
    if (g_pMapTextureData[i].nTexture == nTexture)
      g_pMapTextureData.erase(g_pMapTextureData.begin() + i);
  }
  s_mTextures.erase(nTexture);
  glDeleteTextures(1, &nTexture);
  ForgetTexture(nTexture);
}

bool RI_MapTexture(unsigned nTexture, int nLevel, EFormat eFormat, QvLockData& lockData,
                   const Rect& rect, int) {
  SPixelFormat format = GetPixelFormat(eFormat);
  auto it = s_mTextures.find(nTexture);
  if (format.nBytesPerPixel == 0 || it == s_mTextures.end()) return false;
  if (!InsideLevel(it->second, nLevel, rect)) {
    WriteLog("ClientError", "Cannot map (%d, %d, %d, %d) of level %d of texture %u", rect.x,
             rect.y, rect.w, rect.h, nLevel, nTexture);
    return false;
  }
  // Rows are packed to the rectangle, not to the texture: 16 pixels of 4 bytes give a pitch of 64
  // whatever the texture's width. The caller must step from row to row by m_nPitch.
  int nPitch = rect.w * format.nBytesPerPixel;
  int nBlockSize = nPitch * rect.h;
  STextureMap map{nTexture, nullptr, nullptr, format.nFormat, format.nType, rect};
  if (it->second.bDynamic) {
    SDynamicTextureData& textureData = it->second.dynamic;
    // Filled once and not resized afterwards, so pointers handed out by earlier maps stay valid.
    if (textureData.vData.empty()) textureData.vData.assign(textureData.size, 0);
    // In a texture 64 pixels wide with 4 bytes each, the rectangle (8, 2, 16, 4) starts at 2 * 256
    // + 8 * 4 = 544 and fills 256 bytes in one run. Only the start follows the texture's layout;
    // the rows do not.
    int nOffset = rect.y * textureData.nPitch + rect.x * format.nBytesPerPixel;
    // A format wider than the texture's own, or a copy smaller than its header claimed, would
    // run past the copy.
    if (nOffset > textureData.size || nBlockSize > textureData.size - nOffset) return false;
    map.pData = textureData.vData.data() + nOffset;
  } else {
    // make_unique zeroes the block, so pixels the caller leaves unwritten are uploaded as 0, not
    // as the texture's old contents.
    map.pOwnedBlock = std::make_unique<QvByte[]>(nBlockSize);
    map.pData = map.pOwnedBlock.get();
  }
  lockData.m_nPitch = nPitch;
  lockData.m_pBits = map.pData;
  g_pMapTextureData.push_back(std::move(map));
  return true;
}

// Ends the latest open map of the texture, one per call, and does nothing when there is none. The
// map entry does not keep the level, so nLevel must be the one given to RI_MapTexture.
void RI_UnmapTexture(unsigned nTexture, int nLevel) {
  for (size_t i = g_pMapTextureData.size(); i-- > 0;) {
    STextureMap* pMapData = &g_pMapTextureData[i];
    if (pMapData->nTexture != nTexture) continue;
    BindTexture(GL_TEXTURE_2D, nTexture);
    const Rect& r = pMapData->rect;
    glTexSubImage2D(GL_TEXTURE_2D, nLevel, r.x, r.y, r.w, r.h, pMapData->nFormat,
                    pMapData->nType, pMapData->pData);
    if (!pMapData->pOwnedBlock) {
      const SDynamicTextureData& textureData = s_mTextures[nTexture].dynamic;
      QV_ASSERT(pMapData->pData >= textureData.vData.data() &&
                pMapData->pData <= ((QvByte*)textureData.vData.data() + textureData.size));
    }
    // Erasing frees an owned block, so it has to follow the upload. pMapData and r must not be
    // used after it.
    g_pMapTextureData.erase(g_pMapTextureData.begin() + i);
    return;
  }
}

}  // namespace nsQV
