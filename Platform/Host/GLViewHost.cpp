#include "Platform/Host/GLViewHost.h"

#include "Platform/Host/HostPaths.h"
#include "Platform/Host/MainThreadQueue.h"
#include "Platform/Host/PlatformLog.h"

namespace nsQV {

GLViewHost::GLViewHost(const HostOptions& options)
    : m_Options(options), m_Preset(GetDevicePreset(options.eIdiom)) {}

const std::string& GLViewHost::GetDocumentsFolder() {
  if (!m_bDocumentsMade) {
    m_bDocumentsMade = true;
    std::string strError;
    if (!MakeFolders(m_Options.strDocumentsFolder, strError)) PlatformLog("%s", strError.c_str());
  }
  return m_Options.strDocumentsFolder;
}

void GLViewHost::Launch(HostAppDelegate& app) {
  m_pApp = &app;
  m_bTerminateRequested = false;
  app.DidFinishLaunching(*this);
  m_bActive = true;
  app.DidBecomeActive();
  if (!m_pView) return;
  // The view starts the engine when it appears, which reads the drawable's size from GL.
  if (HasContext() && (IsCurrent() || MakeCurrent())) BindDrawable();
  m_pView->ViewDidAppear();
}

void GLViewHost::EnterBackground() {
  if (!m_bActive || !m_pApp) return;
  m_bActive = false;
  m_pApp->WillResignActive();
  m_pApp->DidEnterBackground();
}

void GLViewHost::EnterForeground() {
  if (m_bActive || !m_pApp) return;
  m_pApp->WillEnterForeground();
  m_bActive = true;
  m_pApp->DidBecomeActive();
}

void GLViewHost::Terminate() {
  if (!m_pApp) return;
  m_pApp->WillTerminate();
  m_pApp = nullptr;
  m_bActive = false;
}

void GLViewHost::DeliverTouch(ETouchPhase ePhase, const HostTouch& touch) {
  if (!m_pView) return;
  switch (ePhase) {
    case TP_BEGAN: m_pView->TouchBegan(touch); break;
    case TP_MOVED: m_pView->TouchMoved(touch); break;
    case TP_ENDED: m_pView->TouchEnded(touch); break;
    case TP_CANCELLED: m_pView->TouchCancelled(touch); break;
  }
}

bool GLViewHost::RunFrame() {
  RunMainThreadTasks();
  // The view may have let go of the context (a frame on another thread, a teardown): a GL view
  // makes its own current before it draws.
  if (!m_bActive || !m_pView || !HasContext() || (!IsCurrent() && !MakeCurrent())) return false;
  BindDrawable();
  m_pView->Update();
  m_pView->DrawInRect();
  Present();
  return true;
}

}  // namespace nsQV
