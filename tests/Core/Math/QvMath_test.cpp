/*
 * Compares the scalar helpers with known values and the standard library, by exact bits for
 * special inputs and constants and by largest error over dense grids for the polynomial versions.
 * Those errors are measured in double, so that rounding of the reference does not hide that of the
 * float result.
 */
#include "Core/Math/QvMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nsQV;

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const double kPi = 3.14159265358979323846;
}  // namespace

TEST(ScalarMath, SpecialCasesAreExact) {
  // InvSqrt gives 0 for zero, negative and very small input instead of infinity or NaN. ASin and
  // Lerp clamp: 1.5 is treated as 1, and a factor of -0.5 yields the first end. MakePower2 rounds
  // up, 257 to 512, and takes 0 to 1.
  struct Case {
    const char* what;
    float got, want;
  } cases[] = {
      {"InvSqrt(0)", InvSqrt(0.0f), 0.0f},
      {"InvSqrt(1e-9)", InvSqrt(1e-9f), 0.0f},
      {"InvSqrt(-4)", InvSqrt(-4.0f), 0.0f},
      {"InvSqrt(1)", InvSqrt(1.0f), 1.0f},
      {"InvSqrt(4)", InvSqrt(4.0f), 0.5f},
      {"ASin(1.5)", ASin(1.5f), float(kPi / 2)},
      {"ASin(-2)", ASin(-2.0f), float(-kPi / 2)},
      {"ASin(NaN)", ASin(kNaN), float(-kPi / 2)},
      {"ASin(0.5)", ASin(0.5f), float(std::asin(0.5))},
      {"Lerp(2,4,-0.5)", Lerp(2.0f, 4.0f, -0.5f), 2.0f},
      {"Lerp(2,4,1.5)", Lerp(2.0f, 4.0f, 1.5f), 4.0f},
      {"Lerp(2,4,0.25)", Lerp(2.0f, 4.0f, 0.25f), 2.5f},
      {"ATan2(1,-1)", ATan2(1.0f, -1.0f), float(3 * kPi / 4)},
      // x = +0 and x = -0 fall on opposite sides: a negative zero counts as negative.
      {"ATan16(1,+0)", ATan16(1.0f, 0.0f), float(kPi / 2)},
      {"ATan16(1,-0)", ATan16(1.0f, -0.0f), float(-kPi / 2)},
      {"MakePower2(0)", float(MakePower2(0)), 1.0f},
      {"MakePower2(1)", float(MakePower2(1)), 1.0f},
      {"MakePower2(3)", float(MakePower2(3)), 4.0f},
      {"MakePower2(256)", float(MakePower2(256)), 256.0f},
      {"MakePower2(257)", float(MakePower2(257)), 512.0f},
  };
  // Bits are compared because == would accept -0 for +0.
  for (const Case& c : cases) EXPECT_EQ(FloatBits(c.got), FloatBits(c.want)) << c.what;

  // Not four-quadrant: the quadrant of x is lost.
  EXPECT_NEAR(ATan16(1.0f, -1.0f), -kPi / 4, 1e-6);
  EXPECT_TRUE(std::isnan(InvSqrt(kNaN)));
  EXPECT_TRUE(std::isnan(ATan16(kNaN, 1.0f)));

  float s = 0, c = 0;
  SinCos(float(kPi / 3), s, c);
  // The expected value starts from the same rounded angle, since float(pi / 3) is not exactly pi /
  // 3.
  EXPECT_EQ(s, float(std::sin(double(float(kPi / 3)))));
  EXPECT_EQ(c, float(std::cos(double(float(kPi / 3)))));
}

