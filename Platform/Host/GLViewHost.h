// The platform under the shell: an application that launches, goes to the background and back
// and terminates; one GL view with an OpenGL ES 2.0 context, a drawable and a frame pump; one
// touch; the device's facts and folders. HeadlessHost (EGL surfaceless, for tests and CI) and
// SDLHost (a window) implement it.
//
// Each pass of the pump: events (touches and life-cycle moves), then the main-thread tasks
// (MainThreadQueue.h), then, while the application is active and the view has a context: bind
// the drawable, Update, DrawInRect, present.
#pragma once

#include <string>

#include "Platform/Host/HostOptions.h"

namespace nsQV {

class GLViewHost;

enum ETouchPhase { TP_BEGAN, TP_MOVED, TP_ENDED, TP_CANCELLED };

// The one touch: its location in points from the view's top-left corner, and its tap count.
struct HostTouch {
  float fX = 0.0f;
  float fY = 0.0f;
  int nTapCount = 0;
};

// What the application hears of its life.
class HostAppDelegate {
 public:
  virtual ~HostAppDelegate() = default;
  // First, before any frame: the place to make the view (GLViewHost::SetView).
  virtual void DidFinishLaunching(GLViewHost& host) = 0;
  virtual void WillResignActive() {}
  virtual void DidEnterBackground() {}
  virtual void WillEnterForeground() {}
  virtual void DidBecomeActive() {}
  // The run ends after this: the window closed, or the frames asked for are drawn.
  virtual void WillTerminate() {}
};

// What the view hears: its appearance, its frames and the touch.
class HostViewDelegate {
 public:
  virtual ~HostViewDelegate() = default;
  // Once, when the view first shows, after launch and before the first frame.
  virtual void ViewDidAppear() {}
  virtual void Update() {}
  // The drawable is bound; the host presents when this returns.
  virtual void DrawInRect() = 0;
  virtual void TouchBegan(const HostTouch&) {}
  virtual void TouchMoved(const HostTouch&) {}
  virtual void TouchEnded(const HostTouch&) {}
  virtual void TouchCancelled(const HostTouch&) {}
};

// Told of every frame the host has drawn and presented, with its number (1 for the first): the
// shell's per-frame counters. The view's context is current. A false result fails the run: it
// ends before the next frame, with exit status 1.
class HostFrameObserver {
 public:
  virtual ~HostFrameObserver() = default;
  virtual bool FrameDrawn(int nFrame) = 0;
};

class GLViewHost {
 public:
  explicit GLViewHost(const HostOptions& options);
  virtual ~GLViewHost() = default;
  GLViewHost(const GLViewHost&) = delete;
  GLViewHost& operator=(const GLViewHost&) = delete;

  // Makes the view's OpenGL ES 2.0 context, with a drawable of the device's size and a depth
  // buffer of 24 bits, current on the calling thread. On failure the reason is in GetError().
  virtual bool CreateContext() = 0;
  virtual bool HasContext() const = 0;
  virtual bool MakeCurrent() = 0;
  virtual void ClearCurrent() = 0;
  virtual bool IsCurrent() const = 0;
  // Binds the drawable's framebuffer, a renderbuffer of its size in pixels (which the engine reads
  // the size from) and a viewport over all of it. The host binds nothing else, ever.
  virtual void BindDrawable() = 0;
  virtual void Present() = 0;
  virtual int GetPixelWidth() const = 0;
  virtual int GetPixelHeight() const = 0;
  const std::string& GetError() const { return m_strError; }

  int GetWidthPoints() const { return m_Preset.nWidthPoints; }
  int GetHeightPoints() const { return m_Preset.nHeightPoints; }
  float GetContentScale() const { return m_Preset.fContentScale; }
  void SetPreferredFramesPerSecond(int n) { m_nPreferredFramesPerSecond = n > 0 ? n : 60; }
  int GetPreferredFramesPerSecond() const { return m_nPreferredFramesPerSecond; }

  // The view whose frames and touches these are; null until the application sets it.
  void SetView(HostViewDelegate* pView) { m_pView = pView; }

  EDeviceIdiom GetIdiom() const { return m_Options.eIdiom; }
  const std::string& GetSystemVersion() const { return m_Options.strSystemVersion; }
  bool HasGameService() const { return m_Options.bGameService; }
  const std::string& GetResourceFolder() const { return m_Options.strBundleFolder; }
  // Made on the first call; a folder that cannot be made is logged and its path returned all
  // the same, so that saves fail with their own message.
  const std::string& GetDocumentsFolder();

  // Null: none. It stays the caller's.
  void SetFrameObserver(HostFrameObserver* pObserver) { m_pFrameObserver = pObserver; }

  // Runs the application until it terminates; the result is the process's exit status.
  virtual int Run(HostAppDelegate& app) = 0;
  // Ends the run before its next frame, as closing the window does (the application hears
  // WillTerminate): for a launch that leaves nothing to show.
  void RequestTerminate() { m_bTerminateRequested = true; }

 protected:
  const HostOptions& GetOptions() const { return m_Options; }
  bool IsActive() const { return m_bActive; }
  bool IsTerminateRequested() const { return m_bTerminateRequested; }

  // The life cycle, each move told to the application (and the view) once.
  void Launch(HostAppDelegate& app);
  void EnterBackground();
  void EnterForeground();
  void Terminate();

  void DeliverTouch(ETouchPhase ePhase, const HostTouch& touch);
  // The pump's pass after the events: tasks, then a frame when one is due. True when it drew.
  // A drawn frame is then checked for GL errors (with --check-gl) and told to the observer; a
  // failure of either ends the run after it.
  bool RunFrame();
  // A frame failed its GL check or its observer: the run's status is 1.
  bool HasFrameFailed() const { return m_bFrameFailed; }

  std::string m_strError;

 private:
  HostOptions m_Options;
  DevicePreset m_Preset;
  HostAppDelegate* m_pApp = nullptr;
  HostViewDelegate* m_pView = nullptr;
  HostFrameObserver* m_pFrameObserver = nullptr;
  int m_nFramesDrawn = 0;
  bool m_bFrameFailed = false;
  int m_nPreferredFramesPerSecond = 60;
  bool m_bActive = false;
  bool m_bTerminateRequested = false;
  bool m_bDocumentsMade = false;
};

}  // namespace nsQV
