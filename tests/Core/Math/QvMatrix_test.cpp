/*
 * Tests the matrix types in two ways: random inputs run through both the float code and the
 * double-precision mathref functions, with MaxDiff or mathref::Dist bounding the gap, and small
 * hand-picked matrices are compared with values worked out in advance. Elements are stored row by
 * row, vectors multiply as columns on the right, and translation sits in column 3. Matrices from
 * Filled often serve as the starting value, so an element that a builder leaves alone or
 * overwrites can be told apart. Each test makes its own generator and matrices, so the tests can
 * run in any order.
 */
#include "Core/Math/QvMatrix.h"

#include <gtest/gtest.h>

#include "support/MathReference.h"

using namespace nsQV;
using mathref::Of;

namespace {
constexpr double kTol = 1e-6;
const double kPi = 3.14159265358979323846;

// Returns the largest absolute difference over the N*N elements, so a single bound holds for each
// element rather than for an average that could hide one bad entry.
template <int N>
double MaxDiff(const mathref::M<N>& a, const mathref::M<N>& b) {
  double d = 0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) d = std::fmax(d, std::fabs(a.m[i][j] - b.m[i][j]));
  return d;
}

// Elements between -2 and 2 keep each element of a 4x4 product within 4 * 2 * 2 = 16, where float
// spacing is about 1e-6; that is why an absolute bound of 1e-5 suits the product tests. Nothing
// keeps such a matrix away from singular, so the inverse test uses RandomPlacement instead.
Matrix4 RandomMatrix(mathref::Random& r) {
  Matrix4 m;
  for (float& v : m._v) v = r.Uniform(-2, 2);
  return m;
}

// A rotation times a scale with a translation: well conditioned, like the engine's placements.
Matrix4 RandomPlacement(mathref::Random& r) {
  Matrix4 m;
  // The random draws are arguments of one call, and C++ leaves their order to the compiler. The
  // values may differ between compilers, so callers should check properties that hold for any
  // draw.
  m.Build(Matrix3(r.UnitQuat()), r.Vec(0.75f) + Vec3(1.25f, 1.25f, 1.25f), r.Vec(10));
  return m;
}

// Element [r][c] is base + 4 * r + c, so all sixteen differ and a swapped row or column shows. The
// values are small whole numbers, exact in float. Rows rise by a constant step, which makes row 0
// - 2 * row 1 + row 2 zero and the matrix singular.
Matrix4 Filled(float base) {
  Matrix4 m;
  for (int i = 0; i < 16; ++i) m._v[i] = base + i;
  return m;
}
}  // namespace

TEST(Matrix, DefaultsAreTheFullIdentity) {
  EXPECT_TRUE(Matrix3().IsIdentity());
  EXPECT_TRUE(Matrix4().IsIdentity());
  EXPECT_EQ(Matrix4x3(), Matrix4x3::IDENTITY);
  EXPECT_EQ(Matrix4x3::IDENTITY, Matrix4x3(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0));
  // A freshly built identity and two distinct equal objects compare equal.
  EXPECT_TRUE(Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1).IsIdentity());
  EXPECT_TRUE(Matrix4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, 0, 1)).IsIdentity());
  EXPECT_EQ(Matrix3(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9)), Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_NE(Matrix4(Filled(0)), Filled(1));
  Matrix4 m;
  // The assignment inside the argument first fills m with other values; otherwise the default
  // constructor's identity would satisfy the check by itself.
  MakeIndenty(m = Filled(3));
  EXPECT_TRUE(m.IsIdentity());
}

