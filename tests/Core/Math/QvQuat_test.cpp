/*
 * Tests quaternion products, rotation, comparison, the axis and Euler builders, and interpolation.
 * Random cases are compared with double-precision mathref results within a tolerance, while
 * SameBits is used where the result must match to the bit, since operator== lets small differences
 * through. Several tests set a quaternion beside a matrix built from the same kind of input,
 * because the two differ in angle units and in Euler order.
 */
#include "Core/Math/QvQuat.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Core/Math/QvMatrix.h"
#include "support/MathReference.h"

using namespace nsQV;
using mathref::Of;

namespace {
const double kPi = 3.14159265358979323846;

// Stricter than operator==: it tells 0 from -0 and sees a change in the last bit.
bool SameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Rotation about the axis by `degrees`, in double.
mathref::Q Turn(mathref::V3 axis, double degrees) { return mathref::AxisQuat(axis, degrees * kPi / 180); }
}  // namespace

// Exactly four floats with no padding, so SameBits compares nothing but the components.
static_assert(sizeof(Quat) == 16);

TEST(Quat, ProductAndRotationAgainstDouble) {
  mathref::Random rnd;
  for (int n = 0; n < 1000; ++n) {
    const Quat a = rnd.UnitQuat(), b = rnd.UnitQuat();
    EXPECT_LE(mathref::Dist(mathref::Mul(Of(a), Of(b)), a * b), 1e-6);
    const Vec3 v = rnd.Vec(4);
    // a * b turns by b first.
    const mathref::V3 want = mathref::Rotate(Of(a), mathref::Rotate(Of(b), Of(v)));
    EXPECT_LE(mathref::Dist(want, (a * b) * v), 1e-5);
    // With the vector on the left the rotation is the same, not its inverse. Matrices differ here:
    // v * m uses the transpose.
    EXPECT_LE(mathref::Dist(want, v * (a * b)), 1e-5);
  }
  const Quat q(1, 2, 3, 4);
  EXPECT_TRUE(SameBits(q * 2.0f, Quat(2, 4, 6, 8)));
  EXPECT_TRUE(SameBits(2.0f * q, Quat(2, 4, 6, 8)));
  EXPECT_TRUE(SameBits(q + q - q, q));
  EXPECT_TRUE(SameBits(-q, Quat(-1, -2, -3, -4)));
  // 1 + 4 + 9 + 16 = 30.
  EXPECT_EQ(q.Dot(q), 30.0f);
  EXPECT_EQ(Quat(0, 0, 3, 4).Length(), 5.0f);
}

TEST(Quat, ComparisonAllowsOneStepOf2PowMinus23) {
  const Quat a(0.1f, 0.2f, 0.3f, 0.9f);
  struct Case {
    float dx;
    bool equal;
  } cases[] = {{0, true}, {1e-8f, true}, {1e-7f, true}, {1.4e-7f, false}, {1e-3f, false}};
  // 2^-23 is about 1.19e-7, so 1e-7 still counts as equal and 1.4e-7 does not. The shifted
  // components are small enough (float spacing near 0.3 is about 3e-8) for such steps to survive
  // rounding.
  for (const Case& c : cases) {
    const Quat b(a.x + c.dx, a.y - c.dx, a.z + c.dx, a.w);
    EXPECT_EQ(a == b, c.equal) << c.dx;
    EXPECT_EQ(a != b, !c.equal) << c.dx;
  }
  EXPECT_TRUE(Quat().IsIdentity());
  EXPECT_TRUE(SameBits(Quat(), Quat::IDENTITY));
  EXPECT_TRUE(Quat(1e-8f, 0, 0, 1).IsIdentity());
  // The same rotation as the identity, but IsIdentity compares components, not rotations.
  EXPECT_FALSE(Quat(0, 0, 0, -1).IsIdentity());
}

TEST(Quat, NormalizeAndInverse) {
  Quat q(0, 0, 3, 4);
  q.Normalize();
  // The length is 5, and the bits must be those of multiplying by the rounded reciprocal.
  EXPECT_TRUE(SameBits(q, Quat(0, 0, 3 * (1.0f / 5), 4 * (1.0f / 5))));
  Quat zero(0, 0, 0, 0);
  // A zero quaternion has no direction, so it stays zero instead of turning into NaN.
  zero.Normalize();
  EXPECT_TRUE(SameBits(zero, Quat(0, 0, 0, 0)));

  // The conjugate, not divided by the squared length.
  const Quat c(1, 2, 3, 4);
  // Only for unit length is this the true inverse: c times its conjugate is (0, 0, 0, 30), 30
  // being the squared length. On a const object a copy is returned; the non-const call below
  // changes the object.
  EXPECT_TRUE(SameBits(c.Inverse(), Quat(-1, -2, -3, 4)));
  Quat inPlace = c;
  inPlace.Inverse();
  EXPECT_TRUE(SameBits(inPlace, Quat(-1, -2, -3, 4)));
}

