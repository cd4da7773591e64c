/*
 * Runs the SDL host against a private X server and checks what an application behind it would see:
 * lifecycle events, touches, frame pacing and GL state. Each fixture test calls Run, which opens a
 * window, hangs its checks on the recorder's frame callback and blocks until the host's loop ends.
 * Tests steer that loop from inside the callback by pushing SDL events or posting main-thread
 * tasks, then compare the recorder's event list with the expected sequence. One test outside the
 * fixture covers a display that cannot be opened.
 */
#include "Platform/Host/SDLHost.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Host/HostFactory.h"
#include "Platform/Host/MainThreadQueue.h"
#include "support/GLState.h"
#include "support/HostRecorder.h"
#include "support/XvfbDisplay.h"

namespace {

using qvtest::GetGLInteger;
using qvtest::HostRecorder;
using Events = std::vector<std::string>;

// The X server lives as long as one test. m_nWindow is 0 until Run has opened a window, so
// PushWindowEvent is of use only from callbacks and tasks that run inside Run.
class SDLHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A machine without Xvfb skips these tests, while a server that is found but does not start
    // fails them.
    if (qvtest::XvfbDisplay::FindServer().empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::string strError;
    ASSERT_TRUE(m_Display.Start(strError)) << strError;
    // The tests' own EGL platform is surfaceless; the window needs X11's.
    unsetenv("EGL_PLATFORM");
    // With no Wayland display named and the driver forced to x11, SDL has to open its window on
    // the server started above.
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  // Opens a window of the device's size and runs it to the end. Each frame checks the drawable
  // as the engine sees it, that nothing of the host's is bound, and that the frame reached the
  // window, then does what the test's onFrame says.
  int Run(const nsQV::HostOptions& options, HostRecorder& recorder, std::function<void(int)> onFrame = nullptr) {
    // The host is local to this call, so its window is gone when Run returns. Callbacks may use
    // it, or the recorder's pointer to it, only while the loop is running.
    nsQV::SDLHost host(options);
    if (!host.Open()) {
      ADD_FAILURE() << host.GetError();
      // Callers expect 0, so -1 makes their own check fail too, besides the failure recorded here.
      return -1;
    }
    int nWidth = 0, nHeight = 0;
    SDL_GetWindowSize(host.GetWindow(), &nWidth, &nHeight);
    // The host reports its size in points, and the window must be that many points times the
    // content scale in pixels.
    EXPECT_EQ(nWidth, static_cast<int>(host.GetWidthPoints() * host.GetContentScale()));
    EXPECT_EQ(nHeight, static_cast<int>(host.GetHeightPoints() * host.GetContentScale()));
    m_nWindow = SDL_GetWindowID(host.GetWindow());
    // The locals are captured by reference, which holds because the callback is called while
    // host.Run below is still on the stack. onFrame is copied into the callback.
    recorder.m_OnFrame = [&, onFrame](int nFrame) {
      EXPECT_EQ(GetGLInteger(GL_FRAMEBUFFER_BINDING), 0);
      // These queries read whichever renderbuffer is bound, so they also require the host to keep
      // one bound while framebuffer 0 is current.
      GLint nRenderbufferWidth = 0, nRenderbufferHeight = 0;
      glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &nRenderbufferWidth);
      glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &nRenderbufferHeight);
      EXPECT_EQ(nRenderbufferWidth, nWidth);
      EXPECT_EQ(nRenderbufferHeight, nHeight);
      GLint viewport[4] = {};
      glGetIntegerv(GL_VIEWPORT, viewport);
      EXPECT_EQ(viewport[2], nWidth);
      EXPECT_EQ(viewport[3], nHeight);
      for (GLenum nBinding : {GL_CURRENT_PROGRAM, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING,
                              GL_TEXTURE_BINDING_2D})
        EXPECT_EQ(GetGLInteger(nBinding), 0) << "binding 0x" << std::hex << nBinding;
      EXPECT_GE(GetGLInteger(GL_DEPTH_BITS), 24);
      GLubyte pixel[4] = {};
      // The centre pixel is read from framebuffer 0. Its red is tied to the frame number, so a
      // picture left over from a frame of another red fails here.
      glReadPixels(nWidth / 2, nHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      EXPECT_EQ(pixel[0], qvtest::RedOf(nFrame));
      EXPECT_EQ(pixel[2], 255);
      if (onFrame) onFrame(nFrame);
    };
    // Blocks until the frame limit is reached or the window is closed. The size checks after it
    // show that the host's pixel size and the size given at appearance both match the window.
    const int nResult = host.Run(recorder);
    EXPECT_TRUE(recorder.m_bContextMade);
    EXPECT_EQ(host.GetPixelWidth(), nWidth);
    EXPECT_EQ(host.GetPixelHeight(), nHeight);
    EXPECT_EQ(recorder.m_nAppearWidth, nWidth);
    EXPECT_EQ(recorder.m_nAppearHeight, nHeight);
    return nResult;
  }

