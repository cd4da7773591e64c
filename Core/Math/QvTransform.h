// Placements. QuatTransform (translation, per-axis scale, rotation) is what transform components,
// meshes, bones and particles pass around each frame: it composes and interpolates without
// matrices. Transform keeps a rotation matrix and a uniform scale, with a cached Matrix4 and
// flags that let identity placements skip all work.
#pragma once

#include <cstdint>

#include "Core/Math/QvMatrix.h"

namespace nsQV {

class Transform;

struct QuatTransform {
  Vec3 trans{0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f, 1.0f, 1.0f};
  Quat rotate;

  constexpr QuatTransform() = default;
  constexpr QuatTransform(const Vec3& t, const Quat& r, const Vec3& s) : trans(t), scale(s), rotate(r) {}
  explicit QuatTransform(const Transform& t);

  static const QuatTransform Identity;

  // v = scale * (rotate v) + trans: the scale acts after the rotation, along the parent's axes.
  void TransformCoord(Vec3& v) const { v = scale * (rotate * v) + trans; }
  Matrix4 ToMatrix4() const { return Matrix4(rotate, trans, scale.x); }  // x scale only
  Matrix4 ToNonUniformScaleMatrix4() const { return Matrix4(rotate, trans, scale); }
  Matrix4x3 ToMatrix4x3() const { return Matrix4x3(rotate, trans, scale.x); }
  Transform ToTransform() const;

  void Translation(float x, float y, float z) { trans = Vec3(x, y, z); }
  void UniformScale(float s) { scale = Vec3(s, s, s); }
  void Rotate(float e0, float e1, float e2) { rotate.RotationEulerAngle(e0, e1, e2); }
  void MakeIdentity() { *this = QuatTransform(); }

  bool operator==(const QuatTransform& o) const {
    return trans == o.trans && scale == o.scale && rotate == o.rotate;
  }
  bool operator!=(const QuatTransform& o) const { return !(*this == o); }

  // The placement that Multiply(x, *this, inverse) turns into the identity; it undoes
  // TransformCoord exactly only for uniform scale.
  void Inverse();
};

inline constexpr QuatTransform QuatTransform::Identity{};

// Applies a, then b. a's translation is scaled by b before b rotates it, unlike TransformCoord;
// the transform hierarchy is built on exactly this. out may be a or b.
void Multiply(QuatTransform& out, const QuatTransform& a, const QuatTransform& b);

// Translation and scale by the clamped Vec3 Lerp, rotation by the Quat one; out may be a or b.
void Lerp(QuatTransform& out, const QuatTransform& a, const QuatTransform& b, float t);
inline QuatTransform Lerp(const QuatTransform& a, const QuatTransform& b, float t) {
  QuatTransform q;
  Lerp(q, a, b, t);
  return q;
}

// T(p) = rotation * p * scale + translation.
class Transform {
 public:
  Transform() = default;
  Transform(const Transform& o) { *this = o; }
  explicit Transform(const Matrix3& r);
  Transform(const Matrix3& r, const Vec3& t, float s) { Build(r, t, s); }
  Transform(const Quat& q, const Vec3& t, float s) { Build(q, t, s); }

  Transform& operator=(const Transform& o);

  // The identity input turns a non-identity transform into MakeIdentity; on one already flagged
  // identity it stores the values and marks it dirty.
  void Build(const Matrix3& r, const Vec3& t, float s);
  void Build(const Quat& q, const Vec3& t, float s);

  void MakeIdentity();
  bool IsIdentity() const { return m_bIdentity != 0; }
  bool CheckSlowIsIdentity() const;
  void Dirty() {
    m_bIdentity = 0;
    m_bDirty = 1;
  }
  bool IsDirty() const { return m_bDirty != 0; }

  void Translation(const Vec3& t) {
    m_vTranslation = t;
    Dirty();
  }
  void Translation(float x, float y, float z) { Translation(Vec3(x, y, z)); }
  void Scale(float s) {
    m_fScale = s;
    Dirty();
  }
  void Rotate(const Matrix3& r) {
    m_mRotation = r;
    Dirty();
  }
  // The matrix Euler form: half the given angles.
  void Rotate(float e0, float e1, float e2) {
    m_mRotation.RotationEulerAngle(e0, e1, e2);
    Dirty();
  }
  void Rotate(const EulerAngle& e) { Rotate(e.e0, e.e1, e.e2); }
  void Rotate(const Quat& q) {
    m_mRotation.FromQuat(q);
    Dirty();
  }
  // Each replaces the rotation with one about a single axis, in radians.
  void Yaw(float a) { SetAxisRotation(Vec3::UNIT_Y, a); }
  void Pitch(float a) { SetAxisRotation(Vec3::UNIT_X, a); }
  void Roll(float a) { SetAxisRotation(Vec3::UNIT_Z, a); }

  const Vec3& GetTranslation() const { return m_vTranslation; }
  Vec3& GetTranslation() { return m_vTranslation; }
  const Matrix3& GetRotate() const { return m_mRotation; }
  Matrix3& GetRotate() { return m_mRotation; }
  float GetScale() const { return m_fScale; }
  float& GetScale() { return m_fScale; }

  const Matrix4& GetTransformMatrix() const;  // rebuilt first when dirty
  const Matrix4& GetMatrix() const { return m_mMatrix; }

  // this = a composed with b, b applied first. Either input may be this transform.
  void Product(const Transform& a, const Transform& b);
  // As Product, without applying a's scale to b's translation; the scale is b's.
  void ProductIngoreTmaScale(const Transform& a, const Transform& b);
  Transform operator*(const Transform& o) const;
  Transform operator*(float f) const;  // rotation elements, translation and scale all times f
  bool operator==(const Transform& o) const {
    return m_mRotation == o.m_mRotation && m_vTranslation == o.m_vTranslation && m_fScale == o.m_fScale;
  }
  bool operator!=(const Transform& o) const { return !(*this == o); }

  Vec3 TransformCoord(const Vec3& p, bool ignoreScale = false) const;
  void TransformCoord(Vec3* p, bool ignoreScale = false) const { *p = TransformCoord(*p, ignoreScale); }
  void TransformCoord(Vec3* points, int n, bool ignoreScale = false) const;
  void TransformCoord(const Vec3* in, Vec3* out, int n, bool ignoreScale = false) const;

  // rotation * (v * scale): no translation.
  Vec3 TransformCoordNormal(const Vec3& v) const;
  void TransformCoordNormal(Vec3* v) const { *v = TransformCoordNormal(*v); }
  void TransformCoordNormal(Vec3* v, int n) const;
  void TransformCoordNormal(const Vec3* in, Vec3* out, int n) const;

  // Assumes an orthonormal rotation; a scale of 0 gives infinities.
  void Inverse();
  void BuildViewTransformRH(const Vec3& eye, const Vec3& target, const Vec3& up);

 private:
  void SetAxisRotation(const Vec3& axis, float a) {
    m_mRotation.RotationAxis(axis, a);
    Dirty();
  }
  void SetProduct(const Matrix3& r, const Vec3& t, float s);

  Vec3 m_vTranslation{0.0f, 0.0f, 0.0f};
  float m_fScale = 1.0f;
  Matrix3 m_mRotation;
  mutable Matrix4 m_mMatrix;
  mutable uint8_t m_bDirty = 0;
  uint8_t m_bIdentity = 1;
};

}  // namespace nsQV
