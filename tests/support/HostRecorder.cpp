/*
 * Turns a host's calls into a list of short texts in call order, which a test can compare with a
 * list such as PlainRun's.
 */
#include "support/HostRecorder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace qvtest {

// Wraps at 256: frame 12 gives 240 and frame 13 gives 4. The values repeat after 64 frames.
uint8_t RedOf(int nFrame) { return static_cast<uint8_t>(nFrame * 20); }

void HostRecorder::DidFinishLaunching(nsQV::GLViewHost& host) {
  m_pHost = &host;
  m_Events.push_back("launch");
  if (m_bMakeContext) {
    m_bContextMade = host.CreateContext();
    EXPECT_TRUE(m_bContextMade) << host.GetError();
    // With nothing bound, the size read in ViewDidAppear shows whether a renderbuffer was bound
    // again in between.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  host.SetView(this);
}

void HostRecorder::ViewDidAppear() {
  m_Events.push_back("appear");
  if (!m_bContextMade) return;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &m_nAppearWidth);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &m_nAppearHeight);
}

void HostRecorder::DrawInRect() {
  ++m_nFrames;
  glClearColor(RedOf(m_nFrames) / 255.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (m_OnFrame) m_OnFrame(m_nFrames);
}

void HostRecorder::Touch(const char* szPhase, const nsQV::HostTouch& t) {
  char szLine[96];
  snprintf(szLine, sizeof(szLine), "%s %g,%g x%d", szPhase, t.fX, t.fY, t.nTapCount);
  m_Events.push_back(szLine);
}

std::vector<std::string> PlainRun(int nFrames) {
  // Frames count from 1, as in Update: two frames give launch, active, appear, frame 1, frame 2,
  // terminate.
  std::vector<std::string> events = {"launch", "active", "appear"};
  for (int i = 1; i <= nFrames; ++i) events.push_back("frame " + std::to_string(i));
  events.push_back("terminate");
  return events;
}

}  // namespace qvtest
