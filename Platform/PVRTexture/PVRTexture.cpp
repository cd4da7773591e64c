/*
 * Loads a legacy PVR image into a new GL texture. The file loader reads all bytes and forwards
 * them to the memory loader, which checks the header, lets ChooseUpload pick a way in, and then
 * sends each face and level to GL, as stored or through Convert. Extension flags and size limits
 * are cached in file-level state without locking, and the first query needs a current context. The
 * image checks all run before a texture is created, so a refused image leaves none behind.
 */
#include "Platform/PVRTexture/PVRTexture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "Platform/PVRTexture/PVRTDecompress.h"

static_assert(std::is_same<GLuint, unsigned>::value, "texture names are GLuint");

namespace nsQV {

namespace {

// Filled by Extensions() at first use. aHidden is changed only by the override and forget
// functions and outlives a new detection.
struct SExtensions {
  bool bDetected = false;
  bool aPresent[PVRT_EXTENSION_COUNT] = {};
  bool aHidden[PVRT_EXTENSION_COUNT] = {};
  GLint nMaxSize = 0;
  GLint nMaxCubeSize = 0;
};
SExtensions s_Extensions;
bool s_bToldUntwiddle = false;

// Matches whole words only: GL_IMG_texture_compression_pvrtc must not be found inside
// GL_IMG_texture_compression_pvrtc2. szWord must not be empty, as the search moves on by its
// length.
bool HasWord(const char* szList, const char* szWord) {
  const size_t n = std::strlen(szWord);
  for (const char* p = szList; (p = std::strstr(p, szWord)) != nullptr; p += n) {
    if ((p == szList || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

const SExtensions& Extensions() {
  if (!s_Extensions.bDetected) {
    static const char* const kNames[PVRT_EXTENSION_COUNT] = {
        "GL_IMG_texture_compression_pvrtc", "GL_OES_compressed_ETC1_RGB8_texture"};
    const char* szList = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // kNames must follow the order of EPVRTExtension. A null list counts as no extensions.
    for (int i = 0; i < PVRT_EXTENSION_COUNT; ++i)
      s_Extensions.aPresent[i] = szList && HasWord(szList, kNames[i]) && !s_Extensions.aHidden[i];
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s_Extensions.nMaxSize);
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &s_Extensions.nMaxCubeSize);
    s_Extensions.bDetected = true;
  }
  return s_Extensions;
}

unsigned Fail(const char* szReason) {
  std::printf("PVRTTextureLoadFromPointer failed: %s.\n", szReason);
  std::fflush(stdout);
  return 1;
}

// How one level goes to GL: compressed as stored, as stored with a format and type, or through a
// conversion into a scratch block.
struct SUpload {
  enum EKind { COMPRESSED, PLAIN, DECODE } eKind;
  GLenum nFormat;  // internal format of a compressed upload, else the pixel format
  GLenum nType;
};

bool ChooseUpload(const SPVRImage& image, bool bAllowDecompress, SUpload& upload,
                  const char*& szError) {
  const SExtensions& ext = Extensions();
  switch (image.nPixelType) {
    case OGL_RGBA_4444: upload = {SUpload::PLAIN, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}; break;
    case OGL_RGBA_5551: upload = {SUpload::PLAIN, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}; break;
    case OGL_RGBA_8888: upload = {SUpload::PLAIN, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    case OGL_RGB_565: upload = {SUpload::PLAIN, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    // ES 2 has no 5-5-5 type without alpha, so Convert adds an alpha bit to these pixels.
    case OGL_RGB_555: upload = {SUpload::DECODE, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}; break;
    case OGL_RGB_888: upload = {SUpload::PLAIN, GL_RGB, GL_UNSIGNED_BYTE}; break;
    case OGL_I_8: upload = {SUpload::PLAIN, GL_LUMINANCE, GL_UNSIGNED_BYTE}; break;
    case OGL_AI_88: upload = {SUpload::PLAIN, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; break;
    case OGL_A_8: upload = {SUpload::PLAIN, GL_ALPHA, GL_UNSIGNED_BYTE}; break;
    // Swizzled here even where GL_EXT_texture_format_BGRA8888 is offered: Mesa's llvmpipe
    // offers it on ES 2 and then samples such uploads with red and blue swapped.
    case OGL_BGRA_8888: upload = {SUpload::DECODE, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    case OGL_PVRTC2: case MGLPT_PVRTC2: case OGL_PVRTC4: case MGLPT_PVRTC4: {
      const bool bTwo = image.format.eCodec == EPVRCodec::PVRTC2;
      const GLenum nFormat = bTwo ? (image.bHasAlpha ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG
                                                     : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG)
                                  : (image.bHasAlpha ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG
                                                     : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG);
      upload = ext.aPresent[PVRT_EXT_PVRTC] ? SUpload{SUpload::COMPRESSED, nFormat, 0}
                                            : SUpload{SUpload::DECODE, GL_RGBA, GL_UNSIGNED_BYTE};
      break;
    }
    case ETC_RGB_4BPP:
      upload = ext.aPresent[PVRT_EXT_ETC1] ? SUpload{SUpload::COMPRESSED, GL_ETC1_RGB8_OES, 0}
                                           : SUpload{SUpload::DECODE, GL_RGBA, GL_UNSIGNED_BYTE};
      break;
    default: szError = "unsupported pixel type"; return false;
  }
  // Only real decompression is refused; the bit and byte shuffles for OGL_RGB_555 and
  // OGL_BGRA_8888 run whatever the flag says.
  if (upload.eKind == SUpload::DECODE && !bAllowDecompress &&
      image.format.eCodec != EPVRCodec::Plain) {
    szError = "the context lacks the compressed format and decompression is off";
    return false;
  }
  return true;
}

// One level of the image in the form the upload takes, w x h pixels, rows from the top.
const uint8_t* Convert(const SPVRImage& image, const uint8_t* pLevel, uint32_t w, uint32_t h,
                       std::vector<uint8_t>& vScratch) {
  // The result points either at the stored bytes or into vScratch, so it holds only while the
  // image lives and until the next call with the same scratch.
  const size_t nPixels = size_t(w) * h;
  // PVRTC data keeps its Morton word order, as the decoder is given the stored bytes.
  if (image.bTwiddled && image.format.eCodec == EPVRCodec::Plain) {
    const unsigned nBytes = image.format.nBitsPerPixel / 8;
    std::vector<uint8_t> vLinear(nPixels * nBytes);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        std::memcpy(&vLinear[(size_t(y) * w + x) * nBytes],
                    pLevel + size_t(PVRTwiddleOffset(x, y, w, h)) * nBytes, nBytes);
    vScratch.swap(vLinear);
    // pLevel now lies in vScratch, so the cases below write to a separate block and swap it in
    // rather than overwrite their own source.
    pLevel = vScratch.data();
  }
  switch (image.nPixelType) {
    case OGL_RGB_555: {
      std::vector<uint8_t> vOut(nPixels * 2);
      for (size_t i = 0; i < nPixels; ++i) {
        const uint16_t v = uint16_t(pLevel[2 * i] | pLevel[2 * i + 1] << 8);
        // Moves the colours up one bit, over the unused top bit, and sets alpha: pure red 0x7C00
        // becomes 0xF801.
        const uint16_t o = uint16_t((v & 0x7FFF) << 1 | 1);
        vOut[2 * i] = uint8_t(o);
        vOut[2 * i + 1] = uint8_t(o >> 8);
      }
      vScratch.swap(vOut);
      return vScratch.data();
    }
    case OGL_BGRA_8888: {
      std::vector<uint8_t> vOut(pLevel, pLevel + nPixels * 4);
      for (size_t i = 0; i < nPixels; ++i) std::swap(vOut[4 * i], vOut[4 * i + 2]);
      vScratch.swap(vOut);
      return vScratch.data();
    }
    case OGL_PVRTC2: case MGLPT_PVRTC2: case OGL_PVRTC4: case MGLPT_PVRTC4: {
      std::vector<uint8_t> vOut(nPixels * 4);
      DecompressPVRTC(pLevel, image.format.eCodec == EPVRCodec::PVRTC2, image.bHasAlpha, w, h,
                      vOut.data());
      vScratch.swap(vOut);
      return vScratch.data();
    }
    case ETC_RGB_4BPP: {
      std::vector<uint8_t> vOut(nPixels * 4);
      DecompressETC1(pLevel, w, h, vOut.data());
      vScratch.swap(vOut);
      return vScratch.data();
    }
    default: return pLevel;
  }
}

}  // namespace

bool PVRTHasExtension(EPVRTExtension eExtension) { return Extensions().aPresent[eExtension]; }

// Can hide an extension but not invent one: true only lifts the hiding. Dropping the cache makes
// the next query read GL again.
void PVRTOverrideExtension(EPVRTExtension eExtension, bool bPresent) {
  s_Extensions.aHidden[eExtension] = !bPresent;
  s_Extensions.bDetected = false;
}

// The cache describes the context that was current when it was filled; after this call the next
// query reads the one current then.
void PVRTForgetExtensions() {
  for (bool& bHidden : s_Extensions.aHidden) bHidden = false;
  s_Extensions.bDetected = false;
}

unsigned PVRTTextureLoadFromPointer(const void* pData, uint32_t nSize, unsigned* pTexName,
                                    PVRLegacyHeader* pHeaderOut, bool bAllowDecompress,
                                    unsigned nLoadFromLevel) {
  // Cleared up front so that a failure leaves the name 0; the header copy is written only on
  // success.
  if (pTexName) *pTexName = 0;
  PVRLegacyHeader header;
  // The header is read ahead of the full check because its cube flag decides which size limit that
  // check gets.
  if (!ReadPVRHeader(pData, nSize, header)) {
    PVRTPrintNotValid();
    return 1;
  }
  if (header.dwHeaderSize == kPVRHeaderSizeV1) PVRTPrintOldHeader();
  const SExtensions& ext = Extensions();
  const bool bCube = header.dwpfFlags & PVRTEX_CUBEMAP;
  SPVRImage image;
  const char* szError = nullptr;
  if (!ParsePVRHeader(pData, nSize, uint32_t(bCube ? ext.nMaxCubeSize : ext.nMaxSize), image,
                      szError))
    return Fail(szError);
  SUpload upload;
  if (!ChooseUpload(image, bAllowDecompress, upload, szError)) return Fail(szError);
  // This also keeps the level count below from wrapping in its unsigned subtraction.
  if (nLoadFromLevel >= image.nLevels) return Fail("the first level to load is not in the file");
  if (image.bTwiddled && image.format.eCodec == EPVRCodec::Plain && !s_bToldUntwiddle) {
    std::printf("PVRTTextureLoadFromPointer: untwiddling uncompressed data.\n");
    std::fflush(stdout);
    s_bToldUntwiddle = true;
  }
  // Tested after the image, so a call without it still reports what is wrong with the data, and
  // before any texture is created.
  if (!pTexName) return Fail("no place for the texture name");

  // ES 2 has no maximum level: a partial chain would leave the texture incomplete, so it keeps
  // its top level only.
  const unsigned nLevels = image.bFullChain ? image.nLevels - nLoadFromLevel : 1;
  const GLenum nTarget = bCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  GLint nSavedBinding = 0, nSavedAlignment = 4;
  glGetIntegerv(bCube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &nSavedBinding);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &nSavedAlignment);
  // Rows are packed without padding: a 3-pixel row of OGL_RGB_888 is 9 bytes, while an alignment
  // of 4 would make GL step 12 and skew the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint nTexture = 0;
  glGenTextures(1, &nTexture);
  glBindTexture(nTarget, nTexture);
  std::vector<uint8_t> vScratch;
  for (unsigned nFace = 0; nFace < image.nSurfaces; ++nFace) {
    const GLenum nFaceTarget = bCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + nFace : GL_TEXTURE_2D;
    const uint8_t* pSurface = image.pData + size_t(nFace) * image.nSurfaceSize;
    for (unsigned i = 0; i < nLevels; ++i) {
      // File level and GL level differ when loading starts further down: from level 2 of a 64 x 64
      // image, the 16 x 16 level becomes GL level 0.
      const unsigned nLevel = nLoadFromLevel + i;
      const uint32_t w = PVRLevelSide(image.nWidth, nLevel), h = PVRLevelSide(image.nHeight, nLevel);
      const uint8_t* pLevel = pSurface + PVRLevelOffset(image, nLevel);
      if (upload.eKind == SUpload::COMPRESSED) {
        // The byte count must be exactly what GL expects for the format and sides, or the upload
        // is refused.
        glCompressedTexImage2D(nFaceTarget, GLint(i), upload.nFormat, GLsizei(w), GLsizei(h), 0,
                               GLsizei(PVRLevelSize(image.format.eCodec, image.format.nBitsPerPixel, w, h)),
                               pLevel);
      } else {
        // PLAIN comes through here too, since twiddled data has to be put in rows first; otherwise
        // Convert returns the stored bytes without a copy.
        const uint8_t* pPixels = Convert(image, pLevel, w, h, vScratch);
        glTexImage2D(nFaceTarget, GLint(i), GLint(upload.nFormat), GLsizei(w), GLsizei(h), 0,
                     upload.nFormat, upload.nType, pPixels);
      }
    }
  }
  // A mipmap filter needs the full chain; with a single level larger than 1 x 1 it would leave the
  // texture incomplete.
  glTexParameteri(nTarget, GL_TEXTURE_MIN_FILTER, nLevels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  glTexParameteri(nTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(nTarget, GLuint(nSavedBinding));
  glPixelStorei(GL_UNPACK_ALIGNMENT, nSavedAlignment);
  *pTexName = nTexture;
  if (pHeaderOut) *pHeaderOut = image.header;
  return 0;
}

unsigned PVRTTextureLoadFromPVR(const char* szPath, unsigned* pTexName,
                                PVRLegacyHeader* pHeaderOut, bool bAllowDecompress,
                                unsigned nLoadFromLevel) {
  if (pTexName) *pTexName = 0;
  // Closes the file on every return; a null path gives a null handle, which is reported below and
  // not closed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(szPath ? std::fopen(szPath, "rb") : nullptr,
                                                       &std::fclose);
  if (!file) return Fail("cannot open the file");
  std::vector<uint8_t> vBytes;
  uint8_t aChunk[65536];
  size_t n = 0;
  while ((n = std::fread(aChunk, 1, sizeof aChunk, file.get())) > 0) {
    // The loader takes a 32-bit size, so a longer file must stop here before the cast below cuts
    // its length.
    if (vBytes.size() + n > 0xFFFFFFFFu) return Fail("the file is too large");
    vBytes.insert(vBytes.end(), aChunk, aChunk + n);
  }
  // fread returns 0 at the end of the file and on an error alike; without this test a partly read
  // file would go on as a whole one.
  if (std::ferror(file.get())) return Fail("cannot read the file");
  return PVRTTextureLoadFromPointer(vBytes.data(), uint32_t(vBytes.size()), pTexName, pHeaderOut,
                                    bAllowDecompress, nLoadFromLevel);
}

}  // namespace nsQV
