// Interning names in the engine's table against a std::unordered_map keyed by ASCII-folded
// std::string, the plain way to get case-insensitive interning; and a lookup through a held name
// against a lookup by a held key and against holding a pointer into the map, which is what a
// held name amounts to.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Base/QvAscii.h"
#include "Core/Base/QvNameTemplate.h"

using namespace nsQV;

namespace {

// Distinct (ignoring case) identifiers of 8 to 32 bytes; `salt` gives disjoint sets.
std::vector<std::string> MakeNames(size_t count, uint32_t salt) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  // The seed depends only on the salt, so two benchmarks that ask for the same count and salt work
  // on identical names in the same order.
  std::mt19937 rng(1234 + salt);
  std::uniform_int_distribution<int> length(8, 32);
  // The bound is inclusive and sizeof counts the closing zero: 63 characters give a sizeof of 64,
  // and 64 - 2 = 62 is the index of the last one, the underscore.
  std::uniform_int_distribution<int> letter(0, sizeof(alphabet) - 2);
  std::unordered_set<std::string> folded;
  std::vector<std::string> names;
  while (names.size() < count) {
    std::string name = std::to_string(salt) + ".";
    // The salt prefix counts towards the drawn length. With salt 1 the prefix "1." takes 2 bytes,
    // so a drawn length of 8 adds 6 random letters.
    for (int n = length(rng) - int(name.size()); n > 0; --n) name += alphabet[letter(rng)];
    std::string key = name;
    for (char& c : key) c = char(AsciiToUpper(static_cast<unsigned char>(c)));
    // Uniqueness is judged on the folded copy while the mixed-case spelling is what gets returned.
    // A name that differs from an earlier one only in case is dropped and the loop draws another,
    // so the result has exactly the requested count.
    if (folded.insert(key).second) names.push_back(name);
  }
  return names;
}

typedef std::unordered_map<std::string, uint32_t> StdNameMap;

// The baseline's interning: fold into a reused key buffer, then find or insert.
uint32_t StdIntern(StdNameMap& map, std::string& key, const char* text) {
  key.assign(text);
  for (char& c : key) c = char(AsciiToUpper(static_cast<unsigned char>(c)));
  // The size is read before the insertion, so new names are numbered 0, 1, 2 and so on. For a key
  // already present try_emplace leaves the stored number alone and returns it.
  return map.try_emplace(key, uint32_t(map.size())).first->second;
}

// Reports how far names sit from the slot their hash points to, as a mean and a maximum. The list
// must not be empty, because the mean divides by its size.
void ProbeCounters(benchmark::State& state, const std::vector<std::string>& names) {
  double total = 0, longest = 0;
  for (const std::string& n : names) {
    const QvSize start = HashTextForMap(n.c_str()).nHash0 % QV_NAME_TABLE_SIZE;
    const QvSize slot = TName(n.c_str()).m_nHashPos;
    // Adding the table size before subtracting keeps the distance from going below zero when a
    // name has wrapped past the end of the table: a start at the last slot and a name in slot 1
    // give a distance of 2.
    const double distance = double((slot + QV_NAME_TABLE_SIZE - start) % QV_NAME_TABLE_SIZE);
    total += distance;
    longest = std::max(longest, distance);
  }
  state.counters["probe_mean"] = total / double(names.size());
  state.counters["probe_max"] = longest;
}

