/*
 * Tests two placement types: QuatTransform, with a quaternion and a scale per axis, and Transform,
 * with a rotation matrix, one scale factor, a cached Matrix4 and two flags. The two Apply helpers
 * restate in double what each type does to a point, and the random tests compare products,
 * inverses and point functions with them. For Transform the order of calls matters: setters mark
 * the cached matrix dirty, GetTransformMatrix rebuilds it, and GetMatrix returns whatever is
 * stored. The composition orders are opposite: Multiply(out, a, b) applies a first, Product(a, b)
 * applies b first.
 */
#include "Core/Math/QvTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/MathReference.h"

using namespace nsQV;
using mathref::Of;

namespace {
// Compares raw bytes, so two copies of one NaN count as equal, which operator== would deny. It
// suits only types without padding.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// T(p) of a Transform, in double: R p s + t.
mathref::V3 Apply(const Transform& t, const Vec3& p) {
  // Works from rotation, scale and translation alone, so a stale cached matrix cannot affect the
  // expected value.
  return mathref::Add(mathref::Mul(mathref::Apply(Of(t.GetRotate()), Of(p)), t.GetScale()), Of(t.GetTranslation()));
}

// scale * (R p) + t of a QuatTransform, in double.
mathref::V3 Apply(const QuatTransform& q, mathref::V3 p) {
  // The scale multiplies each component after the rotation, so it acts along the outer axes, not
  // the object's own.
  return mathref::Add(mathref::Mul(mathref::Rotate(Of(q.rotate), p), Of(q.scale)), Of(q.trans));
}

QuatTransform RandomPlacement(mathref::Random& r, bool uniform) {
  const float s = r.Uniform(0.5f, 2);
  const Vec3 scale = uniform ? Vec3(s, s, s) : Vec3(r.Uniform(0.5f, 2), r.Uniform(0.5f, 2), r.Uniform(0.5f, 2));
  return QuatTransform(r.Vec(10), r.UnitQuat(), scale);
}

Transform RandomTransform(mathref::Random& r) {
  return Transform(r.UnitQuat(), r.Vec(10), r.Uniform(0.5f, 2));
}
}  // namespace

TEST(QuatTransform, DefaultsAndSetters) {
  const QuatTransform d;
  EXPECT_EQ(d.trans, Vec3::ZERO);
  EXPECT_EQ(d.scale, Vec3(1, 1, 1));
  EXPECT_TRUE(SameBits(d, QuatTransform::Identity));
  EXPECT_TRUE(SameBits(QuatTransform::Identity, QuatTransform(Vec3::ZERO, Quat::IDENTITY, Vec3(1, 1, 1))));

  QuatTransform q;
  q.Translation(1, 2, 3);
  q.UniformScale(4);
  // These are the quaternion's full-degree Euler angles; Transform::Rotate with three angles turns
  // by half of them.
  q.Rotate(10, 20, 30);
  EXPECT_EQ(q.trans, Vec3(1, 2, 3));
  EXPECT_EQ(q.scale, Vec3(4, 4, 4));
  EXPECT_TRUE(SameBits(q.rotate, Quat(EulerAngle(10, 20, 30))));
  q.MakeIdentity();
  EXPECT_TRUE(SameBits(q, QuatTransform::Identity));

  // The rotation compares with the quaternion tolerance, the rest exactly.
  QuatTransform a(Vec3(1, 2, 3), Quat(0, 0, 0.6f, 0.8f), Vec3(1, 1, 1));
  QuatTransform b = a;
  b.rotate.x += 1e-8f;
  EXPECT_TRUE(a == b);
  // One float step, the smallest change there is, must already make the translations unequal.
  b.trans.x = std::nextafter(1.0f, 2.0f);
  EXPECT_TRUE(a != b);
}

