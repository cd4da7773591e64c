// Float matrices stored row after row and applied to column vectors (v' = M v): a Matrix4 keeps
// its translation in the fourth column, and in a product the right-hand factor acts first.
// Euler builders use the engine's half-angle convention (pi/360 per degree, order Y * X * Z).
#pragma once

#include "Core/Base/QvAssert.h"
#include "Core/Math/QvQuat.h"

namespace nsQV {

struct Matrix4x3;

struct Matrix3 {
  float _v[9];

  // The full identity: leaving the off-diagonal elements unset would hand out garbage.
  constexpr Matrix3() : _v{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
  constexpr Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                    float m21, float m22)
      : _v{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}
  explicit Matrix3(const float* p);
  explicit Matrix3(const Vec3* rows) : Matrix3(rows[0], rows[1], rows[2]) {}
  constexpr Matrix3(const Vec3& r0, const Vec3& r1, const Vec3& r2)
      : _v{r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z} {}
  explicit Matrix3(const Quat& q) { FromQuat(q); }

  static const Matrix3 IDENTITY;

  float* operator[](unsigned row) {
    QV_ASSERT(row < 3);
    return _v + row * 3;
  }
  const float* operator[](unsigned row) const {
    QV_ASSERT(row < 3);
    return _v + row * 3;
  }
  Vec3 Column(unsigned col) const {
    QV_ASSERT(col < 3);
    return {_v[col], _v[3 + col], _v[6 + col]};
  }
  void SetColumn(unsigned col, const Vec3& v) {
    QV_ASSERT(col < 3);
    _v[col] = v.x;
    _v[3 + col] = v.y;
    _v[6 + col] = v.z;
  }

  Matrix3 operator*(const Matrix3& o) const;
  Vec3 operator*(const Vec3& v) const {
    return {_v[0] * v.x + _v[1] * v.y + _v[2] * v.z, _v[3] * v.x + _v[4] * v.y + _v[5] * v.z,
            _v[6] * v.x + _v[7] * v.y + _v[8] * v.z};
  }
  Matrix3 operator+(const Matrix3& o) const;
  Matrix3 operator-(const Matrix3& o) const;
  Matrix3 operator*(float s) const;
  Matrix3 operator/(float s) const { return *this * (1.0f / s); }
  bool operator==(const Matrix3& o) const;
  bool operator!=(const Matrix3& o) const { return !(*this == o); }
  bool IsIdentity() const;

  void Transpose();
  // Left as it is when |det| < MATRIX_INVERSE_EPSILON; the caller is not told.
  void Inverse();

  void RotationEulerAngle(const EulerAngle& e) { RotationEulerAngle(e.e0, e.e1, e.e2); }
  void RotationEulerAngle(float e0, float e1, float e2);
  void RotationAxis(const AxisAngle& aa) { RotationAxis(aa.axis, aa.angle); }
  void RotationAxis(const Vec3& axis, float angle);  // radians; the axis is not normalised
  void FromQuat(const Quat& q);
  Quat ToQuat() const;
  EulerAngle ToEulerAngle() const;
};

struct Matrix4 {
  float _v[16];

  constexpr Matrix4() : _v{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  constexpr Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                    float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                    float m32, float m33)
      : _v{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33} {}
  explicit Matrix4(const float* p);
  explicit Matrix4(const Vec4* rows) : Matrix4(rows[0], rows[1], rows[2], rows[3]) {}
  constexpr Matrix4(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3)
      : _v{r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w,
           r2.x, r2.y, r2.z, r2.w, r3.x, r3.y, r3.z, r3.w} {}
  Matrix4(const Quat& q, const Vec3& t, float s) { Build(Matrix3(q), s, t); }
  Matrix4(const Quat& q, const Vec3& t, const Vec3& scale) { Build(Matrix3(q), scale, t); }
  Matrix4(const Matrix3& r, const Vec3& t, float s) { Build(r, s, t); }

  static const Matrix4 Identity;

  float* operator[](unsigned row) {
    QV_ASSERT(row < 4);
    return _v + row * 4;
  }
  const float* operator[](unsigned row) const {
    QV_ASSERT(row < 4);
    return _v + row * 4;
  }
  Vec4 GetColumn(unsigned col) const {
    QV_ASSERT(col < 4);
    return {_v[col], _v[4 + col], _v[8 + col], _v[12 + col]};
  }
  Vec3 GetColumn3(unsigned col) const {
    QV_ASSERT(col < 4);
    return {_v[col], _v[4 + col], _v[8 + col]};
  }
  void SetColumn(unsigned col, const Vec4& v) {
    QV_ASSERT(col < 4);
    _v[col] = v.x;
    _v[4 + col] = v.y;
    _v[8 + col] = v.z;
    _v[12 + col] = v.w;
  }
  operator float*() { return _v; }
  operator const float*() const { return _v; }
  Matrix3 ToMatrix3() const { return {_v[0], _v[1], _v[2], _v[4], _v[5], _v[6], _v[8], _v[9], _v[10]}; }
  void ToMatrix3(Matrix3& out) const { out = ToMatrix3(); }
  Matrix4x3 ToMatrix4x3() const;

