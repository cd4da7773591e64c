/*
 * Implements the matrix arithmetic on flat float arrays, with shared helpers doing the work for
 * the three matrix types. Products are gathered in a local array before they are copied out, and
 * inverses compute their whole adjugate before the first element is overwritten. Rotations reach a
 * matrix in two ways: axis rotations become a quaternion that WriteRotation expands, while Euler
 * angles multiply the single-axis matrices. The camera builders at the end overwrite the entire
 * target matrix, whereas the quaternion writers leave some elements alone.
 */
#include "Core/Math/QvMatrix.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

namespace nsQV {

namespace {

// One row of a product: out[j] = sum over k of ai[k] * b[k][j], summed in k order. Written out,
// so that the compiler keeps the row in vector registers.
inline void ProductRow3(const float* ai, const float* b, float* out) {
  const float a0 = ai[0], a1 = ai[1], a2 = ai[2];
  out[0] = a0 * b[0] + a1 * b[3] + a2 * b[6];
  out[1] = a0 * b[1] + a1 * b[4] + a2 * b[7];
  out[2] = a0 * b[2] + a1 * b[5] + a2 * b[8];
}

inline void ProductRow4(const float* ai, const float* b, float* out) {
  const float a0 = ai[0], a1 = ai[1], a2 = ai[2], a3 = ai[3];
  out[0] = a0 * b[0] + a1 * b[4] + a2 * b[8] + a3 * b[12];
  out[1] = a0 * b[1] + a1 * b[5] + a2 * b[9] + a3 * b[13];
  out[2] = a0 * b[2] + a1 * b[6] + a2 * b[10] + a3 * b[14];
  out[3] = a0 * b[3] + a1 * b[7] + a2 * b[11] + a3 * b[15];
}

// Row-major products through a local, so that out may be a or b; `rows` limits the rows written.
void Multiply3(const float* a, const float* b, float* out) {
  float r[9];
  for (int i = 0; i < 3; ++i) ProductRow3(a + i * 3, b, r + i * 3);
  std::memcpy(out, r, sizeof r);
}

// With rows = 3 the last four floats of r stay unset and are not copied, so out needs room for
// only 12 floats, as in a Matrix4x3.
void Multiply4(const float* a, const float* b, float* out, int rows) {
  float r[16];
  for (int i = 0; i < rows; ++i) ProductRow4(a + i * 4, b, r + i * 4);
  std::memcpy(out, r, sizeof(float) * 4 * rows);
}

template <int N>
void TransposeSquare(float* m) {
  for (int i = 0; i < N; ++i) {
    // Starting at i + 1 swaps each pair once; a full inner loop would swap every pair back again.
    for (int j = i + 1; j < N; ++j) std::swap(m[i * N + j], m[j * N + i]);
  }
}

// The adjugate scaled by 1/det, the reciprocal taken in double; nothing changes for a
// determinant below the inversion threshold.
template <int N>
void ApplyInverse(float* m, const float (&adj)[N * N], float det) {
  // A NaN determinant fails this comparison, so it goes on and turns the elements into NaN.
  if (std::fabs(double(det)) < MATRIX_INVERSE_EPSILON) return;
  const double inv = 1.0 / double(det);
  for (int i = 0; i < N * N; ++i) m[i] = float(double(adj[i]) * inv);
}

// Rotation of a unit quaternion into a row-major 3x3 block whose rows are `stride` floats apart.
void WriteRotation(const Quat& q, float* m, int stride) {
  // The doubled products assume unit length, since nothing divides by the squared length. A
  // quarter turn about Z, q = (0, 0, 0.7071, 0.7071), gives zz = wz = 1 and so the rows (0, -1,
  // 0), (1, 0, 0), (0, 0, 1). Floats between the blocks of three are not touched.
  const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  float* r0 = m;
  float* r1 = m + stride;
  float* r2 = m + 2 * stride;
  r0[0] = 1.0f - (yy + zz);
  r0[1] = xy - wz;
  r0[2] = xz + wy;
  r1[0] = xy + wz;
  r1[1] = 1.0f - (xx + zz);
  r1[2] = yz - wx;
  r2[0] = xz - wy;
  r2[1] = yz + wx;
  r2[2] = 1.0f - (xx + yy);
}

// Takes half of an angle in radians, whereas Quat::RotationAxis multiplies by kQuatAxisHalfAngle,
// so the same axis and angle give different rotations through the two paths. A unit axis is needed
// for a unit result.
Quat AxisQuat(const Vec3& axis, float angle) {
  float s, c;
  SinCos(angle * 0.5f, s, c);
  return {axis.x * s, axis.y * s, axis.z * s, c};
}

// Turning angle of the matrix Euler builders: half the given degrees.
float HalfAngle(float degrees) { return (degrees * kPiF) / 360.0f; }

// A positive angle carries +Z towards +X, which puts the positive sine in the top right corner,
// opposite to the sign pattern of RotX and RotZ.
Matrix3 RotY(float a) {
  float s, c;
  SinCos(a, s, c);
  return {c, 0, s, 0, 1, 0, -s, 0, c};
}
Matrix3 RotX(float a) {
  float s, c;
  SinCos(a, s, c);
  return {1, 0, 0, 0, c, -s, 0, s, c};
}
Matrix3 RotZ(float a) {
  float s, c;
  SinCos(a, s, c);
  return {c, -s, 0, s, c, 0, 0, 0, 1};
}

// Element by element over the float arrays of two matrices of one type.
template <class M, class F>
M Elementwise(const M& a, const M& b, F f) {
  M r;
  for (size_t i = 0; i < std::size(a._v); ++i) r._v[i] = f(a._v[i], b._v[i]);
  return r;
}

// There is no tolerance, unlike in the quaternion comparison: one rounding step makes matrices
// unequal, NaN equals nothing, and -0 equals 0.
template <class M>
bool ExactlyEqual(const M& a, const M& b) {
  for (size_t i = 0; i < std::size(a._v); ++i) {
    if (a._v[i] != b._v[i]) return false;
  }
  return true;
}

}  // namespace

// ---- Matrix3

Matrix3::Matrix3(const float* p) { std::memcpy(_v, p, sizeof _v); }

Matrix3 Matrix3::operator*(const Matrix3& o) const {
  Matrix3 r;
  Multiply3(_v, o._v, r._v);
  return r;
}

Matrix3 Matrix3::operator+(const Matrix3& o) const { return Elementwise(*this, o, std::plus<float>()); }

Matrix3 Matrix3::operator-(const Matrix3& o) const { return Elementwise(*this, o, std::minus<float>()); }

Matrix3 Matrix3::operator*(float s) const {
  return Elementwise(*this, *this, [s](float v, float) { return v * s; });
}

bool Matrix3::operator==(const Matrix3& o) const { return ExactlyEqual(*this, o); }

bool Matrix3::IsIdentity() const { return *this == IDENTITY; }

void Matrix3::Transpose() { TransposeSquare<3>(_v); }

void Matrix3::Inverse() {
  const float* m = _v;
  // These three cofactors are the first row of the adjugate and also serve the determinant. For
  // diag(2, 4, 5), c00 = 20 and det = 40, so the first element becomes 20 / 40 = 0.5.
  const float c00 = m[4] * m[8] - m[5] * m[7];
  const float c10 = m[2] * m[7] - m[1] * m[8];
  const float c20 = m[1] * m[5] - m[2] * m[4];
  const float det = m[0] * c00 + m[3] * c10 + m[6] * c20;  // along the first column
  const float adj[9] = {c00, c10, c20,
                        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  ApplyInverse<3>(_v, adj, det);
}

void Matrix3::RotationEulerAngle(float e0, float e1, float e2) {
  // Factors of at most 2^-23 degrees are left out, so (0, 0, 0) is exactly the identity.
  Matrix3 m;
  // Until a factor has been applied, m is replaced instead of multiplied, so a lone rotation keeps
  // its exact elements. For (0, 90, 0) the result is just RotX of 0.7854 radians, a turn of 45
  // degrees.
  bool any = false;
  auto apply = [&](float e, Matrix3 (*rot)(float)) {
    if (std::fabs(double(e)) <= double(kEpsilonF)) return;
    m = any ? m * rot(HalfAngle(e)) : rot(HalfAngle(e));
    any = true;
  };
  // The call order fixes the product as Y * X * Z; a vector is therefore turned about Z first.
  // ToEulerAngle relies on this order.
  apply(e0, RotY);
  apply(e1, RotX);
  apply(e2, RotZ);
  *this = m;
}

void Matrix3::RotationAxis(const Vec3& axis, float angle) { FromQuat(AxisQuat(axis, angle)); }

void Matrix3::FromQuat(const Quat& q) { WriteRotation(q, _v, 3); }

Quat Matrix3::ToQuat() const {
  const Matrix3& m = *this;
  Quat q;
  const float trace = m._v[0] + m._v[4] + m._v[8];
  // For a rotation the trace is 4w^2 - 1, so s is 2w and the differences below, each 4w times a
  // component, are divided by 4w. A positive trace means w > 0.5, which keeps that division well
  // away from zero.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    q.w = s * 0.5f;
    const float f = 0.5f / s;
    q.x = (m._v[7] - m._v[5]) * f;
    q.y = (m._v[2] - m._v[6]) * f;
    q.z = (m._v[3] - m._v[1]) * f;
    return q;
  }
  // The cyclic order i, j, k gives the difference for w the right sign whichever axis is chosen.
  static const int s_iNext[3] = {1, 2, 0};
  int i = 0;
  if (m._v[4] > m._v[0]) i = 1;
  // Index i * 4 is the diagonal element of row i. Choosing the largest diagonal chooses the
  // largest of x, y and z, so s cannot come near zero for a rotation. A half turn about X, diag(1,
  // -1, -1), gives i = 0, s = 2, x = 1 and w = 0.
  if (m._v[8] > m._v[i * 4]) i = 2;
  const int j = s_iNext[i], k = s_iNext[j];
  auto at = [&m](int r, int c) { return m._v[r * 3 + c]; };
  float* comp[3] = {&q.x, &q.y, &q.z};
  const float s = std::sqrt(at(i, i) - at(j, j) - at(k, k) + 1.0f);
  *comp[i] = s * 0.5f;
  const float f = 0.5f / s;
  q.w = (at(k, j) - at(j, k)) * f;
  *comp[j] = (at(j, i) + at(i, j)) * f;
  *comp[k] = (at(k, i) + at(i, k)) * f;
  return q;
}

EulerAngle Matrix3::ToEulerAngle() const {
  const float* m = _v;
  // In Y * X * Z, m[5] is minus the sine of the X angle. The elements used for the other two
  // angles all carry its cosine as a factor, which cancels in ATan2 as long as it is positive.
  const float b = ASin(-m[5]);
  float a, c;
  if (b > -kHalfPiF && b < kHalfPiF) {
    a = ATan2(m[2], m[8]);
    c = ATan2(m[3], m[4]);
  } else if (b >= kHalfPiF) {
    // At the pole that cosine is zero and only the difference of the Y and Z angles is determined,
    // so Z is set to 0 and Y takes all of it. At the opposite pole it is their sum, hence the
    // changed sign of m[1].
    a = ATan2(m[1], m[0]);
    c = 0.0f;
  } else {
    a = ATan2(-m[1], m[0]);
    c = 0.0f;
  }
  // Reverses the scaling of HalfAngle, so these angles fit the matrix builders.
  auto degrees = [](float r) { return (r * k360F) / kPiF; };
  return {degrees(a), degrees(b), degrees(c)};
}

// ---- Matrix4

Matrix4::Matrix4(const float* p) { std::memcpy(_v, p, sizeof _v); }

Matrix4x3 Matrix4::ToMatrix4x3() const {
  Matrix4x3 r;
  // Rows are contiguous, so the first 12 floats are the top three rows; the bottom row is dropped.
  std::memcpy(r._v, _v, sizeof r._v);
  return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 r;
  Multiply4(_v, o._v, r._v, 4);
  return r;
}

Matrix4 Matrix4::operator+(const Matrix4& o) const { return Elementwise(*this, o, std::plus<float>()); }

Matrix4 Matrix4::operator-(const Matrix4& o) const { return Elementwise(*this, o, std::minus<float>()); }

Matrix4 Matrix4::operator*(float s) const {
  return Elementwise(*this, *this, [s](float v, float) { return v * s; });
}

bool Matrix4::operator==(const Matrix4& o) const { return ExactlyEqual(*this, o); }

bool Matrix4::IsIdentity() const { return *this == Identity; }

void Matrix4::Transpose() { TransposeSquare<4>(_v); }

// out needs room for 16 floats and must not overlap this matrix, because writing starts before all
// elements have been read.
void Matrix4::Transpose(float* out) const {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out[j * 4 + i] = _v[i * 4 + j];
  }
}

