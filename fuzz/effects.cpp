// Whole particle effect files through the particle resource's reader, as the resource database
// loads them. Any input either fails to read or gives a template whose file reads again into
// one writing the same bytes; a clone of it plays a few frames with every emitter's live
// particles inside its pool, and goes with the resource, leaving no reference behind.
//
// Input: the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ClientEngine/Particles/ParticleHooks.h"
#include "ClientEngine/Particles/ParticleResource.h"
#include "ClientEngine/Particles/ParticleSystem.h"
#include "Core/Object/QvClass.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

constexpr int kModuleTypes = 19;
// Clones of templates holding more particles than this are not played: their pools alone
// would pass the fuzzer's memory limit.
constexpr uint64_t kMaxPlayedParticles = 1u << 18;

Distribution<float>* Constant(const char* szName, float v) {
  Distribution<float>* pDistri = CreateFloatDistribution(DIST_CONSTANT, szName);
  pDistri->m_Value = pDistri->m_Max = pDistri->m_Min = v;
  return pDistri;
}

template <class Fill>
Bytes EffectFile(Fill&& fill) {
  ParticleResource resource;
  fill(*resource.GetTemplate());
  return qvfuzz::Write([&](QvBinWriter& writer) { QV_ASSERT(resource.Serialize(writer)); });
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    seeds.push_back(EffectFile([](ParticleSystem&) {}));
    // Every module type, used by a sprite, a beam and a trail; the trail shares the colour.
    seeds.push_back(EffectFile([](ParticleSystem& ps) {
      for (int type = 0; type < kModuleTypes; ++type) ps.CreateModule(type);
      for (int eType : {EMMITER_SPRITE, EMMITER_BEAM, EMMITER_TRAIL}) {
        ParticleEmmiterBase* e = ps.CreateEmmiter(eType);
        e->SetSpawnRate(Constant("SpawnRate", 20.0f));
        e->SetLife(CreateFloatDistribution(DIST_UNIFORM, "Life"));
        e->GetLife()->m_Max = 1.0f;
        e->m_nLoopLimit = 2;
        e->m_fDelay = 0.1f;
        for (uint32_t i = 0; i < ps.GetModuleCount(); ++i)
          if (eType == EMMITER_SPRITE || i % 3 == 0) e->AddModule(ps.GetModule(i));
        e->Create();
      }
    }));
    // A curve-driven trail with a sprite sheet and a scrolling texture.
    seeds.push_back(EffectFile([](ParticleSystem& ps) {
      DeParticleModuleBase* pSheet = ps.CreateModule(PM_SUB_IMAGE);
      static_cast<DeEM_SubImage*>(pSheet)->SetGrid(4, 2, 0.1f);
      DeParticleModuleBase* pScroll = ps.CreateModule(PM_UV_ANIMATION);
      auto* pCurve = new DeDistributionConstCurveVec3("UV_COORD_ROTATE");
      pCurve->AddKey(0.0f, Vec3(0, 0, 0), 1);
      pCurve->AddKey(1.0f, Vec3(1, 0, 0.5f), 0);
      pScroll->SetDistri("UV_COORD_ROTATE", pCurve);
      ParticleEmmiterBase* e = ps.CreateEmmiter(EMMITER_TRAIL);
      e->SetSpawnRate(Constant("SpawnRate", 30.0f));
      e->SetLife(Constant("Life", 0.5f));
      e->m_BlendName = "AlphaBlendOneOne";
      e->m_TexturePath = "Tex\\Trail.pvr";
      e->AddModule(pSheet);
      e->AddModule(pScroll);
      e->Create();
    }));
    return seeds;
  }();
  return s_seeds;
}

void Play(ParticleResource& resource) {
  uint64_t nParticles = 0;
  const ParticleSystem* pTemplate = resource.GetTemplate();
  for (uint32_t i = 0; i < pTemplate->GetEmmiterCount(); ++i) nParticles += pTemplate->GetEmmiter(i)->GetMaxParticles();
  if (nParticles > kMaxPlayedParticles) return;
  ParticleSystem* ps = resource.CreateParticleSystem();
  QV_ASSERT(ps && resource.GetRefCount() == 1);
  ps->SetLoopCount(0);
  ps->ForcePlay();
  for (int frame = 0; frame < 6; ++frame) {
    ps->Update(0.05f);
    for (uint32_t i = 0; i < ps->GetEmmiterCount(); ++i) {
      const ParticleEmmiterBase* e = ps->GetEmmiter(i);
      const int live = e->GetActiveParticleCount();
      QV_ASSERT(live >= 0 && uint32_t(live) <= e->GetMaxParticles());
      for (int j = 0; j < live; ++j) QV_ASSERT(e->GetIndices()[j] < e->GetMaxParticles());
    }
  }
  DestroyObject(ps);
  QV_ASSERT(resource.GetRefCount() == 0);
}

void Start() {
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  EnableDeferredDestroyObject(false);
  ParticleSystem::StaticGetNativeClass();
  // No renderer: emitters are read without their materials.
  g_ParticleHooks.CreateEmmiterMaterial = nullptr;
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data, size);
  QvBinReader reader(&stream);
  ParticleResource decoded;
  if (!decoded.Serialize(reader)) return 0;
  ParticleResource fresh;
  qvfuzz::CheckReencoding(decoded, fresh);
  Play(decoded);
  return 0;
}
