// The description files of the text-to-file tools: one statement a line, '#' starting a comment
// to the end of the line, each statement a first word and its arguments. A failure reads
// "source:line: what"; a tool's reader also prints it to standard error after the tool's name.
#pragma once

#include <cstdio>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <utility>

namespace nsQV {

// Prints "tool: where: what"; false, for returning it.
inline bool ToolFail(const char* szTool, const std::string& strWhere, const std::string& strWhat) {
  std::fprintf(stderr, "%s: %s: %s\n", szTool, strWhere.c_str(), strWhat.c_str());
  return false;
}

class StatementReader {
 public:
  // A tool's description file.
  StatementReader(const char* szTool, const char* szPath)
      : m_szTool(szTool), m_strPath(szPath), m_File(szPath), m_In(m_File) {}
  // A description already open, named strSource in failures, which are kept, not printed.
  StatementReader(std::istream& in, std::string strSource) : m_strPath(std::move(strSource)), m_In(in) {}

  bool IsOpen() const { return bool(m_In); }

  // Moves to the next line holding a statement; false at the end of the file.
  bool Next() {
    std::string strLine;
    while (std::getline(m_In, strLine)) {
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
  bool Fail(const std::string& strWhat) { return Report(m_strPath + ":" + std::to_string(m_nLine), strWhat); }
  bool FailFile(const std::string& strWhat) { return Report(m_strPath, strWhat); }
  bool FailUnknown() { return Fail("unknown statement '" + m_strWord + "'"); }
  bool FailUnexpectedText() { return Fail("unexpected text"); }

  // The last failure, "where: what".
  const std::string& Error() const { return m_strError; }

 private:
  bool Report(const std::string& strWhere, const std::string& strWhat) {
    m_strError = strWhere + ": " + strWhat;
    return m_szTool ? ToolFail(m_szTool, strWhere, strWhat) : false;
  }

  const char* m_szTool = nullptr;
  std::string m_strPath;
  std::ifstream m_File;
  std::istream& m_In;
  std::string m_strError;
  std::istringstream m_Args;
  std::string m_strWord;
  int m_nLine = 0;
};

}  // namespace nsQV
