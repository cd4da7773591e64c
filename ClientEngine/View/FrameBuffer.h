// Frame buffers: a GL frame buffer object with one colour and one depth-stencil render target. A
// render view with a frame buffer renders into it instead of the drawable and then publishes its
// colour target as the current scene target.
#pragma once

#include "ClientEngine/View/RenderTarget.h"

namespace nsQV {

class FrameBuffer : public QvDeviceResource {
 public:
  FrameBuffer();  // with its GL object
  // Both targets go, and the GL object when the frame buffer was not released first.
  ~FrameBuffer() override;

  void SetChannel(int nChannel) { m_nChannel = nChannel; }
  int GetChannel() const { return m_nChannel; }
  unsigned GetBufferObject() const { return m_nFBO; }
  unsigned GetPreFrameBufferObject() const { return m_nPreFBO; }
  QvRenderTarget* GetColorRT() const { return m_pColorRT; }
  QvRenderTarget* GetDepthStencilRT() const { return m_pDepthStencilRT; }

  // Takes a reference on each target given (null leaves that attachment empty) and drops the
  // ones held before.
  void AttachRenderTarget(QvRenderTarget* pColor, QvRenderTarget* pDepthStencil);
  // Render side: binds this frame buffer with its targets, remembering what was bound; a
  // target without a surface is left out with a "ClientError" line.
  void Apply();
  // Render side: binds again what Apply found bound.
  void Cancel();
  // Each target made again at that size with its own format, kind and texture flag.
  void ChangeSize(int nWidth, int nHeight);
  void OnRelease() override;  // drops both targets

  void InitDeviceResourceImpl() override;
  void ReleaseDeviceResourceImpl() override;

 private:
  int m_nChannel = 0;
  unsigned m_nFBO = 0;
  unsigned m_nPreFBO = 0;
  QvRenderTarget* m_pColorRT = nullptr;
  QvRenderTarget* m_pDepthStencilRT = nullptr;
  unsigned m_nPreRenderBuffer = 0;
};

}  // namespace nsQV
