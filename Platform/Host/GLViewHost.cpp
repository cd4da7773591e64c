#include "Platform/Host/GLViewHost.h"

#include <GLES2/gl2.h>

#include "Platform/Host/HostPaths.h"
#include "Platform/Host/MainThreadQueue.h"
#include "Platform/Host/PlatformLog.h"

namespace nsQV {

namespace {

const char* GLErrorName(GLenum nError) {
  switch (nError) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "an unknown GL error";
  }
}

// Logs every error flag GL has set since the last check (each read clears one); true when there
// was none. The flags are few, one per kind: the bound only guards against a driver that keeps one.
bool CheckGLErrors(int nFrame) {
  constexpr int kMaxFlags = 8;
  bool bClean = true;
  for (int i = 0; i < kMaxFlags; ++i) {
    const GLenum nError = glGetError();
    if (nError == GL_NO_ERROR) break;
    PlatformLog("GL error %s (0x%04x) by the end of frame %d", GLErrorName(nError), static_cast<unsigned>(nError),
                nFrame);
    bClean = false;
  }
  return bClean;
}

}  // namespace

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
  m_nFramesDrawn = 0;
  m_bFrameFailed = false;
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
  ++m_nFramesDrawn;
  const bool bGLClean = !m_Options.bCheckGL || CheckGLErrors(m_nFramesDrawn);
  const bool bObserved = !m_pFrameObserver || m_pFrameObserver->FrameDrawn(m_nFramesDrawn);
  if (!bGLClean || !bObserved) {
    m_bFrameFailed = true;
    RequestTerminate();
  }
  return true;
}

}  // namespace nsQV
