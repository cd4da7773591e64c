// uigen: a text description (tools/UILayoutText.h) to a layout file, written by the engine's own
// element writer.
//
//   uigen in.txt out.ui
//
// The first element is the layout's top; the file is read back through the engine's reader
// before it is saved.
#include <cstdio>

#include "ClientEngine/UI/UIElement.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "tools/UILayoutText.h"

using namespace nsQV;

namespace {

bool Parse(const char* szPath, QvUIElement*& pTop) {
  StatementReader in("uigen", szPath);
  if (!in.IsOpen()) return in.FailFile("cannot read");
  return ParseUILayoutStatements(in, pTop);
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
  if (!bReadable) return ToolFail("uigen", argv[1], "the engine cannot read this layout back"), 1;
  // The writer saves under the resource path: none, so the path is taken as given.
  QvFileSystem::SetResourcePath("");
  if (!writer.Dump(argv[2])) return ToolFail("uigen", argv[2], "cannot write"), 1;
  return 0;
}
