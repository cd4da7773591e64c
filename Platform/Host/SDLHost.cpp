#include "Platform/Host/SDLHost.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace nsQV {

namespace {

// SDL's own rule for a double click, kept for taps of a finger.
constexpr uint32_t kTapTimeMs = 500;
constexpr float kTapRadiusPixels = 32.0f;

// The video subsystem and the GL library are the process's and stay loaded once up, as the
// headless view's EGL display does: unloading them terminates the EGL display and unloads the
// driver, after which nothing can name its frames (a leak report of the driver's own caches then
// cannot be told from ours), and a window opened again would load it all anew.
bool s_bVideo = false;

}  // namespace

SDLHost::SDLHost(const HostOptions& options) : GLViewHost(options) {}

SDLHost::~SDLHost() {
  if (m_Context) {
    if (MakeCurrent() && m_nSizeRenderbuffer) glDeleteRenderbuffers(1, &m_nSizeRenderbuffer);
    SDL_GL_MakeCurrent(m_pWindow, nullptr);
    SDL_GL_DeleteContext(m_Context);
  }
  if (m_pWindow) SDL_DestroyWindow(m_pWindow);
}

bool SDLHost::Open() {
  if (m_pWindow) return true;
  // Mesa hands out its newest ES when asked for 2; the engine must see ES 2's limits.
  setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // The touch and the mouse are one touch: neither may come again dressed as the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (!s_bVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    m_strError = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!s_bVideo && SDL_GL_LoadLibrary(nullptr) != 0) {
    m_strError = std::string("cannot load OpenGL ES: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  s_bVideo = true;
  const int nWidth = static_cast<int>(std::lround(GetWidthPoints() * GetContentScale()));
  const int nHeight = static_cast<int>(std::lround(GetHeightPoints() * GetContentScale()));
  m_pWindow = SDL_CreateWindow("Quorvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, nWidth, nHeight,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!m_pWindow) {
    m_strError = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  return true;
}

bool SDLHost::CreateContext() {
  if (m_Context) return MakeCurrent();
  if (!m_pWindow) {
    m_strError = "the window is not open";
    return false;
  }
  m_Context = SDL_GL_CreateContext(m_pWindow);
  if (!m_Context) {
    m_strError = std::string("cannot create an OpenGL ES 2.0 context: ") + SDL_GetError();
    return false;
  }
  m_bVSync = SDL_GL_SetSwapInterval(1) == 0;
  SDL_GL_GetDrawableSize(m_pWindow, &m_nPixelWidth, &m_nPixelHeight);
  // The engine reads the drawable's size from the bound renderbuffer, as a platform GL view has
  // one for its colour. The window's framebuffer has none we can bind, so this one carries the
  // size only and is never attached.
  glGenRenderbuffers(1, &m_nSizeRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, m_nSizeRenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, m_nPixelWidth, m_nPixelHeight);
  if (glGetError() != GL_NO_ERROR) {
    m_strError = "the context cannot hold a renderbuffer of the window's size";
    glDeleteRenderbuffers(1, &m_nSizeRenderbuffer);
    m_nSizeRenderbuffer = 0;
    SDL_GL_MakeCurrent(m_pWindow, nullptr);
    SDL_GL_DeleteContext(m_Context);
    m_Context = nullptr;
    return false;
  }
  BindDrawable();
  return true;
}

bool SDLHost::MakeCurrent() { return m_Context && SDL_GL_MakeCurrent(m_pWindow, m_Context) == 0; }

void SDLHost::ClearCurrent() {
  if (IsCurrent()) SDL_GL_MakeCurrent(m_pWindow, nullptr);
}

bool SDLHost::IsCurrent() const { return m_Context && SDL_GL_GetCurrentContext() == m_Context; }

void SDLHost::BindDrawable() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, m_nSizeRenderbuffer);
  glViewport(0, 0, m_nPixelWidth, m_nPixelHeight);
}

void SDLHost::Present() {
  // A frame may end with its own framebuffer bound; the swap shows the window's.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(m_pWindow);
}

