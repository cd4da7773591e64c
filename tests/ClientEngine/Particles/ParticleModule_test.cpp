/*
 * Runs particle modules one at a time, without a full particle system, and compares the particle
 * fields or bytes they leave behind. Spawn modules get a single ParticleData, while update modules
 * walk the live particles of a small emitter that must be populated first. Both kinds are driven
 * by tables whose rows build a module, set its distributions by key and check the result. The
 * remaining tests cover UV transforms, sub-image cells, deep copies, binary records and display
 * labels, with records and labels turned into plain strings so that a mismatch is readable.
 */
#include "ClientEngine/Particles/ParticleModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientEngine/Particles/DeEmmiters.h"
#include "support/ParticleTestKit.h"

using namespace nsQV;

namespace {

// Meant for results that pass through sines, cosines or curve interpolation; values that are
// merely stored or exactly representable are compared with EXPECT_EQ.
constexpr float kTol = 1e-5f;

void ExpectNear(const Vec3& a, const Vec3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, kTol) << what;
  EXPECT_NEAR(a.y, b.y, kTol) << what;
  EXPECT_NEAR(a.z, b.z, kTol) << what;
}

// An emitter whose live particles a test lays out by age: life 1 s each, nothing else set.
class FixtureEmmiter : public ParticleEmmiterBase {
 public:
  // Create runs here, after the spawn settings, because Populate writes through m_pParticles and
  // m_pIndices without allocating anything.
  explicit FixtureEmmiter(ParticleEmmiterOwner* owner) : ParticleEmmiterBase(owner, 0.0f, 3.0f, false, false) {
    SetSpawnRate(ConstFloat(10.0f));
    SetLife(ConstFloat(1.0f));
    m_nMaxParticleLimit = 100;
    Create();
  }
  // Replaces the live set rather than adding to it, since the count restarts at 0. Nothing checks
  // the number of ages against the limit of 100. The setup callback runs last, so it can override
  // whatever Reset and the life fields have set.
  void Populate(std::initializer_list<float> ages, const std::function<void(ParticleData&)>& setup) {
    m_nActiveParticleCount = 0;
    for (float age : ages) {
      // Live particles are the first m_nActiveParticleCount entries of the index table, not of the
      // particle array, so each slot is reached through m_pIndices.
      ParticleData& p = m_pParticles[m_pIndices[m_nActiveParticleCount++]];
      p.Reset();
      p.fTotalLife = 1.0f;
      // fLife counts down: age 0.15 leaves 0.85 of a total of 1. As the total is 1 s, the age in
      // seconds is also the fraction of life, and the rows use it directly as curve time.
      p.fLife = 1.0f - age;
      setup(p);
    }
  }
};

// Turns each byte into two lowercase digits, so labels in a non-ASCII encoding can be compared and
// printed.
std::string Hex(const QvStringA& text) {
  std::string out;
  char digits[3];
  // The loop variable is unsigned because a signed char such as 0xb3 would widen to ffffffb3, and
  // the three-byte buffer would keep just "ff".
  for (unsigned char c : std::string(text.GetString(), text.Size())) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    out += digits;
  }
  return out;
}

// Returns the module's record as a byte string. The length comes from the buffer, so zero bytes
// inside the record are kept and two records can be compared with ==.
std::string Written(DeParticleModuleBase* module) {
  QvAlignedBuffer bytes;
  QvBinWriter writer(&bytes);
  EXPECT_TRUE(module->Serialize(writer));
  return std::string(reinterpret_cast<const char*>(bytes.GetData(0)), bytes.GetSize());
}

}  // namespace

