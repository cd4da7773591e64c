// The back end's record of GL state it set, so that redundant calls are skipped. Every back-end
// function that binds, deletes or re-points something goes through here, so the record never
// lies; a value of kUnknown forces the next call through. Render side only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace nsQV {
namespace gles2 {

constexpr GLuint kUnknown = 0xFFFFFFFFu;
constexpr int kMaxAttributes = 16;    // attribute locations the layout cache tracks
constexpr int kMaxTextureUnits = 16;  // units with a sampler handle

// Everything glVertexAttribPointer received for one location.
struct SAttribute {
  GLuint nBuffer = kUnknown;
  GLint nCount = 0;
  GLenum nType = 0;
  GLboolean bNormalized = GL_FALSE;
  GLsizei nStride = 0;
  uintptr_t nOffset = 0;

  bool operator==(const SAttribute& o) const {
    return nBuffer == o.nBuffer && nCount == o.nCount && nType == o.nType &&
           bNormalized == o.bNormalized && nStride == o.nStride && nOffset == o.nOffset;
  }
  bool operator!=(const SAttribute& o) const { return !(*this == o); }
};

// Forgets everything: the next use of any binding goes to GL.
void ResetCache();

void BindBuffer(GLenum nTarget, GLuint nBuffer);
// After glDeleteBuffers: GL unbound it everywhere, and the name may come back.
void ForgetBuffer(GLuint nBuffer);

void UseProgram(GLuint nProgram);
void ForgetProgram(GLuint nProgram);

void ActiveTextureUnit(int nUnit);
void BindTexture(GLenum nTarget, GLuint nTexture);  // on the active unit
void ForgetTexture(GLuint nTexture);

// Points every attribute of a layout at the bound array buffer, enables exactly its locations.
struct SLayoutAttribute {
  GLuint nLocation;
  GLint nCount;
  GLenum nType;
  GLboolean bNormalized;
  uintptr_t nOffset;
};
void ApplyAttributes(int nLayout, const SLayoutAttribute* pAttributes, int nCount,
                     GLsizei nStride);
// Turns every attribute array off: no layout is in place any more.
void DisableAttributes();
// Sets attribute arrays outside the cache (client-memory draws); the next layout re-points.
void SetClientAttribute(GLuint nLocation, GLint nCount, const float* pData);
void DisableAttribute(GLuint nLocation);
void ForgetLayout(int nLayout);

// Reads the device's frame-buffer limits (at start).
void ReadFrameBufferLimits();

// Clears the sampler handle of every texture unit.
void ResetSamplerUnits();

// Looks a file-supplied enumerator up in a GL table; out of range gives the default entry and
// one "ClientError" line naming the table.
GLenum Translate(const GLenum* pTable, int nSize, int nValue, int nDefault, const char* szTable);
template <int N>
GLenum Translate(const GLenum (&table)[N], int nValue, int nDefault, const char* szTable) {
  return Translate(table, N, nValue, nDefault, szTable);
}

}  // namespace gles2
}  // namespace nsQV
