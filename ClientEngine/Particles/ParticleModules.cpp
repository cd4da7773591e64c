// What each module does to a particle. Spawn modules take the emitter's spawn time, update modules
// visit the live particles in index order at each one's age.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ClientEngine/Particles/ParticleEmmiter.h"
#include "ClientEngine/Particles/ParticleModule.h"

namespace nsQV {

namespace {

// Runs f on live particles 0 to n - 1. The count is read once, so f may change a particle but must
// not add or remove one.
template <class F>
void ForEachLive(ParticleEmmiterBase* emmiter, F&& f) {
  const int n = emmiter->GetActiveParticleCount();
  for (int i = 0; i < n; ++i) f(emmiter->GetLiveParticle(i));
}

// Display labels, GBK-encoded: the Chinese words are "initial", "update", colour, size, speed,
// rotation angle, rotation speed, position, acceleration, offset/rotation, scale, emit speed,
// emit angle, sphere radius and drag.
constexpr const char* kInitAlpha = "[\xb3\xf5\xca\xbc]Alpha";
constexpr const char* kInitRGB = "[\xb3\xf5\xca\xbc]RGB\xd1\xd5\xc9\xab";
// The bracket before Alpha matters to the compiler too: a hex escape runs on while hex digits
// follow, so without it the letter A would become part of the last byte.
constexpr const char* kLifeAlpha = "[\xb8\xfc\xd0\xc2]Alpha";
constexpr const char* kLifeRGB = "[\xb8\xfc\xd0\xc2]RGB\xd1\xd5\xc9\xab";
constexpr const char* kInitSize = "[\xb3\xf5\xca\xbc]\xb4\xf3\xd0\xa1";
constexpr const char* kLifeSize = "[\xb8\xfc\xd0\xc2]\xb4\xf3\xd0\xa1";
constexpr const char* kInitVelocity = "[\xb3\xf5\xca\xbc]\xcb\xd9\xb6\xc8";
constexpr const char* kLifeVelocity = "[\xb8\xfc\xd0\xc2]\xcb\xd9\xb6\xc8";
constexpr const char* kInitRotation = "[\xb3\xf5\xca\xbc]\xd0\xfd\xd7\xaa\xbd\xc7\xb6\xc8";
constexpr const char* kLifeRotation = "[\xb8\xfc\xd0\xc2]\xd0\xfd\xd7\xaa\xbd\xc7\xb6\xc8";
constexpr const char* kInitRotateSpeed = "[\xb3\xf5\xca\xbc]\xd0\xfd\xd7\xaa\xcb\xd9\xb6\xc8";
constexpr const char* kLifeRotateSpeed = "[\xb8\xfc\xd0\xc2]\xd0\xfd\xd7\xaa\xcb\xd9\xb6\xc8";
constexpr const char* kInitLocation = "[\xb3\xf5\xca\xbc]\xce\xbb\xd6\xc3";
constexpr const char* kLifeLocation = "[\xb8\xfc\xd0\xc2]\xce\xbb\xd6\xc3";
constexpr const char* kInitAcceleration = "[\xb3\xf5\xca\xbc]\xbc\xd3\xcb\xd9\xb6\xc8";
constexpr const char* kLifeAcceleration = "[\xb8\xfc\xd0\xc2]\xbc\xd3\xcb\xd9\xb6\xc8";
constexpr const char* kUVCoordRotate = "UV_\xce\xbb\xd2\xc6(u,v)\xd0\xfd\xd7\xaa(w)";
constexpr const char* kUVScale = "UV_\xcb\xf5\xb7\xc5";
constexpr const char* kEmmitSpeed = "\xb7\xa2\xc9\xe4\xcb\xd9\xb6\xc8";
constexpr const char* kEmmitAngle = "\xb7\xa2\xc9\xe4\xbd\xc7\xb6\xc8";
constexpr const char* kSphereRadius = "\xc7\xf2\xcc\xe5\xb0\xeb\xbe\xb6";
constexpr const char* kDumpping = "\xd7\xe8\xc1\xa6";

// Constant defaults for the specs below. A float distribution takes x alone, so kOnes stands for 1
// and kZero for 0.
constexpr Vec3 kOnes(1.0f, 1.0f, 1.0f);
constexpr Vec3 kZero(0.0f, 0.0f, 0.0f);

// Each class's distributions, in record order.
constexpr DeDistriSpec kInitColorSpecs[] = {{"RGBColor", kInitRGB, true, kOnes}, {"Alpha", kInitAlpha, false, kOnes}};
// An entry's index is the slot number that the methods below pass to EvalVec3 or EvalFloat: here 0
// is the Vec3 RGBColor and 1 the float Alpha. Reordering entries or changing bVec3 means changing
// those calls, and it alters the file record. The base has room for two slots.
constexpr DeDistriSpec kColorOverLifeSpecs[] = {{"RGBColor", kLifeRGB, true, kOnes},
                                                {"Alpha", kLifeAlpha, false, kOnes}};
constexpr DeDistriSpec kInitSizeSpecs[] = {{"StartSize", kInitSize, true, kOnes}};
constexpr DeDistriSpec kSizeOverLifeSpecs[] = {{"SizeOverLife", kLifeSize, true, kOnes}};
constexpr DeDistriSpec kInitVelocitySpecs[] = {{"StartVelocity", kInitVelocity, true, kZero}};
constexpr DeDistriSpec kVelocityOverLifeSpecs[] = {{"VelocityOverLife", kLifeVelocity, true, kZero}};
constexpr DeDistriSpec kInitAccelerationSpecs[] = {{"Acceleration", kInitAcceleration, true, kZero}};
constexpr DeDistriSpec kAccelerationOverLifeSpecs[] = {
    {"AccelerationOverLife", kLifeAcceleration, true, kZero}};
constexpr DeDistriSpec kInitLocationSpecs[] = {{"StartLocaltion", kInitLocation, true, kZero}};
constexpr DeDistriSpec kLocationOverLifeSpecs[] = {{"LocationOverLife", kLifeLocation, true, kZero}};
constexpr DeDistriSpec kInitRotateSpeedSpecs[] = {{"RotateSpeed", kInitRotateSpeed, false, kZero}};
constexpr DeDistriSpec kRotateSpeedOverLifeSpecs[] = {
    {"RotateSpeedOverLife", kLifeRotateSpeed, false, kZero}};
constexpr DeDistriSpec kInitRotationSpecs[] = {{"StartRotation", kInitRotation, false, kZero}};
constexpr DeDistriSpec kRotationOverLifeSpecs[] = {{"RotationOverLife", kLifeRotation, false, kZero}};
// Slot 0 packs two things into one vector: x and y are the texture offset, z is the turn in
// radians.
constexpr DeDistriSpec kUvAnimationSpecs[] = {{"UV_COORD_ROTATE", kUVCoordRotate, true, kZero},
                                              {"UV_SCALE", kUVScale, true, kOnes}};
constexpr DeDistriSpec kEmmitDegreeSpecs[] = {{"EMMIT_ANGLE", kEmmitAngle, true, kZero},
                                              {"EMMIT_SPEED", kEmmitSpeed, false, kZero}};
constexpr DeDistriSpec kEmmitSphereSpecs[] = {{"EMMIT_RADIUS", kSphereRadius, false, kZero},
                                              {"EMMIT_SPEED", kEmmitSpeed, false, kZero}};
constexpr DeDistriSpec kDumppingSpecs[] = {{"EMMIT_DUMPPING", kDumpping, false, kZero}};

// A float to int that saturates (NaN gives 0) instead of leaving the range undefined.
int SaturateToInt(float f) {
  if (!(f == f)) return 0;
  // This is 2^31, which a float holds exactly; INT_MAX has no exact float and would round up to
  // it. The largest float below, 2147483520, still converts.
  if (f >= 2147483648.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return int(f);
}

}  // namespace

// Each constructor ties a type to its spec array, whose length the base's template deduces. The
// control type must match the method the class overrides, because the base version of the other
// one does nothing.
DeEM_InitColor::DeEM_InitColor() : DeParticleModuleBase(PM_INIT_COLOR, CPT_SPAWN, kInitColorSpecs) {}
DeEM_ColorOverLife::DeEM_ColorOverLife() : DeParticleModuleBase(PM_COLOR_OVER_LIFE, CPT_UPDATE, kColorOverLifeSpecs) {}
DeEM_InitSize::DeEM_InitSize() : DeParticleModuleBase(PM_INIT_SIZE, CPT_SPAWN, kInitSizeSpecs) {}
DeEM_SizeOverLife::DeEM_SizeOverLife() : DeParticleModuleBase(PM_SIZE_OVER_LIFE, CPT_UPDATE, kSizeOverLifeSpecs) {}
DeEM_InitVelocity::DeEM_InitVelocity() : DeParticleModuleBase(PM_INIT_VELOCITY, CPT_SPAWN, kInitVelocitySpecs) {}
DeEM_VelocityOverLife::DeEM_VelocityOverLife() : DeParticleModuleBase(PM_VELOCITY_OVER_LIFE, CPT_UPDATE, kVelocityOverLifeSpecs) {}
DeEM_InitAcceleration::DeEM_InitAcceleration() : DeParticleModuleBase(PM_INIT_ACCELERATION, CPT_SPAWN, kInitAccelerationSpecs) {}
DeEM_AccelerationOverLife::DeEM_AccelerationOverLife() : DeParticleModuleBase(PM_ACCELERATION_OVER_LIFE, CPT_UPDATE, kAccelerationOverLifeSpecs) {}
DeEM_InitLocation::DeEM_InitLocation() : DeParticleModuleBase(PM_INIT_LOCATION, CPT_SPAWN, kInitLocationSpecs) {}
DeEM_LocationOverLife::DeEM_LocationOverLife() : DeParticleModuleBase(PM_LOCATION_OVER_LIFE, CPT_UPDATE, kLocationOverLifeSpecs) {}
DeEM_InitRotateSpeed::DeEM_InitRotateSpeed() : DeParticleModuleBase(PM_INIT_ROTATE_SPEED, CPT_SPAWN, kInitRotateSpeedSpecs) {}
DeEM_RotateSpeedOverLife::DeEM_RotateSpeedOverLife() : DeParticleModuleBase(PM_ROTATE_SPEED_OVER_LIFE, CPT_UPDATE, kRotateSpeedOverLifeSpecs) {}
DeEM_InitRotation::DeEM_InitRotation() : DeParticleModuleBase(PM_INIT_ROTATION, CPT_SPAWN, kInitRotationSpecs) {}
DeEM_RotationOverLife::DeEM_RotationOverLife() : DeParticleModuleBase(PM_ROTATION_OVER_LIFE, CPT_UPDATE, kRotationOverLifeSpecs) {}
DeEM_UvAnimation::DeEM_UvAnimation() : DeParticleModuleBase(PM_UV_ANIMATION, CPT_UPDATE, kUvAnimationSpecs) {}
DeEM_EmmitDegree::DeEM_EmmitDegree() : DeParticleModuleBase(PM_EMMIT_DEGREE, CPT_SPAWN, kEmmitDegreeSpecs) {}
DeEM_EmmitSphere::DeEM_EmmitSphere() : DeParticleModuleBase(PM_EMMIT_SPHERE, CPT_SPAWN, kEmmitSphereSpecs) {}
DeEM_Dumpping::DeEM_Dumpping() : DeParticleModuleBase(PM_DUMPPING, CPT_UPDATE, kDumppingSpecs) {}

void DeEM_InitColor::Spawn(ParticleData& p, float t) {
  const Vec3 c = EvalVec3(0, t);
  // The starting colour is kept apart from the shown one, because DeEM_ColorOverLife multiplies it
  // afresh on each update.
  p.cInitColor = Color(c.x, c.y, c.z, EvalFloat(1, t));
  p.cColor = p.cInitColor;
}

void DeEM_ColorOverLife::Update(ParticleEmmiterBase* e, float) {
  ForEachLive(e, [this](ParticleData& p) {
    const float age = p.GetAge();
    const Vec3 c = EvalVec3(0, age);
    const float alpha = EvalFloat(1, age);
    // An initial alpha of 0.8 and a value of 0.5 give 0.4, and 0.4 again next time if the value
    // holds. A fade applied earlier in the same update is overwritten, so
    // DeEM_InnerModule_AlphaFade has to run after this module to show.
    p.cColor = Color(p.cInitColor.r * c.x, p.cInitColor.g * c.y, p.cInitColor.b * c.z,
                     p.cInitColor.a * alpha);
  });
}

void DeEM_InitSize::Spawn(ParticleData& p, float t) {
  p.vInitSize = EvalVec3(0, t);
  p.vSize = p.vInitSize;
}

void DeEM_SizeOverLife::Update(ParticleEmmiterBase* e, float) {
  ForEachLive(e, [this](ParticleData& p) {
    // The value is added, not multiplied: an initial 2 with a value of -0.5 gives 1.5, while -3
    // gives -1, which the tests below hold at 0.
    Vec3 size = p.vInitSize + EvalVec3(0, p.GetAge());
    if (size.x <= 0.0f) size.x = 0.0f;
    if (size.y <= 0.0f) size.y = 0.0f;
    if (size.z <= 0.0f) size.z = 0.0f;
    p.vSize = size;
  });
}

void DeEM_InitVelocity::Spawn(ParticleData& p, float t) {
  // Adding lets several modules stack, but order counts against DeEM_EmmitDegree, which assigns
  // and so discards what was added before it.
  p.vInitVelocity += EvalVec3(0, t);
  p.vVelocity = p.vInitVelocity;
}

void DeEM_VelocityOverLife::Update(ParticleEmmiterBase* e, float) {
  // Starts again from vInitVelocity, so what DeEM_Dumpping took off vVelocity in earlier updates
  // is lost when both run.
  ForEachLive(e, [this](ParticleData& p) { p.vVelocity = p.vInitVelocity + EvalVec3(0, p.GetAge()); });
}

void DeEM_InitAcceleration::Spawn(ParticleData& p, float t) { p.vAcceleration = EvalVec3(0, t); }

void DeEM_AccelerationOverLife::Update(ParticleEmmiterBase* e, float) {
  ForEachLive(e, [this](ParticleData& p) { p.vAcceleration = EvalVec3(0, p.GetAge()); });
}

void DeEM_InitLocation::Spawn(ParticleData& p, float t) { p.tmLocal.trans += EvalVec3(0, t); }

void DeEM_LocationOverLife::Update(ParticleEmmiterBase* e, float) {
  // Kept apart from tmLocal.trans and overwritten: the value is the whole offset at that age, not
  // a step to be summed.
  ForEachLive(e, [this](ParticleData& p) { p.vOffset = EvalVec3(0, p.GetAge()); });
}

void DeEM_InitRotateSpeed::Spawn(ParticleData& p, float t) { p.fRotateSpeed = EvalFloat(0, t); }

void DeEM_RotateSpeedOverLife::Update(ParticleEmmiterBase* e, float) {
  ForEachLive(e, [this](ParticleData& p) { p.fRotateSpeed = EvalFloat(0, p.GetAge()); });
}

void DeEM_InitRotation::Spawn(ParticleData& p, float t) { p.fRotation = EvalFloat(0, t); }

void DeEM_RotationOverLife::Update(ParticleEmmiterBase* e, float) {
  ForEachLive(e, [this](ParticleData& p) { p.fRotation = EvalFloat(0, p.GetAge()); });
}

DeEM_SubImage::DeEM_SubImage() : DeParticleModuleBase(PM_SUB_IMAGE, CPT_UPDATE) {}

DeEM_SubImage::DeEM_SubImage(const DeEM_SubImage& src) : DeParticleModuleBase(src) {
  SetGrid(src.m_nColumns, src.m_nRows, src.m_fFrameTime);
}

void DeEM_SubImage::SetGrid(int columns, int rows, float frameTime) {
  // Counts of at least 1 keep the divisions here and the remainder in GetCell defined. A 4 x 2
  // sheet gets cells of 0.25 x 0.5.
  m_nColumns = columns < 1 ? 1 : columns;
  m_nRows = rows < 1 ? 1 : rows;
  m_fFrameTime = frameTime;
  m_fCellWidth = 1.0f / float(m_nColumns);
  m_fCellHeight = 1.0f / float(m_nRows);
}

int DeEM_SubImage::GetCell(float age) const {
  // The negated comparison catches NaN along with zero and negative frame times.
  if (!(m_fFrameTime > 0.0f) || !std::isfinite(m_fFrameTime)) return 0;
  const int64_t cells = int64_t(m_nColumns) * int64_t(m_nRows);
  // With 4 x 2 cells and a frame time of 0.1, age 0.55 is 5.5 frames, cut to cell 5; at age 0.95
  // frame 9 wraps round to cell 1. The product above is 64-bit because two large counts can exceed
  // an int.
  return int(int64_t(SaturateToInt(age / m_fFrameTime)) % cells);
}

void DeEM_SubImage::Update(ParticleEmmiterBase* e, float) {
  ForEachLive(e, [this](ParticleData& p) {
    const int cell = GetCell(p.GetAge());
    // Cells run along a row first: cell 5 of 4 x 2 is column 1, row 1, offset (0.25, 0.5). The
    // whole transform is replaced, so a DeEM_UvAnimation that ran earlier on this particle has no
    // effect.
    p.tmUV = QuatTransform(Vec3(float(cell % m_nColumns) * m_fCellWidth, float(cell / m_nColumns) * m_fCellHeight, 0.0f),
                           Quat::IDENTITY, Vec3(m_fCellWidth, m_fCellHeight, 1.0f));
  });
}

bool DeEM_SubImage::Serialize(QvSerializer& ar) {
  if (!DeParticleModuleBase::Serialize(ar)) return false;
  int columns = m_nColumns, rows = m_nRows;
  float frameTime = m_fFrameTime;
  ar << columns << rows << frameTime;
  // The locals make values that were read pass through SetGrid, which holds the counts at 1 or
  // more and derives the cell size, before they reach the fields.
  SetGrid(columns, rows, frameTime);
  return true;
}

void DeEM_SubImage::UpdateUVTransform(Transform& tm, float t) const {
  const int cell = GetCell(t);
  tm.MakeIdentity();
  Matrix3& m = tm.GetRotate();
  for (unsigned k = 0; k < 3; ++k) {
    m[0][k] *= m_fCellWidth;
    m[1][k] *= m_fCellHeight;
  }
  tm.GetTranslation().x = float(cell % m_nColumns) * m_fCellWidth;
  tm.GetTranslation().y = float(cell / m_nColumns) * m_fCellHeight;
  // Needed because the matrix and translation were changed through references, behind the
  // transform's back.
  tm.Dirty();
}

void DeEM_UvAnimation::Update(ParticleEmmiterBase* e, float) {
  const Vec3 pivot(m_fPivotU, m_fPivotV, 0.0f);
  ForEachLive(e, [this, &pivot](ParticleData& p) {
    const float age = p.GetAge();
    const Vec3 c = EvalVec3(0, age);
    const Vec3 s = EvalVec3(1, age);
    QuatTransform& uv = p.tmUV;
    // Built directly: the quaternion axis builder's half angle is not this one.
    float sine, cosine;
    // A turn by a about z is the quaternion (0, 0, sin(a/2), cos(a/2)), hence the half angle.
    SinCos(c.z * 0.5f, sine, cosine);
    uv.rotate = Quat(0.0f, 0.0f, sine, cosine);
    uv.scale.x = s.x;
    uv.scale.y = s.y;
    uv.trans = c;
    // Makes the turn go about the pivot: for pivot (0.5, 0.5) and a turn of pi, R p is (-0.5,
    // -0.5), so (1, 1) is added and, at scale 1, the pivot maps to itself.
    uv.trans += uv.rotate * -pivot + pivot;
  });
}

void DeEM_UvAnimation::UpdateUVTransform(Transform& tm, float t) {
  const Vec3 c = EvalVec3(0, t);
  const Vec3 s = EvalVec3(1, t);
  Matrix3& m = tm.GetRotate();
  m.RotationAxis(Vec3::UNIT_Z, c.z);
  for (unsigned k = 0; k < 3; ++k) {
    m[0][k] *= s.x;
    m[1][k] *= s.y;
  }
  const Vec3 pivot(m_fPivotU, m_fPivotV, 0.0f);
  tm.GetTranslation() = c;
  // Here m already holds the scale, so the pivot lands on itself plus c at any scale.
  tm.GetTranslation() += m * -pivot + pivot;
  tm.Dirty();
}

void DeEM_EmmitDegree::Spawn(ParticleData& p, float t) {
  const Vec3 a = EvalVec3(0, t);
  const float speed = EvalFloat(1, t);
  float sx, cx, sy, cy;
  SinCos(a.x, sx, cx);
  SinCos(a.y, sy, cy);
  // A unit direction times speed: angles (0, 0) point along +x, x = pi/2 along +y and y = pi/2
  // along +z.
  p.vInitVelocity = Vec3(cy * cx, cy * sx, sy) * speed;
  p.vVelocity = p.vInitVelocity;
}

void DeEM_EmmitSphere::Spawn(ParticleData& p, float t) {
  const float radius = EvalFloat(0, t);
  const float speed = EvalFloat(1, t);
  const int r1 = std::rand();
  const int r2 = std::rand();
  // theta covers [0, 2 pi) and phi [0, pi), in 1000 steps each. r1 = 250 and r2 = 500 make both
  // pi/2, so d is (1, 0, 0); d has length 1 for any draw.
  const float theta = float(r1 % 1000) * kPiF * 0.002f;
  const float phi = float(r2 % 1000) * kPiF * 0.001f;
  const Vec3 d(std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta));
  p.tmLocal.trans += d * radius;
  p.vInitVelocity += d * speed;
  p.vVelocity = p.vInitVelocity;
}

void DeEM_Dumpping::Update(ParticleEmmiterBase* e, float dt) {
  // k = 2 and dt = 0.1 leave 80% of the velocity, and a second such update 64%. vInitVelocity is
  // not touched.
  ForEachLive(e, [this, dt](ParticleData& p) { p.vVelocity += p.vVelocity * (-EvalFloat(0, p.GetAge()) * dt); });
}

void DeEM_InnerModule_AlphaFade::Update(ParticleEmmiterBase* e, float) {
  // One factor for the whole emitter, read before the loop; the emitter must already belong to a
  // system.
  const float fade = e->GetSystem()->GetFadeFactor();
  ForEachLive(e, [fade](ParticleData& p) { p.cColor.a *= fade; });
}

}  // namespace nsQV