// Every row starts from the same particle at spawn time 0.5. Velocity (1, 0, 0) and translation
// (0, 5, 0) are nonzero on purpose: they reveal whether a module adds to a field or replaces it.
TEST(ParticleModule, SpawnModulesSetTheNewParticle) {
  TestParticleOwner owner;
  struct Row {
    const char* what;
    std::function<DeParticleModuleBase*()> make;
    std::function<void(const ParticleData&)> check;
  } rows[] = {
      {"InitColor",
       [&] {
         auto* m = owner.New<DeEM_InitColor>();
         m->SetDistri("RGBColor", ConstVec3(Vec3(1, 0, 0)));
         m->SetDistri("Alpha", ConstFloat(0.5f));
         return m;
       },
       [](const ParticleData& p) {
         EXPECT_EQ(p.cColor, Color(1, 0, 0, 0.5f));
         EXPECT_EQ(p.cInitColor, Color(1, 0, 0, 0.5f));
       }},
      {"InitColor defaults are white", [&] { return owner.New<DeEM_InitColor>(); },
       [](const ParticleData& p) { EXPECT_EQ(p.cColor, Color::White); }},
      {"InitSize",
       [&] {
         auto* m = owner.New<DeEM_InitSize>();
         m->SetDistri("StartSize", ConstVec3(Vec3(2, 3, 4)));
         return m;
       },
       [](const ParticleData& p) {
         EXPECT_EQ(p.vSize, Vec3(2, 3, 4));
         EXPECT_EQ(p.vInitSize, Vec3(2, 3, 4));
       }},
      {"InitVelocity adds, at the spawn time",
       [&] {
         auto* m = owner.New<DeEM_InitVelocity>();
         m->SetDistri("StartVelocity", CurveVec3({{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(2, 4, 6)}}));
         return m;
       },
       [](const ParticleData& p) {
         EXPECT_EQ(p.vInitVelocity, Vec3(2, 2, 3));  // (1, 0, 0) + half the curve
         EXPECT_EQ(p.vVelocity, Vec3(2, 2, 3));
       }},
      {"InitAcceleration",
       [&] {
         auto* m = owner.New<DeEM_InitAcceleration>();
         m->SetDistri("Acceleration", ConstVec3(Vec3(0, -9.8f, 0)));
         return m;
       },
       [](const ParticleData& p) { EXPECT_EQ(p.vAcceleration, Vec3(0, -9.8f, 0)); }},
      {"InitLocation adds to the local translation",
       [&] {
         auto* m = owner.New<DeEM_InitLocation>();
         // The translation already holds (0, 5, 0), so adding (1, 2, 3) gives (1, 7, 3), while
         // replacing it would give (1, 2, 3).
         m->SetDistri("StartLocaltion", ConstVec3(Vec3(1, 2, 3)));
         return m;
       },
       [](const ParticleData& p) { EXPECT_EQ(p.tmLocal.trans, Vec3(1, 7, 3)); }},
      {"InitRotateSpeed",
       [&] {
         auto* m = owner.New<DeEM_InitRotateSpeed>();
         m->SetDistri("RotateSpeed", ConstFloat(3.0f));
         return m;
       },
       [](const ParticleData& p) { EXPECT_EQ(p.fRotateSpeed, 3.0f); }},
      {"InitRotation",
       [&] {
         auto* m = owner.New<DeEM_InitRotation>();
         // At spawn time 0.5 the curve from 0 to 10 yields 5.
         m->SetDistri("StartRotation", CurveFloat({{0.0f, 0.0f}, {1.0f, 10.0f}}));
         return m;
       },
       [](const ParticleData& p) { EXPECT_EQ(p.fRotation, 5.0f); }},
      {"EmmitDegree straight ahead sets the velocity",
       [&] {
         auto* m = owner.New<DeEM_EmmitDegree>();
         // With the default angle the direction is +x, so speed 2 gives (2, 0, 0). This module
         // overwrites the starting velocity; adding to it would give (3, 0, 0).
         m->SetDistri("EMMIT_SPEED", ConstFloat(2.0f));
         return m;
       },
       [](const ParticleData& p) {
         EXPECT_EQ(p.vInitVelocity, Vec3(2, 0, 0));
         EXPECT_EQ(p.vVelocity, Vec3(2, 0, 0));
       }},
      {"EmmitDegree up",
       [&] {
         auto* m = owner.New<DeEM_EmmitDegree>();
         // A quarter turn in the second component lifts the direction from +x to +z.
         m->SetDistri("EMMIT_ANGLE", ConstVec3(Vec3(0, kHalfPiF, 0)));
         m->SetDistri("EMMIT_SPEED", ConstFloat(2.0f));
         return m;
       },
       [](const ParticleData& p) { ExpectNear(p.vVelocity, Vec3(0, 0, 2), "up"); }},
      {"EmmitDegree sideways",
       [&] {
         auto* m = owner.New<DeEM_EmmitDegree>();
         // A quarter turn in the first component swings +x to +y; the 7 in the third component
         // must have no effect.
         m->SetDistri("EMMIT_ANGLE", ConstVec3(Vec3(kHalfPiF, 0, 7)));
         m->SetDistri("EMMIT_SPEED", ConstFloat(2.0f));
         return m;
       },
       [](const ParticleData& p) { ExpectNear(p.vVelocity, Vec3(0, 2, 0), "sideways"); }},
  };
  for (const Row& row : rows) {
    DeParticleModuleBase* m = row.make();
    ASSERT_EQ(m->GetControlType(), CPT_SPAWN) << row.what;
    ParticleData p;
    p.Reset();
    p.vInitVelocity = Vec3(1, 0, 0);
    p.tmLocal.trans = Vec3(0, 5, 0);
    m->Spawn(p, 0.5f);
    row.check(p);
  }
}

