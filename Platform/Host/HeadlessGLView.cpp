/*
 * Renders without a window: a surfaceless EGL context draws into a framebuffer object that stands
 * for the screen. Create gets the shared display, a config and a context, makes the context
 * current and builds the drawable; a failure on the way undoes the earlier steps and leaves the
 * reason in m_strError. For each frame the caller binds the drawable, draws and calls Present,
 * which with read-back on copies the pixels into m_Frame for WriteFramePNG. The GL calls act on
 * the calling thread's current context, so this view's context must be current for them.
 */
#include "Platform/Host/HeadlessGLView.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/Host/PngFile.h"

namespace nsQV {

namespace {

// The display is the process's and is never terminated: eglTerminate unloads the driver, after
// which nothing can name its frames (a leak report of the driver's own caches then cannot be told
// from ours), and initializing it again for the next view costs more than keeping it.
std::mutex s_DisplayLock;
EGLDisplay s_Display = EGL_NO_DISPLAY;

// The lock covers both the check and the initialization, so two threads cannot both set up the
// display. A failure is not remembered, and the next call tries again. The environment variable is
// set before eglInitialize, and its last argument of 0 keeps a value that is already there.
EGLDisplay GetProcessDisplay() {
  std::lock_guard<std::mutex> lock(s_DisplayLock);
  if (s_Display != EGL_NO_DISPLAY) return s_Display;
  // Mesa hands out its newest ES when asked for 2; the engine must see ES 2's limits.
  setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
  s_Display = display;
  return display;
}

// Matches whole space-separated words. Searching "GL_OES_depth24x GL_OES_depth24" for
// "GL_OES_depth24" rejects the first hit because an x follows it, then accepts the second at the
// end of the string. A null list, which a failed query returns, counts as having nothing. szName
// must not be empty, since the search advances by its length.
bool HasExtension(const char* szList, const char* szName) {
  if (!szList) return false;
  const size_t nLen = strlen(szName);
  for (const char* p = szList; (p = strstr(p, szName)) != nullptr; p += nLen) {
    const bool bStart = p == szList || p[-1] == ' ';
    const bool bEnd = p[nLen] == '\0' || p[nLen] == ' ';
    if (bStart && bEnd) return true;
  }
  return false;
}

// Rounds to the nearest pixel: 375 points at scale 1.5 give 562.5, and adding 0.5 before the cast
// makes 563. Meant for positive sizes, as the cast cuts toward zero.
int ToPixels(int nPoints, float fScale) { return static_cast<int>(static_cast<float>(nPoints) * fScale + 0.5f); }

}  // namespace

HeadlessGLView::~HeadlessGLView() { Destroy(); }

bool HeadlessGLView::Fail(const char* szWhat) {
  char szCode[32];
  // The EGL error is read before Destroy, whose own EGL calls would replace it. EGL_BAD_ALLOC, for
  // example, appears as " (EGL 0x3003)".
  snprintf(szCode, sizeof(szCode), " (EGL 0x%04x)", static_cast<unsigned>(eglGetError()));
  const std::string strError = std::string(szWhat) + szCode;
  Destroy();
  m_strError = strError;
  return false;
}

// Any earlier context and drawable are destroyed first, so even a call refused for its arguments
// leaves the view empty.
bool HeadlessGLView::Create(int nWidthPoints, int nHeightPoints, float fContentScale) {
  Destroy();
  m_strError.clear();
  // Written as a negated comparison so that a NaN scale is refused too.
  if (nWidthPoints <= 0 || nHeightPoints <= 0 || !(fContentScale > 0.0f)) {
    m_strError = "the drawable needs a positive size and scale";
    return false;
  }
  // Asked without a display, because this extension belongs to the EGL client and decides whether
  // the surfaceless display can be requested at all.
  if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
    return Fail("EGL has no surfaceless platform");

  EGLDisplay display = GetProcessDisplay();
  if (display == EGL_NO_DISPLAY) return Fail("no surfaceless EGL display");
  m_Display = display;
  if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    return Fail("EGL cannot make a context current without a surface");
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return Fail("no OpenGL ES API");

  // The drawable is our own framebuffer, so the config needs no surface type at all.
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint nConfigs = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &nConfigs) || nConfigs < 1)
    return Fail("no OpenGL ES 2.0 config");
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) return Fail("cannot create an OpenGL ES 2.0 context");
  // Stored before MakeCurrent, which uses it, and so that Fail can destroy the context if that
  // call fails.
  m_Context = context;
  if (!MakeCurrent()) return Fail("cannot make the context current");

  m_nWidthPoints = nWidthPoints;
  m_nHeightPoints = nHeightPoints;
  m_fContentScale = fContentScale;
  if (!CreateDrawable()) {
    const std::string strError = m_strError;
    Destroy();
    m_strError = strError;
    return false;
  }
  BindDrawable();
  return true;
}

