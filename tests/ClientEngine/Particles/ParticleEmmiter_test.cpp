/*
 * Runs particle emitters through spawning, ageing, looping, movement, copying and storage, and
 * checks the fixed-step loop that drives them. A test sets an emitter's distributions and limits,
 * calls Create to size its pool, adds modules, and then calls Update with time steps whose results
 * can be worked out by hand. The test owner supplies the world transform, the LOD distances and
 * the module list, and counts the modules given back to it. Record builds emitter records byte by
 * byte for the reading tests. Two things are shared between tests: the C random generator and the
 * material hook.
 */
#include "ClientEngine/Particles/ParticleEmmiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClientEngine/Particles/DeEmmiters.h"
#include "ClientEngine/Particles/ParticleHooks.h"
#include "ClientEngine/Particles/ParticleStep.h"
#include "support/ParticleTestKit.h"

using namespace nsQV;

namespace {

// Rotated values pass through the square root of 0.5 and cannot be compared exactly.
constexpr float kTol = 1e-5f;

void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, kTol) << what;
  EXPECT_NEAR(a.y, b.y, kTol) << what;
  EXPECT_NEAR(a.z, b.z, kTol) << what;
}

// A sprite of constant rate and life, created and playing.
std::unique_ptr<DeEmmiterSprite> Sprite(TestParticleOwner& owner, float rate, float life,
                                        uint32_t limit = 100) {
  // The duration range is 0 to 3 seconds, not random. The limit has to be set before Create, which
  // uses it to size the pool.
  auto e = std::make_unique<DeEmmiterSprite>(&owner, 0.0f, 3.0f, false, false);
  e->SetSpawnRate(ConstFloat(rate, "SpawnRate"));
  e->SetLife(ConstFloat(life, "Life"));
  e->m_nMaxParticleLimit = limit;
  e->Create();
  e->SetPlayState(AS_PLAY);
  return e;
}

// The owner creates and lists the module; the emitter takes a counted reference to it, so the
// returned pointer stays valid while the emitter holds it.
template <class M>
M* Add(TestParticleOwner& owner, ParticleEmmiterBase& e) {
  M* m = owner.New<M>();
  e.AddModule(m);
  return m;
}

const Quat kQuarterTurnY(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));  // x -> -z

struct Probe : QvRefObject {};

}  // namespace

// Capacity is min(limit, rate x life x 5 + 1): 10 x 1 gives 51, and 0 x 5 gives 1. NaN and
// negative results give 0, and an infinite product gives the limit. Indices are 16 bits wide, so
// 65536 is the ceiling; the last row asks for 1,000,000 after its own limit and is cut with a log
// line.
TEST(ParticleEmmiter, CapacityComesFromRateLifeAndPlayNum) {
  TestParticleOwner owner;
  const float nan = std::nanf("");
  struct Row {
    float rate, life;
    uint32_t limit, expected;
    bool logs;
  } rows[] = {
      {10, 1, 100, 51, false},       {10, 1, 20, 20, false},     {0, 5, 100, 1, false},
      {nan, 1, 100, 0, false},       {-3, 1, 100, 0, false},     {10, -1, 100, 0, false},
      {1e30f, 1e30f, 100, 100, false}, {1e6f, 10, 1000000, 65536, true},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStdout();
    auto e = Sprite(owner, row.rate, row.life, row.limit);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(e->GetMaxParticles(), row.expected) << row.rate << " x " << row.life;
    EXPECT_EQ(!log.empty(), row.logs) << log;
    if (row.logs) {
      EXPECT_EQ(log, "[ClientError] Emmiter [ParticleEmmiter] asks for more than 65536 particles\n");
    }
    // The pool starts as the identity order, and later updates only permute it.
    for (uint32_t i = 0; i < e->GetMaxParticles(); ++i) ASSERT_EQ(e->GetIndices()[i], i);
  }
  // Constants made in code have no bounds: the default rate and life give one particle.
  DeEmmiterSprite plain(&owner, 0.0f, 3.0f, false, false);
  plain.Create();
  EXPECT_EQ(plain.GetMaxParticles(), 1u);
  EXPECT_EQ(plain.GetSpawnRate()->Evaluate(0), 1.0f);
  EXPECT_EQ(plain.GetLife()->m_strName, "Life");
}

