// The host with a window: SDL2 on X11 with an OpenGL ES 2.0 context through EGL. The window is
// fixed, landscape, of the device's size in pixels. The engine draws straight into the window's
// framebuffer, and a swap presents it: the host draws nothing of its own, so the back end's
// caches of GL state stay true.
//
// The mouse is the one touch (left button; SDL's click count is the tap count); a finger on a
// touch screen is that touch too (the first finger down, until it lifts; taps counted here by
// SDL's double-click rule: a press within 500 ms and 32 pixels of the one before). Minimising
// or hiding the window sends the application to the background and pauses frames; closing it
// ends the run.
#pragma once

#include <cstdint>

#include "Platform/Host/GLViewHost.h"

union SDL_Event;
struct SDL_Window;

namespace nsQV {

class SDLHost : public GLViewHost {
 public:
  explicit SDLHost(const HostOptions& options);
  ~SDLHost() override;

  // Opens the window; false with the reason in GetError() when there is no display.
  bool Open();

  bool CreateContext() override;
  bool HasContext() const override { return m_Context != nullptr; }
  bool MakeCurrent() override;
  void ClearCurrent() override;
  bool IsCurrent() const override;
  void BindDrawable() override;
  void Present() override;
  int GetPixelWidth() const override { return m_nPixelWidth; }
  int GetPixelHeight() const override { return m_nPixelHeight; }

  // Until the window closes, or until the options' frame count is drawn. The result is 0, or 1
  // when a frame failed its checks.
  int Run(HostAppDelegate& app) override;

  SDL_Window* GetWindow() const { return m_pWindow; }

 private:
  void HandleEvent(const SDL_Event& event);
  void HandleWindowEvent(uint8_t nEvent);
  void HandleFinger(const SDL_Event& event);
  HostTouch ToPoints(int nX, int nY, int nTapCount) const;
  // Sleeps out the rest of the frame when the swap did not wait for the display.
  void Pace(uint64_t nFrameStart);

  SDL_Window* m_pWindow = nullptr;
  void* m_Context = nullptr;
  // Whether the swap interval could be set; when not, or when a swap did not wait, a timer paces.
  bool m_bVSync = false;
  bool m_bQuit = false;
  int m_nPixelWidth = 0;
  int m_nPixelHeight = 0;
  unsigned m_nSizeRenderbuffer = 0;
  int m_nMouseClicks = 0;
  // The finger that is the touch while one is down, and the taps counted for it.
  bool m_bFingerDown = false;
  int64_t m_nFinger = 0;
  int m_nFingerTaps = 0;
  uint32_t m_nLastTapTime = 0;
  HostTouch m_LastTap;
};

}  // namespace nsQV
