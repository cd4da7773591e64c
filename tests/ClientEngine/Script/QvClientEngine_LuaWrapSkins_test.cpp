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
#include "support/AnimationTestKit.h"
#include "support/SkinFiles.h"

using namespace nsQV;

namespace {


// Loads skins and animations from files the tests write, attaches them to a component made from
// Lua, and checks bones, events and reference counts. TypeComponents has to run before a script
// creates a component, because it ties the native class to its binding type. After that a mesh is
// attached, a sequence applied and played, and Update moves time forward. Tests destroy their
// component themselves before the teardown runs.
class SkinModule : public qvtest::ClientModuleTest<SkinFolderTest> {
 protected:
  void TearDown() override {
    // These globals outlive the script that set them, so they are cleared while the base fixture
    // is still up.
    Eval("comp, mesh, bone, anim = nil, nil, nil, nil");
    ClientModuleTest::TearDown();
  }
  // What client start does for its scene classes: the class object knows its binding type.
  void TypeComponents() {
    swig_module_info* pModule = SWIG_Lua_GetModule(L);
    ASSERT_NE(pModule, nullptr);
    // The lookup goes by mangled name, so the string has to match the pointer type the binding
    // registers for this class.
    swig_type_info* pType = SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__SkinAnimComponent");
    ASSERT_NE(pType, nullptr);
    SkinAnimComponent::StaticGetNativeClass()->SetCustomData(pType);
  }
};

TEST_F(SkinModule, ScriptsLoadAttachAndBend) {
  m_dir.WriteFile("Bar.skin", SkinBarFile(nullptr, false));
  // The bar has two bones, Root at 0 and Tip at 1, so Tip's parent is 0 and Root has one child.
  EXPECT_EQ(Eval("mesh = E.LoadSkinMesh('Bar.skin'); local s = mesh:GetSkeleton();"
                 "return s:GetBoneCount() .. ' ' .. s:GetBoneID('Tip') .. ' ' .. s:GetParentBoneID(1) .. ' ' .."
                 " s:GetBoneName(1):ToString():GetString() .. ' ' .. s:GetBoneChildrenCount(0)"),
            "2 1 0 Tip 1");
  EXPECT_EQ(Eval("return E.BONE_INDEX_NONE .. ' ' .. tostring(E.LoadSkinMesh('Missing.skin'))"), "65535 nil");
  // A count set past the influence list names only the entries there are.
  EXPECT_EQ(Eval("local n = mesh:GetSubMeshBoneIndexCount(0); mesh:SetSubMeshBoneIndexOffsetBoneCount(0, 1, 60)\n"
                 "local cut = mesh:GetSubMeshBoneIndexCount(0); mesh:SetSubMeshBoneIndexOffsetBoneCount(0, 0, n)\n"
                 "return n .. ' ' .. cut .. ' ' .. mesh:GetSubMeshBoneIndexCount(5)"),
            "2 1 0");
  EXPECT_EQ(Eval("return E.SkinAnimComponent_StaticGetNativeClassName():ToString():GetString()"), "SkinAnimComponent");
  TypeComponents();
  EXPECT_EQ(Eval("comp = QvCore.CreateComponent('SkinAnimComponent'); comp:AttachSkinMesh(mesh);"
                 "bone = comp:GetBone('Tip'); return comp:GetBoneCount() .. ' ' .. bone:GetParentName():ToString():GetString()"),
            "2 Root");
  // Update and Play run here with no animation applied. The unknown id and the nil leave the
  // attached mesh alone, so its 2 bones can still be read.
  EXPECT_EQ(Eval("bone.localTM = QvCore.QuatTransform(); comp:Update(0.5); comp:Play(1);"
                 "comp:ApplySequence('Missing.seq', 0, 0, 1, true); comp:ApplySequence(nil, 0, 0, 1, true);"
                 "return comp:GetSkinObjects().m_pSkinMesh:GetSkeleton():GetBoneCount()"),
            "2");
  EXPECT_EQ(ResourceDatabase::GetSkinMesh("Bar.skin")->GetRefCount(), 1) << "the component's reference";
  Eval("comp:DetachSkinMesh(mesh)");
  EXPECT_EQ(ResourceDatabase::GetSkinMesh("Bar.skin")->GetRefCount(), 0);
  Eval("QvCore.DestroyObject(comp)");
}

// The component is a bone too, behind its transform part: its bone rows reach that part.
TEST_F(SkinModule, TheComponentIsItsOwnRootBone) {
  TypeComponents();
  Eval("comp = QvCore.CreateComponent('SkinAnimComponent'); bone = E.Bone()");
  lua_getglobal(L, "comp");
  void* pUser = nullptr;
  // A null type skips the type check and gives the stored address as it is, so the cast below has
  // to know what was stored.
  ASSERT_EQ(SWIG_Lua_ConvertPtr(L, -1, &pUser, nullptr, 0), 0);
  lua_pop(L, 1);
  // The stored address is that of the QvObject part, so the cast goes through QvObject first and
  // lets the compiler adjust it on the way to the component.
  SkinAnimComponent* pComponent = static_cast<SkinAnimComponent*>(static_cast<QvObject*>(pUser));
  Bone* pRoot = pComponent;
  // If both addresses were equal, a binding that forgot to adjust the pointer would pass the
  // checks below unnoticed.
  ASSERT_NE(static_cast<void*>(pRoot), static_cast<void*>(pComponent)) << "the bone part is not the first";
  // 65535 is the index before any is set, the same value as BONE_INDEX_NONE. The name given to
  // comp has to come back as the parent name of the other bone.
  EXPECT_EQ(Eval("local before = comp.idx; comp.idx = 7; comp.name = 'Hip'\n"
                 "bone.name = 'Knee'; bone:SetParent(comp)\n"
                 "return before .. ' ' .. bone:GetParentName():ToString():GetString() .. ' ' .. tostring(comp.pParent)"),
            "65535 Hip nil");
  EXPECT_EQ(pRoot->idx, 7);
  EXPECT_STREQ(pRoot->name.GetString(), "Hip");
  lua_getglobal(L, "bone");
  void* pBone = nullptr;
  ASSERT_EQ(SWIG_Lua_ConvertPtr(L, -1, &pBone, nullptr, 0), 0);
  lua_pop(L, 1);
  // SetParent has to store the address of the Bone part, not the start of the component.
  EXPECT_EQ(static_cast<Bone*>(pBone)->pParent, pRoot);
  Eval("QvCore.DestroyObject(comp)");
}

TEST_F(SkinModule, ScriptsPlayAnimationsAndTheirEvents) {
  TypeComponents();
  m_dir.WriteFile("Bar.skin", SkinBarFile(nullptr, false));
  // The animation is built here only to produce the file's bytes and is released at once, so the
  // script works on what it loads from the file.
  SkelAnimation* pChain = qvtest::NewChainAnimation();
  m_dir.WriteFile("Chain.seq", qvtest::AnimationBytes(*pChain));
  pChain->Release();
  EXPECT_EQ(Eval("anim = E.LoadSequence('Chain.seq')\n"
                 "return anim:GetDuration() .. ' ' .. anim:GetKeyCount() .. ' ' .. anim:GetTrackCount() .. ' ' ..\n"
                 "  swig_type(anim:GetTrackNames()) .. ' ' .. tostring(swig_equals(anim, E.ResourceDatabase_GetSequence('Chain.seq')))"),
            "1 3 3 std::vector< nsQV::TName > * true");
  // The first 0.6 passes the event at 0.5 and the state reads 1. The second would reach 1.2,
  // beyond the duration of 1, so playing stops with state 2 and the event has counted twice.
  EXPECT_EQ(Eval("halfway = 0; function OnHalfway() halfway = halfway + 1 end\n"
                 "anim:AddEvent(0.5, 'OnHalfway')\n"
                 "comp = QvCore.CreateComponent('SkinAnimComponent'); comp:AttachSkinMesh(E.LoadSkinMesh('Bar.skin'))\n"
                 "comp:ApplySequence(anim, 0, 0, 1, true); comp:Play(E.AS_PLAY)\n"
                 "local seq = comp:GetAnimNodeSequence(); comp:Update(0.6)\n"
                 // The stopping update looks back over [0.4, 1]: the event fires again.
                 "local state = seq:GetPlayState(); comp:Update(0.6)\n"
                 "return state .. ' ' .. seq:GetPlayState() .. ' ' .. halfway .. ' ' .. swig_type(anim:GetEvents())"),
            "1 2 2 std::vector< nsQV::AnimEvent > *");
  EXPECT_EQ(ResourceDatabase::GetSequence("Chain.seq")->GetRefCount(), 1) << "the sequence's reference";
  // Made by a script: given back by its Release when collected.
  EXPECT_EQ(Eval("local own = E.SkelAnimation(); own:Create(1, 1, 2); local n = own:GetKeyCount()\n"
                 "local track = E.BoneAnimTrack(); track.nKeys = 2\n"
                 "local moved = track:Calculate(1, 0.5, C.Vec3(0, 0, 0), C.Vec3(0, 0, 0), C.Quat())\n"
                 "own, track = nil, nil; collectgarbage(); return n .. ' ' .. tostring(moved)"),
            "2 false");
  Eval("QvCore.DestroyObject(comp)");
}

}  // namespace
