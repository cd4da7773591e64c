// Vertex layouts, meshes, mesh groups and the static mesh components, with the data-type,
// element-usage and topology constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

#include <cstring>

// Gives Lua scripts the vertex layout, mesh and static mesh component classes, the mesh loaders
// and the related constants. DeclareQvClientEngineMeshes fills the declaration table; once the
// module is open, GuardQvClientEngineMeshes changes rows on the finished class metatables, so it
// has to run second. Ownership goes by reference count: the script's LoadMesh and LoadMeshGroup
// add a reference, DestroyMesh gives one back for a mesh, and the QvLuaDestroy specialisations
// release instead of deleting.
QV_LUA_TYPE(std::vector<nsQV::SubMesh>, "std::vector< nsQV::SubMesh > *")
QV_LUA_TYPE(std::vector<nsQV::Mesh*>, "std::vector< nsQV::Mesh * > *")

namespace nsQV {

// Release rather than delete, because engine objects may still hold the layout when the script's
// object goes. The pointer must have been stored as exactly this class: a cast from void* adjusts
// no address.
template <>
void QvLuaDestroy<InputLayout>(void* p) {
  static_cast<InputLayout*>(p)->Release();
}
template <>
void QvLuaDestroy<Mesh>(void* p) {
  static_cast<Mesh*>(p)->Release();
}
template <>
void QvLuaDestroy<MeshGroup>(void* p) {
  static_cast<MeshGroup*>(p)->Release();
}

namespace {

// Serialize (mesh): the text that loads the mesh again, "LoadMesh(%q)", for saved script tables.
// Serialize (mesh, serializer): the binary record, through the declared row (upvalue 1). One
// row of one to two arguments, as scripts have always seen it.
int SerializeMesh(lua_State* L) {
  // The count includes the mesh itself, so mesh:Serialize() arrives as 1 and mesh:Serialize(s) as
  // 2.
  const int argc = lua_gettop(L);
  if (argc < 1 || argc > 2) {
    lua_pushfstring(L, "Error in nsQV::Mesh::Serialize expected 1..2 args, got %d", argc);
    // lua_error does not come back; the return only satisfies the function's signature.
    return lua_error(L);
  }
  // The stack is handed on untouched, so the declared row does its own checking of both arguments.
  if (argc == 2) return QvLuaCallDeclared(L);
  void* p = nullptr;
  // The null test is separate because SWIG converts nil with success and leaves the pointer null;
  // without it the next step would call a method on nothing.
  if (SWIG_Lua_ConvertPtr(L, 1, &p, QvLuaFindType(L, QvLuaDescOf<Mesh>().mangled), 0) != 0 || !p) {
    lua_pushfstring(L, "Error in nsQV::Mesh::Serialize (arg 1), expected 'nsQV::Mesh *' got '%s'",
                    SWIG_Lua_typename(L, 1));
    return lua_error(L);
  }
  // Held by reference, so the text below has to be built while the mesh is alive.
  const TName& id = static_cast<Mesh*>(p)->GetResourceID();
  {
    // An ID of meshes/box gives LoadMesh("meshes/box"). Quoting keeps quotes or backslashes in an
    // ID from breaking the saved script. Running the text calls the script's LoadMesh, so the mesh
    // read back carries a reference of the script's own.
    const std::string text = "LoadMesh(" + QuoteLuaText(id.GetString(), std::strlen(id.GetString())) + ")";
    // Lua copies the bytes, so the string may end with this block, before the return.
    lua_pushlstring(L, text.data(), text.size());
  }
  return 1;
}

}  // namespace

void GuardQvClientEngineMeshes(lua_State* L) {
  // SkinMesh is left out here because GuardQvClientEngineSkins guards its release; only its
  // Serialize row is changed below.
  QvLuaGuardRelease<QvEngineResource>(L, "Mesh");
  QvLuaGuardRelease<QvEngineResource>(L, "MeshGroup");
  // Every class holds its own copy of the row.
  for (const char* szClass : {"Mesh", "MeshGroup", "SkinMesh"}) {
    // Pushes the class's metatable, which must exist by now: SkinMesh comes from
    // DeclareQvClientEngineSkins, so that declaration has to be in the module too.
    SWIG_Lua_get_class_metatable(L, szClass);
    QvLuaGuardMethod(L, "Serialize", &SerializeMesh);
    // Takes the metatable off again, so that the stack is level after each class.
    lua_pop(L, 1);
  }
}

namespace {

// The script holds one reference of its own, given back by DestroyMesh.
template <class T>
T* HoldForScript(T* pMesh) {
  // A load that found nothing passes through as null and adds no reference.
  if (pMesh) pMesh->AddRef();
  return pMesh;
}

// Each call adds a reference, even for a mesh already loaded: two LoadMesh calls for one ID need
// two DestroyMesh calls.
Mesh* LoadMeshForScript(const TName& id) { return HoldForScript(ResourceDatabase::LoadMesh(id)); }
MeshGroup* LoadMeshGroupForScript(const TName& id) { return HoldForScript(ResourceDatabase::LoadMeshGroup(id)); }

// Gives back one reference and accepts null, so the result of a failed load may be passed in. The
// mesh itself stays while others hold it.
void DestroyMesh(Mesh* pMesh) {
  if (pMesh) pMesh->Release();
}

}  // namespace

void DeclareQvClientEngineMeshes(QvCoreDecl& d) {
  d.Class<VertexElement>("VertexElement")
      .Ctor<>()
      .Ctor<EDataType, uint8_t, EVertexElementUsage, uint8_t>()
      .Attr("m_Offset", &VertexElement::m_Offset)
      .Attr("m_Type", &VertexElement::m_Type)
      .Attr("m_Usage", &VertexElement::m_Usage)
      .Attr("m_Index", &VertexElement::m_Index)
      .Attr("m_Size", &VertexElement::m_Size)
      .Attr("m_Count", &VertexElement::m_Count);
  using IL = InputLayout;
  // The casts pick one overload each; the three AddElement forms take five, four and one argument,
  // so the count alone tells them apart.
  d.Class<InputLayout>("InputLayout")
      .Ctor<>()
      .Method("GetElements", &IL::GetElements)
      .Method("GetElementCount", &IL::GetElementCount)
      .Method("GetHandle", &IL::GetHandle)
      .Method("AddElement",
              static_cast<void (IL::*)(EDataType, uint8_t, EVertexElementUsage, uint8_t, uint8_t)>(&IL::AddElement))
      .Method("AddElement", static_cast<void (IL::*)(EDataType, uint8_t, EVertexElementUsage, uint8_t)>(&IL::AddElement))
      .Method("AddElement", static_cast<void (IL::*)(const VertexElement&)>(&IL::AddElement))
      .Method("GetPosOffset", &IL::GetPosOffset)
      .Method("GetNormalOffset", &IL::GetNormalOffset)
      .Method("GetTangenOffset", &IL::GetTangenOffset)
      .Method("Size", &IL::Size);
  // The mesh and material pointers are read-only: a script changes the material through
  // AttachMaterial, not by overwriting the pointer.
  d.Class<SubMesh>("SubMesh")
      .Ctor<>()
      .Method("AttachMaterial", &SubMesh::AttachMaterial)
      .ReadOnlyAttr("m_pMesh", &SubMesh::m_pMesh)
      .Attr("m_numPrimitive", &SubMesh::m_numPrimitive)
      .Attr("m_nVertexCount", &SubMesh::m_nVertexCount)
      .Attr("m_nVertexOffset", &SubMesh::m_nVertexOffset)
      .Attr("m_nIndexOffset", &SubMesh::m_nIndexOffset)
      .Attr("m_numIndices", &SubMesh::m_numIndices)
      .ReadOnlyAttr("m_pMaterial", &SubMesh::m_pMaterial);
  // Rotate has two forms under one name, three floats or one Quat.
  d.Class<Mesh>("Mesh")
      .Ctor<>()
      .Method("GetInputLayout", &Mesh::GetInputLayout)
      .Method("GetTopology", &Mesh::GetTopology)
      .Method("GetSubMeshes", &Mesh::GetSubMeshes)
      .Method("GetSubMesh", &Mesh::GetSubMesh)
      .Method("GetSubMeshesCount", &Mesh::GetSubMeshesCount)
      .Method("ManualCreate", &Mesh::ManualCreate)
      .Method("InitRenderResource", &Mesh::InitRenderResource)
      .Method("GetBounds", &Mesh::GetBounds)
      .Method("SetBounds", &Mesh::SetBounds)
      .Method("GetVertexCount", &Mesh::GetVertexCount)
      .Method("GetNormal", &Mesh::GetNormal)
      .Method("GetPos", &Mesh::GetPos)
      .Method("GetTangent", &Mesh::GetTangent)
      .Method("GetBinormal", &Mesh::GetBinormal)
      .Method("AddSubMesh", &Mesh::AddSubMesh)
      .Method("Rotate", static_cast<void (Mesh::*)(float, float, float)>(&Mesh::Rotate))
      .Method("Rotate", static_cast<void (Mesh::*)(const Quat&)>(&Mesh::Rotate))
      .Method("Translation", &Mesh::Translation)
      .Method("GetInitLocal", &Mesh::GetInitLocal)
      .Method("OnRelease", &Mesh::OnRelease)
      .Method("DrawBounds", &Mesh::DrawBounds)
      // With the text form beside it once the module is open (SerializeMesh).
      .Method("Serialize", &Mesh::Serialize);
  d.Class<MeshGroup>("MeshGroup").Ctor<>().Method("GetMeshes", &MeshGroup::GetMeshes).Method("AddMesh", &MeshGroup::AddMesh);
  d.Class<StaticMeshComp>("StaticMeshComp").Method("GetMesh", &StaticMeshComp::GetMesh).Method("Create", &StaticMeshComp::Create);
  d.Class<StaticMeshGroupComp>("StaticMeshGroupComp")
      .Method("GetMeshGroup", &StaticMeshGroupComp::GetMeshGroup)
      .Method("Create", &StaticMeshGroupComp::Create);

  using R = ResourceDatabase;
  // These two go through the wrappers that add a reference. The ResourceDatabase_ forms below call
  // the database directly and add none here, so their results must not be paired with DestroyMesh.
  d.Function("LoadMesh", &LoadMeshForScript)
      .Function("LoadMeshGroup", &LoadMeshGroupForScript)
      .Function("DestroyMesh", &DestroyMesh)
      .Function("ResourceDatabase_LoadMesh", &R::LoadMesh, "ResourceDatabase::LoadMesh")
      .Function("ResourceDatabase_LoadMeshGroup", &R::LoadMeshGroup, "ResourceDatabase::LoadMeshGroup")
      .Function("ResourceDatabase_GetMesh", &R::GetMesh, "ResourceDatabase::GetMesh");
  DeclareStatics<StaticMeshComp>(d, "StaticMeshComp");
  DeclareStatics<StaticMeshGroupComp>(d, "StaticMeshGroupComp");

  // A name's position is its value, so the order must follow the enum: DT_FLOAT stands at index 6
  // and is declared as 6. The arrays take their length from the list, so the compiler does not
  // notice a missing name.
  static const char* const kDataTypes[] = {"DT_BYTE", "DT_UBYTE", "DT_SHORT", "DT_USHORT", "DT_INT",
                                           "DT_UINT", "DT_FLOAT", "DT_FIXED", "DT_COUNT"};
  static const char* const kUsages[] = {"DU_POSITION", "DU_NORMAL",  "DU_TEXCOORD",   "DU_BLENDWEIGHT", "DU_BLENDINDICES",
                                        "DU_TANGENT",  "DU_BINORMAL", "DU_TESSFACTOR", "DU_COLOR",       "DU_COUNT"};
  static const char* const kTopologies[] = {"PT_POINTS",    "PT_LINES",          "PT_LINE_STRIP", "PT_TRIANGLES",
                                            "PT_TRIANGLE_STRIP", "PT_TRIANGLE_FAN", "PT_COUNT"};
  // The bound is inclusive because the count is a constant as well: DT_COUNT must be 8, the index
  // of the last of nine names. A new enum value without its name here would read past the array.
  for (int i = 0; i <= DT_COUNT; ++i) d.Constant(kDataTypes[i], i);
  for (int i = 0; i <= DU_COUNT; ++i) d.Constant(kUsages[i], i);
  for (int i = 0; i <= PT_COUNT; ++i) d.Constant(kTopologies[i], i);
}

}  // namespace nsQV
