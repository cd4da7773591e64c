/*
 * Drives a windowless run: a loop counts the frames from 1, delivers the scripted touches due,
 * then has the base class run the frame. The frame counter is the state that loop and the capture
 * test share, so it must hold the frame's number before the frame is presented. A failed capture
 * is logged and remembered instead of ending the run, and shows in the exit status.
 */
#include "Platform/Host/HeadlessHost.h"

#include <algorithm>
#include <utility>

#include "Platform/Host/PlatformLog.h"

namespace nsQV {

HeadlessHost::HeadlessHost(const HostOptions& options, std::vector<ScriptedTouch> touches)
    : GLViewHost(options), m_Touches(std::move(touches)) {
  // Stable, so touches of the same frame keep their script order, such as a press before its
  // release.
  std::stable_sort(m_Touches.begin(), m_Touches.end(),
                   [](const ScriptedTouch& a, const ScriptedTouch& b) { return a.nFrame < b.nFrame; });
  m_View.SetReadBack(false);
}

bool HeadlessHost::CreateContext() {
  if (m_View.Create(GetWidthPoints(), GetHeightPoints(), GetContentScale())) return true;
  m_strError = m_View.GetError();
  return false;
}

bool HeadlessHost::IsCaptureFrame() const {
  const HostOptions& options = GetOptions();
  if (options.strScreenshot.empty()) return false;
  // With a step of 30 and 100 frames this picks 30, 60 and 90; frame 100 is not written.
  if (options.nEveryFrames > 0) return m_nFrame % options.nEveryFrames == 0;
  return m_nFrame == options.nFrames;
}

void HeadlessHost::Present() {
  const bool bCapture = IsCaptureFrame();
  // Set before presenting, since the view copies its pixels during that call; other frames are
  // spared the copy.
  m_View.SetReadBack(bCapture);
  m_View.Present();
  if (!bCapture) return;
  const HostOptions& options = GetOptions();
  const std::string strPath =
      options.nEveryFrames > 0 ? NumberedScreenshotPath(options.strScreenshot, m_nFrame) : options.strScreenshot;
  if (!m_View.WriteFramePNG(strPath.c_str())) {
    PlatformLog("Cannot write the frame %d: %s", m_nFrame, m_View.GetError().c_str());
    m_bCaptureFailed = true;
  }
}

int HeadlessHost::Run(HostAppDelegate& app) {
  m_nFrame = 0;
  m_bCaptureFailed = false;
  Launch(app);
  size_t nNext = 0;
  const int nFrames = GetOptions().nFrames;
  for (m_nFrame = 1; m_nFrame <= nFrames && !IsTerminateRequested(); ++m_nFrame) {
    // Less-or-equal also delivers touches numbered 0 or below, at frame 1.
    for (; nNext < m_Touches.size() && m_Touches[nNext].nFrame <= m_nFrame; ++nNext)
      DeliverTouch(m_Touches[nNext].ePhase, m_Touches[nNext].touch);
    const bool bDrew = RunFrame();
    // A capture frame that was not drawn has no picture, so it counts as a failed capture.
    if (!bDrew && IsCaptureFrame()) {
      PlatformLog("Cannot write the frame %d: the view has no GL context", m_nFrame);
      m_bCaptureFailed = true;
    }
  }
  m_nFrame = nFrames;
  Terminate();
  return m_bCaptureFailed || HasFrameFailed() ? 1 : 0;
}

}  // namespace nsQV
