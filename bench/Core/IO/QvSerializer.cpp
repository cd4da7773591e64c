// The binary archive against copying the same bytes by hand: mixed records (int, float, Vec3,
// a short text: 28 bytes each, 37450 of them make 1 MB), a 1 MB float array, and records wrapped
// in nested blocks. Stream growth value by value is measured against std::vector.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cstring>
#include <vector>

#include "Core/IO/QvSerializer.h"

using namespace nsQV;

namespace {
// Measures archive writes and reads as byte throughput, and nested blocks and raw appends as items
// per second, each beside a hand-written counterpart. WriteRecords fixes the record layout for the
// writing, reading and nesting benchmarks, and the readers must take the fields in the same order.
// Write benchmarks create their output inside the timed loop, so allocation and growth count,
// while read benchmarks fill their stream once beforehand. kRecordBytes feeds the byte rates, the
// baseline's reservation and the nested length prefix, so it must follow any change to the record.
constexpr uint32_t kRecordBytes = 28;
// The array holds five bytes with its terminator, but the record carries only the four letters
// behind a four-byte length.
const char kText[] = "abcd";

void Mixed(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(37450); }

// Per record this adds 4 bytes for the int, 4 for the float, 12 for the vector, and 4 + 4 for the
// text's length and letters: 28.
void WriteRecords(QvBinWriter& writer, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    writer.Write(int(i));
    writer.Write(float(i) * 0.5f);
    writer.Write(Vec3(1.0f, 2.0f, float(i)));
    writer.Write(kText);
  }
}

void BM_WriteMixed(benchmark::State& state) {
  for (auto _ : state) {
    QvDataBuffer stream;
    QvBinWriter writer(&stream);
    WriteRecords(writer, state.range(0));
    benchmark::DoNotOptimize(stream.GetData(0));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kRecordBytes);
}
BENCHMARK(BM_WriteMixed)->Apply(Mixed);

// Grows the vector by the size of v and copies the raw bytes into the gap. The offset is taken
// before resize and the data pointer after it, because resize may move the storage.
template <class T>
void Append(std::vector<uint8_t>& out, const T& v) {
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

void BM_WriteMixedBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> out;
    // Reserving the full size, 28,000 bytes for 1000 records, keeps the resizes in Append from
    // reallocating.
    out.reserve(size_t(state.range(0)) * kRecordBytes);
    for (int64_t i = 0; i < state.range(0); ++i) {
      Append(out, int(i));
      Append(out, float(i) * 0.5f);
      Append(out, Vec3(1.0f, 2.0f, float(i)));
      Append(out, uint32_t(4));
      Append(out, *reinterpret_cast<const uint32_t*>(kText));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kRecordBytes);
}
BENCHMARK(BM_WriteMixedBaseline)->Apply(Mixed);

void BM_ReadMixed(benchmark::State& state) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  WriteRecords(writer, state.range(0));
  for (auto _ : state) {
    // A fresh reader per pass, since the loop below consumes every record the stream holds.
    QvBinReader reader(&stream);
    int n = 0;
    float f = 0;
    Vec3 v{};
    QvStringA text;
    for (int64_t i = 0; i < state.range(0); ++i) {
      // The reader's << fills its operands, in the order WriteRecords wrote them.
      reader << n << f << v << text;
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(f);
      benchmark::DoNotOptimize(v);
    }
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kRecordBytes);
}
BENCHMARK(BM_ReadMixed)->Apply(Mixed);

// Copies the next sizeof v bytes into v and moves the caller's pointer past them. memcpy works
// whatever the alignment of p. At least sizeof v bytes must remain.
template <class T>
void Take(const uint8_t*& p, T& v) {
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
}

void BM_ReadMixedBaseline(benchmark::State& state) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  WriteRecords(writer, state.range(0));
  for (auto _ : state) {
    const uint8_t* p = stream.GetData(0);
    int n = 0;
    float f = 0;
    Vec3 v{};
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) {
      uint32_t length;
      Take(p, n);
      Take(p, f);
      Take(p, v);
      Take(p, length);
      text.assign(reinterpret_cast<const char*>(p), length);
      // The length just read also gives the step to the next record: 4 letters here, with no
      // terminator or padding between.
      p += length;
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(f);
      benchmark::DoNotOptimize(v);
    }
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kRecordBytes);
}
BENCHMARK(BM_ReadMixedBaseline)->Apply(Mixed);

constexpr uint32_t kFloats = 1 << 18;  // 1 MB

void BM_WriteFloatArray(benchmark::State& state) {
  std::vector<float> floats(kFloats, 1.5f);
  for (auto _ : state) {
    QvDataBuffer stream;
    QvBinWriter writer(&stream);
    writer.Write(floats.data(), kFloats);
    benchmark::DoNotOptimize(stream.GetData(0));
  }
  state.SetBytesProcessed(state.iterations() * kFloats * 4);
}
BENCHMARK(BM_WriteFloatArray);

