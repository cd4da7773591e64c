// Frame buffers and render buffers. The drawable is whatever frame buffer was bound when a frame
// buffer was applied (not necessarily 0), and that binding is what restoring puts back.
#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>

#include "ClientEngine/GLES2/GLES2Cache.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "Core/Base/QvAssert.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

namespace {

// Until the back end starts nothing larger than a side any ES 2 device takes.
std::atomic<int> s_nMaxRenderTargetSize{64};

GLenum RenderBufferFormat(EFormat eFormat, ERenderTargetType eType) {
  if (eType == RT_RENDERTARGET) return GL_RGB565;
  if (eType == RT_DEPTHSTENCIL) return GL_DEPTH_COMPONENT16;
  switch (eFormat) {
    case DEFMT_R5G6B5: return GL_RGB565;
    case DEFMT_X1R5G5B5: case DEFMT_A1R5G5B5: return GL_RGB5_A1;
    case DEFMT_A4R4G4B4: return GL_RGBA4;
    default: return GL_DEPTH_COMPONENT16;
  }
}

void Attach(GLenum nPoint, const SFrameBufferAttachment& a) {
  if (!a.bPresent) {
    // A target taken away must not stay attached from an earlier use.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, nPoint, GL_RENDERBUFFER, 0);
  } else if (a.nTexture != 0) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, nPoint, GL_TEXTURE_2D, a.nTexture, 0);
  } else {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, nPoint, GL_RENDERBUFFER, a.nRenderBuffer);
  }
}

}  // namespace

namespace gles2 {

void ReadFrameBufferLimits() {
  GLint nRenderBuffer = 0, nTexture = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nRenderBuffer);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nTexture);
  s_nMaxRenderTargetSize = std::min(nRenderBuffer, nTexture);
}

}  // namespace gles2

int RI_GetMaxRenderTargetSize() { return s_nMaxRenderTargetSize; }

unsigned RI_CreateFrameBuffer() {
  GLuint nFrameBuffer = 0;
  glGenFramebuffers(1, &nFrameBuffer);
  return nFrameBuffer;
}

void RI_DestroyFrameBuffer(unsigned nFrameBuffer) {
  if (nFrameBuffer != 0) glDeleteFramebuffers(1, &nFrameBuffer);
}

unsigned RI_CreateRenderBuffer(int nWidth, int nHeight, EFormat eFormat, ERenderTargetType eType) {
  const int nMax = s_nMaxRenderTargetSize;
  if (nWidth < 0 || nHeight < 0 || nWidth > nMax || nHeight > nMax) {
    WriteLog("ClientError", "Render buffer of %d x %d refused: sides run from 0 to %d", nWidth, nHeight, nMax);
    return 0;
  }
  GLint nSaved = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &nSaved);
  GLuint nRenderBuffer = 0;
  glGenRenderbuffers(1, &nRenderBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, nRenderBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, RenderBufferFormat(eFormat, eType), nWidth, nHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, GLuint(nSaved));
  return nRenderBuffer;
}

void RI_DestroyRenderBuffer(unsigned nRenderBuffer) {
  if (nRenderBuffer != 0) glDeleteRenderbuffers(1, &nRenderBuffer);
}

unsigned RI_SetFrameBuffer(unsigned nFrameBuffer, const SFrameBufferAttachment& color,
                           const SFrameBufferAttachment& depthStencil, unsigned& nPreRenderBuffer) {
  GLint nPreFrameBuffer = 0, nPreRB = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPreFrameBuffer);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &nPreRB);
  nPreRenderBuffer = unsigned(nPreRB);
  glBindFramebuffer(GL_FRAMEBUFFER, nFrameBuffer);
  if (color.bPresent) {
    const unsigned colorBuffer = color.nRenderBuffer;
    if (color.nTexture != 0) QV_ASSERT(colorBuffer == 0);
    else QV_ASSERT(colorBuffer != 0);
  }
  if (depthStencil.bPresent) {
    const unsigned detphBuffer = depthStencil.nRenderBuffer;
    if (depthStencil.nTexture != 0) QV_ASSERT(detphBuffer == 0);
    else QV_ASSERT(detphBuffer != 0);
  }
  Attach(GL_COLOR_ATTACHMENT0, color);
  Attach(GL_DEPTH_ATTACHMENT, depthStencil);
  // Checked once both are in place: halfway, an attachment of the previous size would be
  // reported as a fault.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    WriteLog("ClientError", "Frame buffer not set up correctly!!!\n");
  return unsigned(nPreFrameBuffer);
}

void RI_RestoreFrameBuffer(unsigned nPreFrameBuffer, unsigned nPreRenderBuffer) {
  glBindFramebuffer(GL_FRAMEBUFFER, nPreFrameBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, nPreRenderBuffer);
}

}  // namespace nsQV
