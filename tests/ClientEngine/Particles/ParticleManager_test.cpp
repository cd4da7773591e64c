// The particle manager over effect files in a resource folder: launches, the pool (oldest
// first, never twice), systems a script destroys, a missing effect, and a launched effect drawn
// on the GL view.
#include "ClientEngine/Particles/ParticleManager.h"

#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Particles/ParticleSystem.h"
#include "ClientEngine/Render/Renderer.h"
#include "Core/App/QvMainLoop.h"
#include "support/BackEndTest.h"
#include "support/GLTest.h"
#include "support/ParticleSystemKit.h"

using namespace nsQV;

namespace {

// The free list is counted per effect path, so launches and GetFreeCount have to use this same
// string.
const char kEffect[] = "Fx/Sparks.prt";

// Gives each test an effect file with two emitters, an initialized manager and one component that
// can serve as a parent.
class ParticleManagerTest : public ParticleFolderTest {
 protected:
  void SetUp() override {
    ParticleFolderTest::SetUp();
    m_dir.MakeDir("Fx/");
    WriteEffect(kEffect, [](ParticleSystem& ps) { qvtest::FillTwoEmmiters(ps); });
    // Capture starts right before Initialize, because the expectation below compares everything
    // printed in between, newline included.
    testing::internal::CaptureStdout();
    m_pManager = ParticleManager::GetIns();
    EXPECT_TRUE(m_pManager->Initialize());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ClientInfo] Initialize the particle system manager success!\n");
    m_pParent = static_cast<QvTransformComponent*>(CreateObject("QvTransformComponent"));
  }
  void TearDown() override {
    DestroyObject(m_pParent);
    ParticleFolderTest::TearDown();
  }
  // With no argument the system has no parent of its own and lands under g_pLaunchedParticleRoot,
  // which is where the frame tick of parentless systems finds it.
  ParticleSystem* Launch(QvTransformComponent* pParent = nullptr) {
    return m_pManager->LaunchParticle(kEffect, QuatTransform::Identity, pParent);
  }
  // Frames of 0.1 s until the system finishes.
  static void PlayOut(ParticleSystem* ps) {
    // The limit of 100 frames is 10 s of play, so a system that never stops fails the expectation
    // below instead of hanging the run.
    for (int i = 0; i < 100 && ps->GetPlayState() != AS_STOP; ++i) ps->Update(0.1f);
    EXPECT_EQ(ps->GetPlayState(), AS_STOP);
  }

  ParticleManager* m_pManager = nullptr;
  QvTransformComponent* m_pParent = nullptr;
};

TEST_F(ParticleManagerTest, FinishedLaunchesAreReusedInTheOrderTheyFinished) {
  ParticleSystem* a = Launch();
  ParticleSystem* b = Launch(m_pParent);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->GetManageMode(), 1);
  EXPECT_EQ(a->GetParentAffection(), EPA_PARTICLE_POSITION_ON_INIT);
  EXPECT_EQ(a->GetPlayState(), AS_PLAY);
  EXPECT_EQ(a->GetParent(), g_pLaunchedParticleRoot);
  EXPECT_EQ(b->GetParent(), m_pParent);
  PlayOut(b);
  EXPECT_EQ(b->GetParent(), nullptr);  // detached from its parent when it finished
  a->SetPlayState(AS_STOP, true);      // a stop sends it to the pool too
  EXPECT_EQ(m_pManager->GetFreeCount(kEffect), 2u);
  // a was launched first but b finished first, so b leads the queue.
  EXPECT_EQ(Launch(), b);
  EXPECT_EQ(Launch(), a);
  ParticleSystem* c = Launch();
  EXPECT_TRUE(c != a && c != b);
  // The list holds playing and pooled systems alike: five launches, two of them reuses, leave
  // three objects.
  EXPECT_EQ(m_pManager->GetAllParticles().size(), 3u);
  // b had run to AS_STOP, so reuse has to restart both the system and its emitters.
  EXPECT_EQ(b->GetPlayState(), AS_PLAY);
  EXPECT_EQ(b->GetEmmiter(0u)->GetPlayState(), AS_PLAY);
}

