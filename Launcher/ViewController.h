// The application's one view controller: it owns the GL view's context, starts the engine the
// first time its view appears, runs one engine frame per draw, turns the one touch into the
// engine's input state, keeps the interface in landscape and stops the engine when its view is
// unloaded. It is also the view over which alerts and leaderboards show, and the way the
// platform functions reach the game's scripts. Main thread only.
#pragma once

#include <sys/utsname.h>

#include <string>

#include "Core/Math/QvVector.h"
#include "Platform/Host/GLViewHost.h"

namespace nsQV {

class EngineEntry;
class QvAlertPresenter;
class QvFont;

// The platform's interface orientations: 1 and 2 are portrait.
enum EInterfaceOrientation { IO_PORTRAIT = 1, IO_PORTRAIT_UPSIDE_DOWN = 2, IO_LANDSCAPE_RIGHT = 3, IO_LANDSCAPE_LEFT = 4 };

class ViewController final : public HostViewDelegate {
 public:
  // pPresenter shows alerts and leaderboards over the view (null: none); it stays the caller's.
  ViewController(GLViewHost& host, EngineEntry& engine, QvAlertPresenter* pPresenter);
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Makes the context (a failure is logged and the controller goes on without one), asks for 60
  // frames per second, reads the device model, makes the context current.
  void ViewDidLoad();
  // The engine starts on the first appearance that has a context; every appearance logs the
  // device name.
  void ViewDidAppear() override;
  // Stops the engine with the context current, then lets go of the context.
  void ViewDidUnload();

  void Update() override {}
  // An engine frame once the engine runs; before that, and after it stopped, opaque black.
  void DrawInRect() override;
  // The one touch, in pixels from the top-left corner. A cancelled touch is not handled.
  void TouchBegan(const HostTouch& touch) override;
  void TouchMoved(const HostTouch& touch) override;
  void TouchEnded(const HostTouch& touch) override;

  // Landscape only, on phones and pads alike.
  bool ShouldAutorotateToInterfaceOrientation(int nOrientation) const;

  // The documents folder with exactly one "/" at its end (empty when there is none).
  std::string GetPrivateDataPath();
  void SetupGL();
  void TearDownGL();

  // Tells the scripts whether the game service is there ("OnGameCenterEnable" with 1 or 0).
  void EnableGameCenter(bool bEnabled);
  // The sound came back after an interruption: the music plays again.
  void AudioPlayerEndInterruption();

  bool HasContext() const { return m_Host.HasContext(); }
  // The engine started, but its start-up script gave no game.
  bool StartedWithoutGame() const { return m_bStartedWithoutGame; }
  const char* GetDeviceModel() const { return m_Device.machine; }

 private:
  void StartEngine();
  Vec2 ToPixels(const HostTouch& touch) const;

  GLViewHost& m_Host;
  EngineEntry& m_Engine;
  bool m_bStartedWithoutGame = false;
  QvAlertPresenter* m_pPresenter;
  struct utsname m_Device = {};
};

// The view controller, set when its view loads; the platform functions use it.
extern ViewController* g_pViewController;
// The font loaded at start.
extern QvFont* pFont;
// The latest touch location in view points, and the pointer in pixels before the latest move.
extern Vec2 originalLocation;
extern Vec2 LastMousePos;

}  // namespace nsQV
