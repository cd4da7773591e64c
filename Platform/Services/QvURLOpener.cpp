/*
 * Starts the configured program for a URL without waiting for it to finish, and records the URL
 * once accepted. With no program, recording is the whole job.
 */
#include "Platform/Services/QvURLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "Platform/Host/PlatformLog.h"

extern char** environ;

namespace nsQV {

bool QvURLOpener::Open(const char* url) {
  if (url == nullptr || *url == '\0' || *url == '-') {
    PlatformLog("OpenURL refused [%s]", url ? url : "");
    return false;
  }
  if (m_program.empty()) {
    m_opened.emplace_back(url);
    return true;
  }
  // argv takes non-const char pointers, so both strings are copied into writable storage.
  std::string program = m_program, argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  // posix_spawnp returns its error code, so errno is not consulted; a failed start is not
  // recorded.
  if (error != 0) {
    PlatformLog("OpenURL cannot start %s: %s", program.c_str(), std::strerror(error));
    return false;
  }
  // The opener may outlive the call (a browser started in the foreground): reap it aside.
  std::thread([child] {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  m_opened.emplace_back(url);
  return true;
}

}  // namespace nsQV