// Predicts the random direction by drawing the same two numbers first, then seeding again before
// the module draws them.
TEST(ParticleModule, EmmitSphereReplaysItsTwoDraws) {
  TestParticleOwner owner;
  auto* m = owner.New<DeEM_EmmitSphere>();
  m->SetDistri("EMMIT_RADIUS", ConstFloat(2.0f));
  m->SetDistri("EMMIT_SPEED", ConstFloat(3.0f));
  std::srand(11);
  // Declarators in one statement are initialized left to right, so r1 is surely the first draw. As
  // two arguments of one call their order would be open.
  const int r1 = std::rand(), r2 = std::rand();
  // Theta stays below a full turn and phi below half a turn: a remainder of 500 gives pi for theta
  // and pi / 2 for phi.
  const float theta = float(r1 % 1000) * kPiF * 0.002f, phi = float(r2 % 1000) * kPiF * 0.001f;
  const Vec3 d(std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta));
  // Rewinds the sequence; any other call to rand between here and Spawn would shift the draws and
  // break the prediction.
  std::srand(11);
  ParticleData p;
  p.Reset();
  p.vInitVelocity = Vec3(1, 0, 0);
  m->Spawn(p, 0.0f);
  ExpectNear(p.tmLocal.trans, d * 2.0f, "position");
  // One direction serves both results: the position is d times the radius, and the velocity gains
  // d times the speed on top of its starting value.
  ExpectNear(p.vInitVelocity, Vec3(1, 0, 0) + d * 3.0f, "initial velocity");
  EXPECT_EQ(p.vVelocity, p.vInitVelocity);
  EXPECT_NEAR(d.Length(), 1.0f, kTol);
}

