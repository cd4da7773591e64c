// A temporary folder for one test: made fresh under $TMPDIR (or /tmp), removed with everything in
// it when the fixture goes away.
#pragma once

#include <string>

namespace qvtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, ending in "/".
  const std::string& Path() const { return m_path; }
  // Path() + relative.
  std::string operator/(const std::string& relative) const { return m_path + relative; }

  // Creates the folders along relative (which ends in "/") and returns its full path.
  std::string MakeDir(const std::string& relative) const;
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  // The file's bytes, or an empty string when it cannot be read.
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string m_path;
};

}  // namespace qvtest