void Matrix4::Inverse() & {
  const float* m = _v;
  // 2x2 minors of the top two rows (s) and of the bottom two rows (c).
  const float s0 = m[0] * m[5] - m[4] * m[1];
  const float s1 = m[0] * m[6] - m[4] * m[2];
  const float s2 = m[0] * m[7] - m[4] * m[3];
  const float s3 = m[1] * m[6] - m[5] * m[2];
  const float s4 = m[1] * m[7] - m[5] * m[3];
  const float s5 = m[2] * m[7] - m[6] * m[3];
  const float c5 = m[10] * m[15] - m[14] * m[11];
  const float c4 = m[9] * m[15] - m[13] * m[11];
  const float c3 = m[9] * m[14] - m[13] * m[10];
  const float c2 = m[8] * m[15] - m[12] * m[11];
  const float c1 = m[8] * m[14] - m[12] * m[10];
  const float c0 = m[8] * m[13] - m[12] * m[9];
  // Pairs each minor of the top rows with the complementary one below. For diag(2, 3, 4, 5), s0 =
  // 6 and c5 = 20 give det = 120; adj[0] is 3 * 20 = 60, and the first element becomes 0.5.
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  const float adj[16] = {
      m[5] * c5 - m[6] * c4 + m[7] * c3,     -m[1] * c5 + m[2] * c4 - m[3] * c3,
      m[13] * s5 - m[14] * s4 + m[15] * s3,  -m[9] * s5 + m[10] * s4 - m[11] * s3,
      -m[4] * c5 + m[6] * c2 - m[7] * c1,    m[0] * c5 - m[2] * c2 + m[3] * c1,
      -m[12] * s5 + m[14] * s2 - m[15] * s1, m[8] * s5 - m[10] * s2 + m[11] * s1,
      m[4] * c4 - m[5] * c2 + m[7] * c0,     -m[0] * c4 + m[1] * c2 - m[3] * c0,
      m[12] * s4 - m[13] * s2 + m[15] * s0,  -m[8] * s4 + m[9] * s2 - m[11] * s0,
      -m[4] * c3 + m[5] * c1 - m[6] * c0,    m[0] * c3 - m[1] * c1 + m[2] * c0,
      -m[12] * s3 + m[13] * s1 - m[14] * s0, m[8] * s3 - m[9] * s1 + m[10] * s0};
  ApplyInverse<4>(_v, adj, det);
}