TEST(Matrix, ElementAccessAndLayout) {
  Matrix4 m = Filled(0);
  // The first index picks the row: 2 * 4 + 1 = 9. With rows and columns swapped it would read 6.
  EXPECT_EQ(m[2][1], 9.0f);
  EXPECT_EQ(m.GetColumn(3), Vec4(3, 7, 11, 15));
  EXPECT_EQ(m.GetColumn3(1), Vec3(1, 5, 9));
  m.SetColumn(0, Vec4(-1, -2, -3, -4));
  EXPECT_EQ(m[3][0], -4.0f);
  EXPECT_EQ(static_cast<float*>(m), m._v);
  // The 3x3 form drops row 3 and column 3, while the 4x3 form drops only row 3 and so keeps the
  // translation.
  EXPECT_EQ(Filled(0).ToMatrix3(), Matrix3(0, 1, 2, 4, 5, 6, 8, 9, 10));
  EXPECT_EQ(Filled(0).ToMatrix4x3(), Matrix4x3(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));

  float cols[16];
  Filled(0).Transpose(cols);
  Matrix4 t = Filled(0);
  t.Transpose();
  for (int i = 0; i < 16; ++i) {
    // Slot i of the transposed array holds the element from row i % 4, column i / 4. For i = 6
    // that is row 2, column 1, which is 2 * 4 + 1 = 9. The in-place form must give the same result
    // even though it overwrites its own source.
    EXPECT_EQ(cols[i], float((i % 4) * 4 + i / 4));
    EXPECT_EQ(t._v[i], cols[i]);
  }

  Matrix3 r(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(r.Column(2), Vec3(3, 6, 9));
  r.SetColumn(1, Vec3(0, 0, 0));
  EXPECT_EQ(r, Matrix3(1, 0, 3, 4, 0, 6, 7, 0, 9));
  r.Transpose();
  EXPECT_EQ(r, Matrix3(1, 4, 7, 0, 0, 0, 3, 6, 9));
}

TEST(MatrixDeathTest, IndicesPastTheEndStop) {
  Matrix4 m4;
  Matrix3 m3;
  Matrix4x3 m43;
  // EXPECT_DEATH runs the statement in a child process and matches the text against what it prints
  // on stderr. The wording of the bounds checks is therefore part of what is tested, and the
  // checks must be active in the build under test.
  EXPECT_DEATH((void)m4[4], "row < 4");
  EXPECT_DEATH(m4.GetColumn(4), "col < 4");
  EXPECT_DEATH(m4.SetColumn(7, Vec4::Zero), "col < 4");
  EXPECT_DEATH((void)m3[3], "row < 3");
  EXPECT_DEATH(m3.Column(3), "col < 3");
  // A negative index has to stop as well, and with the same text as one past the end.
  EXPECT_DEATH(m3.SetColumn(-1, Vec3::ZERO), "col < 3");
  EXPECT_DEATH((void)m43[3], "row < 3");
}

TEST(Matrix, ArithmeticAgainstDouble) {
  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    const Matrix4 a = RandomMatrix(rnd), b = RandomMatrix(rnd);
    EXPECT_LE(MaxDiff(Of(a * b), Of(a) * Of(b)), 1e-5);
    const Matrix3 a3 = a.ToMatrix3(), b3 = b.ToMatrix3();
    EXPECT_LE(MaxDiff(Of(a3 * b3), Of(a3) * Of(b3)), 1e-5);

    // The free forms may write over either input.
    Matrix4 out = a;
    // The last argument is the output. Here it is also the left input, and in the 3x3 call below
    // the right one, so a multiply that stored elements while still reading its inputs would fail.
    Matrix4_Multiply(out, b, out);
    EXPECT_EQ(out, a * b);
    Matrix3 out3 = b3;
    Matrix3_Multiply(a3, out3, out3);
    EXPECT_EQ(out3, a3 * b3);
    Matrix4x3 top = Matrix4x3::IDENTITY;
    // With a Matrix4x3 as output, only the first three rows of the full product are stored.
    Matrix4_Multiply(a, b, top);
    EXPECT_EQ(top, (a * b).ToMatrix4x3());

    const Vec4 v(rnd.Uniform(-3, 3), rnd.Uniform(-3, 3), rnd.Uniform(-3, 3), rnd.Uniform(-3, 3));
    // a * v treats v as a column and sums along the rows of a; v * a treats it as a row and sums
    // down the columns. The loop below recomputes both in double, with the indices of ad swapped
    // between the two sums.
    const Vec4 col = a * v, row = v * a;
    const mathref::M4 ad = Of(a);
    const double vd[4] = {v.x, v.y, v.z, v.w};
    const float colf[4] = {col.x, col.y, col.z, col.w}, rowf[4] = {row.x, row.y, row.z, row.w};
    for (int i = 0; i < 4; ++i) {
      double c = 0, r = 0;
      for (int k = 0; k < 4; ++k) {
        c += ad.m[i][k] * vd[k];
        r += vd[k] * ad.m[k][i];
      }
      EXPECT_NEAR(colf[i], c, 1e-5);
      EXPECT_NEAR(rowf[i], r, 1e-5);
    }
  }

  const Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(m + m, m * 2.0f);
  EXPECT_EQ(m - m, Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0));
  // Dividing by a scalar must agree with multiplying by its rounded float reciprocal, which can
  // differ in the last bit from dividing each element.
  EXPECT_EQ(m / 3.0f, m * (1.0f / 3.0f));
  EXPECT_EQ(Filled(1) / 7.0f, Filled(1) * (1.0f / 7.0f));
  EXPECT_EQ(Filled(1) - Filled(0), Matrix4(Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1)));
}