TEST(ParticleModule, UpdateModulesChangeEveryLiveParticleByAge) {
  // The ages lie halfway between multiples of 0.1 s, so rounding cannot move a particle into a
  // neighbouring sub-image cell.
  const float ages[] = {0.15f, 0.35f, 0.85f};
  struct Row {
    const char* what;
    std::function<DeParticleModuleBase*(TestParticleOwner&)> make;
    std::function<void(const ParticleData&, float age)> check;
    // Rows that leave this out run with a step of 0.1 s, which the damping row depends on.
    float dt = 0.1f;
  } rows[] = {
      {"ColorOverLife defaults keep the colour", [](TestParticleOwner& o) { return o.New<DeEM_ColorOverLife>(); },
       [](const ParticleData& p, float) { EXPECT_EQ(p.cColor, Color(0.2f, 0.4f, 0.6f, 0.8f)); }},
      {"ColorOverLife multiplies the initial colour",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_ColorOverLife>();
         // Multiplied by the initial colour, red becomes 0.2 * 0.5 = 0.1, green 0.4 * 2 = 0.8 and
         // blue 0. The alpha curve falls from 1 to 0, so age 0.15 leaves 0.8 * 0.85 = 0.68.
         m->SetDistri("RGBColor", ConstVec3(Vec3(0.5f, 2, 0)));
         m->SetDistri("Alpha", CurveFloat({{0.0f, 1.0f}, {1.0f, 0.0f}}));
         return m;
       },
       [](const ParticleData& p, float age) {
         EXPECT_FLOAT_EQ(p.cColor.r, 0.1f);
         EXPECT_FLOAT_EQ(p.cColor.g, 0.8f);
         EXPECT_EQ(p.cColor.b, 0.0f);
         EXPECT_NEAR(p.cColor.a, 0.8f * (1.0f - age), kTol);
       }},
      {"SizeOverLife default grows by one", [](TestParticleOwner& o) { return o.New<DeEM_SizeOverLife>(); },
       [](const ParticleData& p, float) { EXPECT_EQ(p.vSize, Vec3(2, 3, 4)); }},
      {"SizeOverLife to -4 holds at 0",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_SizeOverLife>();
         // The curve value is added to the initial size. For x = 1, age 0.15 gives 0.4, while age
         // 0.35 would give -0.4 and is held at 0; z = 3 still has 1.6 at age 0.35 and reaches 0 by
         // 0.85.
         m->SetDistri("SizeOverLife", CurveVec3({{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(-4, -4, -4)}}));
         return m;
       },
       [](const ParticleData& p, float age) {
         auto held = [](float v) { return v > 0.0f ? v : 0.0f; };
         EXPECT_NEAR(p.vSize.x, held(1.0f - 4.0f * age), kTol);
         EXPECT_NEAR(p.vSize.z, held(3.0f - 4.0f * age), kTol);
       }},
      {"VelocityOverLife",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_VelocityOverLife>();
         // Added to the initial velocity (1, 0, 0), so age 0.35 gives (1, 3.5, 0).
         m->SetDistri("VelocityOverLife", CurveVec3({{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(0, 10, 0)}}));
         return m;
       },
       [](const ParticleData& p, float age) { ExpectNear(p.vVelocity, Vec3(1, 10 * age, 0), "velocity"); }},
      {"AccelerationOverLife",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_AccelerationOverLife>();
         m->SetDistri("AccelerationOverLife", ConstVec3(Vec3(0, 0, -1)));
         return m;
       },
       [](const ParticleData& p, float) { EXPECT_EQ(p.vAcceleration, Vec3(0, 0, -1)); }},
      {"LocationOverLife sets the offset",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_LocationOverLife>();
         m->SetDistri("LocationOverLife", CurveVec3({{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(2, 0, 0)}}));
         return m;
       },
       [](const ParticleData& p, float age) { ExpectNear(p.vOffset, Vec3(2 * age, 0, 0), "offset"); }},
      {"RotateSpeedOverLife",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_RotateSpeedOverLife>();
         m->SetDistri("RotateSpeedOverLife", CurveFloat({{0.0f, 0.0f}, {1.0f, 4.0f}}));
         return m;
       },
       [](const ParticleData& p, float age) { EXPECT_NEAR(p.fRotateSpeed, 4 * age, kTol); }},
      {"RotationOverLife",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_RotationOverLife>();
         m->SetDistri("RotationOverLife", CurveFloat({{0.0f, 1.0f}, {1.0f, 1.0f}}));
         return m;
       },
       [](const ParticleData& p, float) { EXPECT_EQ(p.fRotation, 1.0f); }},
      {"Dumpping k = 1 over 0.1 s takes 10 %",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_Dumpping>();
         // The velocity is scaled by 1 - k * dt, here 1 - 1 * 0.1 = 0.9.
         m->SetDistri("EMMIT_DUMPPING", ConstFloat(1.0f));
         return m;
       },
       [](const ParticleData& p, float) { EXPECT_FLOAT_EQ(p.vVelocity.x, 0.9f); }},
      {"SubImage 4 x 2 cells at 0.1 s",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_SubImage>();
         // Eight cells of 0.1 s make one pass of 0.8 s, shorter than the oldest particle's age, so
         // the wrap is covered as well.
         m->SetGrid(4, 2, 0.1f);
         return m;
       },
       [](const ParticleData& p, float age) {
         const int cell = age < 0.2f ? 1 : age < 0.4f ? 3 : 0;  // 0.85 s wraps to the first cell
         Vec3 low(0, 0, 0), high(1, 1, 0);
         p.tmUV.TransformCoord(low);
         p.tmUV.TransformCoord(high);
         // The column is cell % 4 and the row cell / 4. Cell 3 therefore spans (0.75, 0) to (1,
         // 0.5).
         ExpectNear(low, Vec3(0.25f * (cell % 4), 0.5f * (cell / 4), 0), "low corner");
         ExpectNear(high, Vec3(0.25f * (cell % 4 + 1), 0.5f * (cell / 4 + 1), 0), "high corner");
       }},
      {"UvAnimation turns about the pivot, then scales and offsets",
       [](TestParticleOwner& o) {
         auto* m = o.New<DeEM_UvAnimation>();
         // The first two components are the UV offset c and the third is the rotation angle.
         m->SetDistri("UV_COORD_ROTATE", ConstVec3(Vec3(0.1f, 0.2f, kHalfPiF)));
         m->SetDistri("UV_SCALE", ConstVec3(Vec3(2, 3, 1)));
         return m;
       },
       [](const ParticleData& p, float) {
         // s * (R uv) + c + p - R p, with R a quarter turn: (1, 0) -> (0, 1).
         Vec3 corner(1, 0, 0);
         // The turn takes (1, 0) to (0, 1) and the scale makes it (0, 3). With p = (0.5, 0.5), R p
         // is (-0.5, 0.5), so p - R p adds (1, 0). The offset (0.1, 0.2) then gives (1.1, 3.2).
         p.tmUV.TransformCoord(corner);
         EXPECT_NEAR(corner.x, 1.1f, kTol);
         EXPECT_NEAR(corner.y, 3.2f, kTol);
       }},
  };
  for (const Row& row : rows) {
    // A new owner and emitter for each row keep one module's changes out of the next. The owner is
    // declared first so that it outlives the emitter built on it.
    TestParticleOwner owner;
    FixtureEmmiter emmiter(&owner);
    emmiter.Populate({ages[0], ages[1], ages[2]}, [](ParticleData& p) {
      p.cInitColor = p.cColor = Color(0.2f, 0.4f, 0.6f, 0.8f);
      p.vInitSize = p.vSize = Vec3(1, 2, 3);
      p.vInitVelocity = p.vVelocity = Vec3(1, 0, 0);
    });
    DeParticleModuleBase* m = row.make(owner);
    ASSERT_EQ(m->GetControlType(), CPT_UPDATE) << row.what;
    m->Update(&emmiter, row.dt);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(row.what) + ", age " + std::to_string(ages[i]));
      // The age is read back from the particle, because 1 - (1 - age) in float may differ slightly
      // from the literal in the table.
      row.check(emmiter.GetLiveParticle(i), emmiter.GetLiveParticle(i).GetAge());
    }
  }
}