TEST(QuatTransform, CoordAndMatrices) {
  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    const QuatTransform q = RandomPlacement(rnd, false);
    const Vec3 p = rnd.Vec(5);
    Vec3 v = p;
    q.TransformCoord(v);
    EXPECT_LE(mathref::Dist(Apply(q, Of(p)), v), 1e-5);
    // The non-uniform matrix scales the rows, so it agrees with TransformCoord.
    EXPECT_LE(mathref::Dist(Apply(q, Of(p)), q.ToNonUniformScaleMatrix4() * p), 1e-5);
  }

  const QuatTransform q(Vec3(1, 2, 3), Quat(EulerAngle(30, 0, 0)), Vec3(2, 3, 4));
  const Matrix3 r(q.rotate);
  Matrix4 uniform, rows;
  uniform.Build(r, 2.0f, q.trans);
  rows.Build(r, Vec3(2, 3, 4), q.trans);
  // ToMatrix4, ToMatrix4x3 and ToTransform hold one scale factor and take it from x: the 3 and 4
  // are dropped. ToNonUniformScaleMatrix4 is the one that keeps all three.
  EXPECT_EQ(q.ToMatrix4(), uniform);  // x scale only
  EXPECT_EQ(q.ToNonUniformScaleMatrix4(), rows);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(rows[0][j], r[0][j] * 2);
    EXPECT_EQ(rows[1][j], r[1][j] * 3);
    EXPECT_EQ(rows[2][j], r[2][j] * 4);
  }
  EXPECT_EQ(q.ToMatrix4x3(), uniform.ToMatrix4x3());
  const Transform t = q.ToTransform();
  EXPECT_EQ(t.GetRotate(), r);
  EXPECT_EQ(t.GetTranslation(), q.trans);
  EXPECT_EQ(t.GetScale(), 2.0f);
}

TEST(QuatTransform, MultiplyAppliesAThenB) {
  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    // With uniform scales the result equals applying a and then b to a point. With unequal scales
    // it need not, because a's scale cannot be moved past b's rotation; the second half therefore
    // checks the parts of the result, not a transformed point.
    const QuatTransform a = RandomPlacement(rnd, true), b = RandomPlacement(rnd, true);
    QuatTransform ab;
    Multiply(ab, a, b);
    const Vec3 p = rnd.Vec(5);
    Vec3 v = p;
    ab.TransformCoord(v);
    EXPECT_LE(mathref::Dist(Apply(b, Apply(a, Of(p))), v), 1e-4);

    // Any scale: the formula in double, a's translation scaled by b before b turns it.
    const QuatTransform c = RandomPlacement(rnd, false), d = RandomPlacement(rnd, false);
    QuatTransform cd;
    Multiply(cd, c, d);
    const mathref::V3 t = mathref::Add(mathref::Rotate(Of(d.rotate), mathref::Mul(Of(d.scale), Of(c.trans))), Of(d.trans));
    EXPECT_LE(mathref::Dist(t, cd.trans), 1e-4);
    EXPECT_LE(mathref::Dist(mathref::Mul(Of(d.rotate), Of(c.rotate)), cd.rotate), 1e-6);
    EXPECT_EQ(cd.scale, c.scale * d.scale);

    // The output may be either input.
    QuatTransform outA = c, outB = d;
    // b's scale, rotation and translation are all needed for the new translation, so writing the
    // output before reading both inputs would spoil one of these calls.
    Multiply(outA, outA, d);
    Multiply(outB, c, outB);
    EXPECT_TRUE(SameBits(outA, cd));
    EXPECT_TRUE(SameBits(outB, cd));
  }
}

TEST(QuatTransform, InverseUndoesThePlacement) {
  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    const QuatTransform q = RandomPlacement(rnd, true);
    QuatTransform inv = q;
    inv.Inverse();
    const Vec3 p = rnd.Vec(5);
    Vec3 v = p;
    q.TransformCoord(v);
    inv.TransformCoord(v);
    EXPECT_LE(mathref::Dist(Of(p), v), 1e-4);

    // Composed with its inverse, any placement gives the identity, non-uniform scale included.
    const QuatTransform nu = RandomPlacement(rnd, false);
    // For non-uniform scale the inverse is defined with respect to Multiply: the translation is
    // chosen so that Multiply cancels it. That does not mean TransformCoord undoes the placement
    // point by point, so the point check above uses uniform scale.
    QuatTransform nuInv = nu, id;
    nuInv.Inverse();
    Multiply(id, nu, nuInv);
    EXPECT_LE(mathref::Dist(Of(Vec3::ZERO), id.trans), 1e-4);
    EXPECT_LE(mathref::Dist(Of(Vec3(1, 1, 1)), id.scale), 1e-6);
    EXPECT_LE(mathref::Dist(Of(Quat::IDENTITY), id.rotate) , 1e-6);
  }
}