// At 30 per second a step of 1/60 adds 0.5. A positive accumulator spawns its whole part plus one:
// 0.5 spawns one and leaves -0.5, the next step brings it to 0, which spawns nothing, and then it
// is 0.5 again.
TEST(ParticleEmmiter, AccumulatorSpawnsOnTheSpecifiedUpdates) {
  TestParticleOwner owner;
  auto e = Sprite(owner, 30.0f, 10.0f);
  std::vector<int> spawned;
  for (int k = 0; k < 6; ++k) {
    const int before = e->GetActiveParticleCount();
    e->Update(1.0f / 60.0f);
    spawned.push_back(e->GetActiveParticleCount() - before);
  }
  // The first particle is spawned already aged by (-0.5 + 1) / 30 = 1/60 of a second. The offset
  // shortens fLife only; fTotalLife keeps the full 10.
  EXPECT_EQ(spawned, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  // All of one update share one age offset: (accumulator + 1) / rate.
  EXPECT_FLOAT_EQ(e->GetLiveParticle(0).fTotalLife, 10.0f);

  auto none = Sprite(owner, 0.0f, 10.0f);
  for (int k = 0; k < 10; ++k) none->Update(0.1f);
  EXPECT_EQ(none->GetActiveParticleCount(), 0);

  // An integral accumulator takes one particle more: 1.0 gives two and leaves -1.
  auto whole = Sprite(owner, 10.0f, 10.0f);
  whole->Update(0.1f);
  EXPECT_EQ(whole->GetActiveParticleCount(), 2);
  EXPECT_FLOAT_EQ(whole->m_fSpawnAccumulator, -1.0f);

  // A debt larger than any count fills the pool and leaves the conversion defined.
  auto flood = Sprite(owner, 1e30f, 1.0f, 40);
  flood->Update(1.0f);
  EXPECT_EQ(flood->GetActiveParticleCount(), 40);
}

// LOD falls linearly in the squared distance, from 1 at 10² = 100 to 0 at 20² = 400: at 250 it is
// (400 - 250) / 300 = 0.5. A beam stays at 1 whatever the distance.
TEST(ParticleEmmiter, LevelOfDetailScalesOnlyBusyRates) {
  TestParticleOwner owner;
  owner.autoLod = true;
  owner.lodMin = 10.0f;
  owner.lodMax = 20.0f;
  struct Row {
    float d2, lod;
  } rows[] = {{50, 1.0f}, {100, 1.0f}, {250, 0.5f}, {400, 0.0f}, {401, 0.0f}};
  DeEmmiterSprite sprite(&owner, 0.0f, 3.0f, false, false);
  DeEmmiterBeam beam(&owner, 0.0f, 3.0f, false, false);
  for (const Row& row : rows) {
    owner.distanceSquare = row.d2;
    sprite.CalculateCurrentLod();
    beam.CalculateCurrentLod();
    EXPECT_NEAR(sprite.m_fLod, row.lod, kTol) << row.d2;
    EXPECT_EQ(beam.m_fLod, 1.0f);
  }
  owner.distanceSquare = 1000.0f;  // LOD 0
  auto busy = Sprite(owner, 30.0f, 1.0f);
  // At LOD 0 this low rate still spawns. Its one particle starts with 0.5 - 0.1 of life and has
  // 0.2 left after the third update.
  auto sparse = Sprite(owner, 1.0f, 0.5f);
  for (int k = 0; k < 3; ++k) {
    busy->m_fLod = 1.0f;  // a LOD set from outside lasts only until the next update
    busy->Update(0.1f);
    sparse->Update(0.1f);
  }
  EXPECT_EQ(busy->GetActiveParticleCount(), 0);
  EXPECT_EQ(sparse->GetActiveParticleCount(), 1);
}

TEST(ParticleEmmiter, LoopsDelaysAndLimits) {
  // dt 0.25, rate 100 and life 0.1: an update spawns exactly when it may, and its particles die
  // at the next one.
  struct Row {
    const char* what;
    float delay, duration;
    bool firstOnly;
    uint32_t limit;
    const char* spawns;  // per update: s spawned, . not
    std::vector<int> loopEnds;
    int stopAt;  // 0: never
  } rows[] = {
      {"endless", 0.0f, 1.0f, false, 0, "ssssssssssss", {5, 10}, 0},
      {"delay every loop", 0.5f, 0.5f, false, 0, ".ssss.ssss.s", {5, 10}, 0},
      {"delay first loop only", 0.5f, 0.5f, true, 0, ".ssssssssss", {5, 8, 11}, 0},
      {"two loops then stop", 0.0f, 0.5f, false, 2, "sssss..", {3, 6}, 7},
  };
  // A loop ends on the update whose time goes past delay plus duration, not on reaching it, and
  // the time then restarts at 0. With a duration of 1 the fourth update stands at exactly 1.0 and
  // the fifth ends the loop. With the delay in the first loop only, that loop takes five updates
  // and later ones three.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestParticleOwner owner;
    auto e = Sprite(owner, 100.0f, 0.1f);
    e->m_fDelay = row.delay;
    e->m_fMaxDuration = row.duration;
    e->m_bDelayFirstLoopOnly = row.firstOnly;
    e->m_nLoopLimit = row.limit;
    // Create has already run with other durations, so Reset starts the emitter again under the
    // row's settings.
    e->Reset();
    std::string spawns;
    std::vector<int> loopEnds;
    int stopAt = 0;
    for (int k = 1; k <= int(std::string(row.spawns).size()); ++k) {
      // The loop count is taken before the update, because the update that stops the emitter also
      // sets it back to 0.
      const uint32_t loops = e->m_nLoops;
      e->Update(0.25f);
      spawns += e->GetActiveParticleCount() > 0 ? 's' : '.';
      if (e->m_nLoops == loops + 1) loopEnds.push_back(k);
      if (!stopAt && e->GetPlayState() == AS_STOP) {
        stopAt = k;
        EXPECT_EQ(e->m_nLoops, 0u);  // stopped and reset
        EXPECT_EQ(e->m_fLoopTime, 0.0f);
      }
    }
    EXPECT_EQ(spawns, row.spawns);
    EXPECT_EQ(loopEnds, row.loopEnds);
    EXPECT_EQ(stopAt, row.stopAt);
  }
}

