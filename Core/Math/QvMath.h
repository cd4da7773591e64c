// Scalar math: the published constants, guarded inverse functions, clamped interpolation and the
// two polynomial approximations that quaternion interpolation runs on. Single precision unless a
// function says it works in double.
#pragma once

#include <cmath>
#include <cstdint>

namespace nsQV {

// Rebuilds a float from its IEEE-754 bits, so that stored coefficients keep their exact value.
constexpr float FloatFromBits(uint32_t bits) { return __builtin_bit_cast(float, bits); }
constexpr uint32_t FloatBits(float f) { return __builtin_bit_cast(uint32_t, f); }

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double TWO_PI = 6.283185307179586;
// Half of the usual degree factor: the Euler builders turn matrices by half the given angles.
constexpr double M_DEG2RAD = 0.008726646259971648;  // pi / 360
constexpr double M_RAD2DEG = 114.59155902616465;    // 360 / pi
constexpr double MATRIX_INVERSE_EPSILON = 1e-14;
constexpr double MATRIX_EPSILON = 1e-6;
constexpr double DELTA = 1e-5;

// The float forms the algorithms use, by their stored bits.
constexpr float kPiF = FloatFromBits(0x40490FDB);
constexpr float kHalfPiF = FloatFromBits(0x3FC90FDB);
constexpr float kThreeHalfPiF = FloatFromBits(0x4096CBE4);
constexpr float kTwoPiF = FloatFromBits(0x40C90FDB);
constexpr float k360F = FloatFromBits(0x43B40000);
constexpr float kFltMax = FloatFromBits(0x7F7FFFFF);
constexpr float kEpsilonF = FloatFromBits(0x34000000);  // 2^-23

// Arctangent series of Abramowitz and Stegun 4.4.49, as stored in single precision.
namespace atan16 {
constexpr float c2 = FloatFromBits(0xBEAAAA6C);
constexpr float c4 = FloatFromBits(0x3E4CBBE5);
constexpr float c6 = FloatFromBits(0xBE117FC7);
constexpr float c8 = FloatFromBits(0x3DDA3D83);
constexpr float c10 = FloatFromBits(0xBD9A3174);
constexpr float c12 = FloatFromBits(0x3D2FC1FE);
constexpr float c14 = FloatFromBits(0xBC846E02);
constexpr float c16 = FloatFromBits(0x3B3BD74A);
}  // namespace atan16

// Sine series of Abramowitz and Stegun 4.3.97, as stored in single precision.
namespace sin16 {
constexpr float s2 = FloatFromBits(0xBE2AAAAB);
constexpr float s4 = FloatFromBits(0x3C088887);
constexpr float s6 = FloatFromBits(0xB9500C03);
constexpr float s8 = FloatFromBits(0x3638B94F);
constexpr float s10 = FloatFromBits(0xB2CD4CA8);
}  // namespace sin16

// Four-quadrant arctangent of y/x, in double, returned as float.
inline float ATan2(float y, float x) { return float(std::atan2(double(y), double(x))); }

// Arcsine clamped to [-pi/2, pi/2]; a NaN gives -pi/2.
inline float ASin(float x) {
  if (!(x > -1.0f)) return -kHalfPiF;
  if (x >= 1.0f) return kHalfPiF;
  return float(std::asin(double(x)));
}

// 1/sqrt(x), exactly 1 for 1, and 0 for anything at most 1e-8 (negative values included).
inline float InvSqrt(float x) {
  if (x == 1.0f) return 1.0f;
  if (double(x) <= 1e-8) return 0.0f;
  return float(1.0 / std::sqrt(double(x)));
}

// Polynomial arctangent of y/x in [-pi/2, pi/2]. Not four-quadrant: the sign of x is not looked at
// beyond the quotient, so ATan16(1, -1) is -pi/4.
inline float ATan16(float y, float x) {
  using namespace atan16;
  auto poly = [](float z) {
    const float u = z * z;
    return z * ((((((((c16 * u + c14) * u + c12) * u + c10) * u + c8) * u + c6) * u + c4) * u + c2) * u +
                1.0f);
  };
  // Written as "not greater" so that a NaN takes the first branch.
  if (!(std::fabs(double(y)) > std::fabs(double(x)))) return poly(y / x);
  const float z = x / y;
  return std::signbit(z) ? -poly(z) - kHalfPiF : -poly(z) + kHalfPiF;
}

// Polynomial sine of any angle in radians: reduced by whole turns, folded into [-pi/2, pi/2].
inline float Sin16(float x) {
  using namespace sin16;
  if (x < 0.0f || x >= kTwoPiF) x = x - kTwoPiF * std::floor(x / kTwoPiF);
  if (x >= kPiF) {
    x = x <= kThreeHalfPiF ? kPiF - x : x - kTwoPiF;
  } else if (x > kHalfPiF) {
    x = kPiF - x;
  }
  const float u = x * x;
  return x * (((((s10 * u + s8) * u + s6) * u + s4) * u + s2) * u + 1.0f);
}

inline void SinCos(float angle, float& sine, float& cosine) {
  sine = float(std::sin(double(angle)));
  cosine = float(std::cos(double(angle)));
}

// Clamped: a at t <= 0, b at t >= 1. The Vec3 form uses a + (b - a) t instead.
inline float Lerp(float a, float b, float t) {
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return (1.0f - t) * a + t * b;
}

// The smallest power of two not below v; 1 for 0, and 0 when none fits in 32 bits.
inline uint32_t MakePower2(uint32_t v) {
  if (v == 0) return 1;
  --v;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return v + 1;
}

}  // namespace nsQV