void BM_InternHit_TName(benchmark::State& state) {
  const std::vector<std::string> names = MakeNames(size_t(state.range(0)), 1);
  // Interned once before the clock starts, so the timed loop meets only names the table has
  // already seen.
  for (const std::string& n : names) TName name(n.c_str());
  for (auto _ : state) {
    for (const std::string& n : names) benchmark::DoNotOptimize(TName(n.c_str()).m_nHashPos);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
  // This makes a TName from each text again, so it has to come before TName::Unit.
  ProbeCounters(state, names);
  TName::Unit();
}

void BM_InternHit_StdMap(benchmark::State& state) {
  const std::vector<std::string> names = MakeNames(size_t(state.range(0)), 1);
  StdNameMap map;
  std::string key;
  for (const std::string& n : names) StdIntern(map, key, n.c_str());
  for (auto _ : state) {
    for (const std::string& n : names) benchmark::DoNotOptimize(StdIntern(map, key, n.c_str()));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}

void BM_InternMiss_TName(benchmark::State& state) {
  const std::vector<std::string> names = MakeNames(size_t(state.range(0)), 2);
  for (auto _ : state) {
    // A miss happens only once per name and table, so each pass resets the table with the clock
    // stopped and times nothing but the interning.
    state.PauseTiming();
    TName::Unit();
    TName::Init();
    state.ResumeTiming();
    for (const std::string& n : names) benchmark::DoNotOptimize(TName(n.c_str()).m_nHashPos);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
  TName::Unit();
}

void BM_InternMiss_StdMap(benchmark::State& state) {
  const std::vector<std::string> names = MakeNames(size_t(state.range(0)), 2);
  std::string key;
  for (auto _ : state) {
    state.PauseTiming();
    StdNameMap* map = new StdNameMap;
    // With the buckets reserved up front no rehash falls into the timed part, but allocating a
    // node for each new name still does.
    map->reserve(names.size());
    state.ResumeTiming();
    for (const std::string& n : names) benchmark::DoNotOptimize(StdIntern(*map, key, n.c_str()));
    // Freeing the map's nodes is kept off the clock too, and the clock must run again before the
    // pass ends.
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}

// Finding what is registered under a name the caller already holds (class and object lookup).
void BM_LookupHeld_TName(benchmark::State& state) {
  const std::vector<std::string> texts = MakeNames(size_t(state.range(0)), 3);
  std::vector<TName> names;
  for (const std::string& t : texts) names.emplace_back(t.c_str());
  // The stored address is only a value to read back. The benchmark never uses it as an object.
  for (TName& n : names) n.GetHashEntity()->pObj = reinterpret_cast<QvObject*>(&n);
  for (auto _ : state) {
    for (const TName& n : names) benchmark::DoNotOptimize(n.GetHashEntity()->pObj);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
  TName::Unit();
}

void BM_LookupHeld_StdMap(benchmark::State& state) {
  const std::vector<std::string> texts = MakeNames(size_t(state.range(0)), 3);
  std::unordered_map<std::string, void*> map;
  std::vector<std::string> keys;
  for (const std::string& t : texts) {
    std::string key = t;
    // Keys are folded during setup, so the timed lookup pays for hashing and comparing the string
    // but not for folding it.
    for (char& c : key) c = char(AsciiToUpper(static_cast<unsigned char>(c)));
    map.emplace(key, &map);
    keys.push_back(key);
  }
  for (auto _ : state) {
    // The result of find is used without a check for the end, which holds because every key
    // searched for was inserted above.
    for (const std::string& k : keys) benchmark::DoNotOptimize(map.find(k)->second);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}

// The map's own values, reached through pointers held into it (node-based maps keep them in place).
void BM_LookupHeld_HeldPointer(benchmark::State& state) {
  const std::vector<std::string> texts = MakeNames(size_t(state.range(0)), 3);
  std::unordered_map<std::string, void*> map;
  std::vector<void* const*> held;
  for (const std::string& t : texts) {
    std::string key = t;
    for (char& c : key) c = char(AsciiToUpper(static_cast<unsigned char>(c)));
    // The map isn't reserved and may rehash while it fills, but rehashing an unordered_map leaves
    // pointers to its elements valid. They last as long as the map does and nothing is erased.
    held.push_back(&map.emplace(key, &map).first->second);
  }
  for (auto _ : state) {
    for (void* const* p : held) benchmark::DoNotOptimize(*p);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(held.size()));
}

}  // namespace

BENCHMARK(BM_InternHit_TName)->Arg(1000)->Arg(100000);
BENCHMARK(BM_InternHit_StdMap)->Arg(1000)->Arg(100000);
BENCHMARK(BM_InternMiss_TName)->Arg(1000)->Arg(100000);
BENCHMARK(BM_InternMiss_StdMap)->Arg(1000)->Arg(100000);
BENCHMARK(BM_LookupHeld_TName)->Arg(1000)->Arg(100000);
BENCHMARK(BM_LookupHeld_StdMap)->Arg(1000)->Arg(100000);
BENCHMARK(BM_LookupHeld_HeldPointer)->Arg(1000)->Arg(100000);

QV_BENCH_PAIR(BM_InternHit_TName, BM_InternHit_StdMap);
QV_BENCH_PAIR(BM_InternMiss_TName, BM_InternMiss_StdMap);
QV_BENCH_PAIR(BM_LookupHeld_TName, BM_LookupHeld_StdMap);
QV_BENCH_PAIR(BM_LookupHeld_TName, BM_LookupHeld_HeldPointer);
