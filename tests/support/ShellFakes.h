// Fakes under the application shell: an engine that writes down every call the shell makes, and
// a GL view host without GL whose context moves go into the same list, so a test reads the order
// of both ("make current" before "UnitClientEngine"). The life-cycle moves of the host are open
// for tests to drive one by one.
#pragma once

#include <string>
#include <vector>

#include "Launcher/EngineEntry.h"
#include "Platform/Host/GLViewHost.h"

namespace qvtest {

using CallLog = std::vector<std::string>;

// How many entries of the log start with szPrefix.
int CountCalls(const CallLog& log, const std::string& strPrefix);
// The entries that start with strPrefix, in order.
CallLog CallsOf(const CallLog& log, const std::string& strPrefix);

class FakeEngine final : public nsQV::EngineEntry {
 public:
  explicit FakeEngine(CallLog& log) : m_Log(log) {}

  void SetShaderPath(const char* szPath) override { Add("SetShaderPath ", szPath); }
  void SetResourcePath(const char* szPath) override { Add("SetResourcePath ", szPath); }
  void SetPrivateDataPath(const char* szPath) override { Add("SetPrivateDataPath ", szPath); }
  void GetSurfaceSize(int& nWidth, int& nHeight) override;
  void ClearToBlack() override { Add("ClearToBlack"); }
  void SetMainLoopCallback() override { Add("SetMainLoopCallback"); }
  // "InitClientEngine <file> <w>x<h> wnd=<0|1> mt=<0|1>"; answers m_bInitResult.
  bool InitClientEngine(nsQV::SInitParam& param) override;
  bool HasStartUpScript() override { return m_bStartUpScript; }
  void MainLoop() override { Add("MainLoop"); }
  void UnitClientEngine() override { Add("UnitClientEngine"); }
  nsQV::Vec2 GetMousePos() override { return m_MousePos; }
  void SetMousePos(const nsQV::Vec2& pos) override;
  void SetMouseDelta(const nsQV::Vec2& delta) override;
  nsQV::MouseMoveCallback GetMouseMoveCallback() override { return m_pfnMouseMove; }
  void SetSingleTouch(nsQV::EInputAction eAction) override { Add("SetSingleTouch ", std::to_string(eAction)); }
  void SetSingleTouchTapCount(int nTaps) override { Add("SetSingleTouchTapCount ", std::to_string(nTaps)); }
  // "log [category] message"
  void WriteLog(const char* szCategory, const char* szMessage) override;
  // Answers m_pFont.
  nsQV::QvFont* LoadFont(const char* szName) override;
  void OnGameCenterEnable(bool bEnabled) override { Add("OnGameCenterEnable ", bEnabled ? "1" : "0"); }

  bool m_bInitResult = true;
  bool m_bStartUpScript = true;
  int m_nSurfaceWidth = 960, m_nSurfaceHeight = 640;
  nsQV::QvFont* m_pFont = nullptr;
  nsQV::MouseMoveCallback m_pfnMouseMove = nullptr;
  nsQV::Vec2 m_MousePos, m_MouseDelta;

 private:
  void Add(const std::string& strCall, const std::string& strArgument = "") { m_Log.push_back(strCall + strArgument); }
  CallLog& m_Log;
};

class FakeHost final : public nsQV::GLViewHost {
 public:
  FakeHost(const nsQV::HostOptions& options, CallLog& log) : GLViewHost(options), m_Log(log) {}

  bool CreateContext() override;
  bool HasContext() const override { return m_bHasContext; }
  bool MakeCurrent() override;
  void ClearCurrent() override;
  bool IsCurrent() const override { return m_bCurrent; }
  void BindDrawable() override {}
  void Present() override { m_Log.push_back("present"); }
  int GetPixelWidth() const override { return m_bHasContext ? static_cast<int>(GetWidthPoints() * GetContentScale()) : 0; }
  int GetPixelHeight() const override { return m_bHasContext ? static_cast<int>(GetHeightPoints() * GetContentScale()) : 0; }
  // Launches and draws the options' frame count, then terminates.
  int Run(nsQV::HostAppDelegate& app) override;

  using GLViewHost::DeliverTouch;
  using GLViewHost::EnterBackground;
  using GLViewHost::EnterForeground;
  using GLViewHost::IsTerminateRequested;
  using GLViewHost::Launch;
  using GLViewHost::RunFrame;
  using GLViewHost::Terminate;

  bool m_bContextCanBeMade = true;

 private:
  CallLog& m_Log;
  bool m_bHasContext = false;
  bool m_bCurrent = false;
};

}  // namespace qvtest