// The stored bits are the contract: each pattern is also the float nearest its decimal value.
TEST(ScalarMath, ConstantsKeepTheirBits) {
  struct Case {
    float value;
    uint32_t bits;
    double decimal;
  } cases[] = {
      {atan16::c2, 0xBEAAAA6C, -0.333331466},    {atan16::c4, 0x3E4CBBE5, 0.199935511},
      {atan16::c6, 0xBE117FC7, -0.142088994},    {atan16::c8, 0x3DDA3D83, 0.106562637},
      {atan16::c10, 0xBD9A3174, -0.0752896369},  {atan16::c12, 0x3D2FC1FE, 0.0429096147},
      {atan16::c14, 0xBC846E02, -0.0161657371},  {atan16::c16, 0x3B3BD74A, 0.00286622578},
      {sin16::s2, 0xBE2AAAAB, -0.166666672},     {sin16::s4, 0x3C088887, 0.00833333191},
      {sin16::s6, 0xB9500C03, -0.000198409005},  {sin16::s8, 0x3638B94F, 2.75260004e-06},
      {sin16::s10, 0xB2CD4CA8, -2.39000002e-08}, {kPiF, 0x40490FDB, kPi},
      {kHalfPiF, 0x3FC90FDB, kPi / 2},           {kThreeHalfPiF, 0x4096CBE4, 3 * kPi / 2},
      {kTwoPiF, 0x40C90FDB, 2 * kPi},            {k360F, 0x43B40000, 360.0},
      {kFltMax, 0x7F7FFFFF, 3.4028235e38},       {kEpsilonF, 0x34000000, 1.1920929e-7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatBits(c.value), c.bits) << c.decimal;
    EXPECT_EQ(FloatBits(float(c.decimal)), c.bits) << c.decimal;
  }

  EXPECT_EQ(PI, kPi);
  EXPECT_EQ(HALF_PI, kPi / 2);
  EXPECT_EQ(TWO_PI, kPi * 2);
  // pi / 360 is half of pi / 180: multiplying by it turns degrees into half the angle in radians,
  // 90 into pi / 4.
  EXPECT_EQ(M_DEG2RAD, kPi / 360);
  EXPECT_EQ(M_RAD2DEG, 360 / kPi);
  EXPECT_EQ(MATRIX_INVERSE_EPSILON, 1e-14);
  EXPECT_EQ(MATRIX_EPSILON, 1e-6);
  EXPECT_EQ(DELTA, 1e-5);
}

TEST(ScalarMath, ATan16MatchesArctangentOnAGrid) {
  double worst = 0;
  for (int i = -200; i <= 200; ++i) {
    for (int j = -200; j <= 200; ++j) {
      // y / x has no value at x = 0, which the special cases cover for y = 1.
      if (j == 0) continue;
      const float y = i * 0.05f, x = j * 0.05f;
      worst = std::fmax(worst, std::fabs(ATan16(y, x) - std::atan(double(y) / double(x))));
    }
  }
  EXPECT_LE(worst, 1e-6);
}

TEST(ScalarMath, Sin16MatchesSine) {
  // Within one turn only the polynomial and the fold round; beyond it the float reduction by
  // the stored 2pi adds up to a few ulps of the angle.
  double worstInTurn = 0, worstOutside = 0;
  for (int i = -200000; i <= 200000; ++i) {
    // Runs from -20 to 20, a little over three turns each way.
    const float x = i * 1e-4f;
    const double err = std::fabs(Sin16(x) - std::sin(double(x)));
    if (x >= 0 && x < kTwoPiF) {
      worstInTurn = std::fmax(worstInTurn, err);
    } else {
      worstOutside = std::fmax(worstOutside, err);
    }
  }
  EXPECT_LE(worstInTurn, 1e-6);
  EXPECT_LE(worstOutside, 1.5e-6);

  EXPECT_NEAR(Sin16(float(kPi / 6)), 0.5, 1e-6);
  // 7 - 2 pi is about 0.717 and 2 pi - 1 about 5.283, so both sides of each check reach the same
  // point of the curve, one of them through the range reduction.
  EXPECT_NEAR(Sin16(7.0f), Sin16(7.0f - kTwoPiF), 1e-6);
  EXPECT_NEAR(Sin16(-1.0f), Sin16(kTwoPiF - 1.0f), 1e-6);
  EXPECT_TRUE(std::isnan(Sin16(kNaN)));
}
