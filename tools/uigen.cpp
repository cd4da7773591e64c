// uigen: a text description (tools/UILayoutText.h) to a layout file, written by the engine's own
// element writer.
//
//   uigen in.txt out.ui
//
// The first element is the layout's top; the file is read back through the engine's reader
// before it is saved.
#include <cstdio>
#include <fstream>
#include <string>

#include "ClientEngine/UI/UIElement.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "tools/UILayoutText.h"

using namespace nsQV;

namespace {

bool Fail(const std::string& strWhere, const std::string& strWhat) {
  std::fprintf(stderr, "uigen: %s: %s\n", strWhere.c_str(), strWhat.c_str());
  return false;
}

bool Parse(const char* szPath, QvUIElement*& pTop) {
  std::ifstream in(szPath);
  if (!in) return Fail(szPath, "cannot read");
  std::string strError;
  if (ParseUILayout(in, szPath, pTop, strError)) return true;
  std::fprintf(stderr, "uigen: %s\n", strError.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uigen in.txt out.ui\n");
    return 2;
  }
  QvUIElement* pTop = nullptr;
  const bool bParsed = Parse(argv[1], pTop);
  QvBinFileWriter writer;
  const bool bWritten = bParsed && pTop->Serialize(writer);
  if (pTop) pTop->Release();

  QvAlignedBuffer written(writer.GetWritedDataSize(), writer.GetWritedData());
  QvBinReader reader(&written);
  QvUIElement* pCheck = new QvUIElement();
  const bool bReadable = bWritten && pCheck->Serialize(reader);
  pCheck->Release();
  ResourceDatabase::ReleaseAllResources();
  if (!bParsed) return 1;
  if (!bReadable) return Fail(argv[1], "the engine cannot read this layout back"), 1;
  // The writer saves under the resource path: none, so the path is taken as given.
  QvFileSystem::SetResourcePath("");
  if (!writer.Dump(argv[2])) return Fail(argv[2], "cannot write"), 1;
  return 0;
}
