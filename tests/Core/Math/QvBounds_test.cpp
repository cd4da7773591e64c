/*
 * Checks boxes, planes, rays and the view frustum against hand-worked values and a
 * double-precision reference. Boxes are compared exactly wherever the arithmetic allows it, and
 * their stored radius is checked apart from the corners because the two can disagree. The frustum
 * tests share one camera, built from a view matrix and a projection, and end with thousands of
 * random boxes of which only the clear-cut ones are judged. An empty box has its minimum at
 * FLT_MAX and its maximum at -FLT_MAX, so combining it with another box yields that other box.
 */
#include "Core/Math/QvBounds.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "support/MathReference.h"

using namespace nsQV;
using mathref::Of;

namespace {
const float kInf = std::numeric_limits<float>::infinity();
const double kPi = 3.14159265358979323846;

void ExpectBox(const QvBounds& b, const Vec3& min, const Vec3& max, const char* what) {
  EXPECT_EQ(b.GetMinimum(), min) << what;
  EXPECT_EQ(b.GetMaximum(), max) << what;
}

// A camera at (0, 0, 10) looking at the origin, 90 degrees wide, depth 1 to 100.
Frustum CameraFrustum() {
  Matrix4 view, proj;
  BuildViewMatrixRH(view, Vec3(0, 0, 10), Vec3::ZERO, Vec3::UNIT_Y);
  BuildPerspProjMatrixFovRH(proj, 1, 100, float(kPi / 2), 1);
  Frustum f;
  // The product applies the view first, then the projection, so the planes taken from it are in
  // world space.
  f.Update(proj * view);
  return f;
}
}  // namespace

TEST(Bounds, CornersRadiusAndSetters) {
  const QvBounds empty;
  EXPECT_EQ(empty.GetRadius(), 0.0f);
  ExpectBox(empty, Vec3(FLT_MAX, FLT_MAX, FLT_MAX), Vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX), "empty");
  Vec3 corners[8];
  empty.GetAllPoints(corners);
  for (const Vec3& c : corners) {
    for (float v : {c.x, c.y, c.z}) EXPECT_EQ(std::fabs(v), FLT_MAX);
  }

  // The fixed corner order.
  const QvBounds b(Vec3(0, 1, 2), Vec3(3, 4, 5));
  b.GetAllPoints(corners);
  const Vec3 order[8] = {{0, 1, 2}, {0, 4, 2}, {3, 4, 2}, {3, 1, 2}, {3, 4, 5}, {0, 4, 5}, {0, 1, 5}, {3, 1, 5}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], order[i]) << i;
  // The radius is half the diagonal, here sqrt(27) / 2 or about 2.6, so a sphere round the centre
  // reaches the corners.
  EXPECT_EQ(b.GetRadius(), Vec3(3, 3, 3).Length() * 0.5f);
  EXPECT_EQ(b.Volume(), 27.0f);

  QvBounds c(0, 0, 0, 2, 2, 2);
  EXPECT_EQ(c.GetRadius(), std::sqrt(12.0f) * 0.5f);
  // Single corners leave the radius stale; SetExtents and Copyfrom recompute it.
  c.SetMaximum(10, 10, 10);
  c.SetMinimum(Vec3(-10, -10, -10));
  // The box now has a diagonal of sqrt(1200), yet the radius is still that of the 2 x 2 x 2 cube;
  // code that culls by radius must not rely on it after a single setter.
  EXPECT_EQ(c.GetRadius(), std::sqrt(12.0f) * 0.5f);
  c.Copyfrom(b);
  EXPECT_EQ(c.GetRadius(), b.GetRadius());
  c.SetExtents(-1, -1, -1, 1, 1, 1);
  EXPECT_EQ(c.GetRadius(), std::sqrt(12.0f) * 0.5f);
  c.Clear();
  ExpectBox(c, empty.GetMinimum(), empty.GetMaximum(), "clear");
  // A cleared box has the corners of a new one but an infinite radius instead of 0, so the two are
  // not interchangeable where the radius is read.
  EXPECT_EQ(c.GetRadius(), kInf);

  // Negative scale components leave min above max.
  QvBounds s(Vec3(1, 1, 1), Vec3(2, 3, 4));
  // Each corner is multiplied on its own: y runs from 1 * -1 = -1 to 3 * -1 = -3, and the corners
  // are not swapped back.
  s.Scale(Vec3(2, -1, 1));
  ExpectBox(s, Vec3(2, -1, 1), Vec3(4, -3, 4), "scaled");
}