Matrix4 Matrix4::Inverse() const& {
  Matrix4 r = *this;
  // r must stay a non-const variable: that selects the in-place overload, while a const one would
  // call this function again without end.
  r.Inverse();
  return r;
}

Matrix4 Matrix4::InverseTranspose() const {
  Matrix4 r = Inverse();
  r.Transpose();
  return r;
}

void Matrix4::RotationEulerAngle(float e0, float e1, float e2) {
  // Multiplies all three factors even for zero angles, unlike the Matrix3 version.
  Build(RotY(HalfAngle(e0)) * RotX(HalfAngle(e1)) * RotZ(HalfAngle(e2)), Vec3::ZERO);
}

void Matrix4::RotationAxis(const Vec3& axis, float angle) { FromQuat(AxisQuat(axis, angle)); }

void Matrix4::FromQuat(const Quat& q) {
  WriteRotation(q, _v, 4);
  // Elements 12 to 14 keep their values too, so the bottom row is (0, 0, 0, 1) only if they were
  // already zero.
  _v[15] = 1.0f;
}

void Matrix4::Build(const Matrix3& r, float s, const Vec3& t) { Build(r, Vec3(s, s, s), t); }

void Matrix4::Build(const Matrix3& r, const Vec3& scale, const Vec3& t) {
  const float k[3] = {scale.x, scale.y, scale.z};
  const float tr[3] = {t.x, t.y, t.z};
  for (int i = 0; i < 3; ++i) {
    // Scaling rows applies the scale after the rotation, along the target axes: scale (2, 1, 1)
    // doubles the rotated x. The translation is not scaled.
    for (int j = 0; j < 3; ++j) _v[i * 4 + j] = r._v[i * 3 + j] * k[i];
    _v[i * 4 + 3] = tr[i];
  }
  _v[12] = _v[13] = _v[14] = 0.0f;
  _v[15] = 1.0f;
}

