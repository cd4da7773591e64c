/*
 * Runs the host without a window and compares what its client hears with a written list. The tests
 * build options, hand them to a HeadlessHost or to the factory, and call Run with a HostRecorder
 * that logs launch, touches, frames and terminate as strings and can run a callback in a frame.
 * Run's return value carries the outcome, 0 or 1 here, and the red value of a saved PNG, computed
 * from the frame number, tells which frame was captured.
 */
#include "Platform/Host/HeadlessHost.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Host/HostFactory.h"
#include "Platform/Host/MainThreadQueue.h"
#include "support/GLState.h"
#include "support/HostRecorder.h"
#include "support/TempDir.h"

namespace {

using nsQV::ScriptedTouch;
using qvtest::GetGLInteger;
using qvtest::HostRecorder;
using qvtest::RedOf;
using Events = std::vector<std::string>;

ScriptedTouch At(int nFrame, nsQV::ETouchPhase ePhase, float fX, float fY, int nTaps) {
  ScriptedTouch touch;
  touch.nFrame = nFrame;
  touch.ePhase = ePhase;
  touch.touch.fX = fX;
  touch.touch.fY = fY;
  touch.touch.nTapCount = nTaps;
  return touch;
}

// With nEvery at 0 the screenshot path receives the last frame; with a value k, every k-th frame
// goes to a numbered file instead.
nsQV::HostOptions Headless(int nFrames, const std::string& strScreenshot = "", int nEvery = 0) {
  nsQV::HostOptions options;
  options.bHeadless = true;
  options.nFrames = nFrames;
  options.strScreenshot = strScreenshot;
  options.nEveryFrames = nEvery;
  return options;
}

// Every frame finds the drawable bound over all of it, whatever the frame before left bound.
void CheckDrawableEachFrame(HostRecorder& recorder, const nsQV::HeadlessHost& host) {
  recorder.m_OnFrame = [&host](int) {
    const nsQV::HeadlessGLView& view = host.GetGLView();
    EXPECT_EQ(GetGLInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(view.GetFramebuffer()));
    EXPECT_EQ(GetGLInteger(GL_RENDERBUFFER_BINDING), static_cast<GLint>(view.GetColorRenderbuffer()));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], host.GetPixelWidth());
    EXPECT_EQ(viewport[3], host.GetPixelHeight());
    // This spoils the state for the next frame, which passes the checks above only if the host
    // binds the renderbuffer and sets the viewport again.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glViewport(0, 0, 1, 1);
  };
}

// The PNG's size and the colour of its middle pixel.
struct Image {
  png_uint_32 nWidth = 0, nHeight = 0;
  uint8_t rgba[4] = {};
};
Image ReadImage(const std::string& strPath) {
  Image result;
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, strPath.c_str())) {
    // The failure is recorded without ending the test, and the zeroed result then fails the
    // caller's size comparisons as well.
    ADD_FAILURE() << "cannot read " << strPath;
    return result;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  result.nWidth = image.width;
  result.nHeight = image.height;
  // Rows are packed at four bytes a pixel, so for 960 x 640 the middle pixel starts at byte (320 *
  // 960 + 480) * 4 = 1230720.
  memcpy(result.rgba, pixels.data() + ((image.height / 2) * image.width + image.width / 2) * 4, 4);
  return result;
}

