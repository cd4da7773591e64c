// Meshes, views and their constants as scripts see them, in a started object system on the GL
// view: loading and giving back meshes, the text form of a mesh, layouts built from Lua.
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/IO/QvFileSystem.h"
#include "Core/QvObjectSystem.h"
#include "support/ClientModuleTest.h"
#include "support/LuaTest.h"
#include "support/MeshFiles.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {


using MeshModule = qvtest::ClientModuleTest<ResourceFolderTest>;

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
  EXPECT_EQ(ResourceDatabase::GetMesh("Cube.mesh")->GetRefCount(), 2);
  EXPECT_EQ(Eval("return m:GetVertexCount() .. ' ' .. m:GetSubMeshesCount() .. ' ' .. tostring(m:GetTopology() == E.PT_TRIANGLES)"),
            "24 1 true");
  EXPECT_EQ(Eval("return m:Serialize()"), "LoadMesh(\"Cube.mesh\")");
  Eval("E.DestroyMesh(m); E.DestroyMesh(n); E.DestroyMesh(nil); m, n = nil, nil");
  EXPECT_EQ(ResourceDatabase::GetMesh("Cube.mesh")->GetRefCount(), 0);
  EXPECT_EQ(Eval("return E.LoadMesh('Missing.mesh')"), "nil");
  EXPECT_EQ(Eval("return E.StaticMeshComp_StaticGetNativeClassName():ToString():GetString()"), "StaticMeshComp");
}

TEST_F(MeshModule, ScriptsBuildLayouts) {
  EXPECT_EQ(Eval("l = E.InputLayout(); l:AddElement(E.DT_FLOAT, 3, E.DU_POSITION, 0);"
                 "l:AddElement(E.DT_FLOAT, 2, E.DU_TEXCOORD, 0);"
                 "return l:Size() .. ' ' .. l:GetElementCount() .. ' ' .. l:GetTangenOffset()"),
            "20 2 255");
  EXPECT_EQ(Eval("E.EnableAlphaSort(true); local b = E.IsAlphaSort(); E.EnableAlphaSort(false); return b"), "true");
  Eval("l = nil");
}

}  // namespace
