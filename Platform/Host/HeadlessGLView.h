// The GL view without a window: an OpenGL ES 2.0 context on an EGL surfaceless display and a
// drawable made of a framebuffer with colour and depth renderbuffers. Used by tests, CI and the
// headless host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nsQV {

class HeadlessGLView {
 public:
  HeadlessGLView() = default;
  ~HeadlessGLView();
  HeadlessGLView(const HeadlessGLView&) = delete;
  HeadlessGLView& operator=(const HeadlessGLView&) = delete;

  // Creates the context, makes it current on the calling thread and binds the drawable.
  // The drawable is nWidthPoints x nHeightPoints points at fContentScale pixels per point.
  // On failure the reason is in GetError() and nothing is left behind.
  bool Create(int nWidthPoints, int nHeightPoints, float fContentScale = 1.0f);
  void Destroy();
  bool IsCreated() const { return m_Context != nullptr; }
  const std::string& GetError() const { return m_strError; }

  // The context is current on at most one thread: a render thread takes it after the thread
  // that holds it lets go.
  bool MakeCurrent();
  void ClearCurrent();
  bool IsCurrent() const;

  // New renderbuffers of the new size; the drawable stays bound. A size GL cannot hold is
  // refused with the old drawable kept; the context is kept in every case.
  bool Resize(int nWidthPoints, int nHeightPoints, float fContentScale);

  // Binds the framebuffer and the colour renderbuffer (whose size is the drawable's) and sets
  // the viewport to the whole drawable, as a platform GL view does before each draw.
  void BindDrawable();

  // Ends a frame. With read-back on (the default), copies the drawable into GetFrame(); with it
  // off, flushes.
  void Present();
  void SetReadBack(bool bOn) { m_bReadBack = bOn; }

  // The latest presented frame: RGBA8, top row first, GetPixelWidth() * 4 bytes per row.
  const std::vector<uint8_t>& GetFrame() const { return m_Frame; }
  // Writes the latest presented frame; false (with GetError()) when none or on a write failure.
  bool WriteFramePNG(const char* szPath);

  int GetWidthPoints() const { return m_nWidthPoints; }
  int GetHeightPoints() const { return m_nHeightPoints; }
  float GetContentScale() const { return m_fContentScale; }
  int GetPixelWidth() const { return m_nPixelWidth; }
  int GetPixelHeight() const { return m_nPixelHeight; }
  int GetDepthBits() const { return m_nDepthBits; }
  unsigned GetFramebuffer() const { return m_nFramebuffer; }
  unsigned GetColorRenderbuffer() const { return m_nColorRenderbuffer; }

 private:
  bool Fail(const char* szWhat);
  // False, with the reason in m_strError, when GL cannot hold renderbuffers of that many pixels.
  bool FitsRenderbuffers(int nWidthPoints, int nHeightPoints, float fContentScale);
  bool CreateDrawable();
  void DestroyDrawable();

  void* m_Display = nullptr;
  void* m_Context = nullptr;
  std::string m_strError;
  int m_nWidthPoints = 0;
  int m_nHeightPoints = 0;
  float m_fContentScale = 1.0f;
  int m_nPixelWidth = 0;
  int m_nPixelHeight = 0;
  int m_nDepthBits = 0;
  unsigned m_nFramebuffer = 0;
  unsigned m_nColorRenderbuffer = 0;
  unsigned m_nDepthRenderbuffer = 0;
  bool m_bReadBack = true;
  std::vector<uint8_t> m_Frame;
};

}  // namespace nsQV