TEST(QuatTransform, Lerp) {
  const QuatTransform a(Vec3(0, 0, 0), Quat(EulerAngle(0, 0, 0)), Vec3(1, 1, 1));
  const QuatTransform b(Vec3(4, 8, -4), Quat(EulerAngle(90, 0, 0)), Vec3(3, 3, 3));
  QuatTransform m = Lerp(a, b, 0.25f);
  EXPECT_EQ(m.trans, nsQV::Lerp(a.trans, b.trans, 0.25f));
  // 1 + (3 - 1) * 0.25 = 1.5.
  EXPECT_EQ(m.scale, Vec3(1.5f, 1.5f, 1.5f));
  EXPECT_TRUE(SameBits(m.rotate, Lerp(a.rotate, b.rotate, 0.25f)));
  QuatTransform self = a;
  // The output is also the first input.
  Lerp(self, self, b, 0.25f);
  EXPECT_TRUE(SameBits(self, m));
  // Above 1 the factor is clamped, so b comes back to the bit.
  Lerp(m, a, b, 2.0f);
  EXPECT_TRUE(SameBits(m, b));

  const QuatTransform fromT(Transform(Quat(EulerAngle(40, 0, 0)), Vec3(1, 2, 3), 2.0f));
  EXPECT_EQ(fromT.scale, Vec3(2, 2, 2));
  EXPECT_EQ(fromT.trans, Vec3(1, 2, 3));
  // The rotation went through a Matrix3 and back, so it is compared with the quaternion tolerance,
  // not bit by bit.
  EXPECT_TRUE(fromT.rotate == Quat(EulerAngle(40, 0, 0)));
}

TEST(Transform, FlagTable) {
  const Matrix3 turn = Matrix3(Quat(EulerAngle(30, 0, 0)));
  struct Case {
    const char* what;
    // Each step acts on a fresh default Transform. The two flags record how the object was set,
    // not only its values: Scale(1) and Rotate(Quat::IDENTITY) leave identity values, yet clear
    // the identity flag and mark the matrix dirty.
    std::function<void(Transform&)> step;
    bool identity, dirty;
  } cases[] = {
      {"default", [](Transform&) {}, true, false},
      {"assigned a rotation", [&](Transform& t) { t = Transform(turn); }, false, true},
      // Build with identity input on a flagged-identity transform stores it and marks it dirty.
      {"Build identity on identity", [](Transform& t) { t.Build(Matrix3::IDENTITY, Vec3::ZERO, 1); }, false, true},
      {"Build identity on non-identity",
       [](Transform& t) {
         // Moves the object off the identity first. Build then recognises identity input and
         // restores the flag, with a clean matrix.
         t.Translation(1, 0, 0);
         t.Build(Quat::IDENTITY, Vec3::ZERO, 1);
       },
       true, false},
      {"Translation", [](Transform& t) { t.Translation(Vec3(1, 2, 3)); }, false, true},
      {"Scale", [](Transform& t) { t.Scale(1); }, false, true},
      {"Rotate quat", [](Transform& t) { t.Rotate(Quat::IDENTITY); }, false, true},
      {"Yaw", [](Transform& t) { t.Yaw(0.5f); }, false, true},
      {"matrix rebuilt",
       [](Transform& t) {
         t.Translation(1, 2, 3);
         // Rebuilding clears the dirty flag but does not affect the identity flag.
         t.GetTransformMatrix();
       },
       false, false},
      {"MakeIdentity",
       [](Transform& t) {
         t.Scale(3);
         t.MakeIdentity();
       },
       true, false},
      {"assigned identity values",
       [](Transform& t) {
         // Clears the identity flag beforehand, so the flag read later must have been set by the
         // assignment.
         t.Scale(3);
         Transform v;
         v.Build(Matrix3::IDENTITY, Vec3::ZERO, 1);  // identity values, flag clear
         t = v;
       },
       true, false},
      {"Inverse", [](Transform& t) { t.Inverse(); }, false, true},
      {"BuildViewTransformRH", [](Transform& t) { t.BuildViewTransformRH(Vec3(0, 0, 5), Vec3::ZERO, Vec3::UNIT_Y); }, false, true},
  };
  for (const Case& c : cases) {
    Transform t;
    c.step(t);
    EXPECT_EQ(t.IsIdentity(), c.identity) << c.what;
    EXPECT_EQ(t.IsDirty(), c.dirty) << c.what;
  }

  // The constructors, and the product with a float, built in place.
  const Transform fromIdentity(Matrix3::IDENTITY), fromTurn(turn);
  // The three-argument constructor does not look for identity input, while the one taking only a
  // matrix does, as the checks below show.
  const Transform built(Matrix3::IDENTITY, Vec3::ZERO, 1), times = Transform() * 1.0f;
  EXPECT_TRUE(fromIdentity.IsIdentity() && !fromIdentity.IsDirty());
  EXPECT_TRUE(!fromTurn.IsIdentity() && fromTurn.IsDirty());
  EXPECT_TRUE(!built.IsIdentity() && built.IsDirty());
  // Looks at the values, not the flag, so it can be true while IsIdentity is false. Code that
  // relies on the flag alone may miss an identity, which costs time but not correctness.
  EXPECT_TRUE(built.CheckSlowIsIdentity());
  EXPECT_TRUE(!times.IsIdentity() && times.IsDirty());
}