// Each update multiplies the current alpha by the owner's factor, so the result depends on the
// number of calls: 1 * 0.5 * 0.5 = 0.25. Powers of two are exact in float, which allows exact
// comparison.
TEST(ParticleModule, AlphaFadeCompoundsWithTheSystemFactor) {
  TestParticleOwner owner;
  owner.fade = 0.5f;
  FixtureEmmiter emmiter(&owner);
  emmiter.Populate({0.1f, 0.2f}, [](ParticleData&) {});
  DeEM_InnerModule_AlphaFade fade;
  fade.Update(&emmiter, 0.1f);
  fade.Update(&emmiter, 0.1f);
  EXPECT_EQ(emmiter.GetLiveParticle(0).cColor.a, 0.25f);
  EXPECT_EQ(emmiter.GetLiveParticle(1).cColor.a, 0.25f);
}

// Checks the UV transform built for a given time, without any particle.
TEST(ParticleModule, TrailTransformsAreATrueTurnAndScale) {
  TestParticleOwner owner;
  auto* sub = owner.New<DeEM_SubImage>();
  sub->SetGrid(4, 2, 0.1f);
  Transform tm;
  sub->UpdateUVTransform(tm, 0.55f);  // cell 5: column 1, row 1
  EXPECT_FALSE(tm.IsIdentity());
  ExpectNear(tm.TransformCoord(Vec3(0, 0, 0)), Vec3(0.25f, 0.5f, 0), "sub-image low");
  ExpectNear(tm.TransformCoord(Vec3(1, 1, 0)), Vec3(0.5f, 1.0f, 0), "sub-image high");

  auto* uv = owner.New<DeEM_UvAnimation>();
  uv->SetDistri("UV_COORD_ROTATE", ConstVec3(Vec3(0.1f, 0.2f, kHalfPiF)));
  uv->SetDistri("UV_SCALE", ConstVec3(Vec3(2, 3, 1)));
  // The same transform is passed in again with the sub-image mapping still in it. The values below
  // hold only if the call replaces its content instead of combining with it.
  uv->UpdateUVTransform(tm, 0.0f);
  // s * R (uv - p) + p + c: the pivot stays put under the turn and the scale alike, unlike the
  // per-particle mapping.
  const Vec3 corner = tm.TransformCoord(Vec3(1, 0, 0));
  // Relative to the pivot the corner is (0.5, -0.5), turned it is (0.5, 0.5) and scaled (1, 1.5).
  // Adding p and c gives (1.6, 2.2).
  EXPECT_NEAR(corner.x, 1.6f, kTol);
  EXPECT_NEAR(corner.y, 2.2f, kTol);
  // The pivot's own offset is zero, so turn and scale leave it alone and p + c = (0.6, 0.7)
  // remains.
  const Vec3 pivot = tm.TransformCoord(Vec3(0.5f, 0.5f, 0));
  EXPECT_NEAR(pivot.x, 0.6f, kTol);
  EXPECT_NEAR(pivot.y, 0.7f, kTol);
}

