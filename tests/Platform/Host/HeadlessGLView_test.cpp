/*
 * Checks an offscreen OpenGL ES view through the GL state it leaves and the pixels it gives back.
 * Tests on the fixture's view draw with plain GL calls and look at the result in two ways:
 * ReadPixel asks GL, counting rows from the bottom, while Present fills the view's frame, whose
 * rows count from the top and which WriteFramePNG saves. GL calls need the context current on the
 * calling thread, so the tests that switch threads or views make it current again before they
 * read.
 */
#include "Platform/Host/HeadlessGLView.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/GLState.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

namespace {

using qvtest::ReadPixel;
using qvtest::RGBA;

// The renderbuffer size queries act on whatever renderbuffer is bound, so the binding is checked
// first; with another one bound the sizes would describe the wrong object. The viewport starts at
// -1 so that a query that writes nothing cannot pass as an origin of 0,0.
void ExpectDrawableBound(const nsQV::HeadlessGLView& view) {
  EXPECT_EQ(qvtest::GetGLInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(view.GetFramebuffer()));
  EXPECT_EQ(qvtest::GetGLInteger(GL_RENDERBUFFER_BINDING), static_cast<GLint>(view.GetColorRenderbuffer()));
  GLint nWidth = 0, nHeight = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &nWidth);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &nHeight);
  EXPECT_EQ(nWidth, view.GetPixelWidth());
  EXPECT_EQ(nHeight, view.GetPixelHeight());
  GLint viewport[4] = {-1, -1, -1, -1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], view.GetPixelWidth());
  EXPECT_EQ(viewport[3], view.GetPixelHeight());
}

// Bottom half red, top half green: shows which way up a frame is stored.
void DrawHalves(int nWidth, int nHeight) {
  // glClear ignores the viewport but obeys the scissor box, so the whole drawable turns green
  // first and the second clear touches only the lower rows. GL counts y from the bottom: with a
  // height of 64 the red box covers GL rows 0 to 31.
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, nWidth, nHeight / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Left on, the scissor test would cut later clears down to the lower half.
  glDisable(GL_SCISSOR_TEST);
}

