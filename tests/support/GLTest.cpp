#include "GLTest.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <memory>
#include <ostream>

#include "GLState.h"

namespace qvtest {

// The view lives as long as the process, so every test of a program shares one context.
nsQV::HeadlessGLView* GetGLView() {
  static nsQV::HeadlessGLView* s_pView = nullptr;
  if (!s_pView) {
    auto pView = std::make_unique<nsQV::HeadlessGLView>();
    if (!pView->Create(kGLViewWidth, kGLViewHeight)) {
      ADD_FAILURE() << "no headless GL view: " << pView->GetError();
      return nullptr;
    }
    // A later ES would hide the limits of the ES 2 devices the engine is written for.
    const char* szVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!szVersion || std::strncmp(szVersion, "OpenGL ES 2.0", 13) != 0) {
      ADD_FAILURE() << "the GL context is not OpenGL ES 2.0: " << (szVersion ? szVersion : "(none)");
      return nullptr;
    }
    s_pView = pView.release();
  }
  return s_pView;
}

void PrintTo(const RGBA& c, std::ostream* os) {
  *os << "RGBA(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

RGBA ReadPixel(int x, int y) {
  RGBA c{0, 0, 0, 0};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
  return c;
}

void GLTest::SetUp() {
  m_pView = GetGLView();
  ASSERT_NE(m_pView, nullptr);
  ASSERT_TRUE(m_pView->MakeCurrent());
  m_pView->BindDrawable();
}

void GLTest::TearDown() {
  if (m_pView && m_pView->IsCurrent()) {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

void GLStateTest::TearDown() {
  GLTest::TearDown();
  if (m_pView && m_pView->IsCurrent()) ExpectGLDefaultState();
}

}  // namespace qvtest
