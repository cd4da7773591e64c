// Matrices, quaternions, placements and culling against plain loops over float arrays doing the
// same arithmetic by hand, plus the alternatives the engine chose against: slerp through the
// library's acos and sin, composition through matrices, a sphere-only cull, and Arvo's
// centre/extent box transform.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Core/Math/QvBounds.h"
#include "Core/Math/QvTransform.h"

using namespace nsQV;

namespace {
// Times matrix, quaternion, placement, culling and bounds operations beside hand-written versions.
// Inputs are prepared before the timed loop; Each then runs a body over all indices, while
// CountVisible does so for culling predicates and reports how many boxes passed. Several baselines
// read engine values as flat floats and so depend on the engine types' memory layout. Random
// inputs come from one shared generator, so they depend on earlier draws, except that Scene
// reseeds it to give the culling and bounds benchmarks identical boxes.
constexpr int kCount = 1024;  // matrices, quaternions or placements per pass
constexpr int kBoxes = 10000;

std::mt19937 g_rng(42);
float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(g_rng); }
Vec3 RandomVec(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
// Normalising matters to the callers: slerp reads the dot product as a cosine, and the composition
// baseline uses the conjugate as the inverse. Both hold only for unit quaternions.
Quat RandomQuat() {
  Quat q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
  q.Normalize();
  return q;
}
// The scale lies between 0.5 and 2, so the determinant, its cube, lies between 0.125 and 8 and the
// inverse benchmarks stay far from the singular case.
Matrix4 RandomPlacement() { return Matrix4(RandomQuat(), RandomVec(10), Uniform(0.5f, 2)); }

// Times body(i) for every i below n, keeping what it writes (at out) alive.
template <class F>
void Each(benchmark::State& state, int n, const void* out, F body) {
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) body(i);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// ---- Matrix4 product

void BM_Matrix4Multiply(benchmark::State& state) {
  std::vector<Matrix4> a(kCount), b(kCount), out(kCount);
  for (int i = 0; i < kCount; ++i) a[i] = RandomPlacement(), b[i] = RandomPlacement();
  Each(state, kCount, out.data(), [&](int i) { Matrix4_Multiply(a[i], b[i], out[i]); });
}
BENCHMARK(BM_Matrix4Multiply);

void BM_Matrix4MultiplyBaseline(benchmark::State& state) {
  std::vector<float> a(kCount * 16), b(kCount * 16), out(kCount * 16);
  for (int i = 0; i < kCount; ++i) {
    std::memcpy(&a[i * 16], RandomPlacement()._v, 64);
    std::memcpy(&b[i * 16], RandomPlacement()._v, 64);
  }
  Each(state, kCount, out.data(), [&](int n) {
    const float* x = &a[n * 16];
    const float* y = &b[n * 16];
    float* o = &out[n * 16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += x[i * 4 + k] * y[k * 4 + j];
        o[i * 4 + j] = s;
      }
  });
}
BENCHMARK(BM_Matrix4MultiplyBaseline);

// ---- Matrix4 inverse

void BM_Matrix4Inverse(benchmark::State& state) {
  std::vector<Matrix4> in(kCount), out(kCount);
  for (Matrix4& m : in) m = RandomPlacement();
  Each(state, kCount, out.data(), [&](int i) {
    // Inverse works in place, so the source is copied first and stays the same for each pass; the
    // copy is part of the time.
    out[i] = in[i];
    out[i].Inverse();
  });
}
BENCHMARK(BM_Matrix4Inverse);

// The textbook adjugate: each cofactor the 3x3 determinant of its minor, the minor's rows and
// columns taken from a fixed table, so nothing branches but the singular test.
void InverseByCofactors(const float* m, float* out) {
  // Row i lists the three indices other than i: leaving out 1 gives 0, 2, 3.
  static const int kOthers[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  static const float kSign[2] = {1, -1};
  float cof[16];
  for (int i = 0; i < 4; ++i) {
    const float* r0 = m + kOthers[i][0] * 4;
    const float* r1 = m + kOthers[i][1] * 4;
    const float* r2 = m + kOthers[i][2] * 4;
    for (int j = 0; j < 4; ++j) {
      const int a = kOthers[j][0], b = kOthers[j][1], c = kOthers[j][2];
      const float d = r0[a] * (r1[b] * r2[c] - r1[c] * r2[b]) - r0[b] * (r1[a] * r2[c] - r1[c] * r2[a]) +
                      r0[c] * (r1[a] * r2[b] - r1[b] * r2[a]);
      // Signs alternate like a chessboard: an odd i + j, as at (0, 1), negates the minor.
      cof[i * 4 + j] = kSign[(i + j) & 1] * d;
    }
  }
  const float det = m[0] * cof[0] + m[1] * cof[1] + m[2] * cof[2] + m[3] * cof[3];
  // For a determinant this close to zero the output is a plain copy of the input.
  if (std::fabs(double(det)) < 1e-14) {
    std::memcpy(out, m, 64);
    return;
  }
  const double inv = 1.0 / det;
  // The indices into cof are swapped, since the inverse is the transposed cofactor matrix over the
  // determinant. Each product is formed in double and rounded to float once.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = float(cof[j * 4 + i] * inv);
}

void BM_Matrix4InverseBaseline(benchmark::State& state) {
  std::vector<float> in(kCount * 16), out(kCount * 16);
  for (int i = 0; i < kCount; ++i) std::memcpy(&in[i * 16], RandomPlacement()._v, 64);
  Each(state, kCount, out.data(), [&](int i) { InverseByCofactors(&in[i * 16], &out[i * 16]); });
}
BENCHMARK(BM_Matrix4InverseBaseline);

// ---- Quaternion slerp

struct SlerpInputs {
  std::vector<Quat> a, b;
  std::vector<float> t;
  SlerpInputs() : a(kCount), b(kCount), t(kCount) {
    for (int i = 0; i < kCount; ++i) a[i] = RandomQuat(), b[i] = RandomQuat(), t[i] = Uniform(0.01f, 0.99f);
  }
};

// The same interpolation through the library's acos and sin, on float arrays.
void SlerpLibrary(const float* a, const float* b, float t, float* out) {
  float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  float sign = 1;
  // q and -q are the same rotation, so a negative dot product is flipped to take the shorter arc;
  // the sign goes into b's weight later.
  if (c < 0) c = -c, sign = -1;
  float k0 = 1 - t, k1 = t;
  // Near c = 1 the sine of the angle approaches zero and the division would break down, so below
  // about 0.0014 radians the linear weights stay. The test also keeps a c rounded above 1 away
  // from acos.
  if (1 - c > 1e-6f) {
    const float angle = std::acos(c), inv = 1 / std::sin(angle);
    // Example: c = 0 and t = 0.5 give an angle of 1.5708, and both weights become 0.7071.
    k0 = std::sin((1 - t) * angle) * inv;
    k1 = std::sin(t * angle) * inv;
  }
  k1 *= sign;
  for (int i = 0; i < 4; ++i) out[i] = k0 * a[i] + k1 * b[i];
}

void BM_QuatSlerp(benchmark::State& state) {
  SlerpInputs in;
  std::vector<Quat> out(kCount);
  Each(state, kCount, out.data(), [&](int i) { out[i].Lerp(in.a[i], in.b[i], in.t[i]); });
  // The polynomial path's largest component error against a slerp in double precision.
  double worst = 0;
  for (int i = 0; i < kCount; ++i) {
    const float* a = &in.a[i].x;
    const float* b = &in.b[i].x;
    const double t = in.t[i];
    double c = 0;
    for (int k = 0; k < 4; ++k) c += double(a[k]) * b[k];
    // Rounding can push the dot product of unit quaternions slightly above 1, where acos returns
    // NaN, hence the clamp.
    const double sign = c < 0 ? -1 : 1, angle = std::acos(std::fmin(std::fabs(c), 1.0));
    const double k0 = std::sin((1 - t) * angle) / std::sin(angle), k1 = sign * std::sin(t * angle) / std::sin(angle);
    for (int k = 0; k < 4; ++k) worst = std::fmax(worst, std::fabs((&out[i].x)[k] - (k0 * a[k] + k1 * b[k])));
  }
  state.counters["max_err"] = worst;
}
BENCHMARK(BM_QuatSlerp);

void BM_QuatSlerpBaseline(benchmark::State& state) {
  SlerpInputs in;
  std::vector<Quat> out(kCount);
  Each(state, kCount, out.data(), [&](int i) { SlerpLibrary(&in.a[i].x, &in.b[i].x, in.t[i], &out[i].x); });
}
BENCHMARK(BM_QuatSlerpBaseline);

// ---- Placement composition

struct Placements {
  std::vector<QuatTransform> a, b, out;
  Placements() : a(kCount), b(kCount), out(kCount) {
    for (int i = 0; i < kCount; ++i) {
      // Both scales are uniform, so composing two placements brings in no shear, and the
      // quaternion and matrix routes describe the same result; each product has scale 0.75.
      a[i] = QuatTransform(RandomVec(10), RandomQuat(), Vec3(1.5f, 1.5f, 1.5f));
      b[i] = QuatTransform(RandomVec(10), RandomQuat(), Vec3(0.5f, 0.5f, 0.5f));
    }
  }
};

void BM_QuatTransformMultiply(benchmark::State& state) {
  Placements p;
  Each(state, kCount, p.out.data(), [&](int i) { Multiply(p.out[i], p.a[i], p.b[i]); });
}
BENCHMARK(BM_QuatTransformMultiply);

// Hamilton product on float arrays: r = a b.
inline void QuatMul(const float* a, const float* b, float* r) {
  // Components run x, y, z, w. r must not overlap a or b, because the later lines still read
  // components that the earlier ones would have overwritten.
  r[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  r[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  r[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  r[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// The same composition written out: rotation product, scale product, b.R (b.s * a.t) b.R* + b.t.
void BM_QuatTransformMultiplyBaseline(benchmark::State& state) {
  Placements p;
  // Layout per placement: trans 3, scale 3, rotate 4.
  std::vector<float> a(kCount * 10), b(kCount * 10), out(kCount * 10);
  // This copy needs QuatTransform to be exactly ten packed floats in the order given above.
  std::memcpy(a.data(), p.a.data(), a.size() * 4);
  std::memcpy(b.data(), p.b.data(), b.size() * 4);
  Each(state, kCount, out.data(), [&](int i) {
    const float* x = &a[i * 10];
    const float* y = &b[i * 10];
    float* o = &out[i * 10];
    // b's rotation stands on the left, so a is applied first and b after it.
    QuatMul(y + 6, x + 6, o + 6);
    for (int k = 0; k < 3; ++k) o[3 + k] = x[3 + k] * y[3 + k];
    // a's translation, scaled by b, becomes a quaternion with w = 0 so that the two products below
    // can rotate it.
    const float v[4] = {y[3] * x[0], y[4] * x[1], y[5] * x[2], 0};
    const float conj[4] = {-y[6], -y[7], -y[8], y[9]};
    float t[4], r[4];
    QuatMul(y + 6, v, t);
    QuatMul(t, conj, r);
    for (int k = 0; k < 3; ++k) o[k] = r[k] + y[k];
  });
}
BENCHMARK(BM_QuatTransformMultiplyBaseline);

// Composition through matrices: build both and multiply.
void BM_QuatTransformThroughMatrices(benchmark::State& state) {
  Placements p;
  std::vector<Matrix4> out(kCount);
  // The order b times a matches Multiply(out, a, b). The result stays a matrix; taking it apart
  // into a placement again is not part of the time.
  Each(state, kCount, out.data(), [&](int i) { out[i] = p.b[i].ToNonUniformScaleMatrix4() * p.a[i].ToNonUniformScaleMatrix4(); });
}
BENCHMARK(BM_QuatTransformThroughMatrices);

// ---- Frustum culling of 10,000 boxes

struct Scene {
  Frustum frustum;
  std::vector<QvBounds> boxes;
  Scene() : boxes(kBoxes) {
    g_rng.seed(7);  // every benchmark sees the same boxes
    Matrix4 view, proj;
    BuildViewMatrixRH(view, Vec3(0, 5, 30), Vec3::ZERO, Vec3::UNIT_Y);
    BuildPerspProjMatrixFovRH(proj, 1, 200, 1.0f, 1.5f);
    frustum.Update(proj * view);
    for (QvBounds& b : boxes) {
      const Vec3 c = RandomVec(100), e(Uniform(0.5f, 4), Uniform(0.5f, 4), Uniform(0.5f, 4));
      b.SetExtents(c - e, c + e);
    }
  }
};

// Counts the boxes for which visible(i) holds, every iteration.
template <class F>
void CountVisible(benchmark::State& state, F visible) {
  int count = 0;
  for (auto _ : state) {
    // Reset per pass, so the reported counter is the count of one pass and can be compared between
    // culling methods.
    count = 0;
    for (int i = 0; i < kBoxes; ++i) count += visible(i);
    benchmark::DoNotOptimize(count);
  }
  state.counters["visible"] = count;
  state.SetItemsProcessed(state.iterations() * kBoxes);
}

void BM_FrustumCull(benchmark::State& state) {
  Scene s;
  CountVisible(state, [&](int i) { return !s.boxes[i].FrustumCull(s.frustum); });
}
BENCHMARK(BM_FrustumCull);

// Boxes as radius, minimum and maximum in float arrays, planes as 24 floats: the same sphere
// pass and straddling box pass written out.
struct FlatScene {
  float planes[24];
  std::vector<float> boxes;  // r, min xyz, max xyz
  explicit FlatScene(const Scene& s) : boxes(kBoxes * 7) {
    for (int i = 0; i < 6; ++i) std::memcpy(&planes[i * 4], &s.frustum.GetPlane(i), 16);
    for (int i = 0; i < kBoxes; ++i) {
      const QvBounds& b = s.boxes[i];
      const Vec3 lo = b.GetMinimum(), hi = b.GetMaximum();
      const float v[7] = {b.GetRadius(), lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
      std::memcpy(&boxes[i * 7], v, sizeof v);
    }
  }
};

bool BoxVisible(const float* pl, const float* b) {
  const float* hi = b + 4;
  const float c[3] = {(b[1] + hi[0]) * 0.5f, (b[2] + hi[1]) * 0.5f, (b[3] + hi[2]) * 0.5f};
  float dist[6];
  for (int i = 0; i < 6; ++i) {
    const float* p = pl + i * 4;
    dist[i] = p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3];
    // Inside is the positive side of each plane. A centre more than the radius behind one plane
    // puts the whole sphere outside; the distances are kept for the box pass.
    if (dist[i] < -b[0]) return false;
  }
  const double ex = double(hi[0]) - c[0], ey = double(hi[1]) - c[1], ez = double(hi[2]) - c[2];
  for (int i = 0; i < 6; ++i) {
    const float* p = pl + i * 4;
    // The box's reach from its centre along the plane normal. For normal (0.6, 0.8, 0) and half
    // extents (1, 2, 3) it is 0.6 + 1.6 = 2.2.
    const float s = float(std::fabs(double(p[0])) * ex + std::fabs(double(p[1])) * ey + std::fabs(double(p[2])) * ez);
    // With reach 2.2, a centre distance of -3 means wholly behind and rejected, and 1 means
    // straddling, which accepts the box without testing the remaining planes.
    if (dist[i] + s < 0) return false;
    if (dist[i] - s < 0) return true;
  }
  return true;
}

void BM_FrustumCullBaseline(benchmark::State& state) {
  // FlatScene copies what it needs, so the temporary Scene may go once this line is done.
  const FlatScene s{Scene()};
  CountVisible(state, [&](int i) { return BoxVisible(s.planes, &s.boxes[i * 7]); });
}
BENCHMARK(BM_FrustumCullBaseline);

void BM_FrustumCullSphereOnly(benchmark::State& state) {
  const FlatScene s{Scene()};
  CountVisible(state, [&](int n) {
    const float* b = &s.boxes[n * 7];
    const float c[3] = {(b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f, (b[3] + b[6]) * 0.5f};
    for (int i = 0; i < 6; ++i) {
      const float* p = s.planes + i * 4;
      // This is the sphere test of BoxVisible without the box pass, so the visible count can only
      // be equal or higher.
      if (p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] < -b[0]) return false;
    }
    return true;
  });
}
BENCHMARK(BM_FrustumCullSphereOnly);

// ---- Box through a matrix

void BM_BoundsUpdate(benchmark::State& state) {
  Scene s;
  // Drawn right after Scene has reseeded the generator, so the Arvo benchmark, which does the
  // same, gets the same matrix.
  const Matrix4 m = RandomPlacement();
  std::vector<QvBounds> out(kBoxes);
  Each(state, kBoxes, out.data(), [&](int i) { s.boxes[i].Update(out[i], m); });
}
BENCHMARK(BM_BoundsUpdate);

// Arvo's method: the new centre is M c, the new half extent per row the sum of |M_ij| e_j.
void BM_BoundsUpdateArvo(benchmark::State& state) {
  Scene s;
  const Matrix4 m = RandomPlacement();
  std::vector<QvBounds> out(kBoxes);
  Each(state, kBoxes, out.data(), [&](int i) {
    const Vec3 c = (s.boxes[i].GetMinimum() + s.boxes[i].GetMaximum()) * 0.5f;
    const Vec3 e = (s.boxes[i].GetMaximum() - s.boxes[i].GetMinimum()) * 0.5f;
    const Vec3 nc = m * c;
    // Absolute values keep the extents from cancelling. A quarter turn about z with scale 1 takes
    // extents (1, 2, 3) to (2, 1, 3).
    const Vec3 ne(std::fabs(m._v[0]) * e.x + std::fabs(m._v[1]) * e.y + std::fabs(m._v[2]) * e.z,
                  std::fabs(m._v[4]) * e.x + std::fabs(m._v[5]) * e.y + std::fabs(m._v[6]) * e.z,
                  std::fabs(m._v[8]) * e.x + std::fabs(m._v[9]) * e.y + std::fabs(m._v[10]) * e.z);
    out[i].SetExtents(nc - ne, nc + ne);
  });
}
BENCHMARK(BM_BoundsUpdateArvo);

// ---- Points through a Transform: the identity flag skips the work

void BM_TransformCoord(benchmark::State& state) {
  // Argument 0 picks the default-constructed Transform, 1 a random placement with scale 2.
  const bool identity = state.range(0) == 0;
  const Transform t = identity ? Transform() : Transform(RandomQuat(), RandomVec(5), 2.0f);
  std::vector<Vec3> in(kBoxes), out(kBoxes);
  for (Vec3& v : in) v = RandomVec(10);
  for (auto _ : state) {
    t.TransformCoord(in.data(), out.data(), kBoxes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(identity ? "identity" : "placement");
  state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_TransformCoord)->Arg(0)->Arg(1);

}  // namespace

QV_BENCH_PAIR(BM_Matrix4Multiply, BM_Matrix4MultiplyBaseline);
QV_BENCH_PAIR(BM_Matrix4Inverse, BM_Matrix4InverseBaseline);
QV_BENCH_PAIR(BM_QuatSlerp, BM_QuatSlerpBaseline);
QV_BENCH_PAIR(BM_QuatTransformMultiply, BM_QuatTransformMultiplyBaseline);
QV_BENCH_PAIR(BM_QuatTransformMultiply, BM_QuatTransformThroughMatrices);
QV_BENCH_PAIR(BM_FrustumCull, BM_FrustumCullBaseline);
QV_BENCH_PAIR(BM_FrustumCull, BM_FrustumCullSphereOnly);
QV_BENCH_PAIR(BM_BoundsUpdate, BM_BoundsUpdateArvo);