  // SDL copies the event into its queue, so the local may go out of scope. The host acts on it
  // when it next handles events, not during this call.
  void PushWindowEvent(uint8_t nEvent) const {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = m_nWindow;
    event.window.event = nEvent;
    SDL_PushEvent(&event);
  }

  qvtest::XvfbDisplay m_Display;
  uint32_t m_nWindow = 0;
};

// A count of 0 sets no limit: the host then runs until its window is closed.
nsQV::HostOptions Frames(int nFrames) {
  nsQV::HostOptions options;
  options.nFrames = nFrames;
  return options;
}

TEST_F(SDLHostTest, OpensTheWindowDrawsThirtyPacedFramesAndCloses) {
  HostRecorder recorder;
  // The clock starts before the window opens. Opening can only lengthen the measured time, which
  // is harmless to a lower bound.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(Frames(30), recorder), 0);
  // Thirty frames have 29 gaps between them, so the bound is 29 / 60 * 0.9 = 0.435 seconds, the
  // factor leaving a tenth for timer jitter.
  const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(recorder.m_Events, qvtest::PlainRun(30));
  // At 60 frames a second, by the display or by the timer: never faster.
  EXPECT_GE(fSeconds, 29.0 / 60.0 * 0.9);
}

TEST_F(SDLHostTest, TimerPacesAtThePreferredRate) {
  HostRecorder recorder;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(Frames(6), recorder,
                [&](int nFrame) {
                  // The rate changes during the first frame, so the five gaps that follow are all
                  // at the new rate.
                  if (nFrame == 1) recorder.m_pHost->SetPreferredFramesPerSecond(20);
                }),
            0);
  const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Five gaps at 20 frames a second are 0.25 seconds, and 0.225 with the tolerance. At 60 they
  // would take about 0.083, so a host that ignored the request could fail this.
  EXPECT_GE(fSeconds, 5.0 / 20.0 * 0.9);
}

// The size comparison is made inside Run, from the host's own points and scale; the idiom is all
// that changes here.
TEST_F(SDLHostTest, PadWindowIsItsSizeAtScaleOne) {
  nsQV::HostOptions options = Frames(2);
  options.eIdiom = nsQV::DI_PAD;
  HostRecorder recorder;
  EXPECT_EQ(Run(options, recorder), 0);
  EXPECT_EQ(recorder.m_Events, qvtest::PlainRun(2));
}

TEST_F(SDLHostTest, LeftMouseButtonIsTheTouchWithSDLClickCount) {
  HostRecorder recorder;
  EXPECT_EQ(Run(Frames(2), recorder,
                [](int nFrame) {
                  if (nFrame != 1) return;
                  SDL_Event event = {};
                  event.type = SDL_MOUSEBUTTONDOWN;
                  event.button.button = SDL_BUTTON_LEFT;
                  // Only button events carry a click count. The move below is still expected as
                  // x2, so the host must remember the count from the press.
                  event.button.clicks = 2;
                  event.button.x = 100;
                  event.button.y = 50;
                  SDL_PushEvent(&event);
                  event.button.button = SDL_BUTTON_RIGHT;  // not a touch
                  SDL_PushEvent(&event);
                  // SDL_Event is a union, so it is zeroed before each change of type to keep
                  // fields of the last event from showing through.
                  event = {};
                  event.type = SDL_MOUSEMOTION;
                  event.motion.state = SDL_BUTTON_LMASK;
                  event.motion.x = 111;
                  event.motion.y = 61;
                  SDL_PushEvent(&event);
                  event.motion.state = 0;  // hovering is no touch
                  event.motion.x = 300;
                  SDL_PushEvent(&event);
                  event = {};
                  event.type = SDL_MOUSEBUTTONUP;
                  event.button.button = SDL_BUTTON_LEFT;
                  event.button.clicks = 2;
                  event.button.x = 120;
                  event.button.y = 70;
                  SDL_PushEvent(&event);
                }),
            0);
  // Window pixels at scale 2 are half as many points.
  EXPECT_EQ(recorder.m_Events, (Events{"launch", "active", "appear", "frame 1", "began 50,25 x2", "moved 55.5,30.5 x2",
                                       "ended 60,35 x2", "frame 2", "terminate"}));
}

