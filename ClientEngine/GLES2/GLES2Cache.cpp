/*
 * Keeps a copy of the GL bindings and attribute arrays in one static record and calls GL only
 * where a request differs from it. The bind functions compare, call and then store; the Forget
 * functions drop names that are deleted, because GL may give the same name to a new object.
 * ApplyAttributes builds on the array buffer recorded by BindBuffer, so the buffer has to be bound
 * first. The record describes a single context, and a GL call made around it would leave it out of
 * step.
 */
#include "ClientEngine/GLES2/GLES2Cache.h"

#include "Core/Base/QvLog.h"

namespace nsQV {
namespace gles2 {

namespace {

constexpr int kTrackedUnits = 32;

// A fresh record matches no real name, so the first use of each binding reaches GL.
struct SCache {
  GLuint nArrayBuffer = kUnknown;
  GLuint nElementBuffer = kUnknown;
  GLuint nProgram = kUnknown;
  int nActiveUnit = -1;
  GLuint aTexture2D[kTrackedUnits];
  GLuint aTextureCube[kTrackedUnits];
  // The layout whose attributes are in place, under the array buffer they were pointed at.
  int nLayout = 0;
  // A layout's pointers are tied to the buffer bound when they were set, so the same layout over
  // another buffer has to be pointed again.
  GLuint nLayoutBuffer = kUnknown;
  uint32_t nEnabledMask = 0;
  bool bEnabledKnown = false;
  SAttribute aAttributes[kMaxAttributes];