  Matrix4 operator*(const Matrix4& o) const;
  Vec4 operator*(const Vec4& v) const {
    return {_v[0] * v.x + _v[1] * v.y + _v[2] * v.z + _v[3] * v.w,
            _v[4] * v.x + _v[5] * v.y + _v[6] * v.z + _v[7] * v.w,
            _v[8] * v.x + _v[9] * v.y + _v[10] * v.z + _v[11] * v.w,
            _v[12] * v.x + _v[13] * v.y + _v[14] * v.z + _v[15] * v.w};
  }
  // The point (v, 1) transformed, with no division by w.
  Vec3 operator*(const Vec3& v) const {
    return {_v[0] * v.x + _v[1] * v.y + _v[2] * v.z + _v[3],
            _v[4] * v.x + _v[5] * v.y + _v[6] * v.z + _v[7],
            _v[8] * v.x + _v[9] * v.y + _v[10] * v.z + _v[11]};
  }
  Matrix4 operator+(const Matrix4& o) const;
  Matrix4 operator-(const Matrix4& o) const;
  Matrix4 operator*(float s) const;
  Matrix4 operator/(float s) const { return *this * (1.0f / s); }
  bool operator==(const Matrix4& o) const;
  bool operator!=(const Matrix4& o) const { return !(*this == o); }
  bool IsIdentity() const;

  void Transpose();
  void Transpose(float* out) const;  // this matrix's elements column after column
  // In place on a variable (unchanged when |det| < MATRIX_INVERSE_EPSILON), else a copy.
  void Inverse() &;
  Matrix4 Inverse() const&;
  Matrix4 Inverse() && { return static_cast<const Matrix4&>(*this).Inverse(); }
  Matrix4 InverseTranspose() const;

  // Rotation of Y * X * Z by half the angles, zero translation, bottom row (0, 0, 0, 1).
  void RotationEulerAngle(const EulerAngle& e) { RotationEulerAngle(e.e0, e.e1, e.e2); }
  void RotationEulerAngle(float e0, float e1, float e2);
  // These two write the 3x3 and m33 only: the translation column survives.
  void RotationAxis(const AxisAngle& aa) { RotationAxis(aa.axis, aa.angle); }
  void RotationAxis(const Vec3& axis, float angle);
  void FromQuat(const Quat& q);
  Quat ToQuat() const { return ToMatrix3().ToQuat(); }

  void Build(const Matrix3& r, float s, const Vec3& t);
  void Build(const Matrix3& r, const Vec3& scale, const Vec3& t);  // scales row i by scale[i]
  void Build(const Matrix3& r, const Vec3& t) { Build(r, 1.0f, t); }
};

struct Matrix4x3 {
  float _v[12];

  constexpr Matrix4x3() : _v{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0} {}
  constexpr Matrix4x3(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                      float m13, float m20, float m21, float m22, float m23)
      : _v{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23} {}
  constexpr Matrix4x3(const Vec4& r0, const Vec4& r1, const Vec4& r2)
      : _v{r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w, r2.x, r2.y, r2.z, r2.w} {}
  Matrix4x3(const Quat& q, const Vec3& t, float s);

  static const Matrix4x3 IDENTITY;

  float* operator[](unsigned row) {
    QV_ASSERT(row < 3);
    return _v + row * 4;
  }
  const float* operator[](unsigned row) const {
    QV_ASSERT(row < 3);
    return _v + row * 4;
  }
  bool operator==(const Matrix4x3& o) const;
  bool operator!=(const Matrix4x3& o) const { return !(*this == o); }
};

inline constexpr Matrix3 Matrix3::IDENTITY{};
inline constexpr Matrix4 Matrix4::Identity{};
inline constexpr Matrix4x3 Matrix4x3::IDENTITY{};

inline void MakeIndenty(Matrix4& m) { m = Matrix4::Identity; }

// Row vector times matrix: out[j] = sum of v[i] * M[i][j].
Vec4 operator*(const Vec4& v, const Matrix4& m);

// out = a * b; out may be a or b.
void Matrix3_Multiply(const Matrix3& a, const Matrix3& b, Matrix3& out);
void Matrix4_Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
void Matrix4_Multiply(const Matrix4& a, const Matrix4& b, Matrix4x3& out);  // top three rows

inline void TransformVector(Vec3& out, const Matrix3& m, const Vec3& v) { out = m * v; }
inline void TransformVector(Vec3& out, const Matrix4& m, const Vec3& v) { out = m * v; }
inline Vec3 TransformNormal(const Matrix4& m, const Vec3& v) { return m.ToMatrix3() * v; }
inline void TransformNormal(Vec3& out, const Matrix4& m, const Vec3& v) { out = TransformNormal(m, v); }
inline void Inverse(Matrix3& m) { m.Inverse(); }
inline void Transpose(Matrix3& m) { m.Transpose(); }

inline void BuildRotMat3(Matrix3& m, const Quat& q) { m.FromQuat(q); }
inline void BuildRotMat4(Matrix4& m, const Quat& q) { m.FromQuat(q); }
void BuildRotMat4x3(Matrix4x3& m, const Quat& q);  // the 3x3 only
inline void BuildRotMat3(Matrix3& m, const AxisAngle& aa) { m.RotationAxis(aa); }
inline void BuildRotMat3(Matrix3& m, const Vec3& axis, float angle) { m.RotationAxis(axis, angle); }

// Right-handed: the camera looks down -z from eye towards target.
void BuildViewMatrixRH(Matrix4& m, const Vec3& eye, const Vec3& target, const Vec3& up);
// Depth from -zn..-zf to 0..1.
void BuildOrthoProjMatrixRH(Matrix4& m, float zn, float zf, float w, float h);
// Depth to -1..1 after the division by w.
void BuildPerspProjMatrixRH(Matrix4& m, float zn, float zf, float w, float h);
// Depth to 0..1 after the division by w; fovY in radians. Cameras and content are made for it.
void BuildPerspProjMatrixFovRH(Matrix4& m, float zn, float zf, float fovY, float aspect);

}  // namespace nsQV
