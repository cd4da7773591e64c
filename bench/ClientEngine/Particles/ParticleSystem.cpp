// A frame of 50 effects of 200 live sprites each: every system ticked (a fixed-step update, the
// world bounds, its vertices written and one command per view) and the frame rendered, against
// the same quads written into one buffer and drawn straight through the back end with the same
// shader, 50 draws. Both sides end with glFinish, so the GPU's share counts the same.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Mesh/InputLayout.h"
#include "ClientEngine/Particles/ParticleRender.h"
#include "ClientEngine/Text/ScreenQuads.h"
#include "Core/App/QvMainLoop.h"
#include "bench/support/ParticleBenchOwner.h"
#include "bench/support/ParticleBenchScene.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

constexpr int kEffects = 50;
constexpr uint32_t kParticles = 200;

struct SEffects {
  std::vector<ParticleSystem*> vSystems;
};

SEffects& Effects() {
  static SEffects* s_pEffects = [] {
    qvbench::SParticleScene& s = qvbench::ParticleScene();
    qvbench::WriteBenchEffect(s, "Frame.prt", [](ParticleSystem& ps) {
      DeParticleModuleBase* pPlace = ps.CreateModule(PM_INIT_LOCATION);
      auto* pSpread = new DeDistributionUniformVec3("StartLocaltion");
      pSpread->m_Min = Vec3(-1.2f, -0.9f, 0.0f);
      pSpread->m_Max = Vec3(1.2f, 0.9f, 0.0f);
      pPlace->SetDistri("StartLocaltion", pSpread);
      DeParticleModuleBase* pSize = ps.CreateModule(PM_INIT_SIZE);
      auto* pSmall = new DeDistributionConstVec3("StartSize");
      pSmall->m_Value = Vec3(0.05f, 0.05f, 0.05f);
      pSize->SetDistri("StartSize", pSmall);
      ParticleEmmiterBase* e = ps.CreateEmmiter(EMMITER_SPRITE);
      e->SetSpawnRate(qvbench::Constant(1e6f));
      e->SetLife(qvbench::Constant(1e6f));
      e->m_fMaxDuration = 1e6f;
      e->m_nMaxParticleLimit = kParticles;
      e->m_BlendName = "AlphaBlendSrcOne";
      e->m_TexturePath = "White.pvr";
      e->AddModule(pPlace);
      e->AddModule(pSize);
      e->Create();
    });
    // Shared buffers for the whole frame's sprites: the renderer's default holds 2,000.
    if (!InitParticleRender(kEffects * int(kParticles), 2000)) std::exit(1);
    auto* p = new SEffects;
    ParticleResource* pResource = nullptr;
    if (!ResourceDatabase::LoadParticle("Frame.prt", pResource)) std::exit(1);
    for (int i = 0; i < kEffects; ++i) {
      ParticleSystem* ps = pResource->CreateParticleSystem();
      ps->SetPlayState(AS_PLAY, true);
      ps->Update(0.01f);
      if (uint32_t(ps->GetEmmiter(0u)->GetActiveParticleCount()) != kParticles) std::exit(1);
      p->vSystems.push_back(ps);
    }
    return p;
  }();
  return *s_pEffects;
}

void BM_ParticleSystemFrame(benchmark::State& state) {
  SEffects& fx = Effects();
  g_dDeltaTime = 1.0 / 60.0;
  for (auto _ : state) {
    for (ParticleSystem* ps : fx.vSystems) ps->Tick();
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kEffects * kParticles);
}
BENCHMARK(BM_ParticleSystemFrame)->Unit(benchmark::kMicrosecond);

// The floor: the drawable cleared, the quads' vertices written from plain arrays into one
// buffer, one upload, the shader applied once and 50 indexed draws.
void BM_DirectQuadsFrame(benchmark::State& state) {
  SEffects& fx = Effects();
  // Run one engine frame first, so the frame globals the shader reads are the view's.
  for (ParticleSystem* ps : fx.vSystems) ps->Tick();
  Renderer::IssueRendering();
  Renderer::WaitRenderComplete();
  std::vector<Vec3> vPositions;
  for (ParticleSystem* ps : fx.vSystems) {
    const ParticleEmmiterBase* e = ps->GetEmmiter(0u);
    for (int i = 0; i < e->GetActiveParticleCount(); ++i) vPositions.push_back(e->GetLiveParticle(i).vPosition);
  }
  std::vector<SpriteVertex> vVertices(4 * vPositions.size());
  Shader* pShader = fx.vSystems[0]->GetEmmiter(0u)->GetMaterial();
  SDrawCall call;
  call.nVertexBuffer = g_pParticleVBO->m_nHandle;
  call.nIndexBuffer = g_pFontIBO->m_nHandle;
  call.nInputLayout = g_pParticleIL->GetHandle();
  call.numPrimitive = 2 * kParticles;
  call.numIndices = 6 * kParticles;
  static const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (auto _ : state) {
    RI_SetViewPort(0, 0, qvbench::kViewWidth, qvbench::kViewHeight);
    RI_Clear(CF_COLOR | CF_DEPTH);
    SpriteVertex* pOut = vVertices.data();
    for (const Vec3& v : vPositions) {
      for (int k = 0; k < 4; ++k, ++pOut) {
        *pOut = SpriteVertex{v.x, v.y, v.z, float(k), v, Vec3(0.05f, 0.05f, 0.05f), 0.0f, 0xFFFFFFFFu,
                             kCornerUV[k][0], kCornerUV[k][1]};
      }
    }
    glBindBuffer(GL_ARRAY_BUFFER, call.nVertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vVertices.size() * sizeof(SpriteVertex)), vVertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    pShader->ApplyNoBatchParameters();
    for (int i = 0; i < kEffects; ++i) {
      call.nVertexOffset = uint32_t(i) * 4 * kParticles;
      call.nIndexOffset = uint32_t(i) * 6 * kParticles;
      pShader->CommitBatchParameters();
      RI_DrawBatch(call);
    }
    pShader->Cancel();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kEffects * kParticles);
}
BENCHMARK(BM_DirectQuadsFrame)->Unit(benchmark::kMicrosecond);

QV_BENCH_PAIR(BM_ParticleSystemFrame, BM_DirectQuadsFrame);

}  // namespace