TEST(ParticleModule, SubImageCellsStayDefinedForDegenerateSettings) {
  DeEM_SubImage sub;
  // Counts below 1 are raised to 1, which keeps the cell size a finite 1 / 1.
  sub.SetGrid(0, -3, 0.1f);
  EXPECT_EQ(sub.m_nColumns, 1);
  EXPECT_EQ(sub.m_nRows, 1);
  EXPECT_EQ(sub.m_fCellWidth, 1.0f);
  // The product is 2^32, which would wrap to 0 in 32 bits and leave a zero divisor for the wrap of
  // the cell index.
  sub.SetGrid(65536, 65536, 0.1f);  // the cell count does not fit an int
  EXPECT_EQ(sub.GetCell(0.35f), 3);
  // Converting a float beyond the int range is undefined in C++, so the frame number has to be
  // limited before the conversion.
  EXPECT_EQ(sub.GetCell(1e30f), 2147483647);  // saturated, not undefined
  // A frame time that is zero, negative, NaN or infinite gives no usable frame number, and the
  // first cell is shown.
  for (float frameTime : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
    sub.SetGrid(4, 2, frameTime);
    EXPECT_EQ(sub.GetCell(0.35f), 0) << frameTime;
  }
}

TEST(ParticleModule, CopiesAreDeepAndRaiseSubImageCounts) {
  TestParticleOwner owner;
  auto* src = owner.New<DeEM_InitColor>();
  src->SetDistri("Alpha", CurveFloat({{0.0f, 0.0f}, {1.0f, 1.0f}}));
  src->Enable(false);
  // The enabled flag travels with a copy but the ID does not: the copy reports 0, not 7.
  src->SetID(7);
  std::unique_ptr<DeParticleModuleBase> copy(CopyParticleModule(src));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetType(), PM_INIT_COLOR);
  EXPECT_EQ(copy->GetID(), 0u);
  EXPECT_FALSE(copy->IsEnable());
  auto* srcCurve = static_cast<DeDistributionConstCurveFloat*>(src->GetFloatDistri("Alpha"));
  // Editing the source after the copy exposes sharing: a shared curve would now give 25 at 0.5,
  // while the copy's own curve still gives 0.5.
  srcCurve->m_vKeys[1].m_Out = 50.0f;
  EXPECT_EQ(copy->GetFloatDistri("Alpha")->Evaluate(0.5f), 0.5f);
  EXPECT_NE(copy->GetFloatDistri("Alpha"), src->GetFloatDistri("Alpha"));

  auto* sub = owner.New<DeEM_SubImage>();
  // The fields are written directly, because SetGrid would raise the 0 itself and the copy would
  // have nothing to correct. The copy also has to work out its cell sizes from the raised counts.
  sub->m_nColumns = 0;
  sub->m_nRows = 3;
  sub->m_fFrameTime = 0.25f;
  std::unique_ptr<DeParticleModuleBase> subCopy(CopyParticleModule(sub));
  auto* raised = static_cast<DeEM_SubImage*>(subCopy.get());
  EXPECT_EQ(raised->m_nColumns, 1);
  EXPECT_EQ(raised->m_nRows, 3);
  EXPECT_EQ(raised->m_fCellWidth, 1.0f);
  EXPECT_EQ(raised->m_fCellHeight, 1.0f / 3.0f);
  EXPECT_EQ(raised->m_fFrameTime, 0.25f);

  DeEM_InnerModule_AlphaFade fade;
  // The inner fade module cannot be copied, so callers have to expect null.
  EXPECT_EQ(CopyParticleModule(&fade), nullptr);
  for (int type : {-1, 19, 20})
    EXPECT_EQ(CreateParticleModule(type), nullptr) << type;
}

