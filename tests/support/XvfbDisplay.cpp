/*
 * Runs a private X server for a test: the Xvfb program is looked up on PATH, spawned with the
 * write end of a pipe, and asked to report the display it chose through that pipe. Start blocks on
 * the read end until a whole line arrives, then publishes the number as DISPLAY for clients
 * started later. The process id is the state shared with the destructor, which ends the server.
 */
#include "support/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace qvtest {

std::string XvfbDisplay::FindServer() {
  const char* szPath = getenv("PATH");
  std::string strPath = szPath && *szPath ? szPath : "/usr/local/bin:/usr/bin:/bin";
  // The last entry has no colon, so its end is the string's size and the next start lies one past
  // it, ending the loop: "/a:/b" (size 5) gives starts 0, 3 and 6. Empty entries are skipped.
  for (size_t nStart = 0; nStart <= strPath.size();) {
    size_t nEnd = strPath.find(':', nStart);
    if (nEnd == std::string::npos) nEnd = strPath.size();
    const std::string strCandidate = strPath.substr(nStart, nEnd - nStart) + "/Xvfb";
    if (nEnd > nStart && access(strCandidate.c_str(), X_OK) == 0) return strCandidate;
    nStart = nEnd + 1;
  }
  return std::string();
}

bool XvfbDisplay::Start(std::string& strError) {
  const std::string strServer = FindServer();
  if (strServer.empty()) {
    strError = "Xvfb is not installed";
    return false;
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    strError = std::string("pipe: ") + strerror(errno);
    return false;
  }
  // The child inherits the write end under the same descriptor number, so the number can be passed
  // as text.
  const std::string strFd = std::to_string(pipeFds[1]);
  std::vector<const char*> args = {strServer.c_str(), "-displayfd", strFd.c_str(), "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int nSpawn = posix_spawn(&m_nPid, strServer.c_str(), &actions, nullptr, const_cast<char* const*>(args.data()),
                                 environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, a server that dies early gives end of file at once instead of a
  // full poll timeout.
  close(pipeFds[1]);
  if (nSpawn != 0) {
    m_nPid = -1;
    close(pipeFds[0]);
    strError = std::string("cannot start Xvfb: ") + strerror(nSpawn);
    return false;
  }
  // The server writes its display number once it is ready for clients.
  std::string strNumber;
  pollfd ready = {pipeFds[0], POLLIN, 0};
  // The number may come in pieces, so reading goes on to the newline. The 20 seconds limit each
  // wait, not the sum.
  while (strNumber.find('\n') == std::string::npos && poll(&ready, 1, 20000) > 0) {
    char buffer[16];
    const ssize_t nRead = read(pipeFds[0], buffer, sizeof(buffer));
    if (nRead <= 0) break;
    strNumber.append(buffer, static_cast<size_t>(nRead));
  }
  close(pipeFds[0]);
  if (strNumber.find('\n') == std::string::npos) {
    strError = "Xvfb reported no display";
    return false;
  }
  m_strName = ":" + strNumber.substr(0, strNumber.find('\n'));
  setenv("DISPLAY", m_strName.c_str(), 1);
  return true;
}

XvfbDisplay::~XvfbDisplay() {
  // A negative id must not reach kill: -1 would signal every process the user may signal.
  if (m_nPid <= 0) return;
  kill(m_nPid, SIGTERM);
  int nStatus = 0;
  // Waiting reaps the child, so no zombie is left behind.
  waitpid(m_nPid, &nStatus, 0);
}

}  // namespace qvtest