TEST(Transform, SettersAndTheCachedMatrix) {
  Transform t;
  t.Rotate(40, 20, 60);
  Matrix3 half;
  half.RotationEulerAngle(40, 20, 60);
  EXPECT_EQ(t.GetRotate(), half);  // the matrix (half-angle) Euler form
  t.Rotate(EulerAngle(10, 0, 0));
  half.RotationEulerAngle(10, 0, 0);
  EXPECT_EQ(t.GetRotate(), half);

  // Yaw, Pitch and Roll replace the rotation.
  t.Pitch(0.7f);
  // The earlier Pitch leaves no trace; to combine turns, multiply transforms. The angle is in
  // radians.
  t.Yaw(0.3f);
  Matrix3 yaw;
  yaw.RotationAxis(Vec3::UNIT_Y, 0.3f);
  EXPECT_EQ(t.GetRotate(), yaw);
  t.Roll(0.2f);
  Matrix3 roll;
  roll.RotationAxis(Vec3::UNIT_Z, 0.2f);
  EXPECT_EQ(t.GetRotate(), roll);

  t.Translation(1, 2, 3);
  t.Scale(2);
  // GetMatrix returns the stored matrix without checking the dirty flag. Call GetTransformMatrix
  // after a setter; it rebuilds and stores the result, so GetMatrix agrees from then on.
  EXPECT_EQ(t.GetMatrix(), Matrix4::Identity);  // not rebuilt until asked
  Matrix4 want;
  want.Build(roll, 2.0f, Vec3(1, 2, 3));
  EXPECT_EQ(t.GetTransformMatrix(), want);
  EXPECT_EQ(t.GetMatrix(), want);
  const Vec3 p(0.5f, -1, 2);
  EXPECT_LE(mathref::Dist(mathref::ApplyPoint(Of(want), Of(p)), t.TransformCoord(p)), 1e-5);

  // Assignment copies the cached matrix only from a clean source.
  Transform clean;
  clean = t;
  EXPECT_FALSE(clean.IsDirty());
  EXPECT_EQ(clean.GetMatrix(), want);
  // t now holds a cached matrix from before this change. Assignment must carry over the dirty flag
  // but not that old matrix, so the target still shows its own default one.
  t.Scale(3);
  Transform dirty;
  dirty = t;
  EXPECT_TRUE(dirty.IsDirty());
  EXPECT_EQ(dirty.GetMatrix(), Matrix4::Identity);
  EXPECT_EQ(Transform(t), t);

  // Times a float scales the rotation elements too.
  const Transform f = t * 2.0f;
  EXPECT_EQ(f.GetRotate(), t.GetRotate() * 2.0f);
  EXPECT_EQ(f.GetTranslation(), t.GetTranslation() * 2.0f);
  EXPECT_EQ(f.GetScale(), 6.0f);
}

TEST(Transform, ProductAppliesBFirst) {
  mathref::Random rnd;
  for (int n = 0; n < 200; ++n) {
    const Transform a = RandomTransform(rnd), b = RandomTransform(rnd);
    Transform ab;
    ab.Product(a, b);
    const Vec3 p = rnd.Vec(5);
    // The expected value takes b's result for the point and applies a to it.
    EXPECT_LE(mathref::Dist(Apply(a, b.TransformCoord(p)), ab.TransformCoord(p)), 1e-4);
    EXPECT_EQ(a * b, ab);

    // Either input may be the output.
    Transform left = a, right = b;
    // The product reads the rotation, scale and translation of both sides, so the output must not
    // be written over an input too early.
    left.Product(left, b);
    right.Product(a, right);
    EXPECT_EQ(left, ab);
    EXPECT_EQ(right, ab);

    Transform ig;
    ig.ProductIngoreTmaScale(a, b);
    // Here a's scale is left out altogether: b's translation is only rotated and shifted by a, and
    // the result keeps b's scale alone.
    EXPECT_LE(mathref::Dist(mathref::Add(mathref::Apply(Of(a.GetRotate()), Of(b.GetTranslation())), Of(a.GetTranslation())),
                            ig.GetTranslation()),
              1e-5);
    EXPECT_EQ(ig.GetScale(), b.GetScale());
    Transform igSelf = a;
    igSelf.ProductIngoreTmaScale(igSelf, b);
    EXPECT_EQ(igSelf, ig);
  }

  // An identity-flagged side is a copy of the other.
  const Transform a = RandomTransform(rnd);
  Transform r;
  // A default Transform carries the identity flag, so this takes the copying path on the left
  // side; the next call does so on the right.
  r.Product(Transform(), a);
  EXPECT_EQ(r, a);
  r.Product(a, Transform());
  EXPECT_EQ(r, a);
}

