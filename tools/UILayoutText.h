// Layout descriptions: a small text, one statement a line, built into an element tree by the
// engine's own element code. Shared by the layout writer (uigen) and the layout fuzzer's seeds.
//
//   element TYPE NAME LEFT TOP RIGHT BOTTOM [PRIORITY]   an element, pixels at a UI scale of 1;
//                                                        a child of the element still open
//   template TYPE NAME LEFT TOP RIGHT BOTTOM             the open list's item template
//   look U0 V0 U1 V1 COLOR                               one look of the open element: a uv
//                                                        rectangle and a colour 0xAABBGGRR
//   texture ID                                           the open element's texture resource id
//   end                                                  closes the open element or template
// TYPE is Button, Static, Text, List, ListItem, Number or Progress; '#' starts a comment. A
// texture statement registers a 1 x 1 texture under the id (once), so that the element can name
// it.
#pragma once

#include <cstdlib>
#include <istream>
#include <string>
#include <vector>

#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIList.h"
#include "tools/StatementReader.h"

namespace nsQV {

inline bool UILayoutTypeOf(const std::string& strType, EUIElementType& eType) {
  static const char* const kTypes[] = {"Button", "Static", "Text", "List", "ListItem", "Number", "Progress"};
  for (int i = 0; i < EUI_Count; ++i)
    if (strType == kTypes[i]) return eType = EUIElementType(i), true;
  return false;
}

// Builds the tree from the statements; pTop receives the first element (the caller releases it,
// also on failure).
inline bool ParseUILayoutStatements(StatementReader& in, QvUIElement*& pTop) {
  std::vector<QvUIElement*> vOpen;
  while (in.Next()) {
    const std::string& strWord = in.Word();
    std::istringstream& line = in.Args();
    if (strWord == "element" || strWord == "template") {
      std::string strType, strName;
      float l, t, r, b;
      EUIElementType eType;
      if (!(line >> strType >> strName >> l >> t >> r >> b) || !UILayoutTypeOf(strType, eType))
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
      if (vOpen.empty() || !(line >> u0 >> v0 >> u1 >> v1 >> strColor))
        return in.Fail("look needs 4 uv numbers and a colour");
      char* pEnd = nullptr;
      const uint32_t nColor = uint32_t(std::strtoul(strColor.c_str(), &pEnd, 0));
      if (*pEnd != '\0') return in.Fail("'" + strColor + "' is not a colour");
      SUIPrimitive look;
      const Vec2 uv[4] = {Vec2(u0, v0), Vec2(u1, v0), Vec2(u0, v1), Vec2(u1, v1)};
      for (int k = 0; k < 4; ++k) look.AddVertex(k, SUIVertex{uv[k], nColor});
      vOpen.back()->AddPrimitive(look);
    } else if (strWord == "texture") {
      std::string strID;
      if (vOpen.empty() || !(line >> strID)) return in.Fail("texture needs an open element and an id");
      const TName id(strID.c_str());
      if (!ResourceDatabase::GetTexture(id)) ResourceDatabase::RegistResource(id, new Texture2D(1, 1, DEFMT_A8R8G8B8, 0, false));
      vOpen.back()->AttachTexture(ResourceDatabase::GetTexture(id));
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

// Builds the tree; pTop receives the first element (the caller releases it, also on failure).
// On failure strError says where ("source:line: what").
inline bool ParseUILayout(std::istream& text, const std::string& strSource, QvUIElement*& pTop, std::string& strError) {
  StatementReader in(text, strSource);
  const bool bParsed = ParseUILayoutStatements(in, pTop);
  if (!bParsed) strError = in.Error();
  return bParsed;
}

}  // namespace nsQV
