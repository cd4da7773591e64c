// 1,000 launches of a three-emitter effect through the manager's pool (each launch finds the
// finished instance of the one before it), against 1,000 fresh clones of the same resource,
// which copy every emitter, module and distribution. Both finish the system they made, so the
// pool side measures launch, stop and pooling, and the clone side clone and destruction.
#include <benchmark/benchmark.h>

#include "ClientEngine/Particles/ParticleManager.h"
#include "bench/support/ParticleBenchOwner.h"
#include "bench/support/ParticleBenchScene.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

constexpr int kLaunches = 1000;

ParticleResource* Effect() {
  static ParticleResource* s_pResource = [] {
    qvbench::SParticleScene& s = qvbench::ParticleScene();
    qvbench::WriteBenchEffect(s, "Three.prt", [](ParticleSystem& ps) {
      DeParticleModuleBase* apModules[] = {ps.CreateModule(PM_INIT_COLOR), ps.CreateModule(PM_INIT_SIZE),
                                           ps.CreateModule(PM_INIT_VELOCITY), ps.CreateModule(PM_COLOR_OVER_LIFE)};
      for (int eType : {EMMITER_SPRITE, EMMITER_SPRITE, EMMITER_TRAIL}) {
        ParticleEmmiterBase* e = ps.CreateEmmiter(eType);
        e->SetSpawnRate(qvbench::Constant(50.0f));
        e->SetLife(qvbench::Constant(1.0f));
        e->m_nMaxParticleLimit = 100;
        e->m_BlendName = "AlphaBlendSrcInvSrc";
        e->m_TexturePath = "White.pvr";
        for (DeParticleModuleBase* m : apModules) e->AddModule(m);
        e->Create();
      }
    });
    ParticleResource* pResource = nullptr;
    if (!ResourceDatabase::LoadParticle("Three.prt", pResource)) std::exit(1);
    return pResource;
  }();
  return s_pResource;
}

void BM_LaunchFromPool(benchmark::State& state) {
  Effect();
  ParticleManager* pManager = ParticleManager::GetIns();
  for (auto _ : state) {
    for (int i = 0; i < kLaunches; ++i) {
      ParticleSystem* ps = pManager->LaunchParticle("Three.prt", QuatTransform::Identity, nullptr);
      ps->SetPlayState(AS_STOP, true);
    }
  }
  if (pManager->GetAllParticles().size() != 1) state.SkipWithError("the pool did not serve the launches");
  state.SetItemsProcessed(state.iterations() * kLaunches);
}
BENCHMARK(BM_LaunchFromPool)->Unit(benchmark::kMicrosecond);

void BM_FreshClone(benchmark::State& state) {
  ParticleResource* pResource = Effect();
  for (auto _ : state) {
    for (int i = 0; i < kLaunches; ++i) {
      ParticleSystem* ps = pResource->CreateParticleSystem();
      ps->ForcePlay();
      DestroyObject(ps);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLaunches);
}
BENCHMARK(BM_FreshClone)->Unit(benchmark::kMicrosecond);

QV_BENCH_PAIR(BM_LaunchFromPool, BM_FreshClone);

}  // namespace