void BM_WriteFloatArrayBaseline(benchmark::State& state) {
  std::vector<float> floats(kFloats, 1.5f);
  for (auto _ : state) {
    // The sized constructor zero-fills the megabyte before memcpy overwrites it, so this side
    // writes its memory twice.
    std::vector<uint8_t> out(kFloats * 4);
    std::memcpy(out.data(), floats.data(), kFloats * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kFloats * 4);
}
BENCHMARK(BM_WriteFloatArrayBaseline);

void BM_ReadFloatArray(benchmark::State& state) {
  std::vector<float> floats(kFloats, 1.5f), in(kFloats);
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer.Write(floats.data(), kFloats);
  for (auto _ : state) {
    QvBinReader reader(&stream);
    reader.Read(in.data(), kFloats);
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(state.iterations() * kFloats * 4);
}
BENCHMARK(BM_ReadFloatArray);

void BM_ReadFloatArrayBaseline(benchmark::State& state) {
  std::vector<float> floats(kFloats, 1.5f), in(kFloats);
  for (auto _ : state) {
    std::memcpy(in.data(), floats.data(), kFloats * 4);
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(state.iterations() * kFloats * 4);
}
BENCHMARK(BM_ReadFloatArrayBaseline);

// Records as object-valued properties store them: each through a temporary writer, then emitted
// as a nested block; against the same values written straight into the outer stream.
void BM_NestedBlocks(benchmark::State& state) {
  for (auto _ : state) {
    QvDataBuffer stream;
    QvBinWriter writer(&stream);
    for (int64_t i = 0; i < state.range(0); ++i) {
      QvDataBuffer innerStream;
      QvBinWriter inner(&innerStream);
      WriteRecords(inner, 4);
      // The inner writer's 112 bytes are first built in their own buffer and only then go into the
      // outer stream; the baseline does without that buffer.
      writer << inner;
    }
    benchmark::DoNotOptimize(stream.GetData(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NestedBlocks)->Arg(1000)->Arg(10000);

void BM_NestedBlocksBaseline(benchmark::State& state) {
  for (auto _ : state) {
    QvDataBuffer stream;
    QvBinWriter writer(&stream);
    for (int64_t i = 0; i < state.range(0); ++i) {
      // The block size is known beforehand, 4 * 28 = 112 bytes, so the prefix can go out first and
      // the records follow directly.
      writer.Write(uint32_t(4 * kRecordBytes));
      WriteRecords(writer, 4);
    }
    benchmark::DoNotOptimize(stream.GetData(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NestedBlocksBaseline)->Arg(1000)->Arg(10000);

// Stream growth by 4-byte appends.
void BM_AppendSize(benchmark::State& state) {
  for (auto _ : state) {
    QvDataBuffer stream;
    for (int64_t i = 0; i < state.range(0); ++i) {
      const uint32_t v = uint32_t(i);
      // The returned pointer is used at once and not kept across the next append, which may move
      // the buffer.
      std::memcpy(stream.AppendSize(4, true), &v, 4);
    }
    benchmark::DoNotOptimize(stream.GetData(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendSize)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_AppendSizeVectorInsert(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> out;
    for (int64_t i = 0; i < state.range(0); ++i) {
      const uint32_t v = uint32_t(i);
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v);
      // Nothing is reserved here, so the vector's own reallocations are part of the time.
      out.insert(out.end(), bytes, bytes + 4);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendSizeVectorInsert)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_AppendSizePresizedMemcpy(benchmark::State& state) {
  for (auto _ : state) {
    // Sized once per pass, 4000 bytes for 1000 values, so this side has no growth and measures
    // allocation, zero-fill and the copies.
    std::vector<uint8_t> out(size_t(state.range(0)) * 4);
    for (int64_t i = 0; i < state.range(0); ++i) {
      const uint32_t v = uint32_t(i);
      std::memcpy(out.data() + i * 4, &v, 4);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendSizePresizedMemcpy)->Arg(1000)->Arg(10000)->Arg(100000);
}  // namespace

QV_BENCH_PAIR(BM_WriteMixed, BM_WriteMixedBaseline);
QV_BENCH_PAIR(BM_ReadMixed, BM_ReadMixedBaseline);
QV_BENCH_PAIR(BM_WriteFloatArray, BM_WriteFloatArrayBaseline);
QV_BENCH_PAIR(BM_ReadFloatArray, BM_ReadFloatArrayBaseline);
QV_BENCH_PAIR(BM_NestedBlocks, BM_NestedBlocksBaseline);
QV_BENCH_PAIR(BM_AppendSize, BM_AppendSizeVectorInsert);
QV_BENCH_PAIR(BM_AppendSize, BM_AppendSizePresizedMemcpy);