RGBA FramePixel(const nsQV::HeadlessGLView& view, int x, int yFromTop) {
  // Rows are packed without padding at four bytes a pixel: in a frame 96 wide, x 1 of row 2 starts
  // at byte (2 * 96 + 1) * 4 = 772. Nothing here checks the range, so a frame must have been
  // presented with read-back on.
  const uint8_t* p = view.GetFrame().data() + (static_cast<size_t>(yFromTop) * view.GetPixelWidth() + x) * 4;
  return RGBA{p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST_F(GLTest, DrawableIsBoundWithColourAndDepth) {
  EXPECT_EQ(m_pView->GetPixelWidth(), qvtest::kGLViewWidth);
  EXPECT_EQ(m_pView->GetPixelHeight(), qvtest::kGLViewHeight);
  EXPECT_GE(m_pView->GetDepthBits(), 24);
  EXPECT_TRUE(m_pView->IsCurrent());
  ExpectDrawableBound(*m_pView);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  EXPECT_GE(qvtest::GetGLInteger(GL_DEPTH_BITS), 24);
  EXPECT_EQ(qvtest::GetGLInteger(GL_RED_BITS), 8);
  EXPECT_EQ(qvtest::GetGLInteger(GL_ALPHA_BITS), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).rfind("OpenGL ES", 0), 0u);
}

TEST_F(GLTest, BindDrawableRestoresWhatAFrameChanged) {
  GLuint nOther[2];
  glGenFramebuffers(1, &nOther[0]);
  glGenRenderbuffers(1, &nOther[1]);
  glBindFramebuffer(GL_FRAMEBUFFER, nOther[0]);
  glBindRenderbuffer(GL_RENDERBUFFER, nOther[1]);
  glViewport(3, 4, 5, 6);
  m_pView->BindDrawable();
  ExpectDrawableBound(*m_pView);
  glDeleteFramebuffers(1, &nOther[0]);
  glDeleteRenderbuffers(1, &nOther[1]);
}

TEST_F(GLTest, PresentReadsTheFrameTopRowFirst) {
  DrawHalves(m_pView->GetPixelWidth(), m_pView->GetPixelHeight());
  EXPECT_EQ(ReadPixel(0, 0), (RGBA{255, 0, 0, 255}));
  // A frame that ends with another framebuffer bound is still read from the drawable.
  GLuint nOther = 0;
  glGenFramebuffers(1, &nOther);
  glBindFramebuffer(GL_FRAMEBUFFER, nOther);
  m_pView->Present();
  glDeleteFramebuffers(1, &nOther);
  const int w = m_pView->GetPixelWidth(), h = m_pView->GetPixelHeight();
  ASSERT_EQ(m_pView->GetFrame().size(), static_cast<size_t>(w * h * 4));
  // The samples sit on both sides of the seam: with a height of 64, rows 0 to 31 from the top are
  // green and 32 to 63 red. The height has to be even, because DrawHalves rounds the red half down
  // and an odd middle row would be green.
  EXPECT_EQ(FramePixel(*m_pView, 0, 0), (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(FramePixel(*m_pView, w - 1, h / 2 - 1), (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(FramePixel(*m_pView, 0, h / 2), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(FramePixel(*m_pView, w - 1, h - 1), (RGBA{255, 0, 0, 255}));
}

TEST_F(GLTest, PresentWithoutReadBackKeepsTheOldFrame) {
  m_pView->SetReadBack(false);
  glClear(GL_COLOR_BUFFER_BIT);
  m_pView->Present();
  // No frame was read back earlier in this test, so there is nothing to keep and the frame stays
  // empty.
  EXPECT_TRUE(m_pView->GetFrame().empty());
  qvtest::TempDir dir;
  EXPECT_FALSE(m_pView->WriteFramePNG((dir / "none.png").c_str()));
  EXPECT_EQ(m_pView->GetError(), "no frame has been presented");
  EXPECT_FALSE(dir.Exists("none.png"));
}

TEST_F(GLTest, FrameWritesAsAPNGThatReadsBackTheSame) {
  DrawHalves(m_pView->GetPixelWidth(), m_pView->GetPixelHeight());
  m_pView->Present();
  qvtest::TempDir dir;
  const std::string strPath = dir / "frame.png";
  ASSERT_TRUE(m_pView->WriteFramePNG(strPath.c_str())) << m_pView->GetError();
  EXPECT_FALSE(dir.Exists("frame.png.tmp"));

  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, strPath.c_str()));
  // The format is set after the header is read, because that step fills in the file's own format,
  // and before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = PNG_FORMAT_RGBA;
  EXPECT_EQ(image.width, static_cast<png_uint_32>(m_pView->GetPixelWidth()));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(m_pView->GetPixelHeight()));
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, top first, the same layout as the frame, so the
  // two buffers compare byte for byte.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(pixels, m_pView->GetFrame());

  // A folder that does not exist fails with the reason and leaves nothing behind.
  const std::string strMissing = dir / "missing/frame.png";
  EXPECT_FALSE(m_pView->WriteFramePNG(strMissing.c_str()));
  EXPECT_NE(m_pView->GetError().find("missing/frame.png.tmp"), std::string::npos) << m_pView->GetError();
}

TEST_F(GLTest, ResizeMakesANewDrawableOfTheScaledSize) {
  ASSERT_TRUE(m_pView->Resize(48, 32, 2.0f)) << m_pView->GetError();
  EXPECT_EQ(m_pView->GetWidthPoints(), 48);
  EXPECT_EQ(m_pView->GetHeightPoints(), 32);
  EXPECT_EQ(m_pView->GetPixelWidth(), 96);
  EXPECT_EQ(m_pView->GetPixelHeight(), 64);
  ExpectDrawableBound(*m_pView);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(ReadPixel(95, 63), (RGBA{0, 0, 255, 255}));
  EXPECT_FALSE(m_pView->Resize(0, 32, 1.0f));
  EXPECT_EQ(m_pView->GetPixelWidth(), 96);
}

// A size GL cannot hold is refused before anything goes: the context, and the engine's objects in
// it, stay, and so does the drawable.
TEST_F(GLTest, ResizeOutOfRangeKeepsTheContextAndTheDrawable) {
  GLuint nBuffer = 0;
  glGenBuffers(1, &nBuffer);
  // glGenBuffers only reserves a name; the first bind creates the object, and glIsBuffer reports
  // true only after that. Without this bind the later check would fail even in a context that
  // survived.
  glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_FALSE(m_pView->Resize(1 << 20, 8, 1.0f));
  EXPECT_NE(m_pView->GetError().find("renderbuffer range"), std::string::npos) << m_pView->GetError();
  ASSERT_TRUE(m_pView->IsCurrent());
  EXPECT_TRUE(glIsBuffer(nBuffer));
  EXPECT_EQ(m_pView->GetPixelWidth(), qvtest::kGLViewWidth);
  EXPECT_EQ(m_pView->GetPixelHeight(), qvtest::kGLViewHeight);
  ExpectDrawableBound(*m_pView);
  glDeleteBuffers(1, &nBuffer);
}

TEST_F(GLTest, AnotherThreadDrawsAfterTheMainThreadLetsGo) {
  // EGL lets a context be current on only one thread at a time, so this thread must release it
  // before the other can take it, and the other must release it before this one takes it back.
  m_pView->ClearCurrent();
  EXPECT_FALSE(m_pView->IsCurrent());
  bool bCurrentThere = false;
  std::thread render([&] {
    bCurrentThere = m_pView->MakeCurrent() && m_pView->IsCurrent();
    m_pView->BindDrawable();
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    m_pView->ClearCurrent();
  });
  render.join();
  EXPECT_TRUE(bCurrentThere);
  ASSERT_TRUE(m_pView->MakeCurrent());
  EXPECT_EQ(ReadPixel(10, 10), (RGBA{255, 255, 0, 255}));
}

// The checker's failures, one message per line, without failing this test.
std::string DefaultStateFailures() {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // The inner scope ends the interception as soon as the checker returns, so failures raised
    // later reach the running test as usual.
    qvtest::ExpectGLDefaultState();
  }
  std::string strAll;
  for (int i = 0; i < results.size(); ++i) strAll += std::string(results.GetTestPartResult(i).message()) + "\n";
  return strAll;
}

TEST_F(GLTest, DefaultStateCheckerNamesWhatWasLeftChanged) {
  EXPECT_EQ(DefaultStateFailures(), "");
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glPolygonOffset(1, 2);
  glStencilMaskSeparate(GL_BACK, 0x0F);
  glFrontFace(GL_CW);
  const std::string strFailures = DefaultStateFailures();
  // The space after GL_BLEND keeps that name from matching inside GL_BLEND_SRC_RGB. glBlendFunc
  // sets the colour and alpha factors together, which is why GL_BLEND_DST_ALPHA is expected too.
  for (const char* szName : {"GL_BLEND ", "GL_BLEND_SRC_RGB", "GL_BLEND_DST_ALPHA", "GL_DEPTH_WRITEMASK",
                             "GL_COLOR_WRITEMASK", "GL_POLYGON_OFFSET_FACTOR", "GL_POLYGON_OFFSET_UNITS",
                             "GL_STENCIL_BACK_WRITEMASK", "GL_FRONT_FACE"})
    EXPECT_NE(strFailures.find(szName), std::string::npos) << szName << " not named in:\n" << strFailures;
  // Only the back-face mask was changed, so the front one, GL_STENCIL_WRITEMASK, must not be
  // named.
  EXPECT_EQ(strFailures.find("GL_STENCIL_WRITEMASK"), std::string::npos) << strFailures;
  EXPECT_EQ(strFailures.find("GL_DEPTH_TEST"), std::string::npos) << strFailures;
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonOffset(0, 0);
  glStencilMaskSeparate(GL_BACK, 0xFFFFFFFF);
  glFrontFace(GL_CCW);
  EXPECT_EQ(DefaultStateFailures(), "");
}

TEST_F(GLStateTest, FreshContextIsAtDefaults) { SUCCEED(); }

TEST(HeadlessGLViewTest, RefusesABadSizeAndCanBeMadeAgain) {
  // One object goes through several refusals and then a good Create, so a failed attempt must
  // leave nothing that blocks the next. A width of 1 << 20 is 1048576 pixels, which is refused as
  // out of the renderbuffer range.
  nsQV::HeadlessGLView view;
  EXPECT_FALSE(view.Create(0, 10));
  EXPECT_FALSE(view.Create(10, 10, 0.0f));
  EXPECT_FALSE(view.IsCreated());
  EXPECT_FALSE(view.GetError().empty());
  EXPECT_FALSE(view.Create(1 << 20, 8));
  EXPECT_NE(view.GetError().find("renderbuffer range"), std::string::npos) << view.GetError();
  EXPECT_FALSE(view.IsCreated());
  EXPECT_FALSE(view.MakeCurrent());
  ASSERT_TRUE(view.Create(480, 320, 2.0f)) << view.GetError();
  EXPECT_EQ(view.GetPixelWidth(), 960);
  EXPECT_EQ(view.GetPixelHeight(), 640);
  view.Destroy();
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST_F(GLTest, ASecondViewEndingLeavesTheFirstWorking) {
  {
    nsQV::HeadlessGLView second;
    ASSERT_TRUE(second.Create(8, 8)) << second.GetError();
    EXPECT_TRUE(second.IsCurrent());
    EXPECT_FALSE(m_pView->IsCurrent());
  }
  // Creating the second view took the place of the first as current on this thread, so the first
  // is made current again before any GL call.
  ASSERT_TRUE(m_pView->MakeCurrent());
  m_pView->BindDrawable();
  glClearColor(0, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(ReadPixel(0, 0), (RGBA{0, 255, 255, 255}));
}
