// The user interface: elements, their records, lists, dispatch and drawing, the module's own UI
// helpers, and the state, alignment, event, number-glyph and element-type constants.
#include <cmath>
#include <cstdint>

#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"
#include "ClientEngine/Script/QvClientEngineUITypes.h"
#include "ClientEngine/UI/UIInput.h"

namespace nsQV {

namespace {

// Wraps to 16 bits; NaN and values beyond the 64-bit range give 0.
short Wrap16(double d) {
  // Written as a negated less-than so that NaN, for which every ordered comparison is false, also
  // lands here. The limit lies just under 2^63, about 9.223e18, which keeps the int64_t cast below
  // defined.
  if (!(std::fabs(d) < 9.2e18)) return 0;
  // The cast to int64_t drops the fraction toward zero, and the unsigned steps keep the low 16
  // bits. So 40000 becomes 40000 - 65536 = -25536, and -1.5 becomes -1. Casting the double
  // straight to short would be undefined for values out of range.
  return short(uint16_t(uint64_t(int64_t(d))));
}

// Scripts give list indices unsigned, so a negative one is refused before the list sees it; one
// past the int range names no item either way.
int ListIndex(uint32_t i) { return i > uint32_t(INT32_MAX) ? INT32_MAX : int(i); }

// Gives null both for a name that finds nothing and for an element of another type, so callers
// need one null check before they use the list methods.
QvUIElement* FindList(const TName& name) {
  QvUIElement* pList = GetUIElement(name);
  return pList && pList->GetType() == EUI_List ? pList : nullptr;
}

}  // namespace

// The sum is formed in double, where two shorts add exactly, and wraps afterwards: 30000 + 10000
// gives -25536 rather than a clamped 32767.
SVec2 SVec2::operator+(const SVec2& o) const { return SVec2(Wrap16(double(x) + o.x), Wrap16(double(y) + o.y)); }
// The fraction is cut, not rounded: 3 * 0.5 gives 1. A NaN factor gives a zero vector through
// Wrap16.
SVec2 SVec2::operator*(float f) const { return SVec2(Wrap16(double(x) * f), Wrap16(double(y) * f)); }

// Elements are given up through Release, not delete. The pointer must be that of the QvUIElement
// itself, because a cast from void* cannot adjust it.
template <>
void QvLuaDestroy<QvUIElement>(void* p) {
  static_cast<QvUIElement*>(p)->Release();
}

// The string has to stay equal to the class name declared for QvUIElement below, while the
// template argument is QvEngineResource, not the element type.
void GuardQvClientEngineUI(lua_State* L) { QvLuaGuardRelease<QvEngineResource>(L, "QvUIElement"); }

// Declares the classes first, then the free functions, then the constants. Names given twice, such
// as AddListItem or SetUIState's companion GetUIState, are overloads told apart by their
// parameters. Where C++ overloads a function, a static_cast to the exact signature is required,
// since a bare address would be ambiguous.
void DeclareQvClientEngineUI(QvCoreDecl& d) {
  d.Class<QvUIBase>("QvUIBase").Ctor<>();
  d.Class<UITransform>("UITransform").Ctor<>().Attr("t", &UITransform::t).Attr("s", &UITransform::s);
  d.Class<UIData>("UIData")
      .Ctor<>()
      .Attr("local", &UIData::local)
      .Attr("world", &UIData::world)
      .Attr("center", &UIData::center)
      .Attr("size", &UIData::size)
      .Attr("final_min", &UIData::final_min)
      .Attr("final_max", &UIData::final_max);
  using RR = QvUIRenderRect;
  // The casts on GetPrimitive and GetPrimitives select the non-const overloads, so what a script
  // receives through them is modifiable.
  d.Class<QvUIRenderRect>("QvUIRenderRect")
      .Ctor<>()
      .Method("SetRect", &RR::SetRect)
      .Method("AttachTexture", &RR::AttachTexture)
      .Method("GetTexture", &RR::GetTexture)
      .Method("GetPrimitive", static_cast<SUIPrimitive* (RR::*)()>(&RR::GetPrimitive))
      .Method("GetPrimitives", static_cast<UIPrimitiveData& (RR::*)()>(&RR::GetPrimitives))
      .Method("AddPrimitive", &RR::AddPrimitive)
      .Method("SetUIState", &RR::SetUIState)
      .Method("GetUIState", &RR::GetUIState)
      .Method("GetRenderPriority", &RR::GetRenderPriority)
      .Method("SetRenderPriority", &RR::SetRenderPriority)
      .Method("SetNumberState", &RR::SetNumberState)
      .Method("GetNumberState", &RR::GetNumberState)
      .Method("GetTopLeft", &RR::GetTopLeft)
      .Method("MinPos", &RR::MinPos)
      .Method("MaxPos", &RR::MaxPos)
      .Method("GetSize", &RR::GetSize)
      .Method("Inside", &RR::Inside);
  d.Class<Qv2DUIBase>("Qv2DUIBase").Ctor<>();
  using E = QvUIElement;
  // AddListItem has two forms with different results: the one taking an element returns nothing,
  // the one taking a name returns an element. GetListItemName goes through a lambda so that the
  // index arrives unsigned and is capped by ListIndex before it becomes an int.
  d.Class<QvUIElement>("QvUIElement")
      .Ctor<>()
      .Method("Clone", &E::Clone)
      .Method("Active", &E::Active)
      .Method("IsActive", &E::IsActive)
      .Method("AttachTo", &E::AttachTo)
      .Method("DetachFrom", &E::DetachFrom)
      .Method("Attach", &E::Attach)
      .Method("Detach", &E::Detach)
      .Method("ClearRelation", &E::ClearRelation)
      .Method("GetParent", &E::GetParent)
      .Method("GetChildren", &E::GetChildren)
      .Method("SetSize", &E::SetSize)
      .Method("SetVertexPos", &E::SetVertexPos)
      .Method("Tick", &E::Tick)
      .Method("FindChild", &E::FindChild)
      .Method("IsChild", &E::IsChild)
      .Method("ListenEvent", &E::ListenEvent)
      .Method("UnListenEvent", &E::UnListenEvent)
      .Method("IsListenedEvent", &E::IsListenedEvent)
      .Method("Serialize", &E::Serialize)
      .Method("GetType", &E::GetType)
      .Method("SetType", &E::SetType)
      .Method("SetColor", &E::SetColor)
      .Method("SetAlpha", &E::SetAlpha)
      .Method("ReCalculateRect", &E::ReCalculateRect)
      .Method("Transform", &E::Transform)
      .Method("TransformTo", &E::TransformTo)
      .Method("Scale", &E::Scale)
      .Method("SetAlignment", &E::SetAlignment)
      .Method("GetAlignment", &E::GetAlignment)
      .Method("SetNumber", &E::SetNumber)
      .Method("AddListItem", static_cast<void (E::*)(QvUIElement*)>(&E::AddListItem))
      .Method("AddListItem", static_cast<QvUIElement* (E::*)(const TName&)>(&E::AddListItem))
      .Method("GetListItem", &E::GetListItem)
      .Method("GetListItemName", [](const E& e, uint32_t i) { return e.GetListItemName(ListIndex(i)); })
      .Method("DelListItem", &E::DelListItem)
      .Method("GetListItemsCount", &E::GetListItemsCount)
      .Method("ClearListItems", &E::ClearListItems)
      .Method("SetListItemTemplate", &E::SetListItemTemplate)
      .Method("GetCurSelectedItem", &E::GetCurSelectedItem)
      .Method("SetProgress", &E::SetProgress)
      .Method("Render", &E::Render)
      .Method("OnRelease", &E::OnRelease)
      .Method("OnEvent", &E::OnEvent);
  d.Class<SUIVertex>("SUIVertex").Ctor<>().Attr("uv", &SUIVertex::uv).Attr("color", &SUIVertex::color);
  // The vertices member cannot be replaced from a script; AddVertex is the declared way to extend
  // it.
  d.Class<SUIPrimitive>("SUIPrimitive")
      .Ctor<>()
      .Method("AddVertex", &SUIPrimitive::AddVertex)
      .ReadOnlyAttr("vertices", &SUIPrimitive::vertices);
  // The primitive container is read-only, but the current index is writable, and nothing in this
  // declaration checks it against the container.
  d.Class<UIPrimitiveData>("UIPrimitiveData")
      .Ctor<>()
      .ReadOnlyAttr("m_vPrimitives", &UIPrimitiveData::m_vPrimitives)
      .Attr("m_eCurPrimitiveIdx", &UIPrimitiveData::m_eCurPrimitiveIdx);
  // Both fields are open to scripts, so a listener can be default-constructed and then filled in.
  d.Class<SUIListener>("SUIListener")
      .Ctor<>()
      .Attr("nEvent", &SUIListener::nEvent)
      .Attr("ScriptFunction", &SUIListener::ScriptFunction);
  d.Class<ProgressData>("ProgressData")
      .Ctor<>()
      .Attr("orig_center", &ProgressData::orig_center)
      .Attr("orig_size", &ProgressData::orig_size)
      .Attr("m_fProgressRate", &ProgressData::m_fProgressRate);
  // The template and the items belong to the list: scripts read them.
  d.Class<ListData>("ListData")
      .Ctor<>()
      .Method("OnEvent", &ListData::OnEvent)
      .Method("OnRender", &ListData::OnRender)
      .Method("GetCurSelectedItem", &ListData::GetCurSelectedItem)
      .Method("InnerAddListItem", &ListData::InnerAddListItem)
      .Method("CalculateItemsRect", &ListData::CalculateItemsRect)
      .Method("GetListItem", &ListData::GetListItem)
      .Method("GetListItemName", [](const ListData& l, uint32_t i) { return l.GetListItemName(ListIndex(i)); })
      .Method("GetListItemsCount", &ListData::GetListItemsCount)
      .Method("ClearListItems", &ListData::ClearListItems)
      .ReadOnlyAttr("m_pListItemTemplate", &ListData::m_pListItemTemplate)
      .ReadOnlyAttr("m_vListItems", &ListData::m_vListItems)
      .Attr("m_nCurSelectItemIdx", &ListData::m_nCurSelectItemIdx)
      .Attr("m_bMove", &ListData::m_bMove)
      .Attr("m_PressPos", &ListData::m_PressPos)
      .Attr("m_PressReleaseDelta", &ListData::m_PressReleaseDelta)
      .Attr("m_PreMoveDelta", &ListData::m_PreMoveDelta)
      .Attr("m_fAccumulateTime", &ListData::m_fAccumulateTime)
      .ReadOnlyAttr("m_ItemRect", &ListData::m_ItemRect);
  // A script may set the vertex buffer size but cannot swap the sub-batch container.
  d.Class<UIDrawBatch>("UIDrawBatch")
      .Ctor<>()
      .ReadOnlyAttr("m_pSubBatches", &UIDrawBatch::m_pSubBatches)
      .Attr("m_nNeedLockVBSize", &UIDrawBatch::m_nNeedLockVBSize);
  // Unlike the primitives, the texture can be assigned.
  d.Class<UIDrawSubBatch>("UIDrawSubBatch")
      .Ctor<>()
      .Attr("m_pTexture", &UIDrawSubBatch::m_pTexture)
      .ReadOnlyAttr("m_pPrimitives", &UIDrawSubBatch::m_pPrimitives);
  // The components are shorts, from -32768 to 32767. Lua finds operators under the reserved names
  // __add and __mul, so a + b and a * 2 reach the wrapping C++ operators above. Both return a new
  // vector and leave their operands unchanged.
  d.Class<SVec2>("SVec2")
      .Ctor<>()
      .Ctor<short, short>()
      .Method("__add", &SVec2::operator+, "operator +")
      .Method("__mul", &SVec2::operator*, "operator *")
      .Attr("x", &SVec2::x)
      .Attr("y", &SVec2::y);

  // Element helpers: nothing for a nil element.
  d.Function("CloneUI", [](QvUIElement* p) { return p ? p->Clone() : nullptr; })
      .Function("MoveUI", [](QvUIElement* p, const Vec2& pos) { if (p) p->TransformTo(pos); })
      .Function("ScaleUI", [](QvUIElement* p, float s, bool bRecursive) { if (p) p->Scale(s, bRecursive); })
      .Function("ClearUIListItems", [](QvUIElement* p) { if (p) p->ClearListItems(); })
      .Function("SetUIAlignment", [](QvUIElement* p, uint8_t nBits) { if (p) p->SetAlignment(nBits); })
      .Function("InitUISystem", &InitUISystem)
      .Function("UnitUISystem", &UnitUISystem)
      .Function("TickUISystem", &TickUISystem)
      .Function("PrepareRenderUISystem", &PrepareRenderUISystem)
      .Function("RenderUISystem", &RenderUISystem)
      .Function("SetUIResolution", &SetUIResolution)
      .Function("GetUIResolution", &GetUIResolution)
      .Function("ResetUISystem", &ResetUISystem)
      .Function("LoadUIElement", &LoadUIElement)
      .Function("UnLoadUIElement", static_cast<void (*)(const TName&)>(&UnLoadUIElement))
      .Function("UnLoadUIElement", static_cast<void (*)(QvUIElement*)>(&UnLoadUIElement))
      .Function("ActiveUIElement", &ActiveUIElement)
      .Function("GetUIElement", static_cast<QvUIElement* (*)(const TName&)>(&GetUIElement))
      .Function("GetUIElement", static_cast<QvUIElement* (*)(QvUIElement*, const TName&)>(&GetUIElement))
      .Function("SendUIEvent", static_cast<bool (*)(int)>(&SendUIEvent))
      .Function("SendUIEvent", static_cast<bool (*)(int, const TName&)>(&SendUIEvent))
      .Function("GetUIRoot", &GetUIRoot)
      .Function("SetUIElementColor", static_cast<bool (*)(QvUIElement*, const Color&, bool)>(&SetUIElementColor))
      .Function("SetUIElementColor", static_cast<bool (*)(const TName&, const Color&, bool)>(&SetUIElementColor))
      .Function("SetUIElementAlpha", static_cast<bool (*)(QvUIElement*, float, bool)>(&SetUIElementAlpha))
      .Function("SetUIElementAlpha", static_cast<bool (*)(const TName&, float, bool)>(&SetUIElementAlpha))
      .Function("SetUIElementPos", &SetUIElementPos)
      .Function("SetUINumber", static_cast<bool (*)(QvUIElement*, int)>(&SetUINumber))
      .Function("SetUINumber", static_cast<bool (*)(const TName&, int)>(&SetUINumber))
      .Function("SetUIProgress", static_cast<bool (*)(QvUIElement*, float)>(&SetUIProgress))
      .Function("SetUIProgress", static_cast<bool (*)(const TName&, float)>(&SetUIProgress))
      .Function("GetFirstReponseUI", &GetFirstReponseUI)
      .Function("ListenUIEvent",
                static_cast<bool (*)(int, const TName&, const TName&, bool)>(&ListenUIEvent))
      .Function("ListenUIEvent",
                static_cast<bool (*)(int, QvUIElement*, const TName&, bool)>(&ListenUIEvent))
      .Function("UnListenUIEvent", &UnListenUIEvent)
      .Function("IsListenedUIEvent", &IsListenedUIEvent)
      .Function("ResourceDatabase_LoadUIElement", &ResourceDatabase::LoadUIElement, "ResourceDatabase::LoadUIElement")
      .Function("ResourceDatabase_GetUIElement", &ResourceDatabase::GetUIElement, "ResourceDatabase::GetUIElement");

  // The module's own helpers, by element name; a name that finds nothing gives the fixed answer.
  d.Function("SetUIState",
             [](const TName& name, int nState) {
               // The name is looked up anew on each call, so no element pointer is kept between
               // calls.
               QvUIElement* p = GetUIElement(name);
               // The range is tested while the state is still an int, before the cast to EUIState.
               // With -1 or 256 the element keeps its state.
               if (p && nState >= 0 && nState < 256) p->SetUIState(EUIState(nState));
               // Reports whether the element was found, not whether the state was applied: an
               // existing element with nState 256 still gives true.
               return p != nullptr;
             })
      .Function("GetUIState", [](QvUIElement* p) { return int(p ? p->GetUIState() : EUI_StateCount); })
      .Function("GetUIState",
                [](const TName& name) {
                  // The by-name form has the same fallback as the form taking an element, so
                  // scripts can test either result alike.
                  const QvUIElement* p = GetUIElement(name);
                  // EUI_StateCount, one past the last real state, stands for no element. It cannot
                  // be confused with EUI_Default, which is 0.
                  return int(p ? p->GetUIState() : EUI_StateCount);
                })
      .Function("TransformUI",
                [](const TName& name, int x, int y, bool bFlag) {
                  QvUIElement* p = GetUIElement(name);
                  // Scripts pass whole numbers here, and they are converted because Transform
                  // takes a float vector. The flag is handed on unchanged.
                  if (p) p->Transform(Vec2(float(x), float(y)), bFlag);
                  return p != nullptr;
                })
      // New vectors each call: the shared zero stays the script's to read only.
      .Function("GetUITopLeft", [](QvUIElement* p) { return p ? p->GetTopLeft() : Vec2(0, 0); })
      .Function("GetUISize", [](QvUIElement* p) { return p ? p->GetSize() : Vec2(0, 0); })
      .Function("AttachUI",
                [](QvUIElement* pParent, QvUIElement* pChild) {
                  // Attaching is skipped if either side is nil or IsChild already reports the
                  // pair, so repeating the call does not attach the same child twice. The script
                  // gets no result in any of these cases.
                  if (pParent && pChild && !pParent->IsChild(pChild)) pParent->Attach(pChild);
                })
      .Function("AddUIListItem",
                [](const TName& list, const TName& item) {
                  // FindList rather than GetUIElement, so that a button or text element of that
                  // name is left alone.
                  QvUIElement* p = FindList(list);
                  // Passing a TName picks the overload that returns an element. Without a list the
                  // result is null.
                  return p ? p->AddListItem(item) : nullptr;
                })
      .Function("GetListSelectItemName",
                [](const TName& list) {
                  // Two lookups can come up empty, the list and its selection, and each is tested
                  // before the next step uses it.
                  const QvUIElement* p = FindList(list);
                  const QvUIElement* pItem = p ? p->GetCurSelectedItem() : nullptr;
                  // No list and no selected item both give the empty string, so a script cannot
                  // tell the two apart from this result.
                  return pItem ? pItem->GetName().GetString() : "";
                })
      .Function("GetUIListItemsCount",
                [](const TName& list) {
                  // Const is enough here because the count is only read.
                  const QvUIElement* p = FindList(list);
                  // A missing list counts as 0, the same answer as an empty one, so a script loop
                  // over the items simply does not run.
                  return p ? p->GetListItemsCount() : 0;
                })
      // An index past the items names none: nil. A negative one is a Lua error.
      .Function("GetUIListItemName", [](const TName& list, uint32_t i) {
        const QvUIElement* p = FindList(list);
        // The cap matters for large indices: 3000000000 becomes 2147483647, where a plain cast to
        // int would commonly wrap to -1294967296 and reach the list as a negative index.
        return p ? p->GetListItemName(ListIndex(i)) : "";
      });

  // This table and those below take their size from the names, while the loops run on the enum.
  // Each must therefore hold a name for every value from 0 up to its loop's last enumerator, in
  // enum order. A new enumerator needs its name added at the same position, or the later names
  // shift to wrong values.
  static const char* const kStates[] = {"EUI_Default", "EUI_Press", "EUI_Disable", "EUI_HighLight",
                                        "EUI_StateCount"};
  for (int i = 0; i <= EUI_StateCount; ++i) d.Constant(kStates[i], i);
  // Listed one by one from the enumerators, so the alignment values may have gaps. SetUIAlignment
  // above takes its argument as a uint8_t, so a value meant for it has to fit in 8 bits.
  d.Constant("EA_Top", int(EA_Top))
      .Constant("EA_Left", int(EA_Left))
      .Constant("EA_Right", int(EA_Right))
      .Constant("EA_Bottom", int(EA_Bottom))
      .Constant("EA_Center", int(EA_Center))
      .Constant("EA_None", int(EA_None));
  // The strings are what scripts look up, including the spelling UIMouseRightelease; changing it
  // would leave scripts that use it with nil. UIMouseLeftPress is 0 and UIEventCustom is 7.
  static const char* const kEvents[] = {"UIMouseLeftPress",   "UIMouseLeftRelease", "UIMouseLeftMove",
                                        "UIMouseRightPress",  "UIMouseRightelease", "UIMouseRightMove",
                                        "UIListItemSelect",   "UIEventCustom"};
  for (int i = 0; i <= UIEventCustom; ++i) d.Constant(kEvents[i], i);
  // Space and comma come before the digits, so a digit's glyph is the digit plus 2: EUI_0 is 2 and
  // EUI_9 is 11. EUI_None follows as 12.
  static const char* const kGlyphs[] = {"EUI_Space", "EUI_Comma", "EUI_0", "EUI_1", "EUI_2", "EUI_3", "EUI_4",
                                        "EUI_5",     "EUI_6",     "EUI_7", "EUI_8", "EUI_9", "EUI_None"};
  for (int i = 0; i <= EUI_None; ++i) d.Constant(kGlyphs[i], i);
  // EUI_List, 3 in this table, is the type FindList tests for; EUI_ListItem, 4, is a separate type
  // and does not pass that test. EUI_Count, 7, closes the range and is published as well.
  static const char* const kTypes[] = {"EUI_Button", "EUI_Static", "EUI_Text",     "EUI_List",
                                       "EUI_ListItem", "EUI_Number", "EUI_Progress", "EUI_Count"};
  for (int i = 0; i <= EUI_Count; ++i) d.Constant(kTypes[i], i);
}

}  // namespace nsQV
