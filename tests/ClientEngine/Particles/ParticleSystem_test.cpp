// Particle systems: the fixed-step update, loops, clean-up twice with the fade module, clones
// that share no module with their template, and the settings that are clamped or ignored.
#include "ClientEngine/Particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include "support/ParticleSystemKit.h"
#include "support/ParticleTestKit.h"

using namespace nsQV;

namespace {

class ParticleSystemTest : public ParticleFolderTest {
 protected:
  void TearDown() override {
    for (ParticleSystem* ps : m_vSystems) DestroyObject(ps);
    ParticleFolderTest::TearDown();
  }
  ParticleSystem* NewSystem() {
    m_vSystems.push_back(static_cast<ParticleSystem*>(CreateObject("ParticleSystem")));
    return m_vSystems.back();
  }
  // A playing system with one endless sprite emitter.
  ParticleSystem* Endless() {
    ParticleSystem* ps = NewSystem();
    ParticleEmmiterBase* e = ps->CreateEmmiter(EMMITER_SPRITE);
    e->Create();
    ps->SetPlayState(AS_PLAY, true);
    return ps;
  }
  std::vector<ParticleSystem*> m_vSystems;
};

TEST_F(ParticleSystemTest, FramesAreCutIntoWholeFixedSteps) {
  const float h = 0.016667f;
  struct {
    float dt;
    EPlayState state;
    float advanced;
  } const kCases[] = {
      {1.0f / 60.0f, AS_PLAY, 1.0f / 60.0f},  // at or below a step: one pass of the frame
      {1.0f, AS_PLAY, 1.0f},                  // a second or more: one pass too
      {0.04f, AS_PLAY, 2 * h},                // the last partial step is not simulated
      {0.05f, AS_PLAY, 2 * h},                // 0.05 - 3h is not positive
      {0.04f, AS_PAUSE, 0.0f},                // paused: passes that advance by 0
  };
  for (const auto& c : kCases) {
    ParticleSystem* ps = Endless();
    ps->SetPlayState(c.state, true);
    ParticleEmmiterBase* e = ps->GetEmmiter(0u);
    ps->Update(c.dt);
    EXPECT_FLOAT_EQ(e->m_fTotalTime, c.advanced) << c.dt << " " << c.state;
    EXPECT_EQ(ps->GetPlayState(), c.state);
  }
}

TEST_F(ParticleSystemTest, LoopsReplayOrStopWhenEveryEmmiterStopped) {
  // No emitter: finished at the first update.
  ParticleSystem* empty = NewSystem();
  empty->SetPlayState(AS_PLAY, true);
  empty->Update(0.016f);
  EXPECT_EQ(empty->GetPlayState(), AS_STOP);

  for (uint32_t nLoopCount : {0u, 1u}) {
    ParticleSystem* ps = NewSystem();
    qvtest::FillTwoEmmiters(*ps, 20.0f, 0.1f);
    ps->SetLoopCount(nLoopCount);
    ps->SetPlayState(AS_PLAY, true);
    int nFrames = 0;
    while (ps->GetPlayedLoops() == 0 && ps->GetPlayState() != AS_STOP) {
      ps->Update(0.1f);
      ASSERT_LT(++nFrames, 100);
    }
    EXPECT_GT(nFrames, 5);  // the emitters' loop of 0.5 s and the particles' life went first
    if (nLoopCount == 0) {
      EXPECT_EQ(ps->GetPlayState(), AS_PLAY);
      EXPECT_EQ(ps->GetEmmiter(0u)->GetPlayState(), AS_PLAY);
      EXPECT_EQ(ps->GetPlayedLoops(), 1u);
    } else {
      EXPECT_EQ(ps->GetPlayState(), AS_STOP);
      EXPECT_EQ(ps->GetPlayedLoops(), 0u);
    }
  }
}

TEST_F(ParticleSystemTest, ClearUpTwiceKeepsTheFadeModuleForLaterEmmiters) {
  ParticleSystem* ps = NewSystem();
  qvtest::FillTwoEmmiters(*ps);
  ps->EnableFade(true);
  ps->ClearUp();
  ps->ClearUp();
  EXPECT_EQ(ps->GetEmmiterCount(), 0u);
  EXPECT_EQ(ps->GetModuleCount(), 0u);
  ps->EnableFade(false);
  ParticleEmmiterBase* e = ps->CreateEmmiter(EMMITER_SPRITE);
  e->Create();
  ps->EnableFade(true);
  ASSERT_EQ(e->GetUpdateModules().Num(), 1u);
  EXPECT_EQ(e->GetUpdateModules()[0]->GetType(), PM_INNER_ALPHA_FADE);
  ps->SetFadeFactor(0.5f);
  ps->SetPlayState(AS_PLAY, true);
  ps->Update(1.0f);
  ASSERT_GT(e->GetActiveParticleCount(), 0);
  EXPECT_FLOAT_EQ(e->GetLiveParticle(0).cColor.a, 0.5f);
  ps->EnableFade(false);
  EXPECT_EQ(e->GetUpdateModules().Num(), 0u);
  ps->ClearUp();  // and once more at destruction
}

TEST_F(ParticleSystemTest, AClonesEmmitersAndModulesAreItsOwn) {
  ParticleSystem* tmpl = NewSystem();
  qvtest::FillTwoEmmiters(*tmpl);
  tmpl->SetSpeed(2.0f);
  tmpl->SetLoopCount(3);
  auto* clone = static_cast<ParticleSystem*>(tmpl->Clone());
  m_vSystems.push_back(clone);
  ASSERT_EQ(clone->GetEmmiterCount(), 2u);
  EXPECT_EQ(clone->GetSpeed(), 2.0f);
  EXPECT_EQ(clone->GetLoopCount(), 1u);  // not copied
  EXPECT_EQ(clone->GetEmmiter(TName("Trail"))->GetType(), EMMITER_TRAIL);
  // The shared colour module becomes one copy per emitter that uses it.
  EXPECT_EQ(clone->GetModuleCount(), 4u);
  for (uint32_t i = 0; i < clone->GetEmmiterCount(); ++i) {
    ParticleEmmiterBase* e = clone->GetEmmiter(i);
    EXPECT_EQ(e->GetSystem(), clone);
    EXPECT_GT(e->GetMaxParticles(), 0u);  // created
    for (const auto* list : {&e->GetSpawnModules(), &e->GetUpdateModules()})
      for (DeParticleModuleBase* m : *list) {
        EXPECT_TRUE(clone->GetModule(0) == m || clone->GetModule(1) == m || clone->GetModule(2) == m ||
                    clone->GetModule(3) == m);
        for (uint32_t j = 0; j < tmpl->GetModuleCount(); ++j) EXPECT_NE(tmpl->GetModule(j), m);
      }
  }
  EXPECT_EQ(tmpl->GetEmmiter(0u)->GetSystem(), tmpl);  // the template's emitters point back home
}

TEST_F(ParticleSystemTest, SettingsOutsideTheirRangeAreClampedOrIgnored) {
  ParticleSystem* ps = Endless();
  ParticleEmmiterBase* e = ps->GetEmmiter(0u);
  for (const auto& c : {std::pair<float, float>{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}}) {
    ps->SetLodLevel(c.first);
    EXPECT_EQ(e->m_fLod, c.second);
  }
  ps->BindLightChannel(3);
  ps->BindLightChannel(31);
  ps->BindLightChannel(32);
  ps->BindLightChannel(200);
  EXPECT_EQ(ps->GetLightChannel(), 0x80000008u);
  ps->UnBindLightChannel(40);
  ps->UnBindLightChannel(3);
  EXPECT_EQ(ps->GetLightChannel(), 0x80000000u);
  EXPECT_EQ(ps->DistanceCameraSquare(), 0.0f);
  ps->SetAutoLodRange(20.0f, 10.0f);
  EXPECT_FLOAT_EQ(ps->GetInvertLodRange(), 1.0f / 300.0f);
  // A stopped system counts as culled.
  ps->SetPlayState(AS_STOP, true);
  EXPECT_TRUE(ps->FrustumCull(Frustum()));
}

}  // namespace
