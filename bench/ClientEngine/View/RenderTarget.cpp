// A frame's borrowing from the render-target pool: 100 require and recycle cycles over a fixed
// set of eight kinds of target, beside the same finds, erases and inserts on a plain multimap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/View/RenderTarget.h"
#include "Platform/Host/HeadlessGLView.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

constexpr int kCycles = 100;

struct SKind {
  unsigned short w, h;
  EFormat eFormat;
  ERenderTargetType eType;
  bool bRTT;
};
const SKind kKinds[8] = {
    {128, 96, DEFMT_A8R8G8B8, RT_RENDERTARGET, true},  {128, 96, DEFMT_A8R8G8B8, RT_RENDERTARGET, false},
    {64, 64, DEFMT_A8R8G8B8, RT_RENDERTARGET, true},   {256, 256, DEFMT_R5G6B5, RT_RENDERTARGET, false},
    {256, 256, DEFMT_D16, RT_DEPTHSTENCIL, false},     {32, 32, DEFMT_A8R8G8B8, RT_RENDERTARGET, true},
    {512, 256, DEFMT_A8R8G8B8, RT_RENDERTARGET, true}, {16, 16, DEFMT_A4R4G4B4, RT_RENDERTARGET, false},
};

void StartBackEnd() {
  static bool s_bStarted = [] {
    static HeadlessGLView s_View;
    static DisplayMode s_Mode;
    qvbench::CreateBenchView(s_View, 64, 64);
    if (!RI_Init(s_Mode)) std::exit(1);
    return true;
  }();
  (void)s_bStarted;
}

void BM_RenderTargetPool(benchmark::State& state) {
  StartBackEnd();
  // Every kind made once, so that the frames measure the pool and not GL.
  for (const SKind& k : kKinds) Renderer::RecycleRenderTarget(Renderer::RequireRenderTarget(k.w, k.h, k.eFormat, k.eType, k.bRTT));
  for (auto _ : state) {
    for (int i = 0; i < kCycles; ++i) {
      const SKind& k = kKinds[i & 7];
      QvRenderTarget* pTarget = Renderer::RequireRenderTarget(k.w, k.h, k.eFormat, k.eType, k.bRTT);
      benchmark::DoNotOptimize(pTarget);
      Renderer::RecycleRenderTarget(pTarget);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCycles);
}
BENCHMARK(BM_RenderTargetPool);

// The same traffic on a plain multimap from precomputed keys.
void BM_PlainMultimap(benchmark::State& state) {
  std::multimap<unsigned long long, void*> free;
  unsigned long long keys[8];
  int dummy[8];
  for (int i = 0; i < 8; ++i) {
    keys[i] = RenderTargetKey(kKinds[i].w, kKinds[i].h, kKinds[i].eFormat, kKinds[i].eType, kKinds[i].bRTT);
    free.emplace(keys[i], &dummy[i]);
  }
  for (auto _ : state) {
    for (int i = 0; i < kCycles; ++i) {
      auto it = free.find(keys[i & 7]);
      void* p = it->second;
      free.erase(it);
      benchmark::DoNotOptimize(p);
      free.emplace(keys[i & 7], p);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCycles);
}
BENCHMARK(BM_PlainMultimap);

}  // namespace
