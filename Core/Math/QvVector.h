// The small float records: Vec2, Vec3, Vec4 and Color. Every operator works component by
// component and compares exactly. Vec3, Vec4 and Color stay trivial (their default constructor
// writes nothing), so arrays of them move as raw bytes; construct with Vec3() to get zeros.
#pragma once

#include <cmath>

#include "Core/Math/QvMath.h"

namespace nsQV {

struct Vec2 {
  float x = 0.0f, y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  static const Vec2 ZERO;

  constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return *this * (1.0f / s); }
  Vec2& operator+=(const Vec2& o) { return *this = *this + o; }
  Vec2& operator-=(const Vec2& o) { return *this = *this - o; }
  Vec2& operator*=(float s) { return *this = *this * s; }
  Vec2& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }
  // Both components strictly less: not an ordering, never a container comparator.
  constexpr bool operator<(const Vec2& o) const { return x < o.x && y < o.y; }
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x, y, z;

  Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static const Vec3 ZERO;
  static const Vec3 UNIT_X;
  static const Vec3 UNIT_Y;
  static const Vec3 UNIT_Z;

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr Vec3 operator/(float s) const { return *this * (1.0f / s); }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  Vec3& operator*=(const Vec3& o) { return *this = *this * o; }
  Vec3& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Vec3& o) const { return !(*this == o); }

  constexpr float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr Vec3 Cross(const Vec3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }

  // In place on a vector variable; a copy from a constant or a temporary. No zero test: a zero
  // vector becomes NaN, as callers of this engine expect.
  void Normalize() & { *this = *this * (1.0f / Length()); }
  Vec3 Normalize() const& { return *this * (1.0f / Length()); }
  Vec3 Normalize() && { return *this * (1.0f / Length()); }
  float GetLengthAndNormalize() {
    const float len = Length();
    *this = *this * (1.0f / len);
    return len;
  }

  // A NaN in the other vector keeps this vector's component.
  void MakeFloor(const Vec3& o) {
    if (o.x < x) x = o.x;
    if (o.y < y) y = o.y;
    if (o.z < z) z = o.z;
  }
  void MakeCeil(const Vec3& o) {
    if (o.x > x) x = o.x;
    if (o.y > y) y = o.y;
    if (o.z > z) z = o.z;
  }
};

struct Vec4 {
  float x, y, z, w;

  Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vec4(const Vec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  static const Vec4 Zero;

  constexpr Vec4 operator+(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vec4 operator-(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Vec4 operator/(float s) const { return *this * (1.0f / s); }
  Vec4& operator+=(const Vec4& o) { return *this = *this + o; }
  Vec4& operator-=(const Vec4& o) { return *this = *this - o; }
  Vec4& operator*=(float s) { return *this = *this * s; }
  Vec4& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vec4& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }
  constexpr bool operator!=(const Vec4& o) const { return !(*this == o); }
  // The first three components; w is not divided out.
  constexpr Vec3 ToVec3() const { return {x, y, z}; }
};

struct Color {
  float r, g, b, a;

  Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr explicit Color(const Vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

  static const Color White;
  static const Color Black;

  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator/(float s) const { return *this * (1.0f / s); }
  Color& operator+=(const Color& o) { return *this = *this + o; }
  Color& operator-=(const Color& o) { return *this = *this - o; }
  Color& operator*=(float s) { return *this = *this * s; }
  Color& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Color& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  constexpr bool operator!=(const Color& o) const { return !(*this == o); }
};

// Constant-initialised, so they are ready before any other file's static initialisation.
inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};
inline constexpr Vec4 Vec4::Zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Black{0.0f, 0.0f, 0.0f, 1.0f};

// Clamped like the float form, but computed as a + (b - a) t.
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return a + (b - a) * t;
}

// v += d * s, returning v.
inline Vec3& Vector3_Accumulate(Vec3& v, const Vec3& d, float s) {
  v.x += d.x * s;
  v.y += d.y * s;
  v.z += d.z * s;
  return v;
}

}  // namespace nsQV
