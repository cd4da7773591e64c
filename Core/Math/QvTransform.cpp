/*
 * Composes, interpolates, inverts and applies placements in two forms, converting between them
 * through rotation, translation and scale. QuatTransform works directly on its three fields.
 * Transform stores its parts and puts off the matrix: changes end in Dirty(), and
 * GetTransformMatrix() rebuilds the cache on demand. Its identity flag, not the stored values,
 * decides the shortcuts in products and point transforms, so code that writes through the
 * non-const getters must call Dirty() itself.
 */
#include "Core/Math/QvTransform.h"

namespace nsQV {

namespace {
// v rotated as q (v, 0) q*, the sandwich product the composition of placements uses.
Vec3 Sandwich(const Quat& q, const Vec3& v) {
  const Quat r = q * Quat(v.x, v.y, v.z, 0.0f) * q.Inverse();
  return {r.x, r.y, r.z};
}
}  // namespace

// ---- QuatTransform

QuatTransform::QuatTransform(const Transform& t)
    : trans(t.GetTranslation()),
      scale(t.GetScale(), t.GetScale(), t.GetScale()),
      rotate(t.GetRotate().ToQuat()) {}

Transform QuatTransform::ToTransform() const {
  Transform t;
  // Transform has one uniform scale, so the y and z scales are dropped here.
  t.Build(rotate, trans, scale.x);
  return t;
}

void Multiply(QuatTransform& out, const QuatTransform& a, const QuatTransform& b) {
  const Quat r = b.rotate * a.rotate;
  const Vec3 s = a.scale * b.scale;
  // With no rotation, a.trans (1,0,0), b.scale 2 and b.trans (5,0,0) give 1 * 2 + 5 = 7 on x.
  const Vec3 t = Sandwich(b.rotate, b.scale * a.trans) + b.trans;
  out.rotate = r;
  out.scale = s;
  out.trans = t;
}

void Lerp(QuatTransform& out, const QuatTransform& a, const QuatTransform& b, float t) {
  const Vec3 tr = Lerp(a.trans, b.trans, t);
  const Vec3 sc = Lerp(a.scale, b.scale, t);
  out.rotate.Lerp(a.rotate, b.rotate, t);
  out.trans = tr;
  out.scale = sc;
}

void QuatTransform::Inverse() {
  rotate.Inverse();
  scale = Vec3(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
  // Must come last, as it needs the inverted scale and rotation: unrotated scale 2 and translation
  // (4,0,0) become 0.5 and (-2,0,0).
  trans = -Sandwich(rotate, scale * trans);
}

// ---- Transform

Transform::Transform(const Matrix3& r) : m_mRotation(r) {
  if (!r.IsIdentity()) Dirty();
}

Transform& Transform::operator=(const Transform& o) {
  // The slow check catches identity values whose flag was cleared, so assignment restores the flag
  // on the copy.
  if (o.IsIdentity() || o.CheckSlowIsIdentity()) {
    if (!IsIdentity()) MakeIdentity();
    return *this;
  }
  m_bIdentity = o.m_bIdentity;
  m_bDirty = o.m_bDirty;
  m_vTranslation = o.m_vTranslation;
  m_mRotation = o.m_mRotation;
  m_fScale = o.m_fScale;
  // A dirty source's matrix is stale; the copied dirty flag makes this transform rebuild its own.
  if (!o.m_bDirty) m_mMatrix = o.m_mMatrix;
  return *this;
}

void Transform::Build(const Matrix3& r, const Vec3& t, float s) {
  if (!IsIdentity() && r.IsIdentity() && t == Vec3::ZERO && s == 1.0f) {
    MakeIdentity();
    return;
  }
  m_mRotation = r;
  m_vTranslation = t;
  m_fScale = s;
  Dirty();
}

void Transform::Build(const Quat& q, const Vec3& t, float s) {
  // Testing the quaternion first spares the conversion to a matrix when the result is the
  // identity.
  if (!IsIdentity() && q.IsIdentity() && t == Vec3::ZERO && s == 1.0f) {
    MakeIdentity();
    return;
  }
  Build(Matrix3(q), t, s);
}

void Transform::MakeIdentity() {
  m_mRotation = Matrix3::IDENTITY;
  m_vTranslation = Vec3::ZERO;
  m_fScale = 1.0f;
  m_mMatrix = Matrix4::Identity;
  m_bIdentity = 1;
  m_bDirty = 0;
}

bool Transform::CheckSlowIsIdentity() const {
  return m_mRotation.IsIdentity() && m_vTranslation == Vec3::ZERO && m_fScale == 1.0f;
}

// Although const, this writes the mutable cache, so threads sharing a dirty transform need outside
// synchronisation.
const Matrix4& Transform::GetTransformMatrix() const {
  if (m_bDirty) {
    m_mMatrix.Build(m_mRotation, m_fScale, m_vTranslation);
    m_bDirty = 0;
  }
  return m_mMatrix;
}

// Skips the identity test: a product that happens to be the identity stays unflagged until it is
// assigned.
void Transform::SetProduct(const Matrix3& r, const Vec3& t, float s) {
  m_mRotation = r;
  m_vTranslation = t;
  m_fScale = s;
  Dirty();
}

// Both compositions compute the result into locals first, so either input may be this one.
void Transform::Product(const Transform& a, const Transform& b) {
  if (a.IsIdentity()) {
    *this = b;
  } else if (b.IsIdentity()) {
    *this = a;
  } else {
    // With no rotation, a of scale 2 at (1,0,0) and b at (3,0,0) give 3 * 2 + 1 = 7 on x.
    SetProduct(a.m_mRotation * b.m_mRotation, a.m_mRotation * b.m_vTranslation * a.m_fScale + a.m_vTranslation,
               a.m_fScale * b.m_fScale);
  }
}

void Transform::ProductIngoreTmaScale(const Transform& a, const Transform& b) {
  if (a.IsIdentity()) {
    *this = b;
  } else if (b.IsIdentity()) {
    *this = a;
  } else {
    // The same inputs give 3 + 1 = 4 here.
    SetProduct(a.m_mRotation * b.m_mRotation, a.m_mRotation * b.m_vTranslation + a.m_vTranslation, b.m_fScale);
  }
}

Transform Transform::operator*(const Transform& o) const {
  Transform r;
  r.Product(*this, o);
  return r;
}

Transform Transform::operator*(float f) const {
  Transform r;
  r.SetProduct(m_mRotation * f, m_vTranslation * f, m_fScale * f);
  return r;
}

Vec3 Transform::TransformCoord(const Vec3& p, bool ignoreScale) const {
  if (IsIdentity()) return p;
  const Vec3 r = m_mRotation * p;
  return (ignoreScale ? r : r * m_fScale) + m_vTranslation;
}

void Transform::TransformCoord(Vec3* points, int n, bool ignoreScale) const {
  if (IsIdentity()) return;
  for (int i = 0; i < n; ++i) points[i] = TransformCoord(points[i], ignoreScale);
}

void Transform::TransformCoord(const Vec3* in, Vec3* out, int n, bool ignoreScale) const {
  // No early return for the identity, unlike the in-place form: out must still be filled.
  for (int i = 0; i < n; ++i) out[i] = TransformCoord(in[i], ignoreScale);
}

Vec3 Transform::TransformCoordNormal(const Vec3& v) const {
  if (IsIdentity()) return v;
  return m_mRotation * (v * m_fScale);
}

void Transform::TransformCoordNormal(Vec3* v, int n) const {
  if (IsIdentity()) return;
  for (int i = 0; i < n; ++i) v[i] = TransformCoordNormal(v[i]);
}

void Transform::TransformCoordNormal(const Vec3* in, Vec3* out, int n) const {
  for (int i = 0; i < n; ++i) out[i] = TransformCoordNormal(in[i]);
}

void Transform::Inverse() {
  m_mRotation.Transpose();
  m_fScale = 1.0f / m_fScale;
  // Solves q = R p s + t for p, using the already transposed rotation and inverted scale.
  m_vTranslation = m_mRotation * -m_vTranslation * m_fScale;
  Dirty();
}

// Replaces rotation and translation only; m_fScale carries over from before the call.
void Transform::BuildViewTransformRH(const Vec3& eye, const Vec3& target, const Vec3& up) {
  Matrix4 view;
  BuildViewMatrixRH(view, eye, target, up);
  m_mRotation = view.ToMatrix3();
  m_vTranslation = view.GetColumn3(3);
  Dirty();
}

}  // namespace nsQV