TEST(Matrix, VectorTransformsDoNotDivideByW) {
  Matrix4 proj;
  BuildPerspProjMatrixFovRH(proj, 1, 100, float(kPi / 3), 1.5f);
  const Vec3 p(0.5f, -0.25f, -10);
  const Vec4 full = proj * Vec4(p, 1);
  // Guards the checks that follow: with w equal to 1, a division would change nothing and they
  // would prove nothing. Here w is -z = 10 and z is about 9.09, so a divided result would have z
  // near 0.909.
  ASSERT_NE(full.w, 1.0f);
  EXPECT_EQ(proj * p, full.ToVec3());
  Vec3 out;
  TransformVector(out, proj, p);
  EXPECT_EQ(out, full.ToVec3());

  Matrix4 placed = Filled(1);
  // A normal skips the translation column. Filled(1) holds 1, 5, 9 in column 0 and 4, 8, 12 in
  // column 3; adding the latter would give 5, 13, 21.
  EXPECT_EQ(TransformNormal(placed, Vec3(1, 0, 0)), Vec3(1, 5, 9));
  TransformNormal(out, placed, Vec3(0, 0, 1));
  EXPECT_EQ(out, Vec3(3, 7, 11));
  const Matrix3 r(1, 2, 3, 4, 5, 6, 7, 8, 9);
  // The sums run along rows: 1 + 2 + 3 = 6, then 15 and 24. A transposed product would give 12,
  // 15, 18.
  TransformVector(out, r, Vec3(1, 1, 1));
  EXPECT_EQ(out, Vec3(6, 15, 24));
}

