// The host without a window: the view is a HeadlessGLView, frames run back to back for the
// frame count, scripted touches arrive before their frames, and the last frame (or every k-th)
// is written as PNG. The application never goes to the background.
#pragma once

#include <vector>

#include "Platform/Host/GLViewHost.h"
#include "Platform/Host/HeadlessGLView.h"
#include "Platform/Host/TouchScript.h"

namespace nsQV {

class HeadlessHost : public GLViewHost {
 public:
  HeadlessHost(const HostOptions& options, std::vector<ScriptedTouch> touches);

  bool CreateContext() override;
  bool HasContext() const override { return m_View.IsCreated(); }
  bool MakeCurrent() override { return m_View.MakeCurrent(); }
  void ClearCurrent() override { m_View.ClearCurrent(); }
  bool IsCurrent() const override { return m_View.IsCurrent(); }
  void BindDrawable() override { m_View.BindDrawable(); }
  void Present() override;
  int GetPixelWidth() const override { return m_View.GetPixelWidth(); }
  int GetPixelHeight() const override { return m_View.GetPixelHeight(); }

  // Runs the frame count. The result is 1 when a screenshot was asked for and could not be
  // written or a frame failed its checks (each failure logged), else 0.
  int Run(HostAppDelegate& app) override;

  const HeadlessGLView& GetGLView() const { return m_View; }

 private:
  bool IsCaptureFrame() const;

  HeadlessGLView m_View;
  std::vector<ScriptedTouch> m_Touches;
  int m_nFrame = 0;
  bool m_bCaptureFailed = false;
};

}  // namespace nsQV
