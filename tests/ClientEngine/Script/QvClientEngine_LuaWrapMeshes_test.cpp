// Meshes, views and their constants as scripts see them, in a started object system on the GL
// view: loading and giving back meshes, the text form of a mesh, layouts built from Lua.
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/IO/QvFileSystem.h"
#include "Core/QvObjectSystem.h"
#include "Core/Script/QvLuaText.h"
#include "support/ClientModuleTest.h"
#include "support/LuaTest.h"
#include "support/MeshFiles.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {


using MeshModule = qvtest::ClientModuleTest<ResourceFolderTest>;

// Checks mesh loading, reference counts, the saved text form, vertex layouts and draw batches from
// Lua, reading the database's count from C++ alongside. Each LoadMesh that finds its file takes a
// reference, and one DestroyMesh gives it back. A count of 0 means only the database still has the
// mesh, so tests pair these calls and clear their Lua globals before they end.
TEST_F(MeshModule, ConstantsHaveTheirValues) {
  const struct {
    const char* szName;
    int nValue;
  } kCases[] = {{"DT_BYTE", 0},      {"DT_FLOAT", 6},         {"DT_COUNT", 8},  {"DU_POSITION", 0},
                {"DU_TEXCOORD", 2},  {"DU_COLOR", 8},         {"DU_COUNT", 9},  {"PT_POINTS", 0},
                {"PT_TRIANGLES", 3}, {"PT_TRIANGLE_FAN", 5}, {"PT_COUNT", 6},  {"CF_COLOR", 1},
                {"CF_DEPTH", 2},     {"CF_STENCIL", 4}};
  for (const auto& c : kCases)
    EXPECT_EQ(Eval(std::string("return E.") + c.szName), std::to_string(c.nValue)) << c.szName;
}

TEST_F(MeshModule, ScriptsHoldMeshesUntilTheyGiveThemBack) {
  m_dir.WriteFile("Cube.mesh", qvtest::ShapeMeshFile("cube", {""}));
  Eval("m = E.LoadMesh('Cube.mesh'); n = E.LoadMesh('Cube.mesh')");
  // Both loads of one id share a single mesh and take a reference each, hence 2.
  EXPECT_EQ(ResourceDatabase::GetMesh("Cube.mesh")->GetRefCount(), 2);
  EXPECT_EQ(Eval("return m:GetVertexCount() .. ' ' .. m:GetSubMeshesCount() .. ' ' .. tostring(m:GetTopology() == E.PT_TRIANGLES)"),
            "24 1 true");
  EXPECT_EQ(Eval("return m:Serialize()"), "LoadMesh(\"Cube.mesh\")");
  Eval("E.DestroyMesh(m); E.DestroyMesh(n); E.DestroyMesh(nil); m, n = nil, nil");
  // The nil passed to DestroyMesh changes nothing, and the mesh stays findable in the database at
  // count 0.
  EXPECT_EQ(ResourceDatabase::GetMesh("Cube.mesh")->GetRefCount(), 0);
  EXPECT_EQ(Eval("return E.LoadMesh('Missing.mesh')"), "nil");
  EXPECT_EQ(Eval("return E.StaticMeshComp_StaticGetNativeClassName():ToString():GetString()"), "StaticMeshComp");
}

TEST_F(MeshModule, ScriptsBuildLayouts) {
  // Three floats for the position take 12 bytes and two for the texture coordinate 8, so the size
  // is 20. No tangent was added, and its offset reads 255.
  EXPECT_EQ(Eval("l = E.InputLayout(); l:AddElement(E.DT_FLOAT, 3, E.DU_POSITION, 0);"
                 "l:AddElement(E.DT_FLOAT, 2, E.DU_TEXCOORD, 0);"
                 "return l:Size() .. ' ' .. l:GetElementCount() .. ' ' .. l:GetTangenOffset()"),
            "20 2 255");
  // The sort switch is kept outside the script and would carry over, so it is turned off again
  // before returning.
  EXPECT_EQ(Eval("E.EnableAlphaSort(true); local b = E.IsAlphaSort(); E.EnableAlphaSort(false); return b"), "true");
  Eval("l = nil");
}

}  // namespace

