/*
 * Binds a pair of counted render targets to one GL frame buffer object and later restores the
 * binding that was there before. Apply stores the names it found bound and Cancel hands them back,
 * so the two run as a pair, and a second Apply before Cancel would overwrite the names the first
 * one stored. Attaching only swaps references; the targets' GL names are read at Apply.
 */
#include "ClientEngine/View/FrameBuffer.h"

#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Resource/Texture.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

namespace {

void Hold(QvRenderTarget*& pHeld, QvRenderTarget* pTarget) {
  // The new one first: it may be the one held.
  if (pTarget) pTarget->AddRef();
  if (pHeld) pHeld->Release();
  pHeld = pTarget;
}

SFrameBufferAttachment Attachment(const QvRenderTarget* pTarget, const char* szPoint) {
  SFrameBufferAttachment a;
  if (!pTarget) return a;
  if (pTarget->m_pTexture) {
    a.nTexture = pTarget->m_pTexture->GetHandle();
    a.nRenderBuffer = pTarget->m_rbo;
  } else if (pTarget->m_rbo != 0) {
    a.nRenderBuffer = pTarget->m_rbo;
  } else {
    WriteLog("ClientError", "The %s target %llu has no surface to attach", szPoint, pTarget->m_id);
    return a;
  }
  a.bPresent = true;
  return a;
}

}  // namespace

FrameBuffer::FrameBuffer() { InitRenderResource(); }

FrameBuffer::~FrameBuffer() {
  OnRelease();
  // The release path sets the name to 0, so an object already released there is not deleted a
  // second time.
  if (m_nFBO != 0) DestroyNameOnRenderSide(&RI_DestroyFrameBuffer, m_nFBO);
}

void FrameBuffer::AttachRenderTarget(QvRenderTarget* pColor, QvRenderTarget* pDepthStencil) {
  Hold(m_pColorRT, pColor);
  Hold(m_pDepthStencilRT, pDepthStencil);
}

void FrameBuffer::Apply() {
  QV_CHECK_RENDERING_THREAD();
  m_nPreFBO = RI_SetFrameBuffer(m_nFBO, Attachment(m_pColorRT, "colour"), Attachment(m_pDepthStencilRT, "depth"),
                                m_nPreRenderBuffer);
}

void FrameBuffer::Cancel() {
  QV_CHECK_RENDERING_THREAD();
  RI_RestoreFrameBuffer(m_nPreFBO, m_nPreRenderBuffer);
  m_nPreFBO = 0;
}

void FrameBuffer::ChangeSize(int nWidth, int nHeight) {
  for (QvRenderTarget* pTarget : {m_pColorRT, m_pDepthStencilRT}) {
    // The frame buffer object needs no update here, because the next Apply reads the new texture
    // or render buffer names.
    if (pTarget) pTarget->Create(nWidth, nHeight, pTarget->m_format, pTarget->m_eRTType, pTarget->m_bRTT);
  }
}

void FrameBuffer::OnRelease() { AttachRenderTarget(nullptr, nullptr); }

void FrameBuffer::InitDeviceResourceImpl() { m_nFBO = RI_CreateFrameBuffer(); }

void FrameBuffer::ReleaseDeviceResourceImpl() {
  RI_DestroyFrameBuffer(m_nFBO);
  m_nFBO = 0;
}

}  // namespace nsQV
