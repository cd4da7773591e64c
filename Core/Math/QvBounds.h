// Geometric tests for culling and picking: axis-aligned boxes with a cached bounding-sphere
// radius, planes, view frusta taken from a view-projection matrix, and rays.
#pragma once

#include "Core/Math/QvMatrix.h"

namespace nsQV {

// a x + b y + c z + d = 0, the normal (a, b, c) pointing to the front.
struct Plane {
  float a = 0.0f, b = 0.0f, c = 1.0f, d = 0.0f;

  constexpr Plane() = default;
  constexpr explicit Plane(const Vec4& v) : a(v.x), b(v.y), c(v.z), d(v.w) {}

  float Distance(const Vec3& p) const { return a * p.x + b * p.y + c * p.z + d; }
  // 1 behind, 0 in front, 2 within 0.0005 of the plane.
  int PointRelation(const Vec3& p) const;
};

class Frustum {
 public:
  enum { NEAR_PLANE, FAR_PLANE, LEFT_PLANE, RIGHT_PLANE, TOP_PLANE, BOTTOM_PLANE, PLANE_COUNT };

  // Planes from the rows of a view-projection matrix, normals inwards and of unit length.
  // A degenerate matrix gives NaN planes, which every test then reports as visible.
  void Update(const Matrix4& m);
  const Plane& GetPlane(int i) const { return m_planes[i]; }

  // True when the box may be visible. A sphere pass first; then the box, which stops at the first
  // plane it straddles: some invisible boxes are kept, no visible one is dropped.
  bool OptimizeBoxInVisible(const Vec3& centre, const Vec3& maxCorner, float radius) const;
  int PointLocation(const Vec3& p) const;  // 0 behind some plane, else 2

 private:
  Plane m_planes[PLANE_COUNT];
};

class QvBounds {
 public:
  QvBounds() : m_fRadius(0.0f), m_vMin(kFltMax, kFltMax, kFltMax), m_vMax(-kFltMax, -kFltMax, -kFltMax) {}
  QvBounds(const Vec3& min, const Vec3& max) { SetExtents(min, max); }
  QvBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    SetExtents(minX, minY, minZ, maxX, maxY, maxZ);
  }

  void SetExtents(const Vec3& min, const Vec3& max) {
    m_vMin = min;
    m_vMax = max;
    UpdateRadius();
  }
  void SetExtents(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    SetExtents(Vec3(minX, minY, minZ), Vec3(maxX, maxY, maxZ));
  }
  void Copyfrom(const QvBounds& o) { SetExtents(o.m_vMin, o.m_vMax); }

  // The single-corner setters keep the old radius: culling wants SetExtents or Combine.
  void SetMinimum(const Vec3& v) { m_vMin = v; }
  void SetMinimum(float x, float y, float z) { m_vMin = Vec3(x, y, z); }
  void SetMaximum(const Vec3& v) { m_vMax = v; }
  void SetMaximum(float x, float y, float z) { m_vMax = Vec3(x, y, z); }
  const Vec3& GetMinimum() const { return m_vMin; }
  const Vec3& GetMaximum() const { return m_vMax; }
  float GetRadius() const { return m_fRadius; }

  // The empty corners, with the radius they give: +infinity.
  void Clear() { SetExtents(Vec3(kFltMax, kFltMax, kFltMax), Vec3(-kFltMax, -kFltMax, -kFltMax)); }

  // Corner order is fixed; debug drawing joins them by index.
  void GetAllPoints(Vec3 out[8]) const;

  void Combine(const Vec3& min, const Vec3& max);
  void Combine(const QvBounds& o) { Combine(o.m_vMin, o.m_vMax); }

  // The box of the eight corners transformed as points by m.
  void Update(const Matrix4& m) { Update(*this, m); }
  QvBounds Update(const Matrix4& m) const;
  void Update(QvBounds& out, const Matrix4& m) const;

  void BuildFromPoints(const Vec3* points, int n);
  // Positions are the first three floats of each vertex, read unaligned.
  void BuildFromVertex(const void* bytes, int count, int stride);

  bool FrustumCull(const Frustum& f) const {
    return !f.OptimizeBoxInVisible((m_vMin + m_vMax) * 0.5f, m_vMax, m_fRadius);
  }
  bool Intersects(const QvBounds& o) const;  // touching boxes intersect
  bool Intersects(const Vec3& p) const;
  QvBounds Intersection(const QvBounds& o) const;  // the empty box when apart
  float Volume() const {
    return (m_vMax.x - m_vMin.x) * (m_vMax.y - m_vMin.y) * (m_vMax.z - m_vMin.z);
  }
  void Scale(const Vec3& s) { SetExtents(m_vMin * s, m_vMax * s); }
  bool RayTest(const Vec3& start, const Vec3& end) const;  // the segment, by outcodes

 private:
  void UpdateRadius() { m_fRadius = (m_vMax - m_vMin).Length() * 0.5f; }

  float m_fRadius;
  Vec3 m_vMin;
  Vec3 m_vMax;
};

class Ray {
 public:
  Ray() : m_vOrigin(Vec3::ZERO), m_vDir(Vec3::UNIT_Z) {}
  Ray(const Vec3& origin, const Vec3& dir) : m_vOrigin(origin), m_vDir(dir) {}

  void SetOrigin(const Vec3& o) { m_vOrigin = o; }
  const Vec3& GetOrigin() const { return m_vOrigin; }
  void SetDir(const Vec3& d) { m_vDir = d; }  // kept unnormalised
  const Vec3& GetDir() const { return m_vDir; }
  Vec3 GetPoint(float t) const { return m_vOrigin + m_vDir * t; }
  Vec3 operator*(float t) const { return GetPoint(t); }

  // Moller-Trumbore, both faces; out receives the hit point, not the ray parameter.
  bool TriangleIntersect(const Vec3& t0, const Vec3& t1, const Vec3& t2, Vec3& out) const;

 private:
  Vec3 m_vOrigin;
  Vec3 m_vDir;
};

}  // namespace nsQV
