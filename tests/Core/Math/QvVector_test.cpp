/*
 * Checks the layout, arithmetic, comparison and interpolation of the vector and colour types, by
 * exact equality rather than tolerance. Most inputs give results that float holds exactly. Where
 * two formulas could round apart, a seeded random search finds a pair that does, and the result is
 * compared bit for bit. Layout rules are compile-time asserts, so breaking one stops the build
 * before any test runs.
 */
#include "Core/Math/QvVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>

using namespace nsQV;

// Two, three and four 4-byte floats with nothing else: padding or a virtual table pointer would
// change these sizes.
static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(Vec4) == 16 && sizeof(Color) == 16);
static_assert(std::is_trivially_copyable_v<Vec2> && std::is_trivially_copyable_v<Vec3> &&
              std::is_trivially_copyable_v<Vec4> && std::is_trivially_copyable_v<Color>);
// Being trivial has a price: a plain "Vec3 v;" leaves its components indeterminate, and only forms
// such as Vec3() zero them. Vec2 is not held to this.
static_assert(std::is_trivial_v<Vec3> && std::is_trivial_v<Vec4> && std::is_trivial_v<Color>);

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Unlike ==, this tells 0.0 from -0.0 and lets a NaN match an identical NaN.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

TEST(Vectors, DefaultsAndConstants) {
  EXPECT_EQ(Vec2(), Vec2(0, 0));
  EXPECT_EQ(Vec2::ZERO, Vec2(0, 0));
  // Value-initialisation is how scripts construct them: it zero-fills the trivial types.
  EXPECT_EQ(Vec3(), Vec3::ZERO);
  EXPECT_EQ(Vec4(), Vec4::Zero);
  EXPECT_EQ(Color(), Color(0, 0, 0, 0));
  EXPECT_EQ(Vec3::UNIT_X, Vec3(1, 0, 0));
  EXPECT_EQ(Vec3::UNIT_Y, Vec3(0, 1, 0));
  EXPECT_EQ(Vec3::UNIT_Z, Vec3(0, 0, 1));
  EXPECT_EQ(Color::White, Color(1, 1, 1, 1));
  EXPECT_EQ(Color::Black, Color(0, 0, 0, 1));
  EXPECT_EQ(Color(Vec4(0.1f, 0.2f, 0.3f, 0.4f)), Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(Vec4(Vec3(1, 2, 3), 4), Vec4(1, 2, 3, 4));
}

TEST(Vectors, Operators) {
  const Vec3 a(1, 2, 3), b(4, -5, 6);
  EXPECT_EQ(a + b, Vec3(5, -3, 9));
  EXPECT_EQ(a - b, Vec3(-3, 7, -3));
  EXPECT_EQ(-a, Vec3(-1, -2, -3));
  EXPECT_EQ(a * 2.0f, Vec3(2, 4, 6));
  EXPECT_EQ(a * b, Vec3(4, -10, 18));
  EXPECT_EQ(a.Dot(b), 12.0f);
  // Works out to (27, 6, -13).
  EXPECT_EQ(a.Cross(b), Vec3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
  EXPECT_EQ(Vec3::UNIT_X.Cross(Vec3::UNIT_Y), Vec3::UNIT_Z);
  EXPECT_EQ(Vec3(3, 4, 12).Length(), 13.0f);
  EXPECT_EQ(Vec2(3, 4).Length(), 5.0f);

  // Both components must be smaller. (1, 5) fails against (2, 3) on y, and (2, 3) fails against
  // (2, 4) on its equal x; a lexicographic order would answer true both times.
  EXPECT_FALSE(Vec2(1, 5) < Vec2(2, 3));
  EXPECT_TRUE(Vec2(1, 1) < Vec2(2, 3));
  EXPECT_FALSE(Vec2(2, 3) < Vec2(2, 4));
  EXPECT_EQ(Vec2(1, 2) + Vec2(3, 4), Vec2(4, 6));
  EXPECT_EQ(-Vec2(1, 2), Vec2(-1, -2));

  // The w of 2 is dropped, not divided by, which would have given (1, 2, 3).
  EXPECT_EQ(Vec4(2, 4, 6, 2).ToVec3(), Vec3(2, 4, 6));
  EXPECT_EQ(Vec4(1, 2, 3, 4) + Vec4(1, 1, 1, 1), Vec4(2, 3, 4, 5));
  EXPECT_EQ(Color(1, 0.5f, 0, 1) * 0.5f, Color(0.5f, 0.25f, 0, 0.5f));
  EXPECT_EQ(Color::White - Color::Black, Color(1, 1, 1, 0));

  // Equality is exact: the smallest step apart is unequal.
  EXPECT_NE(Vec3(1, 2, 3), Vec3(1, 2, std::nextafter(3.0f, 4.0f)));
  EXPECT_NE(Color(1, 1, 1, 1), Color(1, 1, 1, std::nextafter(1.0f, 0.0f)));

  Vec3 v(1, 1, 1);
  EXPECT_EQ(&Vector3_Accumulate(v, Vec3(1, 2, 3), 0.5f), &v);
  EXPECT_EQ(v, Vec3(1.5f, 2, 2.5f));
}

TEST(Vectors, DivisionMultipliesByTheReciprocal) {
  // Find a quotient where x / s and x * (1 / s) round differently, so the rule is visible.
  std::mt19937 rng(7);
  // The range stays above zero, so 1 / s is finite.
  std::uniform_real_distribution<float> d(0.1f, 100.0f);
  float x = 0, s = 0;
  do {
    x = d(rng);
    s = d(rng);
  } while (x / s == x * (1.0f / s));
  const float want = x * (1.0f / s);
  EXPECT_TRUE(SameBits((Vec2(x, x) / s).y, want));
  EXPECT_TRUE(SameBits((Vec3(x, x, x) / s).z, want));
  EXPECT_TRUE(SameBits((Vec4(x, x, x, x) / s).w, want));
  EXPECT_TRUE(SameBits((Color(x, x, x, x) / s).a, want));
}

TEST(Vectors, FloorAndCeilKeepOwnComponentOnNaN) {
  struct Case {
    Vec3 self, other, floor, ceil;
  } cases[] = {
      {{1, 5, 3}, {2, 4, 3}, {1, 4, 3}, {2, 5, 3}},
      {{1, 5, 3}, {kNaN, 4, kNaN}, {1, 4, 3}, {1, 5, 3}},
      {{-1, -1, -1}, {-2, 0, -1}, {-2, -1, -1}, {-1, 0, -1}},
  };
  // Comparing with NaN is false, so in the second row x and z keep 1 and 3 while y still meets the
  // 4. A NaN let through would fail, as it equals nothing.
  for (const Case& c : cases) {
    Vec3 f = c.self, m = c.self;
    f.MakeFloor(c.other);
    m.MakeCeil(c.other);
    EXPECT_EQ(f, c.floor);
    EXPECT_EQ(m, c.ceil);
  }
}

TEST(Vectors, Normalize) {
  Vec3 v(3, 0, 4);
  EXPECT_EQ(v.GetLengthAndNormalize(), 5.0f);
  EXPECT_EQ(v, Vec3(3 * (1.0f / 5), 0, 4 * (1.0f / 5)));

  const Vec3 c(0, 2, 0);
  // On a const vector the unit vector comes back as the result; the non-const call below changes w
  // itself.
  EXPECT_EQ(c.Normalize(), Vec3::UNIT_Y);
  Vec3 w(0, 0, -7);
  w.Normalize();
  EXPECT_EQ(w, -Vec3::UNIT_Z);

  // No zero test: a zero vector turns into NaN and reports length 0.
  Vec3 z = Vec3::ZERO;
  EXPECT_EQ(z.GetLengthAndNormalize(), 0.0f);
  EXPECT_TRUE(std::isnan(z.x) && std::isnan(z.y) && std::isnan(z.z));
}

TEST(Vectors, TheTwoLerpFormulasDiffer) {
  // Search for inputs where (1 - t) a + t b and a + (b - a) t round apart, then check that each
  // form computes its own formula.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-1000.0f, 1000.0f), dt(0.0f, 1.0f);
  float a = 0, b = 0, t = 0;
  // A t of zero or less is rejected because the vector form stops following its formula there.
  do {
    a = d(rng);
    b = d(rng);
    t = dt(rng);
  } while (t <= 0 || (1 - t) * a + t * b == a + (b - a) * t);

  EXPECT_TRUE(SameBits(Lerp(a, b, t), (1 - t) * a + t * b));
  const Vec3 v = Lerp(Vec3(a, a, a), Vec3(b, b, b), t);
  EXPECT_TRUE(SameBits(v.x, a + (b - a) * t));
  EXPECT_FALSE(SameBits(v.x, Lerp(a, b, t)));

  // Below zero t does not extrapolate: the plain formula would give (-3, -2, -1).
  EXPECT_EQ(Lerp(Vec3(1, 2, 3), Vec3(5, 6, 7), -1.0f), Vec3(1, 2, 3));
  EXPECT_EQ(Lerp(Vec3(1, 2, 3), Vec3(5, 6, 7), 1.0f), Vec3(5, 6, 7));
  EXPECT_EQ(Lerp(Vec3(1, 2, 3), Vec3(5, 6, 7), 0.25f), Vec3(2, 3, 4));
}
