/*
 * Classifies points and boxes against view planes, derives and compares axis-aligned boxes, and
 * intersects segments and rays. A frustum must be updated from a matrix before its tests mean
 * anything, since they rely on unit normals to compare plane distances with radii and extents. Box
 * operations that produce new corners finish in SetExtents or UpdateRadius, so the cached radius
 * that culling reads follows the corners.
 */
#include "Core/Math/QvBounds.h"

#include <cstring>

namespace nsQV {

// ---- Plane and Frustum

int Plane::PointRelation(const Vec3& p) const {
  // The tolerance is a true distance only when the plane's normal has unit length. A NaN distance
  // fails both tests and counts as on the plane.
  const float dist = Distance(p);
  if (dist < -0.0005f) return 1;
  if (dist > 0.0005f) return 0;
  return 2;
}

void Frustum::Update(const Matrix4& m) {
  const Vec4 r0(m._v[0], m._v[1], m._v[2], m._v[3]);
  const Vec4 r1(m._v[4], m._v[5], m._v[6], m._v[7]);
  const Vec4 r2(m._v[8], m._v[9], m._v[10], m._v[11]);
  const Vec4 r3(m._v[12], m._v[13], m._v[14], m._v[15]);
  // A point is inside when each clip coordinate lies between -w and w, so w + z >= 0 is the near
  // plane and w - z >= 0 the far one. The order must match the plane enum.
  const Vec4 rows[PLANE_COUNT] = {r3 + r2, r3 - r2, r3 + r0, r3 - r0, r3 - r1, r3 + r1};
  for (int i = 0; i < PLANE_COUNT; ++i) {
    const Vec4& v = rows[i];
    const float len = Vec3(v.x, v.y, v.z).Length();
    const float inv = 1.0f / len;
    // The constant term is divided too, otherwise Distance would not be in world units.
    m_planes[i] = Plane(Vec4(v.x * inv, v.y * inv, v.z * inv, v.w / len));
  }
}

bool Frustum::OptimizeBoxInVisible(const Vec3& centre, const Vec3& maxCorner, float radius) const {
  float dist[PLANE_COUNT];
  for (int i = 0; i < PLANE_COUNT; ++i) {
    dist[i] = m_planes[i].Distance(centre);
    // The centre's distances are kept for the box pass. A sphere wholly behind one plane settles
    // the answer without touching the extents.
    if (dist[i] < -radius) return false;
  }
  const double ex = double(maxCorner.x) - double(centre.x);
  const double ey = double(maxCorner.y) - double(centre.y);
  const double ez = double(maxCorner.z) - double(centre.z);
  for (int i = 0; i < PLANE_COUNT; ++i) {
    const Plane& p = m_planes[i];
    // Half the box's width along the plane normal. With normal (1, 0, 0), half extents of 2 and a
    // centre at distance -3, the sphere of radius about 3.46 passes, but -3 + 2 is below 0 and the
    // box is rejected; at distance -1 it straddles the plane and is kept.
    const float s = float(std::fabs(double(p.a)) * ex + std::fabs(double(p.b)) * ey + std::fabs(double(p.c)) * ez);
    if (dist[i] + s < 0.0f) return false;
    if (dist[i] - s < 0.0f) return true;
  }
  return true;
}

int Frustum::PointLocation(const Vec3& p) const {
  for (const Plane& plane : m_planes) {
    // Points within the tolerance of a plane are not behind it, so they count as inside.
    if (plane.PointRelation(p) == 1) return 0;
  }
  return 2;
}

// ---- QvBounds

void QvBounds::GetAllPoints(Vec3 out[8]) const {
  const Vec3& a = m_vMin;
  const Vec3& b = m_vMax;
  // Corners 0 to 3 go round the minimum z face and 4 to 7 round the maximum z face, where 4, 5, 6
  // and 7 lie opposite 2, 1, 0 and 3. Update fills its corners in this same order.
  out[0] = Vec3(a.x, a.y, a.z);
  out[1] = Vec3(a.x, b.y, a.z);
  out[2] = Vec3(b.x, b.y, a.z);
  out[3] = Vec3(b.x, a.y, a.z);
  out[4] = Vec3(b.x, b.y, b.z);
  out[5] = Vec3(a.x, b.y, b.z);
  out[6] = Vec3(a.x, a.y, b.z);
  out[7] = Vec3(b.x, a.y, b.z);
}

void QvBounds::Combine(const Vec3& min, const Vec3& max) {
  // An empty box holds the largest float as minimum and its negative as maximum, so the first
  // combined box replaces both corners.
  m_vMin.MakeFloor(min);
  m_vMax.MakeCeil(max);
  UpdateRadius();
}

QvBounds QvBounds::Update(const Matrix4& m) const {
  QvBounds r;
  Update(r, m);
  return r;
}

// Row by row, the corners' ((m0 x + m1 y) + m2 z) + m3 share their partial sums. Each value is
// the same float arithmetic as M * corner, folded in GetAllPoints' order as MakeFloor and
// MakeCeil would, so the box is exactly the box of the eight transformed corners.
void QvBounds::Update(QvBounds& out, const Matrix4& m) const {
  float v[8][3];  // corner, then row: the rows fold side by side
  for (int r = 0; r < 3; ++r) {
    const float* row = m._v + r * 4;
    const float x0 = row[0] * m_vMin.x, x1 = row[0] * m_vMax.x;
    const float y0 = row[1] * m_vMin.y, y1 = row[1] * m_vMax.y;
    const float z0 = row[2] * m_vMin.z, z1 = row[2] * m_vMax.z;
    const float xy00 = x0 + y0, xy01 = x0 + y1, xy10 = x1 + y0, xy11 = x1 + y1;
    const float t = row[3];
    v[0][r] = (xy00 + z0) + t;
    v[1][r] = (xy01 + z0) + t;
    v[2][r] = (xy11 + z0) + t;
    v[3][r] = (xy10 + z0) + t;
    v[4][r] = (xy11 + z1) + t;
    v[5][r] = (xy01 + z1) + t;
    v[6][r] = (xy00 + z1) + t;
    v[7][r] = (xy10 + z1) + t;
  }
  // Unrolled and without branches: the corners of random boxes would mispredict every test.
  float lo0 = v[0][0], lo1 = v[0][1], lo2 = v[0][2], hi0 = lo0, hi1 = lo1, hi2 = lo2;
#pragma GCC unroll 8
  for (int c = 1; c < 8; ++c) {
    lo0 = v[c][0] < lo0 ? v[c][0] : lo0;
    lo1 = v[c][1] < lo1 ? v[c][1] : lo1;
    lo2 = v[c][2] < lo2 ? v[c][2] : lo2;
    hi0 = v[c][0] > hi0 ? v[c][0] : hi0;
    hi1 = v[c][1] > hi1 ? v[c][1] : hi1;
    hi2 = v[c][2] > hi2 ? v[c][2] : hi2;
  }
  // The corners are written only after all reads from this box, which lets out be the box itself,
  // as the in-place Update needs.
  out.SetExtents(Vec3(lo0, lo1, lo2), Vec3(hi0, hi1, hi2));
}

void QvBounds::BuildFromPoints(const Vec3* points, int n) {
  // Without points the box keeps its previous value; otherwise the old extents are discarded, not
  // merged.
  if (!points || n <= 0) return;
  Vec3 lo = points[0], hi = points[0];
  for (int i = 1; i < n; ++i) {
    lo.MakeFloor(points[i]);
    hi.MakeCeil(points[i]);
  }
  SetExtents(lo, hi);
}

void QvBounds::BuildFromVertex(const void* bytes, int count, int stride) {
  // A position takes 12 bytes, so a smaller stride would make vertices overlap. With 3 vertices
  // and a stride of 32 the reads start at bytes 0, 32 and 64.
  if (!bytes || count <= 0 || stride < 12) return;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  Vec3 lo, hi;
  std::memcpy(&lo, p, sizeof lo);
  hi = lo;
  for (int i = 1; i < count; ++i) {
    Vec3 v;
    std::memcpy(&v, p + size_t(i) * size_t(stride), sizeof v);
    lo.MakeFloor(v);
    hi.MakeCeil(v);
  }
  SetExtents(lo, hi);
}

bool QvBounds::Intersects(const QvBounds& o) const {
  if (m_vMax.x < o.m_vMin.x || m_vMax.y < o.m_vMin.y || m_vMax.z < o.m_vMin.z) return false;
  if (m_vMin.x > o.m_vMax.x || m_vMin.y > o.m_vMax.y || m_vMin.z > o.m_vMax.z) return false;
  return true;
}

bool QvBounds::Intersects(const Vec3& p) const {
  return m_vMin.x <= p.x && p.x <= m_vMax.x && m_vMin.y <= p.y && p.y <= m_vMax.y && m_vMin.z <= p.z &&
         p.z <= m_vMax.z;
}

QvBounds QvBounds::Intersection(const QvBounds& o) const {
  if (!Intersects(o)) return QvBounds();
  // The larger minimum and the smaller maximum bound the overlap: 0..4 and 3..6 give 3..4. Boxes
  // that only touch give a box of zero thickness on that axis.
  Vec3 lo = m_vMin, hi = m_vMax;
  lo.MakeCeil(o.m_vMin);
  hi.MakeFloor(o.m_vMax);
  return QvBounds(lo, hi);
}

bool QvBounds::RayTest(const Vec3& start, const Vec3& end) const {
  const Vec3 c = (m_vMin + m_vMax) * 0.5f;
  const Vec3 e = (m_vMax - m_vMin) * 0.5f;
  // Both ends are taken relative to the centre, so each pair of faces lies at -ext and +ext.
  const float s[3] = {start.x - c.x, start.y - c.y, start.z - c.z};
  const float t[3] = {end.x - c.x, end.y - c.y, end.z - c.z};
  const float ext[3] = {e.x, e.y, e.z};
  auto outcode = [&ext](const float* q) {
    int code = 0;
    for (int a = 0; a < 3; ++a) {
      // Bits 0 to 2 mark x, y and z below the box, bits 3 to 5 the same axes above it.
      if (q[a] < -ext[a]) code |= 1 << a;
      if (q[a] > ext[a]) code |= 8 << a;
    }
    return code;
  };
  const int cs = outcode(s), ct = outcode(t);
  // A shared bit means both ends lie beyond the same face. Past this point a set bit belongs to
  // one end only, so the division below never has equal coordinates on that axis.
  if (cs & ct) return false;
  float lo = 0.0f, hi = 1.0f;
  for (int bit = 0; bit < 6; ++bit) {
    const int a = bit % 3;
    const float sign = bit < 3 ? 1.0f : -1.0f;
    const int mask = 1 << bit;
    if (!((cs | ct) & mask)) continue;
    const float crossing = (-s[a] - sign * ext[a]) / (t[a] - s[a]);
    // A start outside the face enters there and raises lo; an end outside leaves there and lowers
    // hi. With half extents of 1, the segment from (-3, 0, 0) to (0, 3, 0) enters x at 2/3 but
    // leaves y at 1/3, so it misses.
    if (cs & mask) {
      lo = std::fmax(lo, crossing);
    } else {
      hi = std::fmin(hi, crossing);
    }
  }
  return lo <= hi;
}

// ---- Ray

bool Ray::TriangleIntersect(const Vec3& t0, const Vec3& t1, const Vec3& t2, Vec3& out) const {
  const Vec3 e1 = t1 - t0, e2 = t2 - t0;
  const Vec3 p = m_vDir.Cross(e2);
  // det scales with the direction's length and the triangle's size, so the cutoff below is not a
  // fixed angle. Its sign depends on the face hit, and dividing by it makes both faces work.
  const float det = e1.Dot(p);
  if (det > -kEpsilonF && det < kEpsilonF) return false;  // parallel to the triangle's plane
  const float f = 1.0f / det;
  const Vec3 w = m_vOrigin - t0;
  // u and v are the weights of t1 and t2, and the weight of t0 is 1 - u - v, hence the limit on
  // their sum.
  const float u = w.Dot(p) * f;
  if (u < 0.0f || u > 1.0f) return false;
  const Vec3 q = w.Cross(e1);
  const float v = m_vDir.Dot(q) * f;
  if (v < 0.0f || v > 1.0f || u + v > 1.0f) return false;
  const float t = e2.Dot(q) * f;
  // Hits behind the origin are refused, while distance ahead is unlimited. t counts lengths of the
  // direction vector, and out stays untouched on every miss.
  if (t < 0.0f) return false;
  out = GetPoint(t);
  return true;
}

}  // namespace nsQV