TEST(Quat, AxisBuildersUseTheirOwnHalfAngleFactor) {
  EXPECT_EQ(FloatBits(kQuatAxisHalfAngle), 0x42652EE0u);
  EXPECT_NE(FloatBits(float(180 / kPi)), 0x42652EE0u);  // not 180/pi rounded to nearest

  // 0.0137077839 * 57.2957764 = pi/4 as the half angle: a quarter turn about Z, like the
  // matrix builder given pi/2.
  const float angle = 0.0137077839f;
  Quat q;
  q.RotationAxis(Vec3::UNIT_Z, angle);
  EXPECT_LE(mathref::Dist({0, 1, 0}, q * Vec3::UNIT_X), 1e-6);
  Matrix3 m;
  m.RotationAxis(Vec3::UNIT_Z, float(kPi / 2));
  EXPECT_LE(mathref::Dist(Of(m * Vec3(1, 2, 3)), q * Vec3(1, 2, 3)), 1e-6);
  EXPECT_TRUE(SameBits(Quat(Vec3::UNIT_Z, angle), q));
  EXPECT_TRUE(SameBits(Quat(AxisAngle{Vec3::UNIT_Z, angle}), q));

  mathref::Random rnd;
  for (int n = 0; n < 100; ++n) {
    const Vec3 axis = rnd.UnitVec();
    // Half angles reach about 5.73 radians either way, nearly a full circle.
    const float a = rnd.Uniform(-0.1f, 0.1f);
    const double half = double(a) * double(kQuatAxisHalfAngle);
    Quat r;
    r.RotationAxis(AxisAngle{axis, a});
    // AxisQuat takes the whole angle, hence the doubling.
    EXPECT_LE(mathref::Dist(mathref::AxisQuat(Of(axis), 2 * half), r), 1e-6);
  }
}

TEST(Quat, EulerAnglesTurnByFullAnglesXThenYThenZ) {
  // A quaternion turns by the given degrees; the matrix from the same angles by half of them.
  const Quat y90(EulerAngle(90, 0, 0));
  EXPECT_LE(mathref::Dist({0, 0, -1}, y90 * Vec3::UNIT_X), 1e-6);
  Matrix3 m;
  m.RotationEulerAngle(90, 0, 0);
  // The matrix turns by 45 degrees for the same 90.
  EXPECT_LE(mathref::Dist({std::sqrt(0.5), 0, -std::sqrt(0.5)}, m * Vec3::UNIT_X), 1e-6);

  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    const float e0 = rnd.Uniform(-360, 360), e1 = rnd.Uniform(-360, 360), e2 = rnd.Uniform(-360, 360);
    // Read from the inside out: X by e1, then Y by e0, then Z by e2. The first angle belongs to Y,
    // and the matrix form uses another order, with Z first.
    const mathref::Q want =
        mathref::Mul(Turn({0, 0, 1}, e2), mathref::Mul(Turn({0, 1, 0}, e0), Turn({1, 0, 0}, e1)));
    Quat q;
    q.RotationEulerAngle(e0, e1, e2);
    // Compared without allowing for -q, so the sign must match too.
    EXPECT_LE(mathref::Dist(want, q), 1e-6);
    EXPECT_TRUE(SameBits(Quat(EulerAngle(e0, e1, e2)), q));
  }
}

TEST(Quat, SphericalInterpolation) {
  mathref::Random rnd;
  const Quat a(EulerAngle(10, 20, 30)), b(EulerAngle(-80, 40, 100));

  // Clamps, and the equality shortcut returns b itself.
  EXPECT_TRUE(SameBits(Lerp(a, b, -0.5f), a));
  EXPECT_TRUE(SameBits(Lerp(a, b, 0.0f), a));
  EXPECT_TRUE(SameBits(Lerp(a, b, 1.0f), b));
  EXPECT_TRUE(SameBits(Lerp(a, b, 7.0f), b));
  const Quat nearA(a.x + 1e-8f, a.y, a.z, a.w);
  // nearA equals a within the tolerance, so t plays no part.
  EXPECT_TRUE(SameBits(Lerp(a, nearA, 0.3f), nearA));

  // Against a textbook slerp.
  double worst = 0;
  for (int n = 0; n < 2000; ++n) {
    const Quat p = rnd.UnitQuat(), q = rnd.UnitQuat();
    const float t = rnd.Uniform(0.01f, 0.99f);
    Quat out;
    Lerp(out, p, q, t);
    worst = std::fmax(worst, mathref::Dist(mathref::Slerp(Of(p), Of(q), t), out));
  }
  EXPECT_LE(worst, 1e-4);

  // A negative dot takes the shorter arc, towards -b.
  const Quat negB = -b;
  // Makes sure that a and b themselves have a positive dot, so the midpoint towards -b must match
  // the one towards b.
  ASSERT_LT(a.Dot(negB), 0);
  const Quat mid = Lerp(a, negB, 0.5f);
  EXPECT_GT(mid.Dot(a), 0);
  EXPECT_LE(mathref::Dist(mathref::Slerp(Of(a), Of(b), 0.5), mid), 1e-4);

  // 1e-4 radians apart: the linear weights (1 - t, t), bit for bit.
  Quat close;
  // Dividing by the builder's own factor gives a half angle of 5e-5. The components still differ
  // by more than the equality tolerance, so the shortcut does not hide the linear branch.
  close.RotationAxis(Vec3::UNIT_X, 1e-4f / (2 * kQuatAxisHalfAngle));
  close = a * close;
  const float t = 0.3f;
  Quat member;
  member.Lerp(a, close, t);
  // The expected expression must keep this form, since regrouping could change the last bit.
  EXPECT_TRUE(SameBits(member, a * (1 - t) + close * t));
}
