// Independent double-precision math for checking the engine's float results: written the
// textbook way, sharing no code with the engine.
#pragma once

#include <cmath>
#include <random>

#include "Core/Math/QvMatrix.h"

namespace mathref {

// Callers widen the engine's floats through Of and compare in double, so the rounding of the
// reference stays far below that of the float results being checked.
struct V3 {
  double x, y, z;
};

// Float to double is exact, so the reference starts from the very inputs the engine saw.
inline V3 Of(const nsQV::Vec3& v) { return {v.x, v.y, v.z}; }
inline V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 Mul(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 Mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The reference comes first and the engine's result second; the float components are promoted
// before the subtraction, so the difference is not rounded to float.
inline double Dist(V3 a, const nsQV::Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Row-major n x n matrix in double, applied to column vectors.
template <int N>
struct M {
  // Starts at zero, which operator* relies on because it adds into a fresh matrix.
  double m[N][N] = {};

  static M Identity() {
    M r;
    for (int i = 0; i < N; ++i) r.m[i][i] = 1;
    return r;
  }
  // With column vectors the right operand acts first: (A * B) applied to v is A applied to B v.
  M operator*(const M& o) const {
    M r;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j)
        for (int k = 0; k < N; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
  // Gauss-Jordan with partial pivoting.
  M Inverse() const {
    // Row operations are done on a and r alike; once a has become the identity, r holds the
    // inverse. The matrix must be invertible: a zero pivot gives infinities or NaN, not an error.
    M a = *this, r = Identity();
    for (int c = 0; c < N; ++c) {
      // Taking the largest entry left in the column keeps the divisor away from zero; a matrix
      // with 0 in its first corner still inverts this way.
      int p = c;
      for (int i = c + 1; i < N; ++i)
        if (std::fabs(a.m[i][c]) > std::fabs(a.m[p][c])) p = i;
      for (int j = 0; j < N; ++j) {
        std::swap(a.m[c][j], a.m[p][j]);
        std::swap(r.m[c][j], r.m[p][j]);
      }
      // Kept in a local because the loop below overwrites a.m[c][c] with 1 while later columns
      // still need the old divisor.
      const double d = a.m[c][c];
      for (int j = 0; j < N; ++j) {
        a.m[c][j] /= d;
        r.m[c][j] /= d;
      }
      for (int i = 0; i < N; ++i) {
        if (i == c) continue;
        // Also saved first, since the loop turns a.m[i][c] into 0 on its way across the row.
        const double f = a.m[i][c];
        for (int j = 0; j < N; ++j) {
          a.m[i][j] -= f * a.m[c][j];
          r.m[i][j] -= f * r.m[c][j];
        }
      }
    }
    return r;
  }
};
using M3 = M<3>;
using M4 = M<4>;

// Reads _v as rows laid end to end: element 5 goes to row 1, column 2.
inline M3 Of(const nsQV::Matrix3& a) {
  M3 r;
  for (int i = 0; i < 9; ++i) r.m[i / 3][i % 3] = a._v[i];
  return r;
}
inline M4 Of(const nsQV::Matrix4& a) {
  M4 r;
  for (int i = 0; i < 16; ++i) r.m[i / 4][i % 4] = a._v[i];
  return r;
}
inline V3 Apply(const M3& a, V3 v) {
  return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
          a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}
// Treats v as having w = 1, so the last column is added as a translation. The bottom row is not
// used and nothing is divided by w.
inline V3 ApplyPoint(const M4& a, V3 v) {
  return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z + a.m[0][3],
          a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z + a.m[1][3],
          a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z + a.m[2][3]};
}

// Rodrigues' rotation by angle radians about a unit axis.
inline M3 AxisRotation(V3 k, double angle) {
  // For k = (0, 0, 1) and a quarter turn, c = 0, s = 1 and t = 1, so m[0][1] = -1 and m[1][0] = 1:
  // the x axis turns onto the y axis. An axis that is not of unit length gives no rotation.
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  M3 r;
  r.m[0][0] = t * k.x * k.x + c;
  r.m[0][1] = t * k.x * k.y - s * k.z;
  r.m[0][2] = t * k.x * k.z + s * k.y;
  r.m[1][0] = t * k.x * k.y + s * k.z;
  r.m[1][1] = t * k.y * k.y + c;
  r.m[1][2] = t * k.y * k.z - s * k.x;
  r.m[2][0] = t * k.x * k.z - s * k.y;
  r.m[2][1] = t * k.y * k.z + s * k.x;
  r.m[2][2] = t * k.z * k.z + c;
  return r;
}

// Quaternion (x, y, z, w) in double.
struct Q {
  double x, y, z, w;
};
inline Q Of(const nsQV::Quat& q) { return {q.x, q.y, q.z, q.w}; }
// The Hamilton product. Under Rotate, Mul(a, b) turns by b first and then by a.
inline Q Mul(Q a, Q b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Computes q v q* with v as a quaternion of w = 0. The conjugate is the inverse just for unit q;
// otherwise the result is scaled by the squared length, so q = (0, 0, 0, 2) gives 4v.
inline V3 Rotate(Q q, V3 v) {
  const Q r = Mul(Mul(q, {v.x, v.y, v.z, 0}), {-q.x, -q.y, -q.z, q.w});
  return {r.x, r.y, r.z};
}
// Half the angle goes in because Rotate applies q on both sides: a quarter turn about z gives z =
// w = 0.7071.
inline Q AxisQuat(V3 k, double angle) {
  const double s = std::sin(angle / 2);
  return {k.x * s, k.y * s, k.z * s, std::cos(angle / 2)};
}
// Textbook slerp along the shorter arc.
inline Q Slerp(Q a, Q b, double t) {
  double c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so negating b when the dot product is negative picks the
  // shorter way round.
  if (c < 0) {
    c = -c;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  // Rounding can lift c slightly above 1, where acos returns NaN. No lower clamp is needed, as c
  // is not negative here.
  const double th = std::acos(std::fmin(c, 1.0));
  // Nearly equal inputs would divide zero by zero below.
  if (th < 1e-12) return a;
  // The weights are 1 and 0 at t = 0, and 0 and 1 at t = 1. With th at 90 degrees and t = 0.5 both
  // are 0.7071, which keeps the result at unit length.
  const double k0 = std::sin((1 - t) * th) / std::sin(th), k1 = std::sin(t * th) / std::sin(th);
  return {k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w};
}
// The largest component difference, not an angle: q and -q count as far apart, so the identity
// against its negative gives 2.
inline double Dist(Q a, const nsQV::Quat& b) {
  return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)),
                   std::fmax(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
}

// Random inputs from a fixed seed.
struct Random {
  // Each new Random starts the same sequence, so adding or reordering draws changes the inputs
  // that follow.
  std::mt19937 rng{20261218};
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  nsQV::Vec3 Vec(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
  // Points outside the unit ball are drawn again, since scaling the whole cube would favour its
  // corners. Those within 0.1 of the centre are dropped too, as their direction is coarse and a
  // zero length could not be divided.
  nsQV::Vec3 UnitVec() {
    for (;;) {
      const nsQV::Vec3 v = Vec(1);
      const double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
      if (l > 0.1 && l <= 1) return {float(v.x / l), float(v.y / l), float(v.z / l)};
    }
  }
  // The same rejection in four dimensions; about 31 percent of draws fall inside the ball, so the
  // loop ends after a few tries on average.
  nsQV::Quat UnitQuat() {
    for (;;) {
      const float x = Uniform(-1, 1), y = Uniform(-1, 1), z = Uniform(-1, 1), w = Uniform(-1, 1);
      const double l = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
      if (l > 0.1 && l <= 1) return {float(x / l), float(y / l), float(z / l), float(w / l)};
    }
  }
};

}  // namespace mathref
