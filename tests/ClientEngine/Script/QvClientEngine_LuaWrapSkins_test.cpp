// Skinned meshes and skin-animation components as scripts see them, in a started object system
// on the GL view: a skin mesh loaded by id and its skeleton read, a component attaching it and
// handing out its bones, missing animations and nil ids taken without a crash.
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/Object/QvClass.h"
#include "Core/QvObjectSystem.h"
#include "Core/Script/QvLuaRuntime.h"
#include "support/ClientModuleTest.h"
#include "support/LuaTest.h"
#include "support/SkinFiles.h"

using namespace nsQV;

namespace {


class SkinModule : public qvtest::ClientModuleTest<SkinFolderTest> {
 protected:
  void TearDown() override {
    Eval("comp, mesh, bone = nil, nil, nil");
    ClientModuleTest::TearDown();
  }
};

TEST_F(SkinModule, ScriptsLoadAttachAndBend) {
  m_dir.WriteFile("Bar.skin", SkinBarFile(nullptr, false));
  EXPECT_EQ(Eval("mesh = E.LoadSkinMesh('Bar.skin'); local s = mesh:GetSkeleton();"
                 "return s:GetBoneCount() .. ' ' .. s:GetBoneID('Tip') .. ' ' .. s:GetParentBoneID(1) .. ' ' .."
                 " s:GetBoneName(1):ToString():GetString() .. ' ' .. s:GetBoneChildrenCount(0)"),
            "2 1 0 Tip 1");
  EXPECT_EQ(Eval("return E.BONE_INDEX_NONE .. ' ' .. tostring(E.LoadSkinMesh('Missing.skin'))"), "65535 nil");
  EXPECT_EQ(Eval("return E.SkinAnimComponent_StaticGetNativeClassName():ToString():GetString()"), "SkinAnimComponent");
  // What client start does for its scene classes: the class object knows its binding type.
  swig_module_info* pModule = SWIG_Lua_GetModule(L);
  ASSERT_NE(pModule, nullptr);
  swig_type_info* pType = SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__SkinAnimComponent");
  ASSERT_NE(pType, nullptr);
  SkinAnimComponent::StaticGetNativeClass()->SetCustomData(pType);
  EXPECT_EQ(Eval("comp = QvCore.CreateComponent('SkinAnimComponent'); comp:AttachSkinMesh(mesh);"
                 "bone = comp:GetBone('Tip'); return comp:GetBoneCount() .. ' ' .. bone:GetParentName():ToString():GetString()"),
            "2 Root");
  EXPECT_EQ(Eval("bone.localTM = QvCore.QuatTransform(); comp:Update(0.5); comp:Play(1);"
                 "comp:ApplySequence('Missing.seq', 0, 0, 1, true); comp:ApplySequence(nil, 0, 0, 1, true);"
                 "return comp:GetSkinObjects().m_pSkinMesh:GetSkeleton():GetBoneCount()"),
            "2");
  EXPECT_EQ(ResourceDatabase::GetSkinMesh("Bar.skin")->GetRefCount(), 1) << "the component's reference";
  Eval("comp:DetachSkinMesh(mesh)");
  EXPECT_EQ(ResourceDatabase::GetSkinMesh("Bar.skin")->GetRefCount(), 0);
  Eval("QvCore.DestroyObject(comp)");
}

}  // namespace
