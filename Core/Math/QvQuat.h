// Rotations as unit quaternions, with the engine's two rotation conventions spelled out:
// Euler angles in degrees through pi/360 (a quaternion turns by the full angles, about X, then Y,
// then Z) and axis rotations whose half angle is angle * 57.2957764.
#pragma once

#include "Core/Math/QvVector.h"

namespace nsQV {

// Degrees: e0 about Y, e1 about X, e2 about Z.
struct EulerAngle {
  float e0 = 0.0f, e1 = 0.0f, e2 = 0.0f;

  constexpr EulerAngle() = default;
  constexpr EulerAngle(float e0_, float e1_, float e2_) : e0(e0_), e1(e1_), e2(e2_) {}
};

struct AxisAngle {
  Vec3 axis;
  float angle;
};

// The half-angle factor of the quaternion axis builders, by its stored bits (not 180/pi rounded).
constexpr float kQuatAxisHalfAngle = FloatFromBits(0x42652EE0);  // 57.2957764

struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  Quat(const Vec3& axis, float angle) { RotationAxis(axis, angle); }
  explicit Quat(const AxisAngle& aa) { RotationAxis(aa); }
  explicit Quat(const EulerAngle& e) { RotationEulerAngle(e); }

  static const Quat IDENTITY;

  // Hamilton product: (a * b) rotates by b first.
  constexpr Quat operator*(const Quat& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  Vec3 operator*(const Vec3& v) const;
  constexpr Quat operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Quat operator+(const Quat& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Quat operator-(const Quat& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Quat operator-() const { return {-x, -y, -z, -w}; }

  // Equal when every component differs by at most 2^-23.
  bool operator==(const Quat& o) const;
  bool operator!=(const Quat& o) const { return !(*this == o); }
  bool IsIdentity() const { return *this == IDENTITY; }

  constexpr float Dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  float Length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
  void Normalize();  // a zero quaternion stays as it is

  // The conjugate, without dividing by the squared length: in place on a variable, else a copy.
  void Inverse() & { *this = Conjugate(); }
  constexpr Quat Inverse() const& { return Conjugate(); }
  constexpr Quat Inverse() && { return Conjugate(); }
  constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }

  void RotationAxis(const Vec3& axis, float angle);  // half angle = angle * 57.2957764
  void RotationAxis(const AxisAngle& aa) { RotationAxis(aa.axis, aa.angle); }
  void RotationEulerAngle(const EulerAngle& e);  // qZ(e2) * qY(e0) * qX(e1)
  void RotationEulerAngle(float e0, float e1, float e2) { RotationEulerAngle({e0, e1, e2}); }

  // Spherical interpolation through the polynomial sine and arctangent; not renormalised.
  void Lerp(const Quat& a, const Quat& b, float t);
};

inline constexpr Quat Quat::IDENTITY{0.0f, 0.0f, 0.0f, 1.0f};

inline Vec3 operator*(const Vec3& v, const Quat& q) { return q * v; }
inline constexpr Quat operator*(float s, const Quat& q) { return q * s; }

inline void Lerp(Quat& out, const Quat& a, const Quat& b, float t) { out.Lerp(a, b, t); }
inline Quat Lerp(const Quat& a, const Quat& b, float t) {
  Quat q;
  q.Lerp(a, b, t);
  return q;
}

}  // namespace nsQV
