// UTF-8 to QvStringW, as text drawing does once per string per frame, against a plain decode
// loop into std::u32string; and QvStringA as an ordered-map key against std::string.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Core/Base/QvString.h"

using namespace nsQV;

namespace {

// Times UTF-8 widening and ordered-map lookup, each in an engine version and a standard-library
// counterpart fed the same data. Text passes by value from the capture lines into a benchmark,
// which converts it afresh in each iteration and is credited with input bytes, so the rate does
// not depend on the width of the output elements. The map benchmark is one template, instantiated
// per key type.
std::string AsciiText() { return "Score: 12345  Level 7 - Press start to continue the game"; }

std::string CjkText() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "\xE6\xB8\xB8\xE6\x88\x8F";  // 游戏
  return text;
}

// The plain decoder a caller would write for well-formed input.
std::u32string DecodePlain(const std::string& utf8) {
  std::u32string out;
  // No code point takes less than one byte, so this one reservation covers the output and
  // push_back never reallocates.
  out.reserve(utf8.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.c_str());
  while (*p) {
    uint32_t c = *p++;
    int trailing = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= 0x3F >> trailing;
    // Testing *p stops a sequence cut short at the terminator, so the pointer never steps past it.
    for (; trailing > 0 && *p; --trailing) c = (c << 6) | (*p++ & 0x3F);
    out.push_back(char32_t(c));
  }
  return out;
}

void BM_Utf8ToWide_QvStringW(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    QvStringW wide(text.c_str());
    benchmark::DoNotOptimize(wide.GetString());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Utf8ToWide_Plain(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    std::u32string wide = DecodePlain(text);
    benchmark::DoNotOptimize(wide.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) {
    // 7919 shares no factor with 1000, so the products modulo 1000 visit each number once, out of
    // order: 0, 919, 838 and so on.
    keys.push_back("Shaders/GLES/Program" + std::to_string(i * 7919 % 1000));
  }
  return keys;
}

template <class Key>
void BM_MapKey(benchmark::State& state) {
  const std::vector<std::string> texts = Keys();
  std::vector<Key> keys;
  for (const std::string& t : texts) keys.emplace_back(t.c_str());
  std::map<Key, int> map;
  for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], int(i));
  for (auto _ : state) {
    // Each key was inserted above, so find never returns end() and dereferencing its result is
    // valid.
    for (const Key& k : keys) benchmark::DoNotOptimize(map.find(k)->second);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Utf8ToWide_QvStringW, ascii, AsciiText());
BENCHMARK_CAPTURE(BM_Utf8ToWide_Plain, ascii, AsciiText());
BENCHMARK_CAPTURE(BM_Utf8ToWide_QvStringW, cjk, CjkText());
BENCHMARK_CAPTURE(BM_Utf8ToWide_Plain, cjk, CjkText());
BENCHMARK_TEMPLATE(BM_MapKey, QvStringA);
BENCHMARK_TEMPLATE(BM_MapKey, std::string);

QV_BENCH_PAIR(BM_Utf8ToWide_QvStringW, BM_Utf8ToWide_Plain);
QV_BENCH_PAIR(BM_MapKey<QvStringA>, BM_MapKey<std::string>);