TEST_F(SDLHostTest, FirstFingerDownIsTheTouchUntilItLifts) {
  HostRecorder recorder;
  EXPECT_EQ(Run(Frames(2), recorder,
                [](int nFrame) {
                  if (nFrame != 1) return;
                  // SDL gives finger positions as fractions of the window. The expected points
                  // follow from 480 x 320: 0.5 becomes 240 across and 160 down, 0.25 becomes 120,
                  // and 0.9 becomes 432 and 288.
                  auto push = [](uint32_t nType, SDL_FingerID nFinger, float fX, float fY) {
                    SDL_Event event = {};
                    event.type = nType;
                    event.tfinger.fingerId = nFinger;
                    event.tfinger.x = fX;
                    event.tfinger.y = fY;
                    SDL_PushEvent(&event);
                  };
                  push(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
                  push(SDL_FINGERDOWN, 8, 0.1f, 0.1f);  // a second finger is no touch
                  push(SDL_FINGERMOTION, 8, 0.2f, 0.2f);
                  push(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
                  push(SDL_FINGERUP, 8, 0.2f, 0.2f);
                  push(SDL_FINGERUP, 7, 0.25f, 0.5f);
                  // Finger 8 was ignored while 7 was down but may become the touch now. 0.5125 *
                  // 480 = 246, which is 6 points from the press at 240; the lift at 120 is not
                  // what it is measured against.
                  push(SDL_FINGERDOWN, 8, 0.5125f, 0.5f);  // at once, near the last press: a second tap
                  push(SDL_FINGERUP, 8, 0.5125f, 0.5f);
                  push(SDL_FINGERDOWN, 9, 0.9f, 0.9f);  // far away: a first tap again
                  push(SDL_FINGERUP, 9, 0.9f, 0.9f);
                }),
            0);
  EXPECT_EQ(recorder.m_Events,
            (Events{"launch", "active", "appear", "frame 1", "began 240,160 x1", "moved 120,160 x1", "ended 120,160 x1",
                    "began 246,160 x2", "ended 246,160 x2", "began 432,288 x1", "ended 432,288 x1", "frame 2",
                    "terminate"}));
}

// Minimised, the application is in the background and no frame is drawn, yet answers posted to
// the main thread still arrive; restored, it comes back and frames go on.
TEST_F(SDLHostTest, MinimisePausesFramesUntilRestored) {
  HostRecorder recorder;
  int nPassesInBackground = 0;
  // Posts itself again until its fourth run. A reposted task waits for the next pass, so four runs
  // prove four passes of the host's loop without a frame. It captures itself by reference and so
  // must outlive Run.
  std::function<void()> waitInBackground = [&] {
    ++nPassesInBackground;
    EXPECT_EQ(recorder.m_nFrames, 2);
    if (nPassesInBackground < 4) {
      nsQV::PostToMain(waitInBackground);
    } else {
      // The marker in the event list shows that the return to the foreground comes after the
      // restore request and not by itself.
      recorder.m_Events.push_back("restore");
      PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    }
  };
  EXPECT_EQ(Run(Frames(3), recorder,
                [&](int nFrame) {
                  if (nFrame != 2) return;
                  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
                  nsQV::PostToMain(waitInBackground);
                }),
            0);
  EXPECT_EQ(nPassesInBackground, 4);
  EXPECT_EQ(recorder.m_Events, (Events{"launch", "active", "appear", "frame 1", "frame 2", "resign", "background",
                                       "restore", "foreground", "active", "frame 3", "terminate"}));
}

TEST_F(SDLHostTest, ClosingTheWindowEndsTheRun) {
  HostRecorder recorder;
  EXPECT_EQ(Run(Frames(0), recorder,
                [&](int nFrame) {
                  // There is no frame limit, so this close is the only way out of the loop. The
                  // event is handled before a sixth frame is drawn.
                  if (nFrame == 5) PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
                }),
            0);
  EXPECT_EQ(recorder.m_Events, qvtest::PlainRun(5));
}

// Needs no X server and so stands outside the fixture, where it would be skipped without Xvfb.
TEST(SDLHostOpenTest, NoDisplayIsAClearError) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", ":65000", 1);
  nsQV::HostOptions options;
  std::string strError;
  EXPECT_EQ(nsQV::CreateGLViewHost(options, strError), nullptr);
  // rfind from position 0 is a prefix test: the reason that follows is left free to vary.
  EXPECT_EQ(strError.rfind("cannot open a window: ", 0), 0u) << strError;
}

}  // namespace
