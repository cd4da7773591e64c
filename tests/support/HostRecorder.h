// A host's application and view in one, for tests of the hosts: it writes down what the host
// tells it ("launch", "active", "frame 3", "began 10,20 x1", ...) and clears each frame to a
// colour of its own, RedOf(frame), so a frame read back tells which one it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Host/GLViewHost.h"

namespace qvtest {

uint8_t RedOf(int nFrame);

class HostRecorder : public nsQV::HostAppDelegate, public nsQV::HostViewDelegate {
 public:
  // With bMakeContext false the application never makes its context. With it, the application
  // unbinds the renderbuffer after making the context, as the shell's own start might.
  explicit HostRecorder(bool bMakeContext = true) : m_bMakeContext(bMakeContext) {}

  void DidFinishLaunching(nsQV::GLViewHost& host) override;
  void WillResignActive() override { m_Events.push_back("resign"); }
  void DidEnterBackground() override { m_Events.push_back("background"); }
  void WillEnterForeground() override { m_Events.push_back("foreground"); }
  void DidBecomeActive() override { m_Events.push_back("active"); }
  void WillTerminate() override { m_Events.push_back("terminate"); }
  // Writes down the size of the bound renderbuffer, which the engine starts from.
  void ViewDidAppear() override;
  void Update() override { m_Events.push_back("frame " + std::to_string(m_nFrames + 1)); }
  // Clears to the frame's colour, then calls m_OnFrame.
  void DrawInRect() override;
  void TouchBegan(const nsQV::HostTouch& t) override { Touch("began", t); }
  void TouchMoved(const nsQV::HostTouch& t) override { Touch("moved", t); }
  void TouchEnded(const nsQV::HostTouch& t) override { Touch("ended", t); }
  void TouchCancelled(const nsQV::HostTouch& t) override { Touch("cancelled", t); }

  nsQV::GLViewHost* m_pHost = nullptr;
  bool m_bContextMade = false;
  int m_nAppearWidth = 0, m_nAppearHeight = 0;
  int m_nFrames = 0;
  std::vector<std::string> m_Events;
  std::function<void(int nFrame)> m_OnFrame;

 private:
  void Touch(const char* szPhase, const nsQV::HostTouch& t);
  bool m_bMakeContext;
};

// The events of a run of nFrames frames with nothing else in them, from launch to terminate.
std::vector<std::string> PlainRun(int nFrames);

}  // namespace qvtest