// Changes nothing but the error text, which lets Resize refuse a size before it gives up the old
// drawable. At scale 2, 568 by 320 points are checked as 1136 by 640 pixels; a tiny scale that
// rounds a side to 0 is refused. The limit starts at 0, so a query that writes nothing refuses
// every size.
bool HeadlessGLView::FitsRenderbuffers(int nWidthPoints, int nHeightPoints, float fContentScale) {
  const int nWidth = ToPixels(nWidthPoints, fContentScale);
  const int nHeight = ToPixels(nHeightPoints, fContentScale);
  GLint nMaxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nMaxSize);
  if (nWidth >= 1 && nHeight >= 1 && nWidth <= nMaxSize && nHeight <= nMaxSize) return true;
  m_strError = "the drawable's size in pixels is out of the renderbuffer range";
  return false;
}

bool HeadlessGLView::CreateDrawable() {
  if (!FitsRenderbuffers(m_nWidthPoints, m_nHeightPoints, m_fContentScale)) return false;
  const char* szGLExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!HasExtension(szGLExtensions, "GL_OES_rgb8_rgba8")) {
    m_strError = "GL has no RGBA8 renderbuffers";
    return false;
  }
  m_nPixelWidth = ToPixels(m_nWidthPoints, m_fContentScale);
  m_nPixelHeight = ToPixels(m_nHeightPoints, m_fContentScale);
  const bool bDepth24 = HasExtension(szGLExtensions, "GL_OES_depth24");

  glGenFramebuffers(1, &m_nFramebuffer);
  glGenRenderbuffers(1, &m_nColorRenderbuffer);
  glGenRenderbuffers(1, &m_nDepthRenderbuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_nFramebuffer);

  glBindRenderbuffer(GL_RENDERBUFFER, m_nDepthRenderbuffer);
  // Without the 24-bit extension the depth buffer falls back to 16 bits. The driver may choose its
  // own precision, so m_nDepthBits is read back from GL.
  glRenderbufferStorage(GL_RENDERBUFFER, bDepth24 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16,
                        m_nPixelWidth, m_nPixelHeight);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &m_nDepthBits);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_nDepthRenderbuffer);

  glBindRenderbuffer(GL_RENDERBUFFER, m_nColorRenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, m_nPixelWidth, m_nPixelHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_nColorRenderbuffer);

  // The error check also catches a failed storage allocation. It reads whatever flag is pending,
  // including one raised before this method.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
    DestroyDrawable();
    m_strError = "the drawable's framebuffer is incomplete";
    return false;
  }
  return true;
}

// Zeroing the names and sizes makes a repeated call harmless. The context that owns the names must
// be current.
void HeadlessGLView::DestroyDrawable() {
  if (m_nFramebuffer) glDeleteFramebuffers(1, &m_nFramebuffer);
  if (m_nColorRenderbuffer) glDeleteRenderbuffers(1, &m_nColorRenderbuffer);
  if (m_nDepthRenderbuffer) glDeleteRenderbuffers(1, &m_nDepthRenderbuffer);
  m_nFramebuffer = m_nColorRenderbuffer = m_nDepthRenderbuffer = 0;
  m_nPixelWidth = m_nPixelHeight = m_nDepthBits = 0;
}

void HeadlessGLView::Destroy() {
  if (m_Context) {
    // The drawable's names die with the context; delete them only where that is possible now.
    if (IsCurrent()) DestroyDrawable();
    // Released before it is destroyed, because EGL puts off destroying a context that is still
    // current on a thread.
    if (IsCurrent()) eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_Display, m_Context);
  }
  m_Display = m_Context = nullptr;
  // Repeated here for the case where the context was not current and DestroyDrawable was skipped.
  m_nFramebuffer = m_nColorRenderbuffer = m_nDepthRenderbuffer = 0;
  m_nPixelWidth = m_nPixelHeight = m_nDepthBits = 0;
  m_nWidthPoints = m_nHeightPoints = 0;
  m_Frame.clear();
}

