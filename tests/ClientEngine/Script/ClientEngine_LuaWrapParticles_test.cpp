// Particles as scripts see them, in a started object system on the GL view: an effect loaded
// by id into a clone that plays, emitters and modules handed out untyped and taken back,
// launches with and without a parent, missing effects and unknown ids, and the constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapParticles.h"

#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Particles/ParticleManager.h"
#include "Core/Object/QvClass.h"
#include "Core/Script/QvLuaRuntime.h"
#include "support/ClientModuleTest.h"
#include "support/ParticleSystemKit.h"

using namespace nsQV;

namespace {

class ParticleScripts : public qvtest::ClientModuleTest<ParticleFolderTest> {
 protected:
  void SetUp() override {
    ClientModuleTest::SetUp();
    m_dir.MakeDir("Fx/");
    WriteEffect("Fx/Sparks.prt", [](ParticleSystem& ps) { qvtest::FillTwoEmmiters(ps); });
    // What client start does for its scene classes: the class object knows its binding type.
    swig_module_info* pModule = SWIG_Lua_GetModule(L);
    ASSERT_NE(pModule, nullptr);
    swig_type_info* pType = SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__ParticleSystem");
    ASSERT_NE(pType, nullptr);
    ParticleSystem::StaticGetNativeClass()->SetCustomData(pType);
  }
  void TearDown() override {
    Eval("ps, e, m, res, parent = nil, nil, nil, nil, nil");
    ClientModuleTest::TearDown();
  }
};

TEST_F(ParticleScripts, AScriptLoadsPlaysAndTakesApartAnEffect) {
  EXPECT_EQ(Eval("ps = E.LoadParticle('Fx/Sparks.prt'); ps:SetPlayState(1, true)"
                 " return ps:GetEmmiterCount() .. ' ' .. ps:GetModuleCount() .. ' ' .. ps:GetManageMode() .. ' ' .."
                 " ps:GetPlayState() .. ' ' .. tostring(ps:GetEmmiter(5))"),
            "2 4 0 1 nil");
  EXPECT_EQ(ResourceDatabase::GetParticle("Fx/Sparks.prt")->GetRefCount(), 1);
  EXPECT_EQ(Eval("e = ps:GetEmmiter('Trail'); m = ps:CreateModule(2); ps:DestroyModule(m);"
                 " ps:SetTailFollowPos('Trail', C.Vec3(0, 0, 0), C.Vec3(0, 1, 0)); ps:DelEmmiter(e);"
                 " e = ps:CreateEmmiter(ps:GetEmmiter(0)); ps:BindLightChannel(40); ps:SetLodLevel(3)"
                 " return ps:GetEmmiterCount() .. ' ' .. ps:GetModuleCount() .. ' ' .. ps:GetLightChannel() .."
                 " ' ' .. tostring(ps:CreateEmmiter(7)) .. ' ' .. tostring(ps:CreateModule(19))"),
            "2 6 0 nil nil");
  // The resource, untyped too, goes back into a system.
  EXPECT_EQ(Eval("res = E.ResourceDatabase_LoadParticle('Fx/Sparks.prt'); ps:AttachParticleResource(res)"
                 " return tostring(E.ResourceDatabase_GetParticle('Fx/Sparks.prt') ~= nil) .. ' ' .. ps:GetEmmiterCount()"),
            "true 2");
  Eval("C.DestroyObject(ps)");
  EXPECT_EQ(ResourceDatabase::GetParticle("Fx/Sparks.prt")->GetRefCount(), 0);
  EXPECT_EQ(Eval("E.UnloadParticle('Fx/Unknown.prt') return tostring(E.LoadParticle('Fx/Missing.prt'))"), "nil");
  EXPECT_EQ(Eval("return E.ParticleSystem_StaticGetNativeClassName():ToString():GetString() .. ' ' .."
                 " E.EPA_PARTICLE_POSITION_ON_INIT .. ' ' .. E.EPA_IGNORE_SCALE"),
            "ParticleSystem 16 32");
}

TEST_F(ParticleScripts, LaunchesGoUnderTheirParentOrTheRoot) {
  ParticleManager::GetIns()->Initialize();
  EXPECT_EQ(Eval("parent = C.CreateComponent('QvTransformComponent'); E.SetParticleTickSpeed(0.5);"
                 " local a = E.LaunchParticle('Fx/Sparks.prt', C.QuatTransform(), parent);"
                 " local b = E.LaunchParticle('Fx/Sparks.prt', C.QuatTransform(), nil);"
                 " return a:GetManageMode() .. ' ' .. tostring(parent:HasChild(a, false)) .. ' ' .."
                 " tostring(E.LaunchParticle('Fx/Missing.prt', C.QuatTransform(), nil))"),
            "1 true nil");
  EXPECT_EQ(ParticleManager::GetIns()->GetTickSpeed(), 0.5f);
  EXPECT_EQ(ParticleManager::GetIns()->GetAllParticles().size(), 2u);
  EXPECT_EQ(g_pLaunchedParticleRoot->m_pChildren, ParticleManager::GetIns()->GetAllParticles()[1]);
  Eval("C.DestroyObject(parent)");
}

}  // namespace