HostTouch SDLHost::ToPoints(int nX, int nY, int nTapCount) const {
  int nWidth = 0, nHeight = 0;
  SDL_GetWindowSize(m_pWindow, &nWidth, &nHeight);
  HostTouch touch;
  touch.fX = nWidth > 0 ? static_cast<float>(nX) * static_cast<float>(GetWidthPoints()) / static_cast<float>(nWidth) : 0.0f;
  touch.fY = nHeight > 0 ? static_cast<float>(nY) * static_cast<float>(GetHeightPoints()) / static_cast<float>(nHeight) : 0.0f;
  touch.nTapCount = nTapCount;
  return touch;
}

void SDLHost::HandleFinger(const SDL_Event& event) {
  const SDL_TouchFingerEvent& finger = event.tfinger;
  if (event.type == SDL_FINGERDOWN ? m_bFingerDown : !m_bFingerDown || finger.fingerId != m_nFinger) return;
  HostTouch touch;
  touch.fX = finger.x * static_cast<float>(GetWidthPoints());
  touch.fY = finger.y * static_cast<float>(GetHeightPoints());
  if (event.type == SDL_FINGERDOWN) {
    m_bFingerDown = true;
    m_nFinger = finger.fingerId;
    const float fPixels = std::hypot(touch.fX - m_LastTap.fX, touch.fY - m_LastTap.fY) * GetContentScale();
    const bool bAgain = m_nFingerTaps > 0 && finger.timestamp - m_nLastTapTime <= kTapTimeMs && fPixels <= kTapRadiusPixels;
    m_nFingerTaps = bAgain ? m_nFingerTaps + 1 : 1;
    m_nLastTapTime = finger.timestamp;
    m_LastTap = touch;
  }
  touch.nTapCount = m_nFingerTaps;
  if (event.type == SDL_FINGERDOWN) {
    DeliverTouch(TP_BEGAN, touch);
  } else if (event.type == SDL_FINGERMOTION) {
    DeliverTouch(TP_MOVED, touch);
  } else {
    m_bFingerDown = false;
    DeliverTouch(TP_ENDED, touch);
  }
}

void SDLHost::HandleWindowEvent(uint8_t nEvent) {
  switch (nEvent) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: EnterBackground(); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN: EnterForeground(); break;
    case SDL_WINDOWEVENT_CLOSE: m_bQuit = true; break;
    default: break;
  }
}

void SDLHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: m_bQuit = true; break;
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window.event); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      m_nMouseClicks = event.button.clicks;
      DeliverTouch(event.type == SDL_MOUSEBUTTONDOWN ? TP_BEGAN : TP_ENDED,
                   ToPoints(event.button.x, event.button.y, m_nMouseClicks));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.state & SDL_BUTTON_LMASK) DeliverTouch(TP_MOVED, ToPoints(event.motion.x, event.motion.y, m_nMouseClicks));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: HandleFinger(event); break;
    default: break;
  }
}

void SDLHost::Pace(uint64_t nFrameStart) {
  const double fInterval = 1.0 / GetPreferredFramesPerSecond();
  const double fElapsed =
      static_cast<double>(SDL_GetPerformanceCounter() - nFrameStart) / static_cast<double>(SDL_GetPerformanceFrequency());
  // A swap that waited for the display took most of the frame; one that came back at once (no
  // vsync, or a display that has none, like Xvfb) leaves the rest to the timer.
  if (m_bVSync && fElapsed >= fInterval * 0.5) return;
  if (fElapsed < fInterval) std::this_thread::sleep_for(std::chrono::duration<double>(fInterval - fElapsed));
}

int SDLHost::Run(HostAppDelegate& app) {
  m_bQuit = false;
  Launch(app);
  const int nFrames = GetOptions().nFrames;
  int nDrawn = 0;
  while (!m_bQuit && !IsTerminateRequested()) {
    SDL_Event event;
    // In the background nothing is drawn: wait for events rather than spin, yet keep the tasks going.
    if (!IsActive() && SDL_WaitEventTimeout(&event, 50)) HandleEvent(event);
    while (!m_bQuit && SDL_PollEvent(&event)) HandleEvent(event);
    if (m_bQuit) break;
    const uint64_t nFrameStart = SDL_GetPerformanceCounter();
    if (RunFrame() && nFrames > 0 && ++nDrawn >= nFrames) break;
    if (IsActive()) Pace(nFrameStart);
  }
  Terminate();
  return HasFrameFailed() ? 1 : 0;
}

}  // namespace nsQV