// ---- Matrix4x3

Matrix4x3::Matrix4x3(const Quat& q, const Vec3& t, float s) {
  WriteRotation(q, _v, 4);
  const float tr[3] = {t.x, t.y, t.z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) _v[i * 4 + j] *= s;
    _v[i * 4 + 3] = tr[i];
  }
}

bool Matrix4x3::operator==(const Matrix4x3& o) const { return ExactlyEqual(*this, o); }

// ---- Free functions

Vec4 operator*(const Vec4& v, const Matrix4& m) {
  const float* a = m._v;
  return {v.x * a[0] + v.y * a[4] + v.z * a[8] + v.w * a[12],
          v.x * a[1] + v.y * a[5] + v.z * a[9] + v.w * a[13],
          v.x * a[2] + v.y * a[6] + v.z * a[10] + v.w * a[14],
          v.x * a[3] + v.y * a[7] + v.z * a[11] + v.w * a[15]};
}

void Matrix3_Multiply(const Matrix3& a, const Matrix3& b, Matrix3& out) {
  Multiply3(a._v, b._v, out._v);
}

void Matrix4_Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
  Multiply4(a._v, b._v, out._v, 4);
}

void Matrix4_Multiply(const Matrix4& a, const Matrix4& b, Matrix4x3& out) {
  Multiply4(a._v, b._v, out._v, 3);
}

