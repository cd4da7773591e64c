// The thread id every thread check asks for: the engine's per-thread cached kernel id beside the
// raw system call it saves and pthread_self, the cheapest id the C library offers.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Core/Base/QvThread.h"

namespace {

void BM_CachedThreadID(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nsQV::OS_GetCurrentThreadID());
}

void BM_GettidSystemCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_gettid));
}

void BM_PthreadSelf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pthread_self());
}

BENCHMARK(BM_CachedThreadID);
BENCHMARK(BM_GettidSystemCall);
BENCHMARK(BM_PthreadSelf);

}  // namespace

QV_BENCH_PAIR(BM_CachedThreadID, BM_GettidSystemCall);
QV_BENCH_PAIR(BM_CachedThreadID, BM_PthreadSelf);