TEST(Matrix, InverseAgainstDoubleAndThreshold) {
  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    const Matrix4 m = RandomPlacement(rnd);
    Matrix4 inv = m;
    // On a non-const matrix, Inverse changes the object itself.
    inv.Inverse();
    EXPECT_LE(MaxDiff(Of(inv), Of(m).Inverse()), 1e-5);
    EXPECT_LE(MaxDiff(Of(inv) * Of(m), mathref::M4::Identity()), 1e-5);
    EXPECT_EQ(m.Inverse(), inv);  // the const form works on a copy
    Matrix4 it = inv;
    it.Transpose();
    EXPECT_EQ(m.InverseTranspose(), it);

    Matrix3 r = m.ToMatrix3(), ri = r;
    Inverse(ri);
    EXPECT_LE(MaxDiff(Of(ri), Of(r).Inverse()), 1e-5);
  }

  // Below 1e-14 the matrix stays as it was; just above, it is inverted.
  Matrix3 tiny(1e-5f, 0, 0, 0, 1e-5f, 0, 0, 0, 1e-5f);
  const Matrix3 tinyCopy = tiny;
  // The determinant is 1e-5 cubed, about 1e-15, so it falls under the threshold although the
  // matrix is a plain scale that could be inverted. The 4x4 case has the same determinant because
  // its last diagonal element is 1.
  tiny.Inverse();
  EXPECT_EQ(tiny, tinyCopy);
  Matrix4 tiny4(1e-5f, 0, 0, 0, 0, 1e-5f, 0, 0, 0, 0, 1e-5f, 0, 0, 0, 0, 1);
  const Matrix4 tiny4Copy = tiny4;
  tiny4.Inverse();
  EXPECT_EQ(tiny4, tiny4Copy);
  Matrix3 small(1e-13f, 0, 0, 0, 1, 0, 0, 0, 1);
  small.Inverse();
  // Here the determinant is about 1e-13, over the threshold. The expected value takes the
  // reciprocal in double and rounds once to float.
  EXPECT_EQ(small._v[0], float(1.0 / double(1e-13f)));
  Matrix4 singular = Filled(0);
  singular.Inverse();
  EXPECT_EQ(singular, Filled(0));
}

TEST(Matrix, QuaternionRotationAndBack) {
  mathref::Random rnd;
  for (int n = 0; n < 1000; ++n) {
    const Quat q = rnd.UnitQuat();
    const Vec3 v = rnd.Vec(5);
    const mathref::V3 want = mathref::Rotate(Of(q), Of(v));
    EXPECT_LE(mathref::Dist(want, Matrix3(q) * v), 1e-5);
    EXPECT_LE(mathref::Dist(want, q * v), 1e-5);

    // Back to a quaternion: the same rotation, q or -q.
    const Quat back = Matrix3(q).ToQuat();
    // q and -q describe the same rotation, and the conversion may return either, so the nearer of
    // the two is measured.
    EXPECT_LE(std::fmin(mathref::Dist(Of(q), back), mathref::Dist(Of(-q), back)), 1e-5);
    // Scale 1 leaves a pure rotation in the upper 3x3, which is what ToQuat reads here.
    EXPECT_LE(mathref::Dist(want, Matrix4(q, Vec3::ZERO, 1).ToQuat() * v), 1e-5);
  }
  // Half turns have trace -1 and reach each branch of the largest-diagonal form.
  const Quat halfTurns[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.6f, 0.8f, 0, 0}};
  // With w = 0 the quaternion cannot be recovered by dividing by w. The first three have their
  // largest diagonal element at x, y and z in turn; {0.6, 0.8, 0, 0} gives the diagonal -0.28,
  // 0.28, -1, so y leads and x must come from an off-diagonal element.
  for (const Quat& q : halfTurns) {
    const Quat back = Matrix3(q).ToQuat();
    EXPECT_LE(std::fmin(mathref::Dist(Of(q), back), mathref::Dist(Of(-q), back)), kTol);
  }
  EXPECT_EQ(Matrix3::IDENTITY.ToQuat(), Quat::IDENTITY);

  // The 4 and 4x3 builders write the 3x3 (and m33) only.
  const Quat q = rnd.UnitQuat();
  Matrix4 m = Filled(20);
  BuildRotMat4(m, q);
  const Matrix3 r(q);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m[i][j], r[i][j]);
    EXPECT_EQ(m[i][3], Filled(20)[i][3]);
    EXPECT_EQ(m[3][i], Filled(20)[3][i]);
  }
  EXPECT_EQ(m[3][3], 1.0f);
  Matrix4x3 m43(Vec4(9, 9, 9, 1), Vec4(9, 9, 9, 2), Vec4(9, 9, 9, 3));
  BuildRotMat4x3(m43, q);
  EXPECT_EQ(Vec3(m43[0][3], m43[1][3], m43[2][3]), Vec3(1, 2, 3));
  EXPECT_EQ(m43[2][1], r[2][1]);
  Matrix3 r2;
  BuildRotMat3(r2, q);
  EXPECT_EQ(r2, r);
}

