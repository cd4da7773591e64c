// uigen: a text description to a layout file, written by the engine's own element writer.
//
//   uigen in.txt out.ui
//
// The description, one statement a line ('#' starts a comment):
//   element TYPE NAME LEFT TOP RIGHT BOTTOM [PRIORITY]   an element, pixels at a UI scale of 1;
//                                                        a child of the element still open
//   template TYPE NAME LEFT TOP RIGHT BOTTOM             the open list's item template
//   look U0 V0 U1 V1 COLOR                               one look of the open element: a uv
//                                                        rectangle and a colour 0xAABBGGRR
//   texture ID                                           the open element's texture resource id
//   end                                                  closes the open element or template
// TYPE is Button, Static, Text, List, ListItem, Number or Progress. The first element is the
// layout's top; the file is read back through the engine's reader before it is saved.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIList.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "tools/StatementReader.h"

using namespace nsQV;

namespace {

bool TypeOf(const std::string& strType, EUIElementType& eType) {
  static const char* const kTypes[] = {"Button", "Static", "Text", "List", "ListItem", "Number", "Progress"};
  for (int i = 0; i < EUI_Count; ++i)
    if (strType == kTypes[i]) return eType = EUIElementType(i), true;
  return false;
}

// Builds the tree; pTop receives the first element (released by the caller, also on failure).
bool Parse(const char* szPath, QvUIElement*& pTop) {
  StatementReader in("uigen", szPath);
  if (!in.IsOpen()) return in.FailFile("cannot read");
  std::vector<QvUIElement*> vOpen;
  while (in.Next()) {
    const std::string& strWord = in.Word();
    std::istringstream& line = in.Args();
    if (strWord == "element" || strWord == "template") {
      std::string strType, strName;
      float l, t, r, b;
      EUIElementType eType;
      if (!(line >> strType >> strName >> l >> t >> r >> b) || !TypeOf(strType, eType))
        return in.Fail(strWord + " needs a type, a name and a rectangle");
      QvUIElement* pElement = nullptr;
      if (strWord == "template") {
        if (vOpen.empty() || vOpen.back()->GetType() != EUI_List) return in.Fail("template outside a list");
        pElement = vOpen.back()->GetListData()->m_pListItemTemplate;
      } else {
        if (pTop && vOpen.empty()) return in.Fail("a second top element");
        pElement = new QvUIElement();
        if (!pTop) pTop = pElement;
        if (!vOpen.empty()) vOpen.back()->Attach(pElement);
        int nPriority = 0;
        if (line >> nPriority) pElement->SetRenderPriority(nPriority);
      }
      pElement->SetName(TName(strName.c_str()));
      pElement->SetType(eType);
      pElement->SetVertexPos(Vec2(l, -b), Vec2(r, -t));
      vOpen.push_back(pElement);
    } else if (strWord == "look") {
      float u0, v0, u1, v1;
      std::string strColor;
      if (vOpen.empty() || !(line >> u0 >> v0 >> u1 >> v1 >> strColor)) return in.Fail("look needs 4 uv numbers and a colour");
      char* szEnd = nullptr;
      const uint32_t nColor = uint32_t(std::strtoul(strColor.c_str(), &szEnd, 0));
      if (*szEnd != '\0') return in.Fail("look needs 4 uv numbers and a colour");
      SUIPrimitive look;
      const Vec2 uv[4] = {Vec2(u0, v0), Vec2(u1, v0), Vec2(u0, v1), Vec2(u1, v1)};
      for (int k = 0; k < 4; ++k) look.AddVertex(k, SUIVertex{uv[k], nColor});
      vOpen.back()->AddPrimitive(look);
    } else if (strWord == "texture") {
      std::string strID;
      if (vOpen.empty() || !(line >> strID)) return in.Fail("texture needs an open element and an id");
      Texture2D* pTexture = new Texture2D(1, 1, DEFMT_A8R8G8B8, 0, false);
      ResourceDatabase::RegistResource(TName(strID.c_str()), pTexture);
      vOpen.back()->AttachTexture(ResourceDatabase::GetTexture(TName(strID.c_str())));
    } else if (strWord == "end") {
      if (vOpen.empty()) return in.Fail("end without an open element");
      vOpen.pop_back();
    } else {
      return in.FailUnknown();
    }
    if (!in.AtEnd()) return in.FailUnexpectedText();
  }
  if (!pTop) return in.FailFile("no element");
  return vOpen.empty() || in.FailFile("an element is not closed");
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
