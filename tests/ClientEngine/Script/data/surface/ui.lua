-- The user-interface family of the QvClientEngine module: elements and their records, lists,
-- drawing batches, the module's own UI helpers and the UI constants. The views family's two UI
-- rows are listed here under their classes.

local function numbered(names, first)
  local t = {}
  for i, name in ipairs(names) do t[name] = (first or 0) + i - 1 end
  return t
end

local constants = {}
local function add(t)
  for k, v in pairs(t) do constants[k] = v end
end
add(numbered({ "EUI_Default", "EUI_Press", "EUI_Disable", "EUI_HighLight", "EUI_StateCount" }))
add({ EA_Top = 1, EA_Left = 2, EA_Right = 4, EA_Bottom = 8, EA_Center = 16, EA_None = 32 })
add(numbered({ "UIMouseLeftPress", "UIMouseLeftRelease", "UIMouseLeftMove", "UIMouseRightPress",
  "UIMouseRightelease", "UIMouseRightMove", "UIListItemSelect", "UIEventCustom" }))
add(numbered({ "EUI_Space", "EUI_Comma", "EUI_0", "EUI_1", "EUI_2", "EUI_3", "EUI_4", "EUI_5", "EUI_6", "EUI_7",
  "EUI_8", "EUI_9", "EUI_None" }))
add(numbered({ "EUI_Button", "EUI_Static", "EUI_Text", "EUI_List", "EUI_ListItem", "EUI_Number", "EUI_Progress",
  "EUI_Count" }))

return {
  classes = {
    { "Qv2DUIBase", bases = { "QvUIBase", "QvUIRenderRect" }, ctor = true, methods = {}, attrs = {} },
    { "QvUIBase", ctor = true, methods = {}, attrs = {} },
    { "QvUIElement", bases = { "Qv2DUIBase", "QvEngineResource" }, ctor = true,
      methods = { "Clone", "Active", "IsActive", "AttachTo", "DetachFrom", "Attach", "Detach", "ClearRelation",
        "GetParent", "GetChildren", "SetSize", "SetVertexPos", "Tick", "FindChild", "IsChild", "ListenEvent",
        "UnListenEvent", "IsListenedEvent", "Serialize", "GetType", "SetType", "SetColor", "SetAlpha",
        "ReCalculateRect", "Transform", "TransformTo", "Scale", "SetAlignment", "GetAlignment", "SetNumber",
        "AddListItem", "GetListItem", "GetListItemName", "DelListItem", "GetListItemsCount", "ClearListItems",
        "SetListItemTemplate", "GetCurSelectedItem", "SetProgress", "Render", "OnRelease", "OnEvent" },
      attrs = {} },
    { "QvUIRenderRect", base = "UIData", ctor = true,
      methods = { "SetRect", "AttachTexture", "GetTexture", "GetPrimitive", "GetPrimitives", "AddPrimitive",
        "SetUIState", "GetUIState", "GetRenderPriority", "SetRenderPriority", "SetNumberState", "GetNumberState",
        "GetTopLeft", "MinPos", "MaxPos", "GetSize", "Inside" },
      attrs = {} },
    { "ListData", ctor = true,
      methods = { "OnEvent", "OnRender", "GetCurSelectedItem", "InnerAddListItem", "CalculateItemsRect",
        "GetListItem", "GetListItemName", "GetListItemsCount", "ClearListItems" },
      attrs = { "m_pListItemTemplate", "m_vListItems", "m_nCurSelectItemIdx", "m_bMove", "m_PressPos",
        "m_PressReleaseDelta", "m_PreMoveDelta", "m_fAccumulateTime", "m_ItemRect" } },
    { "ProgressData", ctor = true, methods = {}, attrs = { "orig_center", "orig_size", "m_fProgressRate" } },
    { "SUIListener", ctor = true, methods = {}, attrs = { "nEvent", "ScriptFunction" } },
    { "SUIPrimitive", ctor = true, methods = { "AddVertex" }, attrs = { "vertices" } },
    { "SUIVertex", ctor = true, methods = {}, attrs = { "uv", "color" } },
    { "SVec2", ctor = true, methods = { "__add", "__mul" }, attrs = { "x", "y" } },
    { "UIData", ctor = true, methods = {},
      attrs = { "local", "world", "center", "size", "final_min", "final_max" } },
    { "UIDrawBatch", base = "DrawBatch", ctor = true, methods = {}, attrs = { "m_pSubBatches", "m_nNeedLockVBSize" } },
    { "UIDrawSubBatch", base = "DrawBatch", ctor = true, methods = {}, attrs = { "m_pTexture", "m_pPrimitives" } },
    { "UIPrimitiveData", ctor = true, methods = {}, attrs = { "m_vPrimitives", "m_eCurPrimitiveIdx" } },
    { "UITransform", ctor = true, methods = {}, attrs = { "t", "s" } },
  },
  functions = {
    "CloneUI", "MoveUI", "ScaleUI", "ClearUIListItems", "SetUIAlignment", "InitUISystem", "UnitUISystem",
    "TickUISystem", "PrepareRenderUISystem", "RenderUISystem", "SetUIResolution", "GetUIResolution",
    "ResetUISystem", "LoadUIElement", "UnLoadUIElement", "ActiveUIElement", "GetUIElement", "SendUIEvent",
    "GetUIRoot", "SetUIElementColor", "SetUIElementAlpha", "SetUIElementPos", "SetUINumber", "SetUIProgress",
    "GetFirstReponseUI", "ListenUIEvent", "UnListenUIEvent", "IsListenedUIEvent",
    "SetUIState", "GetUIState", "TransformUI", "GetUITopLeft", "GetUISize", "AttachUI", "AddUIListItem",
    "GetListSelectItemName", "GetUIListItemsCount", "GetUIListItemName",
    "ResourceDatabase_LoadUIElement", "ResourceDatabase_GetUIElement",
  },
  reflected = {},
  constants = constants,
}
