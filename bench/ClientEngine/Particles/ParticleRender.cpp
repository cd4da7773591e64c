// The vertices of 2,000 live sprites (448,000 bytes, the shared buffer's default capacity)
// written by the emitter, against a memcpy of the same bytes: the floor of any vertex writer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ClientEngine/Particles/DeEmmiters.h"
#include "ClientEngine/Particles/ParticleRender.h"
#include "bench/support/ParticleBenchOwner.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

// Fills an emitter once, then times writing its vertices again and again into the same array. The
// emitter is not updated inside the loop, so each pass writes from the same particles. The floor
// copies as many bytes between two arrays, and both sides report bytes per second.
constexpr uint32_t kSprites = 2000;

void BM_SpriteRenderContent(benchmark::State& state) {
  qvbench::BenchOwner owner;
  DeEmmiterSprite sprite(&owner, 0.0f, 3.0f, false, false);
  // At this rate the 0.01 s update calls for ten million births, far above the limit of 2,000, and
  // the long life keeps them alive. The count check below confirms a full pool.
  sprite.SetSpawnRate(qvbench::Constant(1e9f));
  sprite.SetLife(qvbench::Constant(1e6f));
  sprite.m_nMaxParticleLimit = kSprites;
  sprite.Create();
  sprite.SetPlayState(AS_PLAY);
  sprite.Update(0.01f);
  if (sprite.GetActiveParticleCount() != int(kSprites)) state.SkipWithError("pool not full");
  // Four corners per sprite, allocated outside the timed loop.
  std::vector<SpriteVertex> vertices(4 * kSprites);
  for (auto _ : state) {
    benchmark::DoNotOptimize(UpdateRenderContent(sprite, 1.0f, vertices.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSprites * kSpriteBytes);
}
BENCHMARK(BM_SpriteRenderContent);

void BM_SpriteRenderContentBaseline(benchmark::State& state) {
  // Both arrays are filled here, so their memory has already been touched when timing starts.
  std::vector<unsigned char> src(kSprites * kSpriteBytes, 1), dst(kSprites * kSpriteBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), dst.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSprites * kSpriteBytes);
}
BENCHMARK(BM_SpriteRenderContentBaseline);

QV_BENCH_PAIR(BM_SpriteRenderContent, BM_SpriteRenderContentBaseline);

}  // namespace