TEST(HeadlessHostTest, TouchesArriveBeforeTheirFrameAndTheLastFrameIsWritten) {
  qvtest::TempDir dir;
  const std::string strShot = dir / "last.png";
  // Given out of order: the host takes them by frame, in the given order within one.
  std::vector<ScriptedTouch> touches = {At(3, nsQV::TP_ENDED, 12.5f, 20, 1), At(2, nsQV::TP_BEGAN, 10, 20, 1),
                                        At(3, nsQV::TP_CANCELLED, 1, 2, 0), At(2, nsQV::TP_MOVED, 11, 20, 1),
                                        At(9, nsQV::TP_BEGAN, 0, 0, 1)};
  // The run stops after frame 4, so the touch due at frame 9 is never delivered and must not show
  // up in the events.
  nsQV::HeadlessHost host(Headless(4, strShot), touches);
  HostRecorder recorder;
  CheckDrawableEachFrame(recorder, host);
  EXPECT_EQ(host.Run(recorder), 0);
  EXPECT_EQ(recorder.m_nFrames, 4);
  EXPECT_EQ(recorder.m_Events, (Events{"launch", "active", "appear", "frame 1", "began 10,20 x1", "moved 11,20 x1",
                                       "frame 2", "ended 12.5,20 x1", "cancelled 1,2 x0", "frame 3", "frame 4",
                                       "terminate"}));
  // The phone's drawable: 480 x 320 points at scale 2, bound when the view appears.
  EXPECT_EQ(host.GetPixelWidth(), 960);
  EXPECT_EQ(host.GetPixelHeight(), 640);
  EXPECT_EQ(recorder.m_nAppearWidth, 960);
  EXPECT_EQ(recorder.m_nAppearHeight, 640);
  const Image image = ReadImage(strShot);
  EXPECT_EQ(image.nWidth, 960u);
  EXPECT_EQ(image.nHeight, 640u);
  EXPECT_EQ(image.rgba[0], RedOf(4));
  EXPECT_EQ(image.rgba[2], 255);
  EXPECT_FALSE(dir.Exists("last.png.tmp"));
}

TEST(HeadlessHostTest, EveryKthFrameIsWrittenUnderItsNumber) {
  qvtest::TempDir dir;
  // Seven frames with a step of 3 give files for 3 and 6. Frame 7 is the last but no multiple of
  // 3, so it gets no file, and the unnumbered path is not written either.
  nsQV::HostOptions options = Headless(7, dir / "shot.png", 3);
  options.eIdiom = nsQV::DI_PAD;
  nsQV::HeadlessHost host(options, {});
  HostRecorder recorder;
  EXPECT_EQ(host.Run(recorder), 0);
  for (int nFrame : {3, 6}) {
    const Image image = ReadImage(dir / ("shot-00000" + std::to_string(nFrame) + ".png"));
    EXPECT_EQ(image.nWidth, 1024u);
    EXPECT_EQ(image.nHeight, 768u);
    EXPECT_EQ(image.rgba[0], RedOf(nFrame)) << nFrame;
  }
  for (const char* szAbsent : {"shot.png", "shot-000001.png", "shot-000007.png"}) EXPECT_FALSE(dir.Exists(szAbsent));
}

TEST(HeadlessHostTest, TasksPostedInAFrameRunBeforeTheNext) {
  nsQV::HeadlessHost host(Headless(3), {});
  HostRecorder recorder;
  recorder.m_OnFrame = [&](int nFrame) {
    // The frame number is captured by value because the task runs after this callback has
    // returned. The recorder is captured by reference, so it must outlive every queued task.
    nsQV::PostToMain([&recorder, nFrame] { recorder.m_Events.push_back("task " + std::to_string(nFrame)); });
  };
  EXPECT_EQ(host.Run(recorder), 0);
  EXPECT_EQ(recorder.m_Events, (Events{"launch", "active", "appear", "frame 1", "task 1", "frame 2", "task 2",
                                       "frame 3", "terminate"}));
  // The last frame's answer waits for a pass that never comes; the queue keeps it.
  EXPECT_EQ(nsQV::RunMainThreadTasks(), 1u);
}

TEST(HeadlessHostTest, WithoutAContextNoFrameIsDrawnAndTheScreenshotFails) {
  qvtest::TempDir dir;
  nsQV::HeadlessHost host(Headless(3, dir / "never.png"), {At(1, nsQV::TP_BEGAN, 5, 5, 1)});
  HostRecorder recorder(false);
  EXPECT_EQ(host.Run(recorder), 1);
  EXPECT_EQ(recorder.m_nFrames, 0);
  // The touch due at frame 1 is still delivered, since touches go out before their frame is drawn,
  // and terminate still closes the run.
  EXPECT_EQ(recorder.m_Events, (Events{"launch", "active", "appear", "began 5,5 x1", "terminate"}));
  EXPECT_FALSE(dir.Exists("never.png"));
}

TEST(HeadlessHostTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
  qvtest::TempDir dir;
  nsQV::HeadlessHost host(Headless(2, dir / "no/such/folder.png"), {});
  HostRecorder recorder;
  EXPECT_EQ(host.Run(recorder), 1);
  EXPECT_EQ(recorder.m_nFrames, 2);
}

