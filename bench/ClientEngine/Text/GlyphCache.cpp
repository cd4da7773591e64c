// The text batch's CPU steps on their own: building the quads of 2,000 cached characters against
// a memcpy of the same 160,000 bytes, and the cache's glyph lookup against a bare flat table over
// the Basic Multilingual Plane and against the ordered map alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <vector>

#include "ClientEngine/Text/GlyphCache.h"

using namespace nsQV;

namespace {

constexpr uint32_t kChars = 2000;

// A cache whose entries for the characters used are present.
SFontTexture& Cache() {
  // Built on first use, shared by the benchmarks here and never freed.
  static SFontTexture* s_pCache = [] {
    SFontTexture* p = new SFontTexture(16, nullptr);
    for (unsigned c = 32; c < 127; ++c) {
      SCharInfo& e = p->GetCharInfo(c);
      // The entry is filled through the reference GetCharInfo returns. Widths run from 4 to 15:
      // character 65 gets 65 % 12 + 4 = 9.
      e = {Vec2(float(c) / 512.0f, 0.0f), 0, uint8_t(c % 12 + 4), 16, 1};
    }
    return p;
  }();
  return *s_pCache;
}

std::vector<QvWChar> Chars() {
  std::vector<QvWChar> v(kChars);
  // 13 and 95 share no factor, so the sequence visits all 95 characters from 32 to 126 before
  // repeating, exactly those Cache fills. It starts 32, 45, 58, so neighbours are not adjacent
  // entries.
  for (uint32_t i = 0; i < kChars; ++i) v[i] = QvWChar(32 + (i * 13) % 95);
  return v;
}

void BM_BuildTextQuads(benchmark::State& state) {
  SFontTexture& cache = Cache();
  const std::vector<QvWChar> v = Chars();
  // Four vertices per character, allocated outside the loop so that only the building of quads is
  // timed.
  std::vector<SScreenVertex> vOut(4 * kChars);
  for (auto _ : state) {
    BuildTextQuads(cache, v.data(), kChars, 10, 10, 0xFFFFFFFFu, 480, 320, 512, 512, vOut.data());
    benchmark::DoNotOptimize(vOut.data());
    benchmark::ClobberMemory();
  }
  // The same byte count as the memcpy baseline, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * kChars * kQuadBytes);
}
BENCHMARK(BM_BuildTextQuads);

void BM_MemcpyBaseline(benchmark::State& state) {
  std::vector<uint8_t> vIn(kChars * kQuadBytes, 1), vOut(kChars * kQuadBytes);
  for (auto _ : state) {
    std::memcpy(vOut.data(), vIn.data(), vIn.size());
    benchmark::DoNotOptimize(vOut.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kChars * kQuadBytes);
}
BENCHMARK(BM_MemcpyBaseline);

void BM_CacheLookup(benchmark::State& state) {
  SFontTexture& cache = Cache();
  const std::vector<QvWChar> v = Chars();
  for (auto _ : state) {
    unsigned nSum = 0;
    // Summing a field makes each lookup's result needed, so the compiler can't drop the lookups.
    for (QvWChar c : v) nSum += cache.GetCharInfo(unsigned(c)).nWidth;
    benchmark::DoNotOptimize(nSum);
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_CacheLookup);

void BM_StdMapBaseline(benchmark::State& state) {
  std::map<unsigned, SCharInfo> mEntries;
  // The entries are copied from the cache, so this loop adds up the same widths as BM_CacheLookup.
  for (unsigned c = 32; c < 127; ++c) mEntries[c] = Cache().GetCharInfo(c);
  const std::vector<QvWChar> v = Chars();
  for (auto _ : state) {
    unsigned nSum = 0;
    // operator[] inserts a missing key, but keys 32 to 126 cover everything Chars yields, so the
    // map keeps its size while timed.
    for (QvWChar c : v) nSum += mEntries[unsigned(c)].nWidth;
    benchmark::DoNotOptimize(nSum);
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_StdMapBaseline);

void BM_FlatTableLookupBaseline(benchmark::State& state) {
  std::vector<SCharInfo> vTable(0x10000);
  for (unsigned c = 32; c < 127; ++c) vTable[c] = Cache().GetCharInfo(c);
  const std::vector<QvWChar> v = Chars();
  for (auto _ : state) {
    unsigned nSum = 0;
    // The mask keeps the index below the table's 0x10000 entries whatever the character value, so
    // no bounds test is needed.
    for (QvWChar c : v) nSum += vTable[unsigned(c) & 0xFFFF].nWidth;
    benchmark::DoNotOptimize(nSum);
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_FlatTableLookupBaseline);

}  // namespace
