/*
 * Ties the host's view events to the engine: loading makes the context, the first appearance with
 * a context starts the engine, each draw runs a frame and unloading stops it. Two process-wide
 * flags, shared by all controllers, decide whether a start is still due and whether a draw runs
 * the engine or only clears the view. Touches arrive in points, are scaled to pixels and go into
 * the engine's input state. ViewDidLoad has to run before ViewDidAppear, since StartEngine gives
 * up without a context.
 */
#include "Launcher/ViewController.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Launcher/EngineEntry.h"
#include "Platform/Host/PlatformLog.h"
#include "Platform/Services/QvPlatformServicesLinux.h"

namespace nsQV {

ViewController* g_pViewController = nullptr;
QvFont* pFont = nullptr;
Vec2 originalLocation;
Vec2 LastMousePos;

namespace {

// The engine starts once per process: set by the first start, whatever its result, and never
// cleared.
bool s_bStarted = false;
// Between that start and the stop. Frames after the stop clear the view rather than run the main
// loop of an engine that is gone.
bool s_bEngineRunning = false;

constexpr int kFramesPerSecond = 60;

}  // namespace

ViewController::ViewController(GLViewHost& host, EngineEntry& engine, QvAlertPresenter* pPresenter)
    : m_Host(host), m_Engine(engine), m_pPresenter(pPresenter) {}

// Only the registered controller clears the globals, so destroying an older one leaves its
// successor and that one's presenter in place.
ViewController::~ViewController() {
  if (g_pViewController != this) return;
  g_pViewController = nullptr;
  SetAlertPresenter(nullptr);
}

void ViewController::ViewDidLoad() {
  g_pViewController = this;
  if (!m_Host.CreateContext()) PlatformLog("Failed to create ES context");
  m_Host.SetPreferredFramesPerSecond(kFramesPerSecond);
  SetAlertPresenter(m_pPresenter);
  // On failure the struct is zeroed, so the model name is an empty string rather than leftover
  // data.
  if (uname(&m_Device) != 0) m_Device = {};
  PlatformLog("version %s", m_Device.machine);
  SetupGL();
}

// A start refused for want of a context leaves s_bStarted false, so a later appearance tries
// again.
void ViewController::ViewDidAppear() {
  if (!s_bStarted) StartEngine();
  std::string strLine = std::string("DEVICE NAME = ") + m_Device.machine;
  m_Engine.WriteLog("ClientError", strLine.c_str());
}

void ViewController::StartEngine() {
  // Without a context the drawable has no size and the renderer nothing to draw with.
  if (!m_Host.HasContext()) {
    PlatformLog("No GL context: the engine is not started");
    return;
  }
  const std::string& strResources = m_Host.GetResourceFolder();
  // Done before the relative shader and resource prefixes are set. A failure is only logged and
  // the start goes on.
  if (chdir(strResources.c_str()) != 0)
    PlatformLog("Cannot make %s the working folder: %s", strResources.c_str(), strerror(errno));
  m_Engine.SetShaderPath("Shaders/GLES/");
  m_Engine.SetResourcePath("RunGame/");
  const std::string strPrivateDataPath = GetPrivateDataPath();
  m_Engine.WriteLog("ClientError", ("strPrivateDataPath=" + strPrivateDataPath).c_str());
  m_Engine.SetPrivateDataPath(strPrivateDataPath.c_str());

  // The size comes from the renderbuffer bound at this moment, so the drawable must be bound
  // before the view appears; GLViewHost::Launch does that. Negative sizes become 0 below, because
  // a cast of -1 to uint32_t would give 4294967295.
  int nWidth = 0, nHeight = 0;
  m_Engine.GetSurfaceSize(nWidth, nHeight);
  SInitParam param;
  param.InitSriptFile = TName("Src/InitScript.lua");
  param.RendererMode.hRenderWnd = nullptr;
  param.RendererMode.nWidth = static_cast<uint32_t>(nWidth > 0 ? nWidth : 0);
  param.RendererMode.nHeight = static_cast<uint32_t>(nHeight > 0 ? nHeight : 0);
  param.RendererMode.bMultiRendering = false;

  m_Engine.SetMainLoopCallback();
  // A failed start is logged but still counts as started and running: it is not tried again,
  // MainLoop is still called for each draw, and teardown still calls UnitClientEngine.
  if (!m_Engine.InitClientEngine(param)) m_Engine.WriteLog("ClientError", "setupGL failed!!!");
  m_bStartedWithoutGame = !m_Engine.HasStartUpScript();
  s_bStarted = true;
  s_bEngineRunning = true;
  pFont = m_Engine.LoadFont("MiniHei.TTF");
}

// The engine stops first, while the context can still be made current; only then is the context
// let go.
void ViewController::ViewDidUnload() {
  TearDownGL();
  if (m_Host.IsCurrent()) m_Host.ClearCurrent();
  SetAlertPresenter(nullptr);
}

void ViewController::SetupGL() {
  if (m_Host.HasContext()) m_Host.MakeCurrent();
}

void ViewController::TearDownGL() {
  // The engine deletes its GL objects as it stops: they must go from this context.
  SetupGL();
  if (!s_bEngineRunning) return;
  // Cleared before the stop, so a second teardown returns early and later draws take the clearing
  // path.
  s_bEngineRunning = false;
  m_Engine.UnitClientEngine();
}

void ViewController::DrawInRect() {
  if (s_bEngineRunning)
    m_Engine.MainLoop();
  else
    m_Engine.ClearToBlack();
}

Vec2 ViewController::ToPixels(const HostTouch& touch) const {
  const float fScale = m_Host.GetContentScale();
  return Vec2(touch.fX * fScale, touch.fY * fScale);
}

// Position and tap count are set before the press, so whatever reacts to IA_PRESS finds this
// touch's values.
void ViewController::TouchBegan(const HostTouch& touch) {
  originalLocation = Vec2(touch.fX, touch.fY);
  m_Engine.SetMousePos(ToPixels(touch));
  m_Engine.SetSingleTouchTapCount(touch.nTapCount);
  m_Engine.SetSingleTouch(IA_PRESS);
}

void ViewController::TouchMoved(const HostTouch& touch) {
  originalLocation = Vec2(touch.fX, touch.fY);
  // The old position has to be read before SetMousePos replaces it. At scale 2, a move from (100,
  // 50) to (103, 48) points goes from (200, 100) to (206, 96) pixels, a delta of (6, -4).
  LastMousePos = m_Engine.GetMousePos();
  const Vec2 pos = ToPixels(touch);
  m_Engine.SetMousePos(pos);
  const Vec2 delta = pos - LastMousePos;
  m_Engine.SetMouseDelta(delta);
  // The callback may be null. It gets whole pixels cut toward zero, so a move of 0.5 pixels
  // reaches it as 0.
  if (MouseMoveCallback pfnMove = m_Engine.GetMouseMoveCallback())
    pfnMove(static_cast<int>(delta.x), static_cast<int>(delta.y));
  m_Engine.SetSingleTouch(IA_MOVE);
}

void ViewController::TouchEnded(const HostTouch& touch) {
  originalLocation = Vec2(touch.fX, touch.fY);
  m_Engine.SetMousePos(ToPixels(touch));
  m_Engine.SetSingleTouch(IA_RELEASE);
}

bool ViewController::ShouldAutorotateToInterfaceOrientation(int nOrientation) const {
  return nOrientation == IO_LANDSCAPE_RIGHT || nOrientation == IO_LANDSCAPE_LEFT;
}

// "/data/docs//" becomes "/data/docs/" and "/data/docs" gains its slash. The size check stops the
// trimming at the root, which stays "/". An empty folder stays empty, since adding a slash would
// turn it into the root.
std::string ViewController::GetPrivateDataPath() {
  std::string strPath = m_Host.GetDocumentsFolder();
  if (strPath.empty()) return strPath;
  while (strPath.size() > 1 && strPath.back() == '/') strPath.pop_back();
  if (strPath != "/") strPath += '/';
  return strPath;
}

void ViewController::EnableGameCenter(bool bEnabled) { m_Engine.OnGameCenterEnable(bEnabled); }

void ViewController::AudioPlayerEndInterruption() { EndMusicInterruption(); }

}  // namespace nsQV
