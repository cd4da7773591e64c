/*
 * Runs particle systems on top of a started renderer and makes effect files from templates that a
 * test fills in. SetUp adds particle content and the object model to the renderer fixture, and
 * TearDown removes objects and the particle manager while the renderer still exists. EffectFile
 * serializes a resource in memory and WriteEffect puts the bytes into the test folder;
 * FillTwoEmmiters is a ready-made filling for them.
 */
#include "ParticleSystemKit.h"

#include <gtest/gtest.h>

#include "ClientEngine/Particles/ParticleManager.h"
#include "ClientEngine/Particles/ParticleResource.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvClass.h"
#include "ParticleRenderKit.h"
#include "ParticleTestKit.h"

namespace qvtest {

using namespace nsQV;

void ParticleFolderTest::SetUp() {
  StartedRendererTest::SetUp();
  WriteParticleContent(m_dir);
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  // Objects destroyed in a test go at once, not at some later flush.
  EnableDeferredDestroyObject(false);
  QvTransformComponent::StaticGetNativeClass();
  ParticleSystem::StaticGetNativeClass();
}

void ParticleFolderTest::TearDown() {
  // Repeated in case a test switched deferral on; whatever it left pending is flushed next.
  EnableDeferredDestroyObject(false);
  DestroyPendingObjects();
  // PeekIns may return null when no manager exists, in which case there is nothing to remove.
  if (ParticleManager* pManager = ParticleManager::PeekIns()) {
    pManager->Uninitialize();
    delete pManager;
  }
  StartedRendererTest::TearDown();
}

std::string ParticleFolderTest::EffectFile(const EffectFill& fill, const char* szName) {
  ParticleResource* pResource = new ParticleResource();
  ParticleSystem* pTemplate = pResource->GetTemplate();
  pTemplate->SetName(szName);
  // The caller's changes must land before Serialize, which writes the template as it stands.
  fill(*pTemplate);
  QvBinFileWriter writer;
  EXPECT_TRUE(pResource->Serialize(writer));
  std::string bytes(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize());
  delete pResource;
  return bytes;
}

void ParticleFolderTest::WriteEffect(const std::string& strID, const EffectFill& fill) {
  m_dir.WriteFile(strID, EffectFile(fill));
}

void FillTwoEmmiters(ParticleSystem& ps, float fRate, float fLife, const char* szBlend) {
  DeParticleModuleBase* pColor = ps.CreateModule(PM_INIT_COLOR);
  pColor->SetDistri("RGBColor", ConstVec3(Vec3(1, 0, 0), "RGBColor"));
  DeParticleModuleBase* pSize = ps.CreateModule(PM_INIT_SIZE);
  pSize->SetDistri("StartSize", ConstVec3(Vec3(0.5f, 0.5f, 0.5f), "StartSize"));
  DeParticleModuleBase* pFade = ps.CreateModule(PM_COLOR_OVER_LIFE);
  // Keys are times paired with alpha: with fLife at 2 they are (0, 1) and (2, 0), so a sprite
  // fades out just as its life ends.
  pFade->SetDistri("Alpha", CurveFloat({{0.0f, 1.0f}, {fLife, 0.0f}}));
  ParticleEmmiterBase* pSprites = ps.CreateEmmiter(EMMITER_SPRITE);
  pSprites->m_EmmiterName = "Sprites";
  // One loop of half a second bounds the spawning: a rate of 20 gives about 10 sprites, well under
  // the limit of 100.
  pSprites->m_nLoopLimit = 1;
  pSprites->m_fMaxDuration = 0.5f;
  pSprites->m_nMaxParticleLimit = 100;
  pSprites->SetSpawnRate(ConstFloat(fRate, "SpawnRate"));
  pSprites->SetLife(ConstFloat(fLife, "Life"));
  for (DeParticleModuleBase* m : {pColor, pSize, pFade}) pSprites->AddModule(m);
  ParticleEmmiterBase* pTrail = ps.CreateEmmiter(EMMITER_TRAIL);
  pTrail->m_EmmiterName = "Trail";
  pTrail->m_nLoopLimit = 1;
  pTrail->m_fMaxDuration = 0.5f;
  pTrail->SetSpawnRate(ConstFloat(fRate, "SpawnRate"));
  pTrail->SetLife(ConstFloat(fLife, "Life"));
  // The same module object serves both emitters, so changing its colour later affects sprites and
  // trail alike.
  pTrail->AddModule(pColor);
  for (ParticleEmmiterBase* e : {pSprites, pTrail}) {
    e->m_BlendName = szBlend;
    e->m_TexturePath = "Tex\\White.pvr";
    // Called last, once modules, blend and texture are in place.
    e->Create();
  }
}

}  // namespace qvtest