TEST_F(ParticleManagerTest, APooledSystemReplayedAndStoppedIsPooledOnce) {
  ParticleSystem* a = Launch();
  a->SetPlayState(AS_STOP, true);
  // The system plays again while it is still in the free list, so the second stop must not add a
  // second entry. With two entries, both launches below would return the same object.
  a->ForcePlay();
  a->SetPlayState(AS_STOP, true);
  EXPECT_EQ(m_pManager->GetFreeCount(kEffect), 1u);
  EXPECT_EQ(Launch(), a);
  EXPECT_NE(Launch(), a);
}

TEST_F(ParticleManagerTest, ASystemAScriptDestroysLeavesTheManager) {
  ParticleSystem* playing = Launch();
  ParticleSystem* pooled = Launch();
  pooled->SetPlayState(AS_STOP, true);
  // Deferral is still off here, so the count falls from 2 to 1 at once.
  DestroyObject(playing);
  EXPECT_EQ(m_pManager->GetAllParticles().size(), 1u);
  // Deferred: pending destruction, it is not handed out again.
  EnableDeferredDestroyObject(true);
  DestroyObject(pooled);
  // The pooled object is not freed until DestroyPendingObjects, so the new system cannot reuse its
  // address and the pointer comparison means something.
  ParticleSystem* fresh = Launch();
  EXPECT_NE(fresh, pooled);
  DestroyPendingObjects();
  EnableDeferredDestroyObject(false);
  ASSERT_EQ(m_pManager->GetAllParticles().size(), 1u);
  EXPECT_EQ(m_pManager->GetAllParticles()[0], fresh);
  EXPECT_EQ(m_pManager->GetFreeCount(kEffect), 0u);
  m_pManager->Uninitialize();  // destroys only what is left
  EXPECT_TRUE(m_pManager->GetAllParticles().empty());
}

TEST_F(ParticleManagerTest, AMissingEffectLaunchesNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(m_pManager->LaunchParticle("Fx/Missing.prt", QuatTransform::Identity, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Faild to load particle [Fx/Missing.prt]\n");
  EXPECT_TRUE(m_pManager->GetAllParticles().empty());
}

TEST_F(ParticleManagerTest, ALaunchedEffectLightsThePixelsOfItsSprites) {
  RenderView* pView = Renderer::GetDefaultRenderView();
  Matrix4 matView, matProj, matViewProj;
  BuildViewMatrixRH(matView, Vec3(0, 0, 3), Vec3(0, 0, 0), Vec3(0, 1, 0));
  // The aspect ratio comes from the size of the test view, so sprites are not stretched.
  BuildPerspProjMatrixFovRH(matProj, 0.1f, 100.0f, 1.0f, float(qvtest::kGLViewWidth) / qvtest::kGLViewHeight);
  Matrix4_Multiply(matProj, matView, matViewProj);
  pView->AttachCameraData(Vec3(0, 0, 3), matViewProj, matView, matProj);
  ParticleSystem* ps = Launch();
  ASSERT_NE(ps, nullptr);
  // The frame time is a global that other tests share, so it is put back right after the tick.
  const double dSaved = g_dDeltaTime;
  g_dDeltaTime = 0.05;
  m_pManager->TickNoParentLaunchedParticles();
  g_dDeltaTime = dSaved;
  // Without a live particle the pixel checks would fail for a reason unrelated to drawing.
  ASSERT_GT(ps->GetEmmiter(0u)->GetActiveParticleCount(), 0);
  Renderer::IssueRendering();
  Renderer::WaitRenderComplete();
  // The camera at z = 3 looks at the origin, where the identity transform puts the effect, so its
  // sprites cover the middle of the view.
  const qvtest::RGBA centre = qvtest::ReadPixel(qvtest::kGLViewWidth / 2, qvtest::kGLViewHeight / 2);
  EXPECT_GT(centre.r, 150) << ::testing::PrintToString(centre);
  EXPECT_LT(centre.g, 20);
  // A pixel near the corner stays empty, which shows that the sprites do not fill the whole view.
  EXPECT_EQ(qvtest::ReadPixel(2, 2), (qvtest::RGBA{0, 0, 0, 0}));
}

}  // namespace
