// A full list of debug lines (65535) appended one DrawLine at a time, against push_back of the
// same two vertices into a reserved std::vector, and against one raw memcpy of the list's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ClientEngine/Effects/DrawUtility.h"
#include "Core/Base/QvThread.h"
#include "Platform/Host/HeadlessGLView.h"
#include "bench/support/QvBenchPairs.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

// The utility's buffers are GPU objects: made once, in place, on a headless GL view.
void EnableLines() {
  static HeadlessGLView* s_pView = [] {
    HeadlessGLView* p = new HeadlessGLView;
    qvbench::CreateBenchView(*p, 16, 16);
    DrawUtility::Enable(true);
    return p;
  }();
  benchmark::DoNotOptimize(s_pView);
}

void BM_DrawLine(benchmark::State& state) {
  EnableLines();
  for (auto _ : state) {
    g_nCurRenderLine = 0;
    for (unsigned i = 0; i < nMaxLines; ++i)
      DrawUtility::DrawLine(Vec3(float(i), 0, 0), Vec3(0, float(i), 0), 0xff00, 0xff);
    benchmark::DoNotOptimize(g_pVertexBuffer);
  }
  state.SetItemsProcessed(state.iterations() * nMaxLines);
}
BENCHMARK(BM_DrawLine)->Unit(benchmark::kMicrosecond);

void BM_VectorPushBack(benchmark::State& state) {
  std::vector<SLineVertex> v;
  v.reserve(2 * nMaxLines);
  for (auto _ : state) {
    v.clear();
    for (unsigned i = 0; i < nMaxLines; ++i) {
      v.push_back({float(i), 0, 0, 1.0f, 0xff00});
      v.push_back({0, float(i), 0, 1.0f, 0xff});
    }
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * nMaxLines);
}
BENCHMARK(BM_VectorPushBack)->Unit(benchmark::kMicrosecond);

void BM_MemcpyList(benchmark::State& state) {
  std::vector<SLineVertex> src(2 * nMaxLines, SLineVertex{1, 2, 3, 1, 0xff}), dst(2 * nMaxLines);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(SLineVertex));
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * nMaxLines);
}
BENCHMARK(BM_MemcpyList)->Unit(benchmark::kMicrosecond);

QV_BENCH_PAIR(BM_DrawLine, BM_VectorPushBack);
QV_BENCH_PAIR(BM_DrawLine, BM_MemcpyList);

}  // namespace
