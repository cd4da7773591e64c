#include "ClientEngine/GLES2/GLES2Cache.h"

#include "Core/Base/QvLog.h"

namespace nsQV {
namespace gles2 {

namespace {

constexpr int kTrackedUnits = 32;

struct SCache {
  GLuint nArrayBuffer = kUnknown;
  GLuint nElementBuffer = kUnknown;
  GLuint nProgram = kUnknown;
  int nActiveUnit = -1;
  GLuint aTexture2D[kTrackedUnits];
  GLuint aTextureCube[kTrackedUnits];
  // The layout whose attributes are in place, under the array buffer they were pointed at.
  int nLayout = 0;
  GLuint nLayoutBuffer = kUnknown;
  uint32_t nEnabledMask = 0;
  bool bEnabledKnown = false;
  SAttribute aAttributes[kMaxAttributes];

  SCache() {
    for (int i = 0; i < kTrackedUnits; ++i) aTexture2D[i] = aTextureCube[i] = kUnknown;
  }
};

SCache g_Cache;

// Enables exactly the arrays in the mask; only the ones that change are touched.
void SetEnabled(uint32_t nWanted) {
  constexpr uint32_t kAll = (1u << kMaxAttributes) - 1;
  uint32_t nOld = g_Cache.bEnabledKnown ? g_Cache.nEnabledMask : ~nWanted & kAll;
  for (uint32_t nChanged = nOld ^ nWanted; nChanged != 0; nChanged &= nChanged - 1) {
    GLuint nLocation = static_cast<GLuint>(__builtin_ctz(nChanged));
    if (nWanted & (1u << nLocation)) glEnableVertexAttribArray(nLocation);
    else glDisableVertexAttribArray(nLocation);
  }
  g_Cache.nEnabledMask = nWanted;
  g_Cache.bEnabledKnown = true;
}

}  // namespace

void ResetCache() { g_Cache = SCache(); }

void BindBuffer(GLenum nTarget, GLuint nBuffer) {
  GLuint& nBound = nTarget == GL_ARRAY_BUFFER ? g_Cache.nArrayBuffer : g_Cache.nElementBuffer;
  if (nBound == nBuffer) return;
  glBindBuffer(nTarget, nBuffer);
  nBound = nBuffer;
}

void ForgetBuffer(GLuint nBuffer) {
  if (g_Cache.nArrayBuffer == nBuffer) g_Cache.nArrayBuffer = 0;
  if (g_Cache.nElementBuffer == nBuffer) g_Cache.nElementBuffer = 0;
  for (SAttribute& attribute : g_Cache.aAttributes) {
    if (attribute.nBuffer == nBuffer) attribute.nBuffer = kUnknown;
  }
  if (g_Cache.nLayoutBuffer == nBuffer) g_Cache.nLayout = 0;
}

void UseProgram(GLuint nProgram) {
  if (g_Cache.nProgram == nProgram) return;
  glUseProgram(nProgram);
  g_Cache.nProgram = nProgram;
}

void ForgetProgram(GLuint nProgram) {
  if (g_Cache.nProgram == nProgram) g_Cache.nProgram = kUnknown;
}

void ActiveTextureUnit(int nUnit) {
  if (g_Cache.nActiveUnit == nUnit) return;
  glActiveTexture(GL_TEXTURE0 + nUnit);
  g_Cache.nActiveUnit = nUnit;
}

void BindTexture(GLenum nTarget, GLuint nTexture) {
  if (g_Cache.nActiveUnit < 0) ActiveTextureUnit(0);
  GLuint& nBound = nTarget == GL_TEXTURE_CUBE_MAP ? g_Cache.aTextureCube[g_Cache.nActiveUnit]
                                                  : g_Cache.aTexture2D[g_Cache.nActiveUnit];
  if (nBound == nTexture) return;
  glBindTexture(nTarget, nTexture);
  nBound = nTexture;
}

void ForgetTexture(GLuint nTexture) {
  for (int i = 0; i < kTrackedUnits; ++i) {
    if (g_Cache.aTexture2D[i] == nTexture) g_Cache.aTexture2D[i] = kUnknown;
    if (g_Cache.aTextureCube[i] == nTexture) g_Cache.aTextureCube[i] = kUnknown;
  }
}

void ApplyAttributes(int nLayout, const SLayoutAttribute* pAttributes, int nCount,
                     GLsizei nStride) {
  if (nLayout != 0 && nLayout == g_Cache.nLayout && g_Cache.nLayoutBuffer == g_Cache.nArrayBuffer)
    return;
  uint32_t nWanted = 0;
  for (int i = 0; i < nCount; ++i) {
    const SLayoutAttribute& in = pAttributes[i];
    SAttribute attribute;
    attribute.nBuffer = g_Cache.nArrayBuffer;
    attribute.nCount = in.nCount;
    attribute.nType = in.nType;
    attribute.bNormalized = in.bNormalized;
    attribute.nStride = nStride;
    attribute.nOffset = in.nOffset;
    SAttribute& cached = g_Cache.aAttributes[in.nLocation];
    if (cached != attribute) {
      glVertexAttribPointer(in.nLocation, in.nCount, in.nType, in.bNormalized, nStride,
                            reinterpret_cast<const void*>(in.nOffset));
      cached = attribute;
    }
    nWanted |= 1u << in.nLocation;
  }
  SetEnabled(nWanted);
  g_Cache.nLayout = nLayout;
  g_Cache.nLayoutBuffer = g_Cache.nArrayBuffer;
}

void SetClientAttribute(GLuint nLocation, GLint nCount, const float* pData) {
  glEnableVertexAttribArray(nLocation);
  glVertexAttribPointer(nLocation, nCount, GL_FLOAT, GL_FALSE, 0, pData);
  g_Cache.aAttributes[nLocation] = SAttribute();
  g_Cache.nEnabledMask |= 1u << nLocation;
  g_Cache.nLayout = 0;
}

void DisableAttribute(GLuint nLocation) {
  glDisableVertexAttribArray(nLocation);
  g_Cache.nEnabledMask &= ~(1u << nLocation);
}

void DisableAttributes() {
  SetEnabled(0);
  g_Cache.nLayout = 0;
}

void ForgetLayout(int nLayout) {
  if (g_Cache.nLayout == nLayout) DisableAttributes();
}

GLenum Translate(const GLenum* pTable, int nSize, int nValue, int nDefault, const char* szTable) {
  if (nValue >= 0 && nValue < nSize) return pTable[nValue];
  WriteLog("ClientError", "%s has no entry %d, using entry %d", szTable, nValue, nDefault);
  return pTable[nDefault];
}

}  // namespace gles2
}  // namespace nsQV
