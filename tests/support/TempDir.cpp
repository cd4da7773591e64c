/*
 * The constructor makes a uniquely named folder and the other methods join relative names to its
 * path by plain concatenation, which works because the path ends in "/". Trouble in making the
 * folder or writing a file is reported as a test failure rather than thrown.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qvtest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's in place, hence the
  // writable, zero-terminated copy.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qvtest-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return;
  }
  m_path = std::string(buffer.data()) + "/";
}

TempDir::~TempDir() {
  // An empty path means the constructor made no folder, so there is nothing to remove.
  if (m_path.empty()) return;
  // Give back write permission first, so folders a test made read-only can be removed.
  std::error_code error;
  for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, error))
    if (entry.is_directory(error)) chmod(entry.path().c_str(), 0700);
  std::filesystem::remove_all(m_path, error);
}

std::string TempDir::MakeDir(const std::string& relative) const {
  std::error_code error;
  std::filesystem::create_directories(m_path + relative, error);
  return m_path + relative;
}

// Replaces an existing file but creates no folders; call MakeDir first for a nested name.
void TempDir::WriteFile(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(m_path + relative, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << m_path + relative;
}

std::string TempDir::ReadFile(const std::string& relative) const {
  std::ifstream in(m_path + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// True for folders as well as files.
bool TempDir::Exists(const std::string& relative) const {
  struct stat info;
  return stat((m_path + relative).c_str(), &info) == 0;
}

}  // namespace qvtest
