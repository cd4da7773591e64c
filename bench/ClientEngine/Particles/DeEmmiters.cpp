// One update of 10,000 live sprites through a typical module stack (colour and size over life,
// velocity over life, rotation over life, each a curve), against the same arithmetic fused into
// one loop over a struct of arrays: the limit. Also the emitter's core loop with no module.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ClientEngine/Particles/DeEmmiters.h"
#include "ClientEngine/Particles/ParticleModule.h"
#include "bench/support/ParticleBenchOwner.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;
using qvbench::BenchOwner;
using qvbench::Constant;

namespace {

constexpr uint32_t kParticles = 10000;
constexpr float kDt = 1e-4f;  // short enough that no particle dies while timing

// The curves both sides evaluate: three keys over a 10 s life.
constexpr float kTimes[3] = {0.0f, 5.0f, 10.0f};
constexpr float kAlpha[3] = {1.0f, 0.5f, 0.0f};
constexpr float kRotation[3] = {0.0f, 3.0f, 6.0f};
const Vec3 kSize[3] = {{0, 0, 0}, {1, 1, 1}, {-1, -1, -1}};
const Vec3 kVelocity[3] = {{0, 0, 0}, {0, 2, 0}, {0, 4, 1}};

template <class T>
Distribution<T>* Curve(const T* values) {
  auto* curve = new DeDistributionConstCurve<T>("Curve");
  for (int i = 0; i < 3; ++i) curve->AddKey(kTimes[i], values[i]);
  return curve;
}

struct Fixture {
  explicit Fixture(bool modules) : sprite(&owner, 0.0f, 1e9f, false, false) {
    sprite.SetSpawnRate(Constant(1e9f));
    sprite.SetLife(Constant(1e6f));
    sprite.m_nMaxParticleLimit = kParticles;
    sprite.m_nParentAffection = EPA_IGNORE;
    sprite.Create();
    if (modules) {
      auto* color = new DeEM_ColorOverLife;
      color->SetDistri("Alpha", Curve(kAlpha));
      auto* size = new DeEM_SizeOverLife;
      size->SetDistri("SizeOverLife", Curve(kSize));
      auto* velocity = new DeEM_VelocityOverLife;
      velocity->SetDistri("VelocityOverLife", Curve(kVelocity));
      auto* rotation = new DeEM_RotationOverLife;
      rotation->SetDistri("RotationOverLife", Curve(kRotation));
      sprite.AddModule(color);
      sprite.AddModule(size);
      sprite.AddModule(velocity);
      sprite.AddModule(rotation);
    }
    sprite.Update(0.01f);  // every particle born at once
    sprite.m_bSpawnEnabled = false;
  }
  BenchOwner owner;
  DeEmmiterSprite sprite;
};

void Run(benchmark::State& state, bool modules) {
  Fixture f(modules);
  if (f.sprite.GetActiveParticleCount() != int(kParticles)) state.SkipWithError("pool not full");
  for (auto _ : state) {
    f.sprite.Update(kDt);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_SpriteUpdateModuleStack(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_SpriteUpdateModuleStack);

void BM_SpriteUpdateNoModules(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_SpriteUpdateNoModules);

// The limit: the same ageing, curves, colour, size, velocity, rotation and motion, fused.
struct Soa {
  std::vector<float> life, total, rot;
  std::vector<Vec3> vel, initVel, acc, pos, prev, size, initSize;
  std::vector<Color> color, initColor;
};

template <class T>
T Eval(const T* values, float x) {
  int i = 0;
  while (i < 3 && kTimes[i] < x) ++i;
  if (i == 3) i = 2;
  const int j = i > 1 ? i : 1;
  return Lerp(values[j - 1], values[j], (x - kTimes[j - 1]) / (kTimes[j] - kTimes[j - 1]));
}

void BM_SpriteUpdateModuleStackBaseline(benchmark::State& state) {
  Soa s;
  s.life.assign(kParticles, 1e6f);
  s.total.assign(kParticles, 1e6f);
  s.rot.assign(kParticles, 0.0f);
  for (auto* v : {&s.vel, &s.initVel, &s.acc, &s.pos, &s.prev, &s.size, &s.initSize}) v->assign(kParticles, Vec3(1, 1, 1));
  s.color.assign(kParticles, Color::White);
  s.initColor.assign(kParticles, Color::White);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kParticles; ++i) {
      s.prev[i] = s.pos[i];
      s.life[i] -= kDt;
      const float age = s.total[i] - s.life[i];
      const Vec3 rgb(1.0f, 1.0f, 1.0f);
      s.color[i] = Color(s.initColor[i].r * rgb.x, s.initColor[i].g * rgb.y, s.initColor[i].b * rgb.z,
                         s.initColor[i].a * Eval(kAlpha, age));
      Vec3 size = s.initSize[i] + Eval(kSize, age);
      if (size.x <= 0.0f) size.x = 0.0f;
      if (size.y <= 0.0f) size.y = 0.0f;
      if (size.z <= 0.0f) size.z = 0.0f;
      s.size[i] = size;
      s.vel[i] = s.initVel[i] + Eval(kVelocity, age);
      s.rot[i] = Eval(kRotation, age);
      s.vel[i] += s.acc[i] * kDt;
      s.pos[i] += s.vel[i] * kDt;
    }
    benchmark::DoNotOptimize(s.pos.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_SpriteUpdateModuleStackBaseline);

// A trail of the largest pool turned over whole in every update: each node dies and its index
// is born again, so the order array loses and takes in 65,536 nodes at once.
void BM_TrailTurnover(benchmark::State& state) {
  BenchOwner owner;
  DeEmmiterTrail trail(&owner, 0.0f, 1e9f, false, false);
  trail.SetSpawnRate(Constant(1e9f));
  trail.SetLife(Constant(1e-3f));
  trail.m_nMaxParticleLimit = kMaxEmmiterCapacity;
  trail.m_nParentAffection = EPA_IGNORE;
  trail.Create();
  trail.Update(1e-3f);
  if (trail.GetNodeCount() != int(kMaxEmmiterCapacity)) state.SkipWithError("trail not full");
  for (auto _ : state) {
    trail.Update(1e-3f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMaxEmmiterCapacity);
}
BENCHMARK(BM_TrailTurnover);

// The limit: the same ageing, rebirth and follow points, the order written newest first.
void BM_TrailTurnoverBaseline(benchmark::State& state) {
  std::vector<float> life(kMaxEmmiterCapacity, 1e-3f);
  std::vector<uint16_t> order(kMaxEmmiterCapacity);
  std::vector<Vec3> follow(2 * kMaxEmmiterCapacity);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kMaxEmmiterCapacity; ++i) {
      life[i] -= 1e-3f;
      if (life[i] > 0.0f) continue;
      life[i] = 1e-3f;
      order[kMaxEmmiterCapacity - 1 - i] = uint16_t(i);
      follow[2 * i] = follow[2 * i + 1] = Vec3::ZERO;
    }
    benchmark::DoNotOptimize(order.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMaxEmmiterCapacity);
}
BENCHMARK(BM_TrailTurnoverBaseline);

QV_BENCH_PAIR(BM_SpriteUpdateModuleStack, BM_SpriteUpdateModuleStackBaseline);
QV_BENCH_PAIR(BM_TrailTurnover, BM_TrailTurnoverBaseline);

}  // namespace