// The observer hears every drawn frame after it is presented; its refusal, like a GL error left by a
// frame under --check-gl, ends the run after that frame with status 1.
TEST(HeadlessHostTest, FrameChecksEndTheRunAtTheFirstFailure) {
  struct Observer : nsQV::HostFrameObserver {
    std::vector<int> vFrames;
    // Frames count from 1, so 0 never matches and the observer refuses nothing.
    int nRefuseAt = 0;
    bool FrameDrawn(int nFrame) override {
      vFrames.push_back(nFrame);
      return nFrame != nRefuseAt;
    }
  };
  // A refusal at frame 3 stops the run after 1, 2, 3 with status 1. A GL error in frame 2 with
  // checking on stops it after 1, 2, so the observer still hears the failing frame. The same error
  // with checking off goes unnoticed, and all five frames run with status 0.
  const struct {
    bool bCheckGL;
    int nBadGLFrame;  // the frame whose drawing leaves a GL error; 0: none
    int nRefuseAt;
    int nStatus;
    std::vector<int> vFrames;
  } cases[] = {
      {true, 0, 0, 0, {1, 2, 3, 4, 5}},
      {false, 0, 3, 1, {1, 2, 3}},
      {true, 2, 0, 1, {1, 2}},
      {false, 2, 0, 0, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    nsQV::HostOptions options = Headless(5);
    options.bCheckGL = c.bCheckGL;
    nsQV::HeadlessHost host(options, {});
    HostRecorder recorder;
    recorder.m_OnFrame = [&c](int nFrame) {
      if (nFrame == c.nBadGLFrame) glEnable(GL_TRUE);  // not a capability: GL_INVALID_ENUM
    };
    Observer observer;
    observer.nRefuseAt = c.nRefuseAt;
    host.SetFrameObserver(&observer);
    EXPECT_EQ(host.Run(recorder), c.nStatus);
    EXPECT_EQ(observer.vFrames, c.vFrames);
    // Ending early does not skip the shutdown: the client still hears terminate.
    EXPECT_EQ(recorder.m_Events.back(), "terminate");
  }
}

TEST(HeadlessHostTest, DocumentsFolderIsMadeOnFirstUse) {
  qvtest::TempDir dir;
  nsQV::HostOptions options = Headless(1);
  options.strDocumentsFolder = dir / "data/quorvel";
  nsQV::HeadlessHost host(options, {});
  // Building the host must not make the folder; the first call that asks for it does, together
  // with its missing parent.
  EXPECT_FALSE(dir.Exists("data"));
  EXPECT_EQ(host.GetDocumentsFolder(), dir / "data/quorvel");
  EXPECT_TRUE(dir.Exists("data/quorvel"));
}

TEST(HeadlessHostTest, FactoryReadsTheTouchFileOrSaysWhatIsWrongWithIt) {
  qvtest::TempDir dir;
  // The good file also holds a header comment, a blank line and a trailing comment, none of which
  // may count as a touch.
  dir.WriteFile("touches.txt", "# frame phase x y taps\n1 began 3 4 1\n\n2 ended 3 4 1  # lift\n");
  dir.WriteFile("bad.txt", "1 began 3 4 1\n2 lifted 3 4 1\n");
  nsQV::HostOptions options = Headless(2);
  std::string strError;
  options.strTouchFile = dir / "bad.txt";
  EXPECT_EQ(nsQV::CreateGLViewHost(options, strError), nullptr);
  // Line numbers in the message count from 1. The / binds tighter than the +, so the expected text
  // begins with the whole path of the file.
  EXPECT_EQ(strError, dir / "bad.txt" + ", line 2: the phase 'lifted' is not began, moved, ended or cancelled");
  options.strTouchFile = dir / "missing.txt";
  EXPECT_EQ(nsQV::CreateGLViewHost(options, strError), nullptr);
  EXPECT_NE(strError.find("missing.txt"), std::string::npos) << strError;

  options.strTouchFile = dir / "touches.txt";
  auto pHost = nsQV::CreateGLViewHost(options, strError);
  ASSERT_NE(pHost, nullptr) << strError;
  HostRecorder recorder;
  EXPECT_EQ(pHost->Run(recorder), 0);
  EXPECT_EQ(recorder.m_Events,
            (Events{"launch", "active", "appear", "began 3,4 x1", "frame 1", "ended 3,4 x1", "frame 2", "terminate"}));
}

}  // namespace
