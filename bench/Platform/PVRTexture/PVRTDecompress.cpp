// Software decoding of a 1024 x 1024 texture, PVRTC 4 and 2 bpp and ETC1, reported in pixels per
// second, beside the floor of any decoder: a memcpy of the 4 MiB of RGBA8 it writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/PVRTexture/PVRTDecompress.h"
#include "Platform/PVRTexture/PVRTHeader.h"
#include "Platform/PVRTexture/PVRTWriter.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

constexpr uint32_t kSide = 1024;

// A level of a busy image in a pixel type, as our writer stores it.
const std::vector<uint8_t>& Level(uint32_t nPixelType) {
  // Each level is encoded on first use and kept for the process, so the returned reference stays
  // valid. Every type other than the two PVRTC ones shares the third slot, so a second such type
  // would get the data of whichever came first.
  static std::vector<uint8_t> s_aLevels[3];
  std::vector<uint8_t>& v = s_aLevels[nPixelType == OGL_PVRTC4 ? 0 : nPixelType == OGL_PVRTC2 ? 1 : 2];
  if (v.empty()) {
    SRGBAImage image{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4)};
    uint32_t nSeed = 12345;
    // The fixed seed gives the same bytes in every run. The top eight bits are taken because the
    // low bits of such a generator repeat after short periods.
    for (uint8_t& b : image.vPixels) b = uint8_t((nSeed = nSeed * 1103515245u + 12345u) >> 24);
    v = EncodePVRLevel(nPixelType, image);
  }
  return v;
}

void Report(benchmark::State& state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  // Bytes are those of the RGBA8 output, 1024 * 1024 * 4 = 4,194,304 an iteration, not of the
  // compressed input, so the decoders and the memcpy compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_DecompressPVRTC4(benchmark::State& state) {
  const std::vector<uint8_t>& data = Level(OGL_PVRTC4);
  // Allocated and zero-filled before the loop, which keeps first-touch page faults out of the
  // timing.
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    DecompressPVRTC(data.data(), false, true, kSide, kSide, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}
BENCHMARK(BM_DecompressPVRTC4)->Unit(benchmark::kMillisecond);

void BM_DecompressPVRTC2(benchmark::State& state) {
  const std::vector<uint8_t>& data = Level(OGL_PVRTC2);
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    // The second argument is what tells the 2 bpp layout from the 4 bpp one; it has to match the
    // type passed to Level.
    DecompressPVRTC(data.data(), true, true, kSide, kSide, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}
BENCHMARK(BM_DecompressPVRTC2)->Unit(benchmark::kMillisecond);

void BM_DecompressETC1(benchmark::State& state) {
  const std::vector<uint8_t>& data = Level(ETC_RGB_4BPP);
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    DecompressETC1(data.data(), kSide, kSide, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}
BENCHMARK(BM_DecompressETC1)->Unit(benchmark::kMillisecond);

void BM_MemcpyBaseline(benchmark::State& state) {
  // `out` takes its size from `in`, which is declared first. Both buffers are written here, so the
  // loop copies between pages already in memory.
  std::vector<uint8_t> in(size_t(kSide) * kSide * 4, 7), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond);

QV_BENCH_PAIR(BM_DecompressPVRTC4, BM_MemcpyBaseline);
QV_BENCH_PAIR(BM_DecompressPVRTC2, BM_MemcpyBaseline);
QV_BENCH_PAIR(BM_DecompressETC1, BM_MemcpyBaseline);

}  // namespace