// At rate 4 a step of 0.125 adds 0.5, so particles are born at updates 1, 3, 5 and 7. Each starts
// with 0.3 - 0.125 = 0.175 of life, has 0.05 left one update later, and dies as the next one is
// born.
TEST(ParticleEmmiter, FixedSeedGivesTheSameParticlesOverALoop) {
  TestParticleOwner owner;
  auto e = Sprite(owner, 4.0f, 0.3f);
  e->m_fMaxDuration = 1.0f;
  e->m_nLoopLimit = 1;
  e->Reset();
  auto* sphere = Add<DeEM_EmmitSphere>(owner, *e);
  sphere->SetDistri("EMMIT_RADIUS", ConstFloat(1.0f));
  std::srand(5);
  std::vector<Vec3> expected;
  // Each birth takes two draws, the first for the angle over a full turn and the second for the
  // angle over half a turn. One more rand call anywhere in the update would shift the later
  // positions.
  for (int i = 0; i < 4; ++i) {
    const int r1 = std::rand(), r2 = std::rand();
    const float t = float(r1 % 1000) * kPiF * 0.002f, f = float(r2 % 1000) * kPiF * 0.001f;
    expected.push_back(Vec3(std::sin(t) * std::sin(f), std::sin(t) * std::cos(f), std::cos(t)));
  }
  // Seeded again after the expected positions are drawn, so the emitter sees the same sequence
  // from its first birth.
  std::srand(5);
  std::vector<int> counts;
  size_t next = 0;
  for (int k = 1; k <= 10; ++k) {
    e->Update(0.125f);
    counts.push_back(e->GetActiveParticleCount());
    if (k % 2 == 1 && k < 9) {
      ASSERT_EQ(e->GetActiveParticleCount(), 1);
      ExpectNear(e->GetLiveParticle(0).vPosition, expected[next++], "spawn position");
      EXPECT_FLOAT_EQ(e->GetLiveParticle(0).fLife, 0.175f);
    }
  }
  // Update 9 stands at 1.125, past the duration of 1, so nothing is born as the last particle
  // dies. The emitter has stopped by the end of the tenth update.
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(next, expected.size());
  EXPECT_EQ(e->GetPlayState(), AS_STOP);
}

// Steps of 0.25 and a life of 0.5 are exact in binary, so the life reaches 0 without rounding
// error, and 0 counts as dead.
TEST(ParticleEmmiter, ParticleDiesWhenItsLifeReachesExactlyZero) {
  TestParticleOwner owner;
  auto e = Sprite(owner, 4.0f, 0.5f);
  e->Update(0.25f);  // accumulator 1.0: two particles, offset 0
  ASSERT_EQ(e->GetActiveParticleCount(), 2);
  EXPECT_EQ(e->GetLiveParticle(0).fLife, 0.5f);
  // Without new births the count can fall only through deaths.
  e->m_bSpawnEnabled = false;
  e->Update(0.25f);
  EXPECT_EQ(e->GetActiveParticleCount(), 2);
  e->Update(0.25f);
  EXPECT_EQ(e->GetActiveParticleCount(), 0);
}

// Velocity is advanced first and position moves with the new velocity. A birth offset of 0.5 gives
// y velocity -10 x 0.5 = -5 and y position -5 x 0.5 = -2.5. The second step reaches -10 and -2.5 -
// 5 = -7.5.
TEST(ParticleEmmiter, SpritesMoveRotateAndSkipDisabledModules) {
  TestParticleOwner owner;
  auto e = Sprite(owner, 1.0f, 10.0f);
  e->m_nParentAffection = EPA_IGNORE;
  Add<DeEM_InitVelocity>(owner, *e)->SetDistri("StartVelocity", ConstVec3(Vec3(1, 0, 0)));
  Add<DeEM_InitAcceleration>(owner, *e)->SetDistri("Acceleration", ConstVec3(Vec3(0, -10, 0)));
  Add<DeEM_InitRotateSpeed>(owner, *e)->SetDistri("RotateSpeed", ConstFloat(2.0f));
  auto* red = Add<DeEM_InitColor>(owner, *e);
  red->SetDistri("RGBColor", ConstVec3(Vec3(1, 0, 0)));
  red->Enable(false);
  // The z of 3 is added on top of the motion and does not pile up: it is still 3 after the second
  // update.
  Add<DeEM_LocationOverLife>(owner, *e)->SetDistri("LocationOverLife", ConstVec3(Vec3(0, 0, 3)));
  e->Update(0.5f);
  ASSERT_EQ(e->GetActiveParticleCount(), 1);
  // This reference can be kept across the next update because that brings the accumulator to 0 and
  // spawns nothing, so the pool keeps its one live particle.
  const ParticleData& p = e->GetLiveParticle(0);
  EXPECT_EQ(p.vVelocity, Vec3(1, -5, 0));
  EXPECT_EQ(p.vPosition, Vec3(0.5f, -2.5f, 3));
  EXPECT_EQ(p.fRotation, 1.0f);
  EXPECT_EQ(p.cColor, Color::White);
  e->Update(0.5f);
  EXPECT_EQ(p.vPrevPosition, Vec3(0.5f, -2.5f, 3));
  EXPECT_EQ(p.vPosition, Vec3(1.0f, -7.5f, 3));
  EXPECT_EQ(p.fRotation, 2.0f);
}

