-- Vertex layouts, meshes, mesh groups and the static mesh components as QvClientEngine
-- publishes them.
local function numbered(names)
  local t = {}
  for i, name in ipairs(names) do t[name] = i - 1 end
  return t
end

local constants = numbered({ "DT_BYTE", "DT_UBYTE", "DT_SHORT", "DT_USHORT", "DT_INT", "DT_UINT", "DT_FLOAT",
  "DT_FIXED", "DT_COUNT" })
for name, value in pairs(numbered({ "DU_POSITION", "DU_NORMAL", "DU_TEXCOORD", "DU_BLENDWEIGHT", "DU_BLENDINDICES",
  "DU_TANGENT", "DU_BINORMAL", "DU_TESSFACTOR", "DU_COLOR", "DU_COUNT" })) do constants[name] = value end
for name, value in pairs(numbered({ "PT_POINTS", "PT_LINES", "PT_LINE_STRIP", "PT_TRIANGLES", "PT_TRIANGLE_STRIP",
  "PT_TRIANGLE_FAN", "PT_COUNT" })) do constants[name] = value end

return {
  classes = {
    { "VertexElement", ctor = true, methods = {},
      attrs = { "m_Offset", "m_Type", "m_Usage", "m_Index", "m_Size", "m_Count" } },
    { "InputLayout", ctor = true, methods = { "GetElements", "GetElementCount", "GetHandle", "AddElement",
      "GetPosOffset", "GetNormalOffset", "GetTangenOffset", "Size" }, attrs = {} },
    { "SubMesh", ctor = true, methods = { "AttachMaterial" }, attrs = { "m_pMesh", "m_numPrimitive",
      "m_nVertexCount", "m_nVertexOffset", "m_nIndexOffset", "m_numIndices", "m_pMaterial" } },
    { "Mesh", base = "QvEngineResource", ctor = true, methods = { "GetInputLayout", "GetTopology", "GetSubMeshes",
      "GetSubMesh", "GetSubMeshesCount", "ManualCreate", "InitRenderResource", "GetBounds", "SetBounds",
      "GetVertexCount", "GetNormal", "GetPos", "GetTangent", "GetBinormal", "AddSubMesh", "Rotate", "Translation",
      "GetInitLocal", "OnRelease", "DrawBounds", "Serialize" }, attrs = {} },
    { "MeshGroup", base = "Mesh", ctor = true, methods = { "GetMeshes", "AddMesh" }, attrs = {} },
    { "StaticMeshComp", base = "QvTransformComponent", ctor = false, methods = { "GetMesh", "Create" }, attrs = {} },
    { "StaticMeshGroupComp", base = "QvTransformComponent", ctor = false, methods = { "GetMeshGroup", "Create" },
      attrs = {} },
  },
  functions = { "LoadMesh", "LoadMeshGroup", "DestroyMesh", "ResourceDatabase_LoadMesh",
    "ResourceDatabase_LoadMeshGroup", "ResourceDatabase_GetMesh" },
  reflected = { "StaticMeshComp", "StaticMeshGroupComp" },
  constants = constants,
}