  SCache() {
    for (int i = 0; i < kTrackedUnits; ++i) aTexture2D[i] = aTextureCube[i] = kUnknown;
  }
};

SCache s_Cache;

// Enables exactly the arrays in the mask; only the ones that change are touched.
void SetEnabled(uint32_t nWanted) {
  constexpr uint32_t kAll = (1u << kMaxAttributes) - 1;
  // When the state is unknown the old mask is made the exact opposite of the wanted one, so all 16
  // bits differ: wanted 0x0005 gives old 0xFFFA and a change mask of 0xFFFF.
  uint32_t nOld = s_Cache.bEnabledKnown ? s_Cache.nEnabledMask : ~nWanted & kAll;
  // Visits the set bits from the lowest up; nChanged & (nChanged - 1) removes the one just
  // handled.
  for (uint32_t nChanged = nOld ^ nWanted; nChanged != 0; nChanged &= nChanged - 1) {
    GLuint nLocation = static_cast<GLuint>(__builtin_ctz(nChanged));
    if (nWanted & (1u << nLocation)) glEnableVertexAttribArray(nLocation);
    else glDisableVertexAttribArray(nLocation);
  }
  s_Cache.nEnabledMask = nWanted;
  s_Cache.bEnabledKnown = true;
}

}  // namespace

void ResetCache() { s_Cache = SCache(); }

void BindBuffer(GLenum nTarget, GLuint nBuffer) {
  // Any target other than GL_ARRAY_BUFFER is recorded as the element buffer.
  GLuint& nBound = nTarget == GL_ARRAY_BUFFER ? s_Cache.nArrayBuffer : s_Cache.nElementBuffer;
  if (nBound == nBuffer) return;
  glBindBuffer(nTarget, nBuffer);
  nBound = nBuffer;
}

void ForgetBuffer(GLuint nBuffer) {
  // Deleting a bound buffer leaves 0 bound, so 0 is the true value here and not kUnknown.
  if (s_Cache.nArrayBuffer == nBuffer) s_Cache.nArrayBuffer = 0;
  if (s_Cache.nElementBuffer == nBuffer) s_Cache.nElementBuffer = 0;
  for (SAttribute& attribute : s_Cache.aAttributes) {
    if (attribute.nBuffer == nBuffer) attribute.nBuffer = kUnknown;
  }
  // Without this a new buffer under the old name would look as if the layout were already in
  // place.
  if (s_Cache.nLayoutBuffer == nBuffer) s_Cache.nLayout = 0;
}

void UseProgram(GLuint nProgram) {
  if (s_Cache.nProgram == nProgram) return;
  glUseProgram(nProgram);
  s_Cache.nProgram = nProgram;
}

void ForgetProgram(GLuint nProgram) {
  // Set to unknown, not 0, because GL keeps a deleted program in use until another replaces it.
  if (s_Cache.nProgram == nProgram) s_Cache.nProgram = kUnknown;
}

void ActiveTextureUnit(int nUnit) {
  if (s_Cache.nActiveUnit == nUnit) return;
  glActiveTexture(GL_TEXTURE0 + nUnit);
  s_Cache.nActiveUnit = nUnit;
}

void BindTexture(GLenum nTarget, GLuint nTexture) {
  // The record is kept per unit, so an unknown active unit is settled first; -1 would index
  // outside the arrays.
  if (s_Cache.nActiveUnit < 0) ActiveTextureUnit(0);
  GLuint& nBound = nTarget == GL_TEXTURE_CUBE_MAP ? s_Cache.aTextureCube[s_Cache.nActiveUnit]
                                                  : s_Cache.aTexture2D[s_Cache.nActiveUnit];
  if (nBound == nTexture) return;
  glBindTexture(nTarget, nTexture);
  nBound = nTexture;
}

void ForgetTexture(GLuint nTexture) {
  for (int i = 0; i < kTrackedUnits; ++i) {
    if (s_Cache.aTexture2D[i] == nTexture) s_Cache.aTexture2D[i] = kUnknown;
    if (s_Cache.aTextureCube[i] == nTexture) s_Cache.aTextureCube[i] = kUnknown;
  }
}

void ApplyAttributes(int nLayout, const SLayoutAttribute* pAttributes, int nCount,
                     GLsizei nStride) {
  // Layout 0 means none and does not take the shortcut.
  if (nLayout != 0 && nLayout == s_Cache.nLayout && s_Cache.nLayoutBuffer == s_Cache.nArrayBuffer)
    return;
  uint32_t nWanted = 0;
  for (int i = 0; i < nCount; ++i) {
    const SLayoutAttribute& in = pAttributes[i];
    SAttribute attribute;
    attribute.nBuffer = s_Cache.nArrayBuffer;
    attribute.nCount = in.nCount;
    attribute.nType = in.nType;
    attribute.bNormalized = in.bNormalized;
    attribute.nStride = nStride;
    attribute.nOffset = in.nOffset;
    SAttribute& cached = s_Cache.aAttributes[in.nLocation];
    // Two layouts that share an attribute at the same place in the same buffer skip the pointer
    // call for it.
    if (cached != attribute) {
      glVertexAttribPointer(in.nLocation, in.nCount, in.nType, in.bNormalized, nStride,
                            reinterpret_cast<const void*>(in.nOffset));
      cached = attribute;
    }
    nWanted |= 1u << in.nLocation;
  }
  SetEnabled(nWanted);
  s_Cache.nLayout = nLayout;
  s_Cache.nLayoutBuffer = s_Cache.nArrayBuffer;
}

void SetClientAttribute(GLuint nLocation, GLint nCount, const float* pData) {
  glEnableVertexAttribArray(nLocation);
  glVertexAttribPointer(nLocation, nCount, GL_FLOAT, GL_FALSE, 0, pData);
  // The default attribute has an unknown buffer, so the next layout using this location sets its
  // pointer again.
  s_Cache.aAttributes[nLocation] = SAttribute();
  s_Cache.nEnabledMask |= 1u << nLocation;
  s_Cache.nLayout = 0;
}

void DisableAttribute(GLuint nLocation) {
  glDisableVertexAttribArray(nLocation);
  s_Cache.nEnabledMask &= ~(1u << nLocation);
}

void DisableAttributes() {
  SetEnabled(0);
  s_Cache.nLayout = 0;
}

void ForgetLayout(int nLayout) {
  // Layout ids are reused, so a destroyed layout must not stay recorded as the one in place.
  if (s_Cache.nLayout == nLayout) DisableAttributes();
}

GLenum Translate(const GLenum* pTable, int nSize, int nValue, int nDefault, const char* szTable) {
  // Only the value is range-checked; the default has to be a valid index.
  if (nValue >= 0 && nValue < nSize) return pTable[nValue];
  WriteLog("ClientError", "%s has no entry %d, using entry %d", szTable, nValue, nDefault);
  return pTable[nDefault];
}

}  // namespace gles2
}  // namespace nsQV