TEST(Transform, PointAndNormalForms) {
  mathref::Random rnd;
  const Transform t = RandomTransform(rnd);
  const Vec3 pts[3] = {rnd.Vec(3), rnd.Vec(3), rnd.Vec(3)};
  for (const Vec3& p : pts) {
    EXPECT_LE(mathref::Dist(Apply(t, p), t.TransformCoord(p)), 1e-5);
    const mathref::V3 noScale = mathref::Add(mathref::Apply(Of(t.GetRotate()), Of(p)), Of(t.GetTranslation()));
    // Passing true leaves out the scale but keeps the translation. TransformCoordNormal does the
    // reverse, keeping the scale and dropping the translation.
    EXPECT_LE(mathref::Dist(noScale, t.TransformCoord(p, true)), 1e-5);
    EXPECT_LE(mathref::Dist(mathref::Mul(mathref::Apply(Of(t.GetRotate()), Of(p)), t.GetScale()), t.TransformCoordNormal(p)),
              1e-5);
  }

  Vec3 inPlace[3] = {pts[0], pts[1], pts[2]}, out[3];
  // One array serves as input and output here, and the next call uses two. A pointer without a
  // count, as in the call on one, means a single element.
  t.TransformCoord(inPlace, 3);
  t.TransformCoord(pts, out, 3);
  Vec3 one = pts[1];
  t.TransformCoord(&one);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(inPlace[i], t.TransformCoord(pts[i]));
    EXPECT_EQ(out[i], inPlace[i]);
  }
  EXPECT_EQ(one, inPlace[1]);
  Vec3 nIn[3] = {pts[0], pts[1], pts[2]}, nOut[3];
  t.TransformCoordNormal(nIn, 3);
  t.TransformCoordNormal(pts, nOut, 3);
  Vec3 n1 = pts[2];
  t.TransformCoordNormal(&n1);
  EXPECT_EQ(nIn[2], t.TransformCoordNormal(pts[2]));
  EXPECT_EQ(nOut[2], nIn[2]);
  EXPECT_EQ(n1, nIn[2]);

  Vec3 untouched = pts[0];
  // A count of zero or less does nothing, so callers need not test for an empty array.
  t.TransformCoord(&untouched, 0);
  t.TransformCoord(&untouched, -3);
  EXPECT_EQ(untouched, pts[0]);

  // The identity flag returns its input untouched, even a value the rotation would change.
  const Vec3 nan(std::nanf(""), 1, 2);
  const Transform id;
  Vec3 copied[1];
  id.TransformCoord(&nan, copied, 1);
  // Multiplying by an identity matrix would spread the NaN, since 0 * NaN is NaN, and y and z
  // would be lost. Getting 1 and 2 back shows that no arithmetic took place.
  EXPECT_TRUE(SameBits(copied[0], nan));
  EXPECT_TRUE(SameBits(id.TransformCoordNormal(nan), nan));
  EXPECT_TRUE(SameBits(id.TransformCoord(nan), nan));
}

TEST(Transform, InverseAndView) {
  mathref::Random rnd;
  for (int n = 0; n < 100; ++n) {
    const Transform t = RandomTransform(rnd);
    Transform inv = t;
    inv.Inverse();
    const Vec3 p = rnd.Vec(5);
    EXPECT_LE(mathref::Dist(Of(p), inv.TransformCoord(t.TransformCoord(p))), 1e-4);
  }
  Transform zero;
  zero.Scale(0);
  zero.Translation(1, 0, 0);
  zero.Inverse();
  // The inverse holds the reciprocal of the scale, and zero has no special case, so the scale
  // becomes infinite. Callers that may have a zero scale must check before inverting.
  EXPECT_TRUE(std::isinf(zero.GetScale()));

  Transform view;
  view.Scale(2);
  // Only rotation and translation are replaced; the scale of 2 set before survives.
  view.BuildViewTransformRH(Vec3(1, 2, 5), Vec3(0, 1, 0), Vec3::UNIT_Y);
  Matrix4 m;
  BuildViewMatrixRH(m, Vec3(1, 2, 5), Vec3(0, 1, 0), Vec3::UNIT_Y);
  EXPECT_EQ(view.GetRotate(), m.ToMatrix3());
  EXPECT_EQ(view.GetTranslation(), m.GetColumn3(3));
  EXPECT_EQ(view.GetScale(), 2.0f);
}
