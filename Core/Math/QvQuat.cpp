/*
 * Rotates vectors, builds quaternions from half angles and interpolates between them.
 */
#include "Core/Math/QvQuat.h"

namespace nsQV {

Vec3 Quat::operator*(const Vec3& v) const {
  const Vec3 u(x, y, z);
  // Expands q * v * conjugate(q) without dividing by the squared length, so a non-unit quaternion
  // also scales v.
  return v * (w * w - u.Dot(u)) + u * (2.0f * u.Dot(v)) + u.Cross(v) * (2.0f * w);
}

bool Quat::operator==(const Quat& o) const {
  auto near = [](float a, float b) { return std::fabs(double(a - b)) <= double(kEpsilonF); };
  // q and -q compare unequal although they rotate alike.
  return near(x, o.x) && near(y, o.y) && near(z, o.z) && near(w, o.w);
}

void Quat::Normalize() {
  const float len = Length();
  if (len == 0.0f) return;
  *this = *this * (1.0f / len);
}

void Quat::RotationAxis(const Vec3& axis, float angle) {
  float s, c;
  SinCos(angle * kQuatAxisHalfAngle, s, c);
  *this = {axis.x * s, axis.y * s, axis.z * s, c};
}

void Quat::RotationEulerAngle(const EulerAngle& e) {
  float s0, c0, s1, c1, s2, c2;
  SinCos((e.e0 * kPiF) / 360.0f, s0, c0);
  SinCos((e.e1 * kPiF) / 360.0f, s1, c1);
  SinCos((e.e2 * kPiF) / 360.0f, s2, c2);
  x = c0 * s1 * c2 - s0 * c1 * s2;
  y = s0 * c1 * c2 + c0 * s1 * s2;
  z = c0 * c1 * s2 - s0 * s1 * c2;
  w = c0 * c1 * c2 + s0 * s1 * s2;
}

void Quat::Lerp(const Quat& a, const Quat& b, float t) {
  if (t <= 0.0f) {
    *this = a;
    return;
  }
  if (t >= 1.0f || a == b) {
    *this = b;
    return;
  }
  float c = a.Dot(b);
  Quat to = b;
  if (c < 0.0f) {  // take the shorter arc
    c = -c;
    to = -b;
  }
  float k0, k1;
  // Nearly equal inputs get linear weights, because the sine that r inverts approaches zero.
  if (1.0f - c <= MATRIX_EPSILON) {
    k0 = 1.0f - t;
    k1 = t;
  } else {
    const float q = 1.0f - c * c;
    const float r = InvSqrt(q);
    // q * r is the sine of the angle between the inputs. For c = 0 and t = 0.5 the angle is 90
    // degrees, r is 1 and both weights are about 0.7071.
    const float angle = ATan16(q * r, c);
    k0 = Sin16((1.0f - t) * angle) * r;
    k1 = Sin16(angle * t) * r;
  }
  *this = a * k0 + to * k1;
}

}  // namespace nsQV