// The quarter turn takes the local point (1, 0, 0) to (0, 0, -1), and the translation brings it to
// (0, 0, 4). Moving the system 10 along x afterwards shifts only the particle with the "always"
// flag.
TEST(ParticleEmmiter, ParentAffection) {
  struct Row {
    const char* what;
    int affection;
    Vec3 spawned, afterMove;
  } rows[] = {
      {"placed once in world space", EPA_PARTICLE_POSITION_ON_INIT, Vec3(0, 0, 4), Vec3(0, 0, 4)},
      {"dragged with the system", EPA_PARTICLE_POSITION_ALWAYS, Vec3(0, 0, 4), Vec3(10, 0, 4)},
      {"only turned", EPA_EMMITER_POSITION_ON_INIT, Vec3(0, 0, -1), Vec3(0, 0, -1)},
      {"ignoring the system", EPA_IGNORE, Vec3(1, 0, 0), Vec3(1, 0, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestParticleOwner owner;
    owner.world.rotate = kQuarterTurnY;
    owner.world.trans = Vec3(0, 0, 5);
    auto e = Sprite(owner, 1.0f, 10.0f);
    e->m_nParentAffection = row.affection;
    Add<DeEM_InitLocation>(owner, *e)->SetDistri("StartLocaltion", ConstVec3(Vec3(1, 0, 0)));
    e->Update(0.01f);
    ASSERT_EQ(e->GetActiveParticleCount(), 1);
    ExpectNear(e->GetLiveParticle(0).vPosition, row.spawned, "at spawn");
    owner.world.trans = Vec3(10, 0, 5);
    e->Update(0.01f);
    ExpectNear(e->GetLiveParticle(0).vPosition, row.afterMove, "after the system moved");
  }

  TestParticleOwner owner;
  owner.world.rotate = kQuarterTurnY;
  auto e = Sprite(owner, 1.0f, 10.0f);
  // Affections are flags and can be combined. With neither position flag set, only the two
  // directions are turned.
  e->m_nParentAffection = EPA_PARTICLE_SPEED_ON_INIT | EPA_PARTICLE_ACCELERATION_ON_INIT;
  Add<DeEM_InitVelocity>(owner, *e)->SetDistri("StartVelocity", ConstVec3(Vec3(1, 0, 0)));
  Add<DeEM_InitAcceleration>(owner, *e)->SetDistri("Acceleration", ConstVec3(Vec3(2, 0, 0)));
  e->Update(0.5f);
  const ParticleData& p = e->GetLiveParticle(0);
  ExpectNear(p.vInitVelocity, Vec3(0, 0, -1), "initial velocity turned");
  ExpectNear(p.vAcceleration, Vec3(0, 0, -2), "acceleration turned");
  // The current velocity was copied before the turn: it keeps (1, 0, 0) and then accelerates.
  ExpectNear(p.vVelocity, Vec3(1, 0, -1), "velocity");
}

// A module starts with a count of 0 and gains one for each place it holds in an emitter's lists,
// not one for each emitter. The owner destroys it when an emitter gives up the last of these.
TEST(ParticleEmmiter, ModuleReferencesAreCountedAndGiveBackTheLast) {
  TestParticleOwner owner;
  DeParticleModuleBase* shared = owner.NewModule(PM_COLOR_OVER_LIFE);
  DeParticleModuleBase* spare = owner.NewModule(PM_INIT_SIZE);
  auto a = Sprite(owner, 1.0f, 1.0f);
  auto b = Sprite(owner, 1.0f, 1.0f);
  a->AddModule(shared);
  a->AddModule(shared);  // runs twice per update
  b->AddModule(shared);
  a->AddModule(nullptr);
  EXPECT_EQ(shared->GetRefCount(), 3);
  EXPECT_EQ(a->GetUpdateModules().Num(), 2u);
  a->DelModule(shared);
  EXPECT_EQ(shared->GetRefCount(), 2);
  EXPECT_EQ(a->GetUpdateModules().Num(), 1u);
  // A module the emitter does not hold is left alone, whatever its count.
  b->DelModule(spare);
  b->DelModule(nullptr);
  EXPECT_EQ(spare->GetRefCount(), 0);
  // Destroying an emitter gives back its references one by one; the module survives because the
  // other emitter still holds it.
  a.reset();
  EXPECT_EQ(shared->GetRefCount(), 1);
  EXPECT_EQ(owner.destroyed, 0);
  b.reset();
  EXPECT_EQ(owner.destroyed, 1);
  EXPECT_EQ(owner.modules, (std::vector<DeParticleModuleBase*>{spare}));

  auto c = Sprite(owner, 1.0f, 1.0f);
  c->AddModule(spare);
  c->DelModule(spare);  // the last emitter reference: back to the owner
  EXPECT_EQ(owner.destroyed, 2);
  EXPECT_TRUE(owner.modules.empty());
}

// The count leaves out the creator's own reference: a new object stands at 0 and is alive. That is
// why the stack object below may return to 0 without being deleted, and why the test ends with two
// releases.
TEST(ParticleEmmiter, MaterialIsOneCountedReference) {
  TestParticleOwner owner;
  auto* material = new Probe;
  material->AddRef();  // the test's own
  {
    auto e = Sprite(owner, 1.0f, 1.0f);
    e->SetMaterial(material);
    // Setting the same material again must leave the count at 2, with neither a second reference
    // nor a lost one.
    e->SetMaterial(material);
    EXPECT_EQ(material->GetRefCount(), 2);
    EXPECT_EQ(e->GetMaterial<QvRefObject>(), material);
    DeEmmiterSprite copy(*e);
    EXPECT_EQ(material->GetRefCount(), 3);
    Probe other;
    copy.SetMaterial(&other);
    EXPECT_EQ(material->GetRefCount(), 2);
    EXPECT_EQ(other.GetRefCount(), 1);
    // The local object is destroyed before the emitter copy, since it was declared later, so the
    // copy has to let go of it here.
    copy.SetMaterial(nullptr);
    EXPECT_EQ(other.GetRefCount(), 0);
  }
  EXPECT_EQ(material->GetRefCount(), 1);
  // The first release drops the test's added reference, the second the creator's.
  material->Release();
  material->Release();
}

// A copy takes over the settings but not the pool, and makes its own modules and distributions.
// Alignment and topology come from the class instead: the values set on the source are replaced by
// those of a trail or a sprite.
TEST(ParticleEmmiter, CopiesOwnTheirSettingsAndModules) {
  TestParticleOwner owner;
  DeEmmiterTrail src(&owner, 0.5f, 2.0f, true, false);
  src.SetSpawnRate(CurveFloat({{0.0f, 3.0f}, {1.0f, 6.0f}}));
  src.SetLife(ConstFloat(2.0f, "Life"));
  src.m_nScreenAlignType = 0;
  src.m_eTopology = PT_TRIANGLES;
  src.m_nLoopLimit = 3;
  src.m_fDelay = 0.25f;
  src.m_nParentAffection = EPA_PARTICLE_POSITION_ALWAYS;
  src.m_nPickColor = 0x12345678u;
  src.m_EmmiterName = "Tail";
  src.Create();
  DeParticleModuleBase* init = Add<DeEM_InitColor>(owner, src);
  auto* sub = Add<DeEM_SubImage>(owner, src);
  EXPECT_FALSE(sub->IsEnable());
  EXPECT_EQ(src.GetSubImage(), sub);

  DeEmmiterTrail copy(src);
  EXPECT_EQ(copy.GetType(), EMMITER_TRAIL);
  EXPECT_EQ(copy.m_nScreenAlignType, 2);
  EXPECT_EQ(copy.m_eTopology, PT_TRIANGLE_STRIP);
  EXPECT_EQ(copy.GetName(), TName("Tail"));
  EXPECT_EQ(copy.m_nLoopLimit, 3u);
  EXPECT_EQ(copy.m_fDelay, 0.25f);
  EXPECT_EQ(copy.m_fMinDuration, 0.5f);
  EXPECT_TRUE(copy.m_bRandomDuration);
  EXPECT_EQ(copy.m_nParentAffection, EPA_PARTICLE_POSITION_ALWAYS);
  EXPECT_EQ(copy.m_nPickColor, 0x12345678u);
  EXPECT_EQ(copy.GetMaxParticles(), 0u);  // until Create
  ASSERT_EQ(copy.GetSpawnModules().Num(), 1u);
  ASSERT_EQ(copy.GetUpdateModules().Num(), 1u);
  EXPECT_NE(copy.GetSpawnModules()[0], init);
  EXPECT_EQ(copy.GetSpawnModules()[0]->GetRefCount(), 1);
  // Two modules made for the source and two more for the copy, all listed by the same owner.
  EXPECT_EQ(owner.modules.size(), 4u);
  EXPECT_NE(copy.GetSubImage(), nullptr);
  EXPECT_NE(copy.GetSubImage(), sub);
  EXPECT_FALSE(copy.GetSubImage()->IsEnable());
  // Changing the source's curve after the copy shows whether the keys are shared; the copy must
  // still give 6.
  static_cast<DeDistributionConstCurveFloat*>(src.GetSpawnRate())->m_vKeys[1].m_Out = 100.0f;
  EXPECT_EQ(copy.GetSpawnRate()->Evaluate(1.0f), 6.0f);
  copy.Create();
  EXPECT_EQ(copy.GetMaxParticles(), 10u);

  DeEmmiterSprite sprite(&owner, 0.0f, 3.0f, false, false);
  sprite.m_eTopology = PT_LINES;
  DeEmmiterSprite spriteCopy(sprite);
  EXPECT_EQ(spriteCopy.GetType(), EMMITER_SPRITE);
  EXPECT_EQ(spriteCopy.m_eTopology, PT_TRIANGLES);
  EXPECT_EQ(spriteCopy.GetSpawnRate(), nullptr);

  // Share takes the very modules, each with one reference more.
  DeEmmiterSprite sharer(&owner, 0.0f, 3.0f, false, false);
  sharer.Share(&src);
  EXPECT_EQ(sharer.GetSpawnModules()[0], init);
  EXPECT_EQ(init->GetRefCount(), 2);
  // Sharing also takes over the type, so this sprite object now reports itself as a trail, unlike
  // copies made by a constructor.
  EXPECT_EQ(sharer.GetType(), EMMITER_TRAIL);
  EXPECT_EQ(sharer.GetSpawnRate()->Evaluate(1.0f), 100.0f);
}

// At 2 per second a step of 0.25 adds 0.5, so nodes are born at updates 1, 3, 5 and 7. The birth
// offset of 0.25 leaves 1.75 of life, which is used up exactly seven updates later: the first node
// goes at update 8.
TEST(ParticleEmmiter, TrailNodesLinkNewestFirstAndRetireOldestFirst) {
  TestParticleOwner owner;
  DeEmmiterTrail trail(&owner, 0.0f, 30.0f, false, false);
  trail.SetSpawnRate(ConstFloat(2.0f));
  trail.SetLife(ConstFloat(2.0f));
  trail.Create();
  std::map<uint16_t, int> spawnedAt;  // index -> update
  for (int k = 1; k <= 8; ++k) {
    // The follow points have to be set before the update, because a node takes them at its birth
    // and keeps them.
    trail.SetFollowPostion(Vec3(float(k), 0, 0), Vec3(float(k), 1, 0));
    const int before = trail.GetNodeCount();
    trail.Update(0.25f);
    // The newest node is at the front, so the first entry is the one just born. No index is reused
    // within these eight updates, so the map keeps each birth.
    if (trail.GetNodeCount() > before) spawnedAt[trail.GetTrailOrder()[0]] = k;
    EXPECT_EQ(trail.GetNodeCount(), trail.GetActiveParticleCount());
    if (k == 7) {
      // Spawned at 1, 3, 5 and 7, each holding the points of its update.
      ASSERT_EQ(trail.GetNodeCount(), 4);
      for (int j = 0; j < 4; ++j) {
        const uint16_t index = trail.GetTrailOrder()[j];
        EXPECT_EQ(spawnedAt[index], 7 - 2 * j);
        EXPECT_EQ(trail.GetFollowPoints(index)[0], Vec3(float(7 - 2 * j), 0, 0));
        EXPECT_EQ(trail.GetFollowPoints(index)[1], Vec3(float(7 - 2 * j), 1, 0));
      }
    }
  }
  // At 8 the first node's life ran out exactly: it leaves the end and its points are zeroed.
  ASSERT_EQ(trail.GetNodeCount(), 3);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(spawnedAt[trail.GetTrailOrder()[j]], 7 - 2 * j);
  const uint16_t first = std::find_if(spawnedAt.begin(), spawnedAt.end(), [](const auto& s) { return s.second == 1; })->first;
  EXPECT_EQ(trail.GetFollowPoints(first)[0], Vec3::ZERO);
  trail.Reset();
  EXPECT_EQ(trail.GetNodeCount(), 0);
  EXPECT_EQ(trail.GetActiveParticleCount(), 0);
}

namespace {

// Records the birth order of every node.
class BirthTrail : public DeEmmiterTrail {
 public:
  using DeEmmiterTrail::DeEmmiterTrail;
  void OnParticleSpawn(uint32_t index) override {
    // An index is reused after its particle dies, so the entry is overwritten and always means the
    // latest birth at that index.
    born[index] = ++births;
    DeEmmiterTrail::OnParticleSpawn(index);
  }
  std::map<uint32_t, int> born;
  int births = 0;
};

}  // namespace

// Random lives make nodes die from the middle of the trail as well as from its end. After each
// update the index array must still be a permutation of the whole pool with the live ones in
// front, and the trail must list just those, newest first.
TEST(ParticleEmmiter, RandomRatesAndLivesKeepThePoolAndTrailExact) {
  TestParticleOwner owner;
  BirthTrail trail(&owner, 0.5f, 2.0f, true, true);
  trail.SetSpawnRate(CurveFloat({{0.0f, 5.0f}, {0.7f, 80.0f}, {1.4f, 0.0f}, {2.0f, 40.0f}}));
  auto* life = new DeDistributionUniformFloat("Life");
  life->m_Min = 0.05f;
  life->m_Max = 0.6f;
  trail.SetLife(life);
  trail.m_nMaxParticleLimit = 64;
  trail.Create();
  std::srand(1234);
  for (int k = 0; k < 1000; ++k) {
    trail.Update(0.002f + float(std::rand() % 50) * 0.001f);
    const uint32_t capacity = trail.GetMaxParticles();
    const int live = trail.GetActiveParticleCount();
    ASSERT_LE(uint32_t(live), capacity);
    std::vector<uint16_t> indices(trail.GetIndices(), trail.GetIndices() + capacity);
    std::sort(indices.begin(), indices.end());
    for (uint32_t i = 0; i < capacity; ++i) ASSERT_EQ(indices[i], i) << "update " << k;
    ASSERT_EQ(trail.GetNodeCount(), live);
    std::vector<uint16_t> order(trail.GetTrailOrder(), trail.GetTrailOrder() + live);
    std::vector<uint16_t> liveSet(trail.GetIndices(), trail.GetIndices() + live);
    // Birth numbers rather than remaining life give the order, because a younger particle may have
    // less life left than an older one.
    std::sort(liveSet.begin(), liveSet.end(), [&](uint16_t a, uint16_t b) { return trail.born[a] > trail.born[b]; });
    ASSERT_EQ(order, liveSet) << "update " << k;
  }
  // Makes sure the checks ran on real traffic and not on an almost empty pool.
  EXPECT_GT(trail.births, 100);
}

// Rate 3000 and a step of 0.1 give about 300 births an update. A life of 0.1, less any birth
// offset, cannot outlast one more step, so the old nodes are gone when the new ones are linked.
// The pool holds 3000 x 0.1 x 5 + 1 = 1501, so the limit does not interfere.
TEST(ParticleEmmiter, ATrailTurnedOverInOneUpdateLinksOnlyTheNewbornNewestFirst) {
  TestParticleOwner owner;
  BirthTrail trail(&owner, 0.0f, 30.0f, false, false);
  trail.SetSpawnRate(ConstFloat(3000.0f));
  trail.SetLife(ConstFloat(0.1f));
  trail.m_nMaxParticleLimit = 4096;
  trail.Create();
  for (int k = 0; k < 4; ++k) {
    const int bornBefore = trail.births;
    trail.Update(0.1f);  // the last update's nodes all die, their indices born again
    const int live = trail.GetActiveParticleCount();
    ASSERT_GT(live, 200);
    ASSERT_EQ(trail.GetNodeCount(), live);
    for (int j = 0; j < live; ++j) {
      const uint16_t index = trail.GetTrailOrder()[j];
      // Birth numbers must run down by exactly one along the trail, so a skipped, repeated or
      // stale node fails at its place.
      ASSERT_EQ(trail.born[index], trail.births - j) << "update " << k;
      ASSERT_GT(trail.born[index], bornBefore);
    }
  }
}

TEST(ParticleStep, FramesAreCutIntoFixedSteps) {
  const float h = kParticleStep;
  struct Row {
    float dt;
    std::vector<float> steps;
  } rows[] = {
      {1.0f / 60.0f, {1.0f / 60.0f}},
      {h, {h}},
      {0.04f, {h, h}},
      {0.05f, {h, h}},
      {0.9f, std::vector<float>(53, h)},
      {1.0f, {1.0f}},
      {0.0f, {0.0f}},
  };
  for (const Row& row : rows) {
    std::vector<float> steps;
    RunParticleSteps(row.dt, [&](float step) {
      steps.push_back(step);
      return true;
    });
    EXPECT_EQ(steps, row.steps) << row.dt;
  }
  int passes = 0;
  // NaN must reach the pass unchanged in a single call, and not be turned into a number of steps.
  RunParticleSteps(std::nanf(""), [&](float step) {
    ++passes;
    return std::isnan(step);
  });
  EXPECT_EQ(passes, 1);
  // A pass that finds every emitter stopped ends the frame.
  passes = 0;
  // Half a second would take 29 steps; returning false from the second pass ends it there.
  RunParticleSteps(0.5f, [&](float) { return ++passes < 2; });
  EXPECT_EQ(passes, 2);
}

namespace {

struct MaterialCall {
  int type = -1;
  std::string blend, texture;
  int calls = 0;
};
// Shared by the calls of the hook and not cleared, so the test using it relies on the count
// starting at 0.
MaterialCall s_Call;

QvRefObject* RecordMaterial(int type, const TName& blend, const TName& texture) {
  s_Call.type = type;
  s_Call.blend = blend.GetString();
  s_Call.texture = texture.GetString();
  ++s_Call.calls;
  // Handed over with a count of 0, meaning the creator's reference, which the emitter takes over
  // without adding one.
  return new Probe;
}

// An emitter record as an effect file holds it, the modules given by position.
QvAlignedBuffer* Record(int rateType, uint32_t spawnCount, std::vector<uint32_t> spawn,
                        std::vector<uint32_t> update) {
  auto* bytes = new QvAlignedBuffer;
  QvBinWriter w(bytes);
  TName name("Sparks");
  // The declared types choose what the writer puts out for each value, so changing one changes the
  // layout of the record.
  int align = 1, marker = 0, lifeType = DIST_CONSTANT;
  uint32_t maxCount = 40, loops = 2;
  float maxDuration = 2.5f, minDuration = 0.5f, delay = 0.25f, rate = 12.0f, life = 1.5f;
  bool random = false, perLoop = true, firstOnly = true;
  w << name << align << maxCount << maxDuration << minDuration << random << perLoop << loops << delay << firstOnly;
  w << marker << rateType << rate << marker << lifeType << life << marker << spawnCount << marker;
  // The two lists are laid out differently: a spawn id is followed by a marker, while an update id
  // comes after one.
  for (uint32_t id : spawn) w << id << marker;
  uint32_t updateCount = uint32_t(update.size());
  w << updateCount;
  for (uint32_t id : update) w << marker << id;
  TName unused("x"), blend("AlphaBlendOneOne"), texture("Textures\\spark.pvr");
  w << unused << blend << texture;
  return bytes;
}

}  // namespace

TEST(ParticleEmmiter, RecordReadsSettingsModulesAndMaterialNames) {
  TestParticleOwner owner;
  // The records name modules by their position in the owner's list, so these must exist before the
  // record is read: the first is 0 and the second is 1.
  DeParticleModuleBase* color = owner.NewModule(PM_INIT_COLOR);
  DeParticleModuleBase* fade = owner.NewModule(PM_COLOR_OVER_LIFE);
  g_ParticleHooks.CreateEmmiterMaterial = &RecordMaterial;
  // Spawn entry 9 has no module and is skipped without failing the read.
  std::unique_ptr<QvAlignedBuffer> bytes(Record(DIST_CONSTANT, 2, {0, 9}, {1, 1}));
  QvBinReader reader(bytes.get());
  DeEmmiterSprite e(&owner, 0.0f, 3.0f, false, false);
  ASSERT_TRUE(e.Serialize(reader));
  EXPECT_EQ(reader.GetCurPos(), bytes->GetSize());
  EXPECT_EQ(e.GetName(), TName("Sparks"));
  EXPECT_EQ(e.m_nScreenAlignType, 1);
  EXPECT_EQ(e.m_nMaxParticleLimit, 40u);
  EXPECT_EQ(e.m_fMaxDuration, 2.5f);
  EXPECT_EQ(e.m_fMinDuration, 0.5f);
  EXPECT_TRUE(e.m_bRandomDurationPerLoop);
  EXPECT_EQ(e.m_nLoopLimit, 2u);
  EXPECT_EQ(e.m_fDelay, 0.25f);
  EXPECT_TRUE(e.m_bDelayFirstLoopOnly);
  EXPECT_EQ(e.GetSpawnRate()->m_strName, "SpawnRate");
  EXPECT_EQ(e.GetLife()->Max(), 1.5f);
  // The product gives 91, so the record's own limit of 40 decides. Reading ends in creation; no
  // separate Create call is needed.
  EXPECT_EQ(e.GetMaxParticles(), 40u);  // created: min(40, 12 x 1.5 x 5 + 1)
  // Module 9 is beyond the list; module 1 is referenced twice and runs twice.
  ASSERT_EQ(e.GetSpawnModules().Num(), 1u);
  EXPECT_EQ(e.GetSpawnModules()[0], color);
  ASSERT_EQ(e.GetUpdateModules().Num(), 2u);
  EXPECT_EQ(fade->GetRefCount(), 2);
  EXPECT_EQ(s_Call.calls, 1);
  EXPECT_EQ(s_Call.type, EMMITER_SPRITE);
  EXPECT_EQ(s_Call.blend, "AlphaBlendOneOne");
  EXPECT_EQ(s_Call.texture, "Textures\\spark.pvr");
  EXPECT_EQ(e.GetMaterial<QvRefObject>()->GetRefCount(), 0);  // the creator's reference, taken over

  // A beam is given no material; without a builder nothing is built.
  std::unique_ptr<QvAlignedBuffer> again(Record(DIST_CONSTANT, 0, {}, {}));
  // Each reader keeps its own position, so one buffer can serve both the beam and the trail.
  QvBinReader beamReader(again.get());
  DeEmmiterBeam beam(&owner, 0.0f, 3.0f, false, false);
  ASSERT_TRUE(beam.Serialize(beamReader));
  EXPECT_EQ(beam.GetMaterial<QvRefObject>(), nullptr);
  // The hook is global; clearing it tests the case without a builder and also keeps the recorder
  // out of other tests.
  g_ParticleHooks.CreateEmmiterMaterial = nullptr;
  QvBinReader trailReader(again.get());
  DeEmmiterTrail trail(&owner, 0.0f, 3.0f, false, false);
  ASSERT_TRUE(trail.Serialize(trailReader));
  EXPECT_EQ(trail.GetMaterial<QvRefObject>(), nullptr);
  EXPECT_EQ(s_Call.calls, 1);
}

TEST(ParticleEmmiter, RecordWrittenIsReadBackTheSame) {
  TestParticleOwner owner;
  // Ids are what the writer stores as references, so they have to match the positions in the
  // owner's list for reading to find the same modules.
  owner.NewModule(PM_INIT_SIZE)->SetID(0);
  owner.NewModule(PM_DUMPPING)->SetID(1);
  DeEmmiterSprite src(&owner, 0.5f, 4.0f, true, false);
  src.SetSpawnRate(CurveFloat({{0.0f, 2.0f}, {1.0f, 8.0f}}));
  auto* life = new DeDistributionUniformFloat("Life");
  life->m_Min = 0.5f;
  life->m_Max = 1.0f;
  src.SetLife(life);
  src.m_nLoopLimit = 4;
  src.m_EmmiterName = "Written";
  src.AddModule(owner.modules[0]);
  src.AddModule(owner.modules[1]);
  QvAlignedBuffer bytes;
  QvBinWriter writer(&bytes);
  ASSERT_TRUE(src.Serialize(writer));

  QvBinReader reader(&bytes);
  DeEmmiterSprite back(&owner, 0.0f, 3.0f, false, false);
  ASSERT_TRUE(back.Serialize(reader));
  EXPECT_EQ(reader.GetCurPos(), bytes.GetSize());
  EXPECT_EQ(back.GetName(), TName("Written"));
  EXPECT_EQ(back.m_fMinDuration, 0.5f);
  EXPECT_TRUE(back.m_bRandomDuration);
  EXPECT_EQ(back.m_nLoopLimit, 4u);
  EXPECT_EQ(back.GetSpawnRate()->Evaluate(0.5f), 5.0f);
  EXPECT_EQ(back.GetLife()->Max(), 1.0f);
  EXPECT_EQ(back.GetSpawnModules()[0], owner.modules[0]);
  EXPECT_EQ(back.GetUpdateModules()[0], owner.modules[1]);
  // The product would be 8 x 1.0 x 5 + 1 = 41; the limit, which the source never changed and the
  // record carries, brings it down to 10.
  EXPECT_EQ(back.GetMaxParticles(), 10u);
}

TEST(ParticleEmmiter, DamagedRecordsAreRefused) {
  TestParticleOwner owner;
  // Type 7 is no known kind. The read stops at the rate, before creation, so the pool stays empty.
  std::unique_ptr<QvAlignedBuffer> badRate(Record(7, 0, {}, {}));
  QvBinReader reader(badRate.get());
  DeEmmiterSprite e(&owner, 0.0f, 3.0f, false, false);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(e.Serialize(reader));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Unknown distribution type 7 for [SpawnRate]\n");
  EXPECT_EQ(e.GetMaxParticles(), 0u);

  // A reference count the bytes left cannot hold adds nothing and allocates nothing.
  std::unique_ptr<QvAlignedBuffer> badCount(Record(DIST_CONSTANT, 0x7FFFFFFF, {}, {}));
  QvBinReader countReader(badCount.get());
  DeEmmiterSprite f(&owner, 0.0f, 3.0f, false, false);
  EXPECT_FALSE(f.Serialize(countReader));
  EXPECT_EQ(f.GetSpawnModules().Num(), 0u);
  EXPECT_EQ(f.GetMaxParticles(), 0u);

  // A record cut short is read as far as it goes and reported.
  std::unique_ptr<QvAlignedBuffer> whole(Record(DIST_CONSTANT, 0, {}, {}));
  // The five missing bytes come off the texture name, the last field, so the settings before it
  // are intact and only the final read fails.
  QvAlignedBuffer cut(whole->GetSize() - 5, whole->GetData(0));
  QvBinReader cutReader(&cut);
  DeEmmiterSprite g(&owner, 0.0f, 3.0f, false, false);
  EXPECT_FALSE(g.Serialize(cutReader));
}
