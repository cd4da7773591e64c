-- Vertex layouts, meshes, mesh groups and the static mesh components, with the data-type,
-- element-usage and topology constants.

local function numbered(names, out)
  for i, name in ipairs(names) do out[name] = i - 1 end
  return out
end

local constants = {}
numbered({ "DT_BYTE", "DT_UBYTE", "DT_SHORT", "DT_USHORT", "DT_INT", "DT_UINT", "DT_FLOAT", "DT_FIXED", "DT_COUNT" },
  constants)
numbered({ "DU_POSITION", "DU_NORMAL", "DU_TEXCOORD", "DU_BLENDWEIGHT", "DU_BLENDINDICES", "DU_TANGENT",
  "DU_BINORMAL", "DU_TESSFACTOR", "DU_COLOR", "DU_COUNT" }, constants)
numbered({ "PT_POINTS", "PT_LINES", "PT_LINE_STRIP", "PT_TRIANGLES", "PT_TRIANGLE_STRIP", "PT_TRIANGLE_FAN",
  "PT_COUNT" }, constants)

return {
  classes = {
    { "VertexElement", ctor = true, attrs = { "m_Offset", "m_Type", "m_Usage", "m_Index", "m_Size", "m_Count" } },
    { "InputLayout", ctor = true,
      methods = { "GetElements", "GetElementCount", "GetHandle", "AddElement", "GetPosOffset", "GetNormalOffset",
        "GetTangenOffset", "Size" } },
    { "SubMesh", ctor = true, methods = { "AttachMaterial" },
      attrs = { "m_pMesh", "m_numPrimitive", "m_nVertexCount", "m_nVertexOffset", "m_nIndexOffset", "m_numIndices",
        "m_pMaterial" } },
    { "Mesh", base = "QvEngineResource", ctor = true,
      methods = { "GetInputLayout", "GetTopology", "GetSubMesh", "GetSubMeshesCount", "ManualCreate",
        "InitRenderResource", "GetBounds", "SetBounds", "GetVertexCount", "GetNormal", "GetPos", "GetTangent",
        "GetBinormal", "AddSubMesh", "Rotate", "Translation", "GetInitLocal", "OnRelease", "DrawBounds",
        "Serialize" } },
    { "MeshGroup", base = "Mesh", ctor = true, methods = { "AddMesh" } },
    { "StaticMeshComp", base = "QvTransformComponent", methods = { "GetMesh", "Create" } },
    { "StaticMeshGroupComp", base = "QvTransformComponent", methods = { "GetMeshGroup", "Create" } },
  },
  functions = { "LoadMesh", "LoadMeshGroup", "DestroyMesh", "ResourceDatabase_LoadMesh",
    "ResourceDatabase_LoadMeshGroup", "ResourceDatabase_GetMesh" },
  reflected = { "StaticMeshComp", "StaticMeshGroupComp" },
  constants = constants,
}