// Gives every creatable type distinctive data, writes it, reads it into a new module and writes
// that again.
TEST(ParticleModule, EveryFileTypeRoundTripsItsRecord) {
  for (int type = 0; type < PM_INNER_ALPHA_FADE; ++type) {
    SCOPED_TRACE(type);
    std::unique_ptr<DeParticleModuleBase> src(CreateParticleModule(type));
    ASSERT_NE(src, nullptr);
    ASSERT_EQ(src->GetType(), type);
    DistriFloatMap floats;
    DistriVec3Map vecs;
    // The maps hold the addresses of the module's own distribution pointers, so assigning through
    // an entry replaces the distribution inside the module.
    src->GetDistriFloatMap(floats);
    src->GetDistriVec3Map(vecs);
    // k grows across both loops, so each distribution has its own values and a record that swapped
    // two of them would not match.
    float k = 1.0f;
    for (auto& entry : floats) {
      // The module's pointer dangles until the next statement fills it, so nothing may use the
      // distribution in between.
      delete *entry.second;
      *entry.second = CurveFloat({{0.0f, k}, {2.0f, k * 3}}, 1);
      k += 1.0f;
    }
    for (auto& entry : vecs) {
      delete *entry.second;
      *entry.second = CurveVec3({{0.0f, Vec3(k, 0, 1)}, {1.0f, Vec3(0, k, 2)}});
      k += 1.0f;
    }
    // This type has no distributions, so its grid settings are the data worth checking.
    if (type == PM_SUB_IMAGE) static_cast<DeEM_SubImage*>(src.get())->SetGrid(4, 2, 0.25f);
    src->SetID(40 + type);
    const std::string bytes = Written(src.get());

    QvAlignedBuffer stream(uint32_t(bytes.size()), bytes.data());
    QvBinReader reader(&stream);
    std::unique_ptr<DeParticleModuleBase> back(CreateParticleModule(type));
    ASSERT_TRUE(back->Serialize(reader));
    // The reader must stop exactly at the end, as bytes left over or read too far would misplace
    // whatever follows in a stream.
    EXPECT_EQ(reader.GetCurPos(), stream.GetSize());
    EXPECT_EQ(back->GetID(), uint32_t(40 + type));
    // Comparing the second record byte for byte also covers the vector distributions, which are
    // not evaluated below.
    EXPECT_EQ(Written(back.get()), bytes);
    DistriFloatMap backFloats;
    back->GetDistriFloatMap(backFloats);
    for (auto& entry : backFloats)
      EXPECT_EQ((*entry.second)->Evaluate(1.0f), (*floats[entry.first])->Evaluate(1.0f));
  }
}

TEST(ParticleModule, RecordOverridesTheControlTypeAndRejectsUnknownDistributions) {
  // Control 1 on a spawn class: the record wins.
  QvAlignedBuffer bytes;
  QvBinWriter writer(&bytes);
  int control = 1, marker = 0, type = DIST_CONSTANT;
  uint32_t id = 3;
  float size[3] = {2, 2, 2};
  // A record starts with the control type, the ID and a marker, followed by a type and payload for
  // the distribution; a constant vector has three floats as payload.
  writer << control << id << marker << type;
  writer.Write(size, 3);
  QvBinReader reader(&bytes);
  DeEM_InitSize init;
  ASSERT_TRUE(init.Serialize(reader));
  EXPECT_EQ(init.GetControlType(), CPT_UPDATE);
  EXPECT_EQ(init.GetVec3Distri("StartSize")->Evaluate(0), Vec3(2, 2, 2));

  QvAlignedBuffer bad;
  QvBinWriter badWriter(&bad);
  // The record ends right after the unknown type, so the read has to fail on the type itself,
  // without looking for a payload.
  type = 4;
  badWriter << control << id << marker << type;
  QvBinReader badReader(&bad);
  DeEM_InitSize kept;
  // The pointer is kept to show that a failed read leaves the default distribution in place.
  Distribution<Vec3>* before = kept.GetVec3Distri("StartSize");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(kept.Serialize(badReader));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ClientError] Unknown distribution type 4 for [StartSize]\n");
  EXPECT_EQ(kept.GetVec3Distri("StartSize"), before);
  EXPECT_FALSE(DeParticleModuleBase::WriteFloatDistri(writer, nullptr));
}

