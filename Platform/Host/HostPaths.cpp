/*
 * Works out the folders a run uses and creates those that are missing. The lookups report failure
 * by an empty string, or by returning the path unchanged, while creating folders gives a reason in
 * words. Relative paths depend on the working folder at the time of the call, so they must be
 * resolved before it changes.
 */
#include "Platform/Host/HostPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nsQV {

std::string AbsolutePath(const std::string& strPath) {
  // An empty path stays empty, so an option that was not given does not turn into the working
  // folder.
  if (strPath.empty() || strPath[0] == '/') return strPath;
  std::vector<char> folder(4096);
  while (!getcwd(folder.data(), folder.size())) {
    // ERANGE means only that the buffer is too small, so it is doubled and tried again.
    if (errno != ERANGE) return strPath;
    folder.resize(folder.size() * 2);
  }
  std::string strFolder = folder.data();
  // The root folder already ends in a slash.
  if (strFolder.back() != '/') strFolder += '/';
  return strFolder + strPath;
}

std::string GetExecutableFolder() {
  // The link's length is not known in advance: grow until readlink leaves room to spare.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t nLen = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (nLen < 0) return std::string();
    // readlink cuts silently and adds no terminator, so a full buffer may hold a cut path: 256
    // bytes in 256 means trying again with 512.
    if (static_cast<size_t>(nLen) < buffer.size()) {
      const std::string strPath(buffer.data(), static_cast<size_t>(nLen));
      const size_t nSlash = strPath.rfind('/');
      if (nSlash == std::string::npos) return std::string();
      return nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string GetDefaultDocumentsFolder() {
  const char* szDataHome = getenv("XDG_DATA_HOME");
  if (szDataHome && szDataHome[0] == '/') return std::string(szDataHome) + "/quorvel";
  const char* szHome = getenv("HOME");
  if (!szHome || szHome[0] == '\0') {
    // Without a usable HOME, the user's entry in the password database gives the home folder.
    const passwd* pUser = getpwuid(getuid());
    szHome = pUser ? pUser->pw_dir : nullptr;
  }
  if (!szHome || szHome[0] == '\0') return std::string();
  return std::string(szHome) + "/.local/share/quorvel";
}

bool MakeFolders(const std::string& strPath, std::string& strError) {
  if (strPath.empty()) {
    strError = "no folder named";
    return false;
  }
  // Every prefix ending before a "/", then the whole path.
  for (size_t nEnd = strPath.find('/', 1);; nEnd = strPath.find('/', nEnd + 1)) {
    // For "/a/b" this makes "/a", then "/a/b"; the search starts at 1 to pass over the root's
    // slash.
    const std::string strPart = strPath.substr(0, nEnd);
    // EEXIST is accepted for files too, so the stat after the loop decides whether the path is a
    // folder.
    if (mkdir(strPart.c_str(), 0700) != 0 && errno != EEXIST) {
      strError = "cannot make the folder " + strPart + ": " + strerror(errno);
      return false;
    }
    if (nEnd == std::string::npos) break;
  }
  struct stat info;
  if (stat(strPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    strError = strPath + " is not a folder";
    return false;
  }
  return true;
}

}  // namespace nsQV