TEST(Bounds, CombineIntersectAndUpdate) {
  const QvBounds unit(Vec3(0, 0, 0), Vec3(1, 1, 1));
  // Radii follow from the resulting extents: boxes that only touch share a flat box of size (0, 1,
  // 1), hence sqrt(2) / 2, while disjoint boxes give an empty box with radius 0, not infinity.
  struct Case {
    const char* what;
    QvBounds got;
    Vec3 min, max;
    float radius;
  } cases[] = {
      {"empty + unit",
       [&] {
         QvBounds e;
         e.Combine(unit);
         return e;
       }(),
       {0, 0, 0}, {1, 1, 1}, std::sqrt(3.0f) * 0.5f},
      {"disjoint union",
       [&] {
         QvBounds u = unit;
         u.Combine(Vec3(2, 2, 2), Vec3(3, 3, 3));
         return u;
       }(),
       {0, 0, 0}, {3, 3, 3}, std::sqrt(27.0f) * 0.5f},
      {"touching overlap", unit.Intersection(QvBounds(Vec3(1, 0, 0), Vec3(5, 1, 1))), {1, 0, 0}, {1, 1, 1},
       std::sqrt(2.0f) * 0.5f},
      {"disjoint overlap", unit.Intersection(QvBounds(Vec3(2, 0, 0), Vec3(3, 1, 1))), {FLT_MAX, FLT_MAX, FLT_MAX},
       {-FLT_MAX, -FLT_MAX, -FLT_MAX}, 0},
  };
  for (const Case& c : cases) {
    ExpectBox(c.got, c.min, c.max, c.what);
    EXPECT_EQ(c.got.GetRadius(), c.radius) << c.what;
  }
  // Bounds are inclusive, so a shared corner or a point on a face counts. A NaN coordinate is
  // reported as outside.
  EXPECT_TRUE(unit.Intersects(QvBounds(Vec3(1, 1, 1), Vec3(2, 2, 2))));
  EXPECT_FALSE(unit.Intersects(QvBounds(Vec3(1, 1, 1.5f), Vec3(2, 2, 2))));
  EXPECT_TRUE(unit.Intersects(Vec3(1, 0, 0.5f)));
  EXPECT_FALSE(unit.Intersects(Vec3(1, 0, 1.5f)));
  EXPECT_FALSE(unit.Intersects(Vec3(std::nanf(""), 0.5f, 0.5f)));

  const QvBounds cube(Vec3(-1, -1, -1), Vec3(1, 1, 1));
  Matrix4 quarter, shift;
  quarter.RotationAxis(Vec3::UNIT_Z, float(kPi / 2));
  shift.Build(Matrix3::IDENTITY, Vec3(5, 0, 0));
  const QvBounds turned = cube.Update(quarter);
  for (float v : {turned.GetMinimum().x, turned.GetMinimum().y, turned.GetMinimum().z}) EXPECT_NEAR(v, -1, 1e-6);
  for (float v : {turned.GetMaximum().x, turned.GetMaximum().y, turned.GetMaximum().z}) EXPECT_NEAR(v, 1, 1e-6);
  EXPECT_NEAR(turned.GetRadius(), std::sqrt(3.0), 1e-6);
  QvBounds moved;
  cube.Update(moved, shift);
  ExpectBox(moved, Vec3(4, -1, -1), Vec3(6, 1, 1), "moved");
  QvBounds inPlace = cube;
  inPlace.Update(shift);
  ExpectBox(inPlace, Vec3(4, -1, -1), Vec3(6, 1, 1), "in place");

  // A general placement: the box of the eight corners, checked in double.
  Matrix4 m(Quat(EulerAngle(30, 40, 50)), Vec3(1, 2, 3), 2.0f);
  const QvBounds b(Vec3(-1, 0, 2), Vec3(3, 1, 5));
  const QvBounds u = b.Update(m);
  Vec3 corners[8];
  b.GetAllPoints(corners);
  mathref::V3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
  for (const Vec3& c : corners) {
    const mathref::V3 p = mathref::ApplyPoint(Of(m), Of(c));
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
  EXPECT_LE(mathref::Dist(lo, u.GetMinimum()), 1e-5);
  EXPECT_LE(mathref::Dist(hi, u.GetMaximum()), 1e-5);

  // Bit for bit the box of the eight corners, each transformed as M * (p, 1).
  mathref::Random rnd;
  for (int n = 0; n < 1000; ++n) {
    const Matrix4 r(rnd.UnitQuat(), rnd.Vec(10), rnd.Uniform(0.1f, 3));
    const QvBounds box(rnd.Vec(5) - Vec3(5, 5, 5), rnd.Vec(5) + Vec3(5, 5, 5));
    box.GetAllPoints(corners);
    for (Vec3& c : corners) c = r * c;
    QvBounds want;
    want.BuildFromPoints(corners, 8);
    const QvBounds got = box.Update(r);
    // memcmp covers the radius as well as the corners and tells +0 from -0, which == does not.
    // Reordering the sums in Update so that the last bit of a result changes would fail here.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << n;
  }
}

TEST(Bounds, BuildFromPointsAndVertices) {
  const Vec3 pts[3] = {{1, 5, -2}, {-3, 0, 4}, {2, 2, 2}};
  QvBounds b;
  b.BuildFromPoints(pts, 3);
  ExpectBox(b, Vec3(-3, 0, -2), Vec3(2, 5, 4), "points");
  EXPECT_EQ(b.GetRadius(), Vec3(5, 5, 6).Length() * 0.5f);

  // Vertices of 20 bytes with the position first, at an odd address.
  std::vector<unsigned char> bytes(1 + 3 * 20, 0xAB);
  for (int i = 0; i < 3; ++i) std::memcpy(bytes.data() + 1 + i * 20, &pts[i], sizeof(Vec3));
  QvBounds v;
  v.BuildFromVertex(bytes.data() + 1, 3, 20);
  ExpectBox(v, b.GetMinimum(), b.GetMaximum(), "vertices");

  // Nothing to read leaves the box as it was.
  struct Case {
    const char* what;
    const void* data;
    int count, stride;
  } none[] = {{"stride 8", bytes.data(), 3, 8}, {"null", nullptr, 3, 20}, {"count 0", bytes.data(), 0, 20},
              {"count -1", bytes.data(), -1, 20}};
  for (const Case& c : none) {
    QvBounds keep(Vec3(0, 0, 0), Vec3(1, 1, 1));
    keep.BuildFromVertex(c.data, c.count, c.stride);
    ExpectBox(keep, Vec3(0, 0, 0), Vec3(1, 1, 1), c.what);
  }
  QvBounds keep(Vec3(0, 0, 0), Vec3(1, 1, 1));
  keep.BuildFromPoints(nullptr, 3);
  keep.BuildFromPoints(pts, 0);
  ExpectBox(keep, Vec3(0, 0, 0), Vec3(1, 1, 1), "no points");
}

TEST(Bounds, RayTestBySegment) {
  const QvBounds b(Vec3(-1, -1, -1), Vec3(1, 1, 1));
  // The diagonal cases turn on where the line meets x = -1: from (-3, 0) to (0, 3) y is already 2
  // there and the segment passes the box, from (-2, 0) to (0, 2) y is 1 and it just touches the
  // edge, which counts as a hit.
  struct Case {
    const char* what;
    Vec3 start, end;
    bool hit;
  } cases[] = {
      {"inside to inside", {-0.5f, 0, 0}, {0.5f, 0.2f, 0}, true},
      {"same face outside", {2, -5, 0}, {3, 5, 0}, false},
      {"stops short", {-5, 0, 0}, {-1.5f, 0, 0}, false},
      {"crosses", {-5, 0.5f, 0.5f}, {5, -0.5f, 0}, true},
      {"starts inside", {0, 0, 0}, {0, 0, 9}, true},
      {"diagonal miss past a corner", {-3, 0, 0}, {0, 3, 0}, false},
      {"diagonal hit", {-1.5f, 0, 0}, {0, 1.5f, 0}, true},
      {"touches an edge", {-2, 0, 0}, {0, 2, 0}, true},
      {"ends on the top face", {-1, 2, 0}, {1, 0, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(b.RayTest(c.start, c.end), c.hit) << c.what;
}

TEST(Bounds, PlaneBandAndTriangles) {
  const Plane p;  // z = 0, facing +z
  // The plane has thickness: a point within about 0.0005 of it gets 2, and beyond that a point
  // gets 0 in front and 1 behind.
  EXPECT_EQ(p.PointRelation(Vec3(0, 0, 0.0004f)), 2);
  EXPECT_EQ(p.PointRelation(Vec3(0, 0, -0.0004f)), 2);
  EXPECT_EQ(p.PointRelation(Vec3(0, 0, 0.0006f)), 0);
  EXPECT_EQ(p.PointRelation(Vec3(0, 0, -0.0006f)), 1);
  const Plane q(Vec4(1, 0, 0, -2));
  EXPECT_EQ(q.PointRelation(Vec3(1, 9, 9)), 1);

  const Vec3 t0(0, 0, 0), t1(1, 0, 0), t2(0, 1, 0);
  // Both faces of the triangle can be hit, the edge u = 0 belongs to it, and the direction need
  // not have unit length. At (0.75, 0.75) u + v is 1.5, above 1, so that ray misses.
  struct Case {
    const char* what;
    Ray ray;
    bool hit;
    Vec3 point;
  } cases[] = {
      {"front face", Ray(Vec3(0.25f, 0.25f, 5), Vec3(0, 0, -1)), true, {0.25f, 0.25f, 0}},
      {"back face", Ray(Vec3(0.25f, 0.25f, -5), Vec3(0, 0, 2)), true, {0.25f, 0.25f, 0}},
      {"edge u = 0", Ray(Vec3(0, 0.5f, 1), Vec3(0, 0, -1)), true, {0, 0.5f, 0}},
      {"parallel", Ray(Vec3(0.25f, 0.25f, 1), Vec3(1, 0, 0)), false, {}},
      {"behind the origin", Ray(Vec3(0.25f, 0.25f, 1), Vec3(0, 0, 1)), false, {}},
      {"outside", Ray(Vec3(0.75f, 0.75f, 1), Vec3(0, 0, -1)), false, {}},
      // The threshold is absolute: a short direction counts as parallel.
      {"tiny direction", Ray(Vec3(0.25f, 0.25f, 1), Vec3(0, 0, -1e-8f)), false, {}},
  };
  for (const Case& c : cases) {
    Vec3 out(-7, -7, -7);
    EXPECT_EQ(c.ray.TriangleIntersect(t0, t1, t2, out), c.hit) << c.what;
    if (c.hit) {
      EXPECT_LE(mathref::Dist(Of(c.point), out), 1e-6) << c.what;
    }
  }

  const Ray r;
  EXPECT_EQ(r.GetOrigin(), Vec3::ZERO);
  EXPECT_EQ(r.GetDir(), Vec3::UNIT_Z);
  Ray s(Vec3(1, 2, 3), Vec3(0, 2, 0));
  // The parameter scales the stored direction, which is not normalised: y = 2 + 1.5 * 2 = 5.
  EXPECT_EQ(s.GetPoint(1.5f), Vec3(1, 5, 3));
  EXPECT_EQ(s * 1.5f, Vec3(1, 5, 3));
  s.SetOrigin(Vec3::ZERO);
  s.SetDir(Vec3(0, 0, 4));
  EXPECT_EQ(s * 0.5f, Vec3(0, 0, 2));
}

TEST(Bounds, FrustumFromViewProjection) {
  const Frustum f = CameraFrustum();
  // Unit normals make a plane's value a true distance, which is what allows it to be compared with
  // a box's radius.
  for (int i = 0; i < Frustum::PLANE_COUNT; ++i) {
    const Plane& p = f.GetPlane(i);
    EXPECT_NEAR(std::sqrt(double(p.a) * p.a + double(p.b) * p.b + double(p.c) * p.c), 1.0, 1e-6) << i;
  }
  // Depth 0..1 leaves the clipping near plane at half the near distance: 100/199 in front of
  // the camera, facing away from it.
  EXPECT_NEAR(f.GetPlane(Frustum::NEAR_PLANE).c, -1, 1e-6);
  EXPECT_NEAR(f.GetPlane(Frustum::NEAR_PLANE).d, 10 - 100.0 / 199, 1e-5);
  // The camera at z = 10 looks down -z, so the far plane is z = -90; its normal points back along
  // +z, giving d = 90.
  EXPECT_NEAR(f.GetPlane(Frustum::FAR_PLANE).d, 100 - 10, 1e-3);

  EXPECT_EQ(f.PointLocation(Vec3(0, 0, 0)), 2);
  EXPECT_EQ(f.PointLocation(Vec3(0, 0, 20)), 0);  // behind the camera
  EXPECT_EQ(f.PointLocation(Vec3(50, 0, 0)), 0);

  struct Case {
    const char* what;
    QvBounds box;
    bool culled;
  } cases[] = {
      {"in view", QvBounds(Vec3(-1, -1, -1), Vec3(1, 1, 1)), false},
      {"straddles the near plane", QvBounds(Vec3(-0.5f, -0.5f, 8), Vec3(0.5f, 0.5f, 10)), false},
      {"behind the camera", QvBounds(Vec3(-1, -1, 11), Vec3(1, 1, 12)), true},
      {"beyond the far plane", QvBounds(Vec3(-1, -1, -200), Vec3(1, 1, -150)), true},
      {"far to the left", QvBounds(Vec3(-100, -1, -1), Vec3(-90, 1, 1)), true},
      {"empty", QvBounds(), true},
      // Wholly left of the view, but it straddles the near plane, which is tested first.
      {"kept by the straddle early-out", QvBounds(Vec3(-100, -20, -60), Vec3(-75, 20, 10)), false},
  };
  // In the last case the left limit of the view at z = -60 is x = -70, so nothing of a box ending
  // at x = -75 is visible, yet it is kept: false means possibly visible.
  for (const Case& c : cases) EXPECT_EQ(c.box.FrustumCull(f), c.culled) << c.what;

  // A degenerate matrix gives NaN planes: everything is reported visible, nothing crashes.
  Frustum nanF;
  nanF.Update(Matrix4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(QvBounds(Vec3(-1, -1, -1), Vec3(1, 1, 1)).FrustumCull(nanF));
}

TEST(Bounds, CullingNeverDropsAVisibleBox) {
  // Checked in double: a box whose centre is inside every plane is kept; a box whose bounding
  // sphere lies behind one plane, or whose corners all lie behind the first plane tested, is
  // culled. (Behind a later plane it may be kept: the box pass stops at the first plane it
  // straddles.)
  const Frustum f = CameraFrustum();
  mathref::Random rnd;
  int kept = 0, culled = 0;
  for (int n = 0; n < 5000; ++n) {
    const Vec3 c = rnd.Vec(60), e(rnd.Uniform(0.1f, 5), rnd.Uniform(0.1f, 5), rnd.Uniform(0.1f, 5));
    const QvBounds box(c - e, c + e);
    Vec3 corners[8];
    box.GetAllPoints(corners);
    auto dist = [&f](int i, const Vec3& v) {
      const Plane& p = f.GetPlane(i);
      return double(p.a) * v.x + double(p.b) * v.y + double(p.c) * v.z + p.d;
    };
    bool centreInside = true, sphereBehind = false, behindNear = true;
    for (int i = 0; i < Frustum::PLANE_COUNT; ++i) {
      // The margin of 1e-3 leaves out boxes too close to a plane, where float rounding in
      // FrustumCull could fairly decide either way.
      centreInside = centreInside && dist(i, c) > 1e-3;
      sphereBehind = sphereBehind || dist(i, c) < -box.GetRadius() - 1e-3;
    }
    for (const Vec3& k : corners) behindNear = behindNear && dist(Frustum::NEAR_PLANE, k) < -1e-3;
    if (centreInside) {
      EXPECT_FALSE(box.FrustumCull(f)) << n;
      ++kept;
    }
    if (sphereBehind || behindNear) {
      EXPECT_TRUE(box.FrustumCull(f)) << n;
      ++culled;
    }
  }
  // Without these floors the test would pass even if the random boxes never reached one of the two
  // checks.
  EXPECT_GT(kept, 50);
  EXPECT_GT(culled, 1000);
}
