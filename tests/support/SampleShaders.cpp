#include "SampleShaders.h"

#include <fstream>
#include <sstream>

namespace qvtest {

// Reads shader text from the source tree and copies it into a test's folder, where "Shaders/GLES/"
// must exist first.
std::string SampleShaderSource(const char* szName) {
  // The root is what precedes the last "/tests/": "/a/tests/support/SampleShaders.cpp" gives "/a".
  const std::string strFile = __FILE__;
  std::ifstream in(strFile.substr(0, strFile.rfind("/tests/")) + "/samples/RunGame/Shaders/GLES/" + szName);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void InstallSampleShaders(const TempDir& dir, std::initializer_list<const char*> names) {
  for (const char* szName : names) dir.WriteFile(std::string("Shaders/GLES/") + szName, SampleShaderSource(szName));
}

}  // namespace qvtest
