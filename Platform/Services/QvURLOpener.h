// Opening URLs from scripts. The URL goes to a fixed program as its one argument, never through a
// shell; an empty URL, or one that starts with '-' (the program would read it as an option), is
// refused.
#pragma once

#include <string>
#include <vector>

namespace nsQV {

class QvURLOpener {
 public:
  // program: found on PATH unless it holds a '/'; empty: URLs are only recorded.
  explicit QvURLOpener(std::string program) : m_program(std::move(program)) {}

  // True when the URL was accepted and the program started (or, without one, recorded).
  bool Open(const char* url);

  // Every accepted URL, oldest first.
  const std::vector<std::string>& Opened() const { return m_opened; }

 private:
  std::string m_program;
  std::vector<std::string> m_opened;
};

}  // namespace nsQV