TEST(Matrix, AxisRotation) {
  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    const Vec3 axis = rnd.UnitVec();
    // The range goes a little beyond one full turn (about 6.28 radians) in both directions.
    const float angle = rnd.Uniform(-7, 7);
    Matrix3 r;
    r.RotationAxis(axis, angle);
    EXPECT_LE(MaxDiff(Of(r), mathref::AxisRotation(Of(axis), angle)), 1e-6);
  }
  Matrix3 quarter;
  BuildRotMat3(quarter, Vec3::UNIT_Z, float(kPi / 2));
  EXPECT_LE(mathref::Dist({0, 1, 0}, quarter * Vec3::UNIT_X), kTol);
  Matrix3 viaStruct;
  BuildRotMat3(viaStruct, AxisAngle{Vec3::UNIT_Z, float(kPi / 2)});
  EXPECT_EQ(viaStruct, quarter);

  Matrix4 m = Filled(5);
  m.RotationAxis(AxisAngle{Vec3::UNIT_Z, float(kPi / 2)});
  EXPECT_EQ(m.ToMatrix3(), quarter);
  EXPECT_EQ(m.GetColumn(3), Vec4(8, 12, 16, 1));  // translation kept, m33 written
}

TEST(Matrix, EulerAnglesTurnByHalfInYXZOrder) {
  // Matrix3 leaves out factors of at most 2^-23 degrees; Matrix4 always multiplies all three.
  Matrix3 zero;
  zero.RotationEulerAngle(0, 0, 0);
  EXPECT_EQ(zero, Matrix3::IDENTITY);
  // 2^-23 is about 1.19e-7, so 1e-8 of either sign counts as no turn.
  zero.RotationEulerAngle(1e-8f, -1e-8f, 1e-8f);
  EXPECT_EQ(zero, Matrix3::IDENTITY);
  Matrix4 zero4 = Filled(1);
  // Half of 1e-4 degrees is about 8.7e-7 radians. The cosine rounds to 1, but the sine remains off
  // the diagonal, so the result is not the identity.
  zero4.RotationEulerAngle(EulerAngle(1e-4f, 0, 0));
  EXPECT_NE(zero4.ToMatrix3(), Matrix3::IDENTITY);
  // This builder resets the translation that Filled put in column 3, whereas RotationAxis on a
  // Matrix4 keeps it.
  EXPECT_EQ(zero4.GetColumn(3), Vec4(0, 0, 0, 1));

  Matrix3 y180;
  // The first angle turns about Y. Half of 180 is a quarter turn, which takes +X to -Z.
  y180.RotationEulerAngle(EulerAngle(180, 0, 0));
  EXPECT_LE(mathref::Dist({0, 0, -1}, y180 * Vec3::UNIT_X), kTol);

  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    // The reference multiplies degrees by pi / 360, which halves and converts in one step: 180
    // becomes pi / 2. Its rightmost factor acts first.
    const float e0 = rnd.Uniform(-360, 360), e1 = rnd.Uniform(-360, 360), e2 = rnd.Uniform(-360, 360);
    // Turn about Z first, then X, then Y, each by half the angle.
    const mathref::M3 want = mathref::AxisRotation({0, 1, 0}, e0 * kPi / 360) *
                             mathref::AxisRotation({1, 0, 0}, e1 * kPi / 360) *
                             mathref::AxisRotation({0, 0, 1}, e2 * kPi / 360);
    Matrix3 m3;
    m3.RotationEulerAngle(e0, e1, e2);
    EXPECT_LE(MaxDiff(Of(m3), want), 1e-6);
    Matrix4 m4 = Filled(2);
    m4.RotationEulerAngle(e0, e1, e2);
    EXPECT_LE(MaxDiff(Of(m4.ToMatrix3()), want), 1e-6);
    EXPECT_EQ(m4.GetColumn(3), Vec4(0, 0, 0, 1));
    EXPECT_EQ(m4[3][0], 0.0f);

    // Back to angles and again to the same rotation.
    Matrix3 again;
    // Different angle triples can describe one rotation, so the rebuilt matrices are compared, not
    // the angles.
    again.RotationEulerAngle(m3.ToEulerAngle());
    EXPECT_LE(MaxDiff(Of(again), want), 1e-5);
  }

  struct Case {
    EulerAngle in, out;
  } cases[] = {
      {{40, 20, 60}, {40, 20, 60}},
      {{40, 180, 0}, {40, 180, 0}},     // gimbal lock: the third angle folds into the first
      {{-70, -180, 0}, {-70, -180, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  // These angles do come back as given. At 180 the middle angle turns a quarter about X, which
  // lines up the other two axes; the inputs there have a third angle of 0, so nothing is folded
  // away.
  for (const Case& c : cases) {
    Matrix3 m;
    m.RotationEulerAngle(c.in);
    const EulerAngle e = m.ToEulerAngle();
    EXPECT_NEAR(e.e0, c.out.e0, 1e-3);
    EXPECT_NEAR(e.e1, c.out.e1, 1e-3);
    EXPECT_NEAR(e.e2, c.out.e2, 1e-3);
  }
}

TEST(Matrix, BuildScalesRows) {
  const Matrix3 r(1, 2, 3, 4, 5, 6, 7, 8, 9);
  Matrix4 m = Filled(30);
  // Row i is multiplied by component i of the scale: row 0 becomes 2, 4, 6, where scaling columns
  // would give 2, 2, 3. For column vectors the scale thus acts after the rotation, and the
  // translation is not scaled.
  m.Build(r, Vec3(2, 1, 1), Vec3(7, 8, 9));
  EXPECT_EQ(m, Matrix4(2, 4, 6, 7, 4, 5, 6, 8, 7, 8, 9, 9, 0, 0, 0, 1));
  m.Build(r, 3.0f, Vec3(1, 1, 1));
  EXPECT_EQ(m, Matrix4(3, 6, 9, 1, 12, 15, 18, 1, 21, 24, 27, 1, 0, 0, 0, 1));
  m.Build(r, Vec3(-1, 0, 2));
  EXPECT_EQ(m, Matrix4(1, 2, 3, -1, 4, 5, 6, 0, 7, 8, 9, 2, 0, 0, 0, 1));
  EXPECT_EQ(Matrix4(r, Vec3(1, 2, 3), 2.0f), Matrix4(2, 4, 6, 1, 8, 10, 12, 2, 14, 16, 18, 3, 0, 0, 0, 1));

  const Quat q(0, 0, float(std::sqrt(0.5)), float(std::sqrt(0.5)));
  // The constructor takes translation before scale, but Build takes scale before translation. With
  // two Vec3 arguments a swap still compiles, so check the order at each call.
  Matrix4 byQuat(q, Vec3(1, 2, 3), Vec3(2, 3, 4));
  Matrix4 byMatrix;
  byMatrix.Build(Matrix3(q), Vec3(2, 3, 4), Vec3(1, 2, 3));
  EXPECT_EQ(byQuat, byMatrix);
  const Matrix4x3 compact(q, Vec3(1, 2, 3), 2.0f);
  EXPECT_EQ(compact, Matrix4(q, Vec3(1, 2, 3), 2.0f).ToMatrix4x3());
}

TEST(Matrix, ViewMatrixLooksDownMinusZ) {
  mathref::Random rnd;
  for (int n = 0; n < 100; ++n) {
    const Vec3 eye = rnd.Vec(20), target = rnd.Vec(20);
    const Vec3 up = Vec3::UNIT_Y;
    Matrix4 view;
    BuildViewMatrixRH(view, eye, target, up);
    const mathref::M4 v = Of(view);
    // The view matrix must move the eye to the origin and put the target straight ahead, at minus
    // its distance on Z.
    EXPECT_LE(mathref::Dist(mathref::ApplyPoint(v, Of(eye)), Vec3::ZERO), 1e-4);
    const mathref::V3 t = mathref::ApplyPoint(v, Of(target));
    const double dist = std::sqrt(mathref::Dot(mathref::Sub(Of(target), Of(eye)), mathref::Sub(Of(target), Of(eye))));
    EXPECT_NEAR(t.x, 0, 1e-4);
    EXPECT_NEAR(t.y, 0, 1e-4);
    EXPECT_NEAR(t.z, -dist, 1e-4);
    // The up vector stays in the view's upper y-z half plane, and the rotation is orthonormal.
    const mathref::V3 u = mathref::Apply(Of(view.ToMatrix3()), Of(up));
    EXPECT_NEAR(u.x, 0, 1e-5);
    EXPECT_GT(u.y, 0);
    EXPECT_LE(MaxDiff(Of(view.ToMatrix3()) * Of(view.ToMatrix3()).Inverse(), mathref::M3::Identity()), 1e-5);
    EXPECT_EQ(view.GetColumn(3).w, 1.0f);
  }
}

TEST(Matrix, ProjectionsAndTheirDepthRanges) {
  Matrix4 fov;
  // A 90 degree field with aspect 1 makes both x and y factors 1 / tan(45 degrees) = 1. The depth
  // terms are zf / (zn - zf) and zn * zf / (zn - zf), which coincide because zn is 1.
  BuildPerspProjMatrixFovRH(fov, 1, 100, float(kPi / 2), 1);
  const float d = 100.0f / (1.0f - 100.0f);
  EXPECT_EQ(fov, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, d, d, 0, 0, -1, 0));

  Matrix4 fov2;
  BuildPerspProjMatrixFovRH(fov2, 0.5f, 50, 1.0f, 1.5f);
  const double t = std::tan(0.5);
  EXPECT_NEAR(fov2[0][0], 1 / (t * 1.5), 1e-6);
  EXPECT_NEAR(fov2[1][1], 1 / t, 1e-6);

  Matrix4 persp, ortho;
  // This builder takes the width and height of the near plane: 2 * 2 / 4 = 1 and 2 * 2 / 3 = 4/3.
  // Its depth runs from -1 to 1, unlike the field-of-view builder's 0 to 1, so the two are not
  // interchangeable.
  BuildPerspProjMatrixRH(persp, 2, 40, 4, 3);
  EXPECT_EQ(persp, Matrix4(1, 0, 0, 0, 0, 4.0f / 3, 0, 0, 0, 0, 42.0f / -38, 160.0f / -38, 0, 0, -1, 0));
  BuildOrthoProjMatrixRH(ortho, 2, 40, 4, 8);
  EXPECT_EQ(ortho, Matrix4(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1.0f / -38, 2.0f / -38, 0, 0, 0, 1));

  // Depth after the division by w at the near and far distances.
  struct Case {
    const char* name;
    // A reference, so the table sees the matrices built above, which must outlive it.
    const Matrix4& m;
    float zn, zf, nearDepth, farDepth;
  } cases[] = {
      {"fov", fov, 1, 100, 0, 1},
      {"persp", persp, 2, 40, -1, 1},
      {"ortho", ortho, 2, 40, 0, 1},
  };
  for (const Case& c : cases) {
    // Visible points have negative z. For persp at the near distance, z = (84 - 160) / 38 = -2 and
    // w = 2, giving -1.
    const Vec4 n = c.m * Vec4(0, 0, -c.zn, 1), f = c.m * Vec4(0, 0, -c.zf, 1);
    EXPECT_NEAR(n.z / n.w, c.nearDepth, 1e-6) << c.name;
    EXPECT_NEAR(f.z / f.w, c.farDepth, 1e-6) << c.name;
  }
}