bool HeadlessGLView::MakeCurrent() {
  return m_Context && eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context) == EGL_TRUE;
}

// Another view's context that is current on this thread is left alone.
void HeadlessGLView::ClearCurrent() {
  if (IsCurrent()) eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// The null check matters: with no context anywhere, eglGetCurrentContext also returns null and the
// comparison would be true. The answer holds for the calling thread only.
bool HeadlessGLView::IsCurrent() const { return m_Context && eglGetCurrentContext() == m_Context; }

bool HeadlessGLView::Resize(int nWidthPoints, int nHeightPoints, float fContentScale) {
  if (!IsCreated()) return Create(nWidthPoints, nHeightPoints, fContentScale);
  if (nWidthPoints <= 0 || nHeightPoints <= 0 || !(fContentScale > 0.0f)) {
    m_strError = "the drawable needs a positive size and scale";
    return false;
  }
  // Refused sizes leave the drawable as it was; the context stays whatever happens.
  if (!FitsRenderbuffers(nWidthPoints, nHeightPoints, fContentScale)) return false;
  DestroyDrawable();
  m_nWidthPoints = nWidthPoints;
  m_nHeightPoints = nHeightPoints;
  m_fContentScale = fContentScale;
  // The old pixels no longer match the new dimensions, and WriteFramePNG takes its width and
  // height from the current drawable.
  m_Frame.clear();
  // From here a failure leaves the context alive but no drawable; a later Resize can build one.
  if (!CreateDrawable()) return false;
  BindDrawable();
  return true;
}

void HeadlessGLView::BindDrawable() {
  glBindFramebuffer(GL_FRAMEBUFFER, m_nFramebuffer);
  // Binding a framebuffer does not bind its renderbuffers, so the colour buffer is bound
  // separately for code that queries the bound one.
  glBindRenderbuffer(GL_RENDERBUFFER, m_nColorRenderbuffer);
  glViewport(0, 0, m_nPixelWidth, m_nPixelHeight);
}

void HeadlessGLView::Present() {
  if (!IsCurrent()) return;
  // Without a read-back the flush stands in for a swap: the frame's work is handed to the driver.
  if (!m_bReadBack) {
    glFlush();
    return;
  }
  // Read the drawable even when the frame left another framebuffer bound; the next frame binds
  // the drawable again anyway.
  glBindFramebuffer(GL_FRAMEBUFFER, m_nFramebuffer);
  const size_t nRow = static_cast<size_t>(m_nPixelWidth) * 4;
  m_Frame.resize(nRow * static_cast<size_t>(m_nPixelHeight));
  GLint nPackAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &nPackAlignment);
  // Rows must be packed tightly to fit m_Frame. With an alignment of 8, a row of 3 pixels would
  // grow from 12 to 16 bytes and the read would run past the buffer. The previous value is put
  // back afterwards, since it is context state shared with the drawing code.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_nPixelWidth, m_nPixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_Frame.data());
  glPixelStorei(GL_PACK_ALIGNMENT, nPackAlignment);
  // GL's rows run bottom up; images run top down.
  std::vector<uint8_t> row(nRow);
  // Swaps rows from the outside in: with 5 rows, 0 and 4 change places, then 1 and 3, and the
  // middle row stays.
  for (int nTop = 0, nBottom = m_nPixelHeight - 1; nTop < nBottom; ++nTop, --nBottom) {
    uint8_t* pTop = m_Frame.data() + nRow * static_cast<size_t>(nTop);
    uint8_t* pBottom = m_Frame.data() + nRow * static_cast<size_t>(nBottom);
    memcpy(row.data(), pTop, nRow);
    memcpy(pTop, pBottom, nRow);
    memcpy(pBottom, row.data(), nRow);
  }
}

bool HeadlessGLView::WriteFramePNG(const char* szPath) {
  // The buffer is empty until Present runs with read-back on, and again after a resize or Destroy.
  if (m_Frame.empty()) {
    m_strError = "no frame has been presented";
    return false;
  }
  return WritePNG(szPath, m_Frame.data(), m_nPixelWidth, m_nPixelHeight, m_strError);
}

}  // namespace nsQV