// Expected labels are given as hex, so the test does not depend on the encoding of the source
// file.
TEST(ParticleModule, DisplayLabelsAreTheGbkTexts) {
  struct Row {
    int type;
    // Labels within a row must be listed in ascending order of their hex text, because the
    // collected ones are sorted before the comparison.
    std::vector<std::string> floats, vecs;  // hex of the GBK bytes
  } rows[] = {
      {PM_INIT_COLOR, {"5bb3f5cabc5d416c706861"}, {"5bb3f5cabc5d524742d1d5c9ab"}},
      {PM_COLOR_OVER_LIFE, {"5bb8fcd0c25d416c706861"}, {"5bb8fcd0c25d524742d1d5c9ab"}},
      {PM_INIT_SIZE, {}, {"5bb3f5cabc5db4f3d0a1"}},
      {PM_SIZE_OVER_LIFE, {}, {"5bb8fcd0c25db4f3d0a1"}},
      {PM_INIT_VELOCITY, {}, {"5bb3f5cabc5dcbd9b6c8"}},
      {PM_VELOCITY_OVER_LIFE, {}, {"5bb8fcd0c25dcbd9b6c8"}},
      {PM_INIT_ACCELERATION, {}, {"5bb3f5cabc5dbcd3cbd9b6c8"}},
      {PM_ACCELERATION_OVER_LIFE, {}, {"5bb8fcd0c25dbcd3cbd9b6c8"}},
      {PM_INIT_LOCATION, {}, {"5bb3f5cabc5dcebbd6c3"}},
      {PM_LOCATION_OVER_LIFE, {}, {"5bb8fcd0c25dcebbd6c3"}},
      {PM_INIT_ROTATE_SPEED, {"5bb3f5cabc5dd0fdd7aacbd9b6c8"}, {}},
      {PM_ROTATE_SPEED_OVER_LIFE, {"5bb8fcd0c25dd0fdd7aacbd9b6c8"}, {}},
      {PM_INIT_ROTATION, {"5bb3f5cabc5dd0fdd7aabdc7b6c8"}, {}},
      {PM_ROTATION_OVER_LIFE, {"5bb8fcd0c25dd0fdd7aabdc7b6c8"}, {}},
      {PM_SUB_IMAGE, {}, {}},
      {PM_UV_ANIMATION, {}, {"55565fcbf5b7c5", "55565fcebbd2c628752c7629d0fdd7aa287729"}},
      {PM_EMMIT_DEGREE, {"b7a2c9e4cbd9b6c8"}, {"b7a2c9e4bdc7b6c8"}},
      {PM_EMMIT_SPHERE, {"b7a2c9e4cbd9b6c8", "c7f2cce5b0ebbeb6"}, {}},
      {PM_DUMPPING, {"d7e8c1a6"}, {}},
  };
  for (const Row& row : rows) {
    std::unique_ptr<DeParticleModuleBase> m(CreateParticleModule(row.type));
    DistriFloatMap floats;
    DistriVec3Map vecs;
    m->GetDistriFloatMap(floats);
    m->GetDistriVec3Map(vecs);
    std::vector<std::string> gotFloats, gotVecs;
    for (auto& entry : floats) gotFloats.push_back(Hex(entry.first));
    for (auto& entry : vecs) gotVecs.push_back(Hex(entry.first));
    // Sorting makes the comparison independent of the map's own order.
    std::sort(gotFloats.begin(), gotFloats.end());
    std::sort(gotVecs.begin(), gotVecs.end());
    EXPECT_EQ(gotFloats, row.floats) << row.type;
    EXPECT_EQ(gotVecs, row.vecs) << row.type;
  }
  // An existing key keeps its entry.
  DeEM_InitColor a, b;
  DistriFloatMap map;
  a.GetDistriFloatMap(map);
  // Both modules offer the same label; the second call must leave the first module's entry alone,
  // so the map still leads to the distribution of a.
  b.GetDistriFloatMap(map);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(*map.begin()->second, a.GetFloatDistri("Alpha"));
}
