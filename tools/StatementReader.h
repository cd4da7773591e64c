// The description files of the text-to-file tools: one statement a line, '#' starting a comment
// to the end of the line, each statement a first word and its arguments. Errors go to standard
// error as "tool: file:line: what".
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace nsQV {

// Prints "tool: where: what"; false, for returning it.
inline bool ToolFail(const char* szTool, const std::string& strWhere, const std::string& strWhat) {
  std::fprintf(stderr, "%s: %s: %s\n", szTool, strWhere.c_str(), strWhat.c_str());
  return false;
}

class StatementReader {
 public:
  StatementReader(const char* szTool, const char* szPath) : m_szTool(szTool), m_strPath(szPath), m_File(szPath) {}

  bool IsOpen() const { return bool(m_File); }

  // Moves to the next line holding a statement; false at the end of the file.
  bool Next() {
    std::string strLine;
    while (std::getline(m_File, strLine)) {
      ++m_nLine;
      m_Args.clear();
      m_Args.str(strLine.substr(0, strLine.find('#')));
      if (m_Args >> m_strWord) return true;
    }
    return false;
  }

  const std::string& Word() const { return m_strWord; }
  // The statement's arguments after the first word, read in turn.
  std::istringstream& Args() { return m_Args; }

  // Whether nothing but blanks is left of the statement, past any argument that was refused.
  bool AtEnd() {
    m_Args.clear();
    return (m_Args >> std::ws).eof();
  }

  // A failure at the current statement's line, or of the whole file.
  bool Fail(const std::string& strWhat) const {
    return ToolFail(m_szTool, m_strPath + ":" + std::to_string(m_nLine), strWhat);
  }
  bool FailFile(const std::string& strWhat) const { return ToolFail(m_szTool, m_strPath, strWhat); }
  bool FailUnknown() const { return Fail("unknown statement '" + m_strWord + "'"); }
  bool FailUnexpectedText() const { return Fail("unexpected text"); }

 private:
  const char* m_szTool;
  std::string m_strPath;
  std::ifstream m_File;
  std::istringstream m_Args;
  std::string m_strWord;
  int m_nLine = 0;
};

}  // namespace nsQV