void BuildRotMat4x3(Matrix4x3& m, const Quat& q) { WriteRotation(q, m._v, 4); }

void BuildViewMatrixRH(Matrix4& m, const Vec3& eye, const Vec3& target, const Vec3& up) {
  // The z axis points from target back to eye. The two must differ, and up must not be parallel to
  // the line between them, or a cross product has no direction to normalise.
  const Vec3 z = (eye - target).Normalize();
  const Vec3 x = up.Cross(z).Normalize();
  const Vec3 y = z.Cross(x).Normalize();
  const Matrix3 r(x, y, z);
  // This translation takes eye to the origin. With eye (0, 0, 5), target at the origin and up (0,
  // 1, 0), r is the identity and the target lands at (0, 0, -5).
  m.Build(r, -(r * eye));
}

void BuildOrthoProjMatrixRH(Matrix4& m, float zn, float zf, float w, float h) {
  m = Matrix4::Identity;
  m[0][0] = 2.0f / w;
  m[1][1] = 2.0f / h;
  // zn and zf must differ. At z = -zn the two terms cancel to 0, and at z = -zf they add up to 1.
  m[2][2] = 1.0f / (zn - zf);
  m[2][3] = zn / (zn - zf);
}

void BuildPerspProjMatrixRH(Matrix4& m, float zn, float zf, float w, float h) {
  m = Matrix4::Identity;
  m[0][0] = 2.0f * zn / w;
  m[1][1] = 2.0f * zn / h;
  // With zn = 1 and zf = 3 these are -2 and -3: z = -1 gives -1 over w = 1, and z = -3 gives 3
  // over w = 3, so depth runs from -1 to 1.
  m[2][2] = (zf + zn) / (zn - zf);
  m[2][3] = 2.0f * zn * zf / (zn - zf);
  // Makes w equal to -z, the distance in front of the camera; the 1 left in m[3][3] by the
  // identity has to be cleared as well.
  m[3][2] = -1.0f;
  m[3][3] = 0.0f;
}

void BuildPerspProjMatrixFovRH(Matrix4& m, float zn, float zf, float fovY, float aspect) {
  const float t = float(std::tan(double(fovY / 2.0f)));
  m = Matrix4::Identity;
  // Written out as the engine always computed them, so results match to the bit.
  m[0][0] = 2.0f * zn / (2.0f * t * aspect * zn);
  m[1][1] = 2.0f * zn / (2.0f * t * zn);
  // With zn = 1 and zf = 3 both terms are -1.5, so z = -1 gives 0 and z = -3 gives 3 / 3 = 1.
  m[2][2] = zf / (zn - zf);
  m[2][3] = zn * zf / (zn - zf);
  m[3][2] = -1.0f;
  m[3][3] = 0.0f;
}

}  // namespace nsQV