namespace {

TEST_F(MeshModule, SavedTextsLoadTheSameMeshEvenForAnOddID) {
  // A quote and a newline both need escaping in Lua source, so this id shows whether a saved text
  // survives being loaded.
  const std::string strID = "Odd\"\nName.mesh";
  m_dir.WriteFile(strID, qvtest::ShapeMeshFile("cube", {""}));
  // Handed over as a value with its length, so the id reaches Lua as it is instead of being
  // spliced into source text.
  lua_pushlstring(L, strID.data(), strID.size());
  lua_setglobal(L, "id");
  EXPECT_EQ(Eval("m = E.LoadMesh(id); return swig_equals(m, E.LoadMesh(id))"), "true");
  EXPECT_EQ(ResourceDatabase::GetMesh(strID.c_str())->GetRefCount(), 2);
  // The text names the global LoadMesh, as saved texts do.
  EXPECT_EQ(Eval("return m:Serialize()"), "LoadMesh(\"Odd\\\"\\\nName.mesh\")");
  // The loaded chunk looks LoadMesh up among the globals, so it is set just for this call. Running
  // the text takes a third reference.
  EXPECT_EQ(Eval("LoadMesh = E.LoadMesh; local again = load('return ' .. m:Serialize())()\n"
                 "LoadMesh = nil; return tostring(swig_equals(again, m))"),
            "true");
  // A script table holding the mesh saves it as that call and reads back the same mesh.
  Eval("T = { mesh = m }");
  lua_getglobal(L, "T");
  const std::string strText = SerializeTableText(L, -1, NullExcludeTableNames);
  lua_pop(L, 1);
  EXPECT_EQ(strText, "return {mesh=LoadMesh(\"Odd\\\"\\\nName.mesh\"),}");
  std::string strError;
  // Success leaves the rebuilt table on the stack, and the next call moves it into U.
  ASSERT_TRUE(LoadLuaText(L, strText.data(), strText.size(), "saved", strError)) << strError;
  lua_setglobal(L, "U");
  EXPECT_EQ(Eval("return swig_equals(U.mesh, m)"), "true");
  // Two loads at the start, one from the evaluated text and one from the saved table make 4; the
  // loop below gives back exactly that many.
  EXPECT_EQ(ResourceDatabase::GetMesh(strID.c_str())->GetRefCount(), 4);
  Eval("for _ = 1, 4 do E.DestroyMesh(m) end; m, T, U = nil, nil, nil");
  EXPECT_EQ(ResourceDatabase::GetMesh(strID.c_str())->GetRefCount(), 0);
}

TEST_F(MeshModule, BadArgumentsAreLuaErrors) {
  m_dir.WriteFile("Cube.mesh", qvtest::ShapeMeshFile("cube", {""}));
  Eval("m = E.LoadMesh('Cube.mesh')");
  const struct {
    const char* szCall;
    const char* szError;
  } kCases[] = {
      {"local f = m.Serialize; f()", "Error in nsQV::Mesh::Serialize expected 1..2 args, got 0"},
      {"m:GetSubMesh(-1)", "Error in Mesh_GetSubMesh (arg 2), expected a count or index, got -1"},
      {"m:GetPos(-1)", "Error in Mesh_GetPos (arg 2), expected a count or index, got -1"},
      {"E.LoadMesh()", "Error in nsQV::LoadMesh expected 1..1 args, got 0"},
      {"E.DrawBatch():ActualRender(nil)",
       "Error in DrawBatch_ActualRender (arg 2), expected 'nsQV::Shader *|Shader *' got 'nil'"},
  };
  // pcall turns the error into a value, so one Eval returns both the flag and the message to
  // compare.
  for (const auto& c : kCases) {
    const std::string strGot = Eval(std::string("local ok, e = pcall(function() ") + c.szCall + " end)\n"
                                    "return tostring(ok) .. ' ' .. tostring(e)");
    EXPECT_EQ(strGot, std::string("false ") + c.szError) << c.szCall;
  }
  // Indexes past the end are not errors, unlike negative ones: submesh 1 of a one-part mesh is
  // nil, and position 65535 of 24 reads as zero.
  EXPECT_EQ(Eval("return tostring(m:GetSubMesh(1)) .. ' ' .. m:GetPos(65535).x"), "nil 0");
  Eval("E.DestroyMesh(m); m = nil");
}

TEST_F(MeshModule, ListsComeAsTheEnginesOwnVectors) {
  m_dir.WriteFile("Cube.mesh", qvtest::ShapeMeshFile("cube", {""}));
  // The type names are taken before the group is collected. If the group kept a reference beyond
  // its collection, the count checked below would not get back to 0.
  EXPECT_EQ(Eval("m = E.LoadMesh('Cube.mesh'); local g = E.MeshGroup(); g:AddMesh(m)\n"
                 "local s, c = swig_type(m:GetSubMeshes()), swig_type(g:GetMeshes())\n"
                 "g = nil; collectgarbage(); return s .. ' / ' .. c"),
            "std::vector< nsQV::SubMesh > * / std::vector< nsQV::Mesh * > *");
  Eval("E.DestroyMesh(m); m = nil");
  EXPECT_EQ(ResourceDatabase::GetMesh("Cube.mesh")->GetRefCount(), 0);
  // Batches a script makes are its own, and go with their collection.
  EXPECT_EQ(Eval("local b, d = E.SkinDrawBatch(), E.DrawBatch(); d.numIndices = 6\n"
                 "local r = b.nBoneCount .. ' ' .. b.boneGroup.nBoneGroupFaceCount .. ' ' .. swig_type(b.pBoneMatrices) ..\n"
                 "  ' ' .. tostring(b.pBoneIndices) .. ' ' .. d.numIndices\n"
                 "b, d = nil, nil; collectgarbage(); return r"),
            "0 0 Matrix4 *|nsQV::Matrix4 *|QvMatrix4 * nil 6");
}

}  // namespace
