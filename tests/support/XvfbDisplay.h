// An X server of a test's own: Xvfb on a display number it picks free itself (-displayfd), with
// DISPLAY pointing at it while the object lives.
#pragma once

#include <sys/types.h>

#include <string>

namespace qvtest {

class XvfbDisplay {
 public:
  XvfbDisplay() = default;
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // The Xvfb program on PATH; empty when it is not installed.
  static std::string FindServer();

  // Starts the server and waits until it takes connections; false with the reason on failure.
  bool Start(std::string& strError);
  // ":N"
  const std::string& GetName() const { return m_strName; }

 private:
  pid_t m_nPid = -1;
  std::string m_strName;
};

}  // namespace qvtest
