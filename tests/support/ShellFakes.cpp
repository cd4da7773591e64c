/*
 * Both fakes append plain text lines to a log owned by the test, which must outlive them. Answers
 * come from public fields the test sets beforehand, and the host keeps two flags, context made and
 * context current, that its queries read. Tests then filter the log by prefix to count calls or
 * compare their order.
 */
#include "support/ShellFakes.h"

#include <cstdio>

namespace qvtest {

int CountCalls(const CallLog& log, const std::string& strPrefix) { return static_cast<int>(CallsOf(log, strPrefix).size()); }

CallLog CallsOf(const CallLog& log, const std::string& strPrefix) {
  CallLog found;
  for (const std::string& strCall : log)
    if (strCall.compare(0, strPrefix.size(), strPrefix) == 0) found.push_back(strCall);
  return found;
}

namespace {

std::string Pair(float x, float y) {
  char sz[64];
  // %g drops trailing zeros, so 1.5 and 2.0 are logged as "1.5,2"; expected strings must be
  // written that way.
  snprintf(sz, sizeof(sz), "%g,%g", static_cast<double>(x), static_cast<double>(y));
  return sz;
}

}  // namespace

void FakeEngine::GetSurfaceSize(int& nWidth, int& nHeight) {
  Add("GetSurfaceSize");
  nWidth = m_nSurfaceWidth;
  nHeight = m_nSurfaceHeight;
}

bool FakeEngine::InitClientEngine(nsQV::SInitParam& param) {
  const nsQV::DisplayMode& mode = param.RendererMode;
  Add("InitClientEngine ", std::string(param.InitSriptFile.GetString()) + " " + std::to_string(mode.nWidth) + "x" +
                               std::to_string(mode.nHeight) + " wnd=" + (mode.hRenderWnd ? "1" : "0") +
                               " mt=" + (mode.bMultiRendering ? "1" : "0"));
  return m_bInitResult;
}

void FakeEngine::SetMousePos(const nsQV::Vec2& pos) {
  m_MousePos = pos;
  Add("SetMousePos ", Pair(pos.x, pos.y));
}

void FakeEngine::SetMouseDelta(const nsQV::Vec2& delta) {
  m_MouseDelta = delta;
  Add("SetMouseDelta ", Pair(delta.x, delta.y));
}

void FakeEngine::WriteLog(const char* szCategory, const char* szMessage) {
  Add("log ", std::string("[") + szCategory + "] " + szMessage);
}

nsQV::QvFont* FakeEngine::LoadFont(const char* szName) {
  Add("LoadFont ", szName);
  return m_pFont;
}

// The attempt is logged even when it fails; a refusal sets the error text and leaves both flags as
// they were.
bool FakeHost::CreateContext() {
  m_Log.push_back("create context");
  if (!m_bContextCanBeMade) {
    m_strError = "no context in this test";
    return false;
  }
  m_bHasContext = true;
  m_bCurrent = true;
  return true;
}

// Without a context this is still logged but answers false, since current can only follow an
// existing context.
bool FakeHost::MakeCurrent() {
  m_Log.push_back("make current");
  m_bCurrent = m_bHasContext;
  return m_bCurrent;
}

void FakeHost::ClearCurrent() {
  m_Log.push_back("clear current");
  m_bCurrent = false;
}

int FakeHost::Run(nsQV::HostAppDelegate& app) {
  Launch(app);
  // A terminate request ends the loop before the next frame; with nFrames 0 nothing is drawn, yet
  // launch and terminate still run.
  for (int i = 0; i < GetOptions().nFrames && !IsTerminateRequested(); ++i) RunFrame();
  Terminate();
  return 0;
}

}  // namespace qvtest
