// The serializer's reader over every value type, bulk arrays, jumps, counts and nested blocks,
// then its writer over what was read. The reader never reads past its stream (the stream is a
// block of exactly the input's size), a value that fits is the stored bytes (a bool their low
// bit) and moves the position by its width, a value that does not fit is zero and leaves the
// failure mark, which stays, and writing the values read gives back the bytes they came from.
// Names read stay in the process-wide table, as in a running game, until it fills and a new
// text reads as the invalid name.
//
// Input: an operation count n, n operation bytes (low five bits the kind, high three a small
// parameter), then the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/Base/QvNameTemplate.h"
#include "Core/Math/QvQuat.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

enum Kind : uint8_t {
  kBool, kWChar, kUChar, kShort, kUShort, kInt, kUInt, kLongLong, kULongLong, kULong, kFloat, kDouble,
  kVec2, kVec3, kVec4, kColor, kMatrix3, kMatrix4, kQuat, kText, kWideText, kName, kBlock, kBytes,
  kBools, kInts, kUShorts, kFloats, kVec3s, kJump, kCount, kEntry, kKinds
};

// What one operation read, and writes back.
struct Slot {
  alignas(8) uint8_t raw[64];
  QvStringA text;
  QvStringW wide;
  TName name;
  QvDataBuffer block;
  std::vector<uint8_t> array;  // bulk values, as bytes
  uint32_t count = 0;
};

template <typename T>
void Value(QvSerializer& s, Slot& slot) {
  T v;
  std::memcpy(&v, slot.raw, sizeof v);
  s << v;
  std::memcpy(slot.raw, &v, sizeof v);
}

template <typename T>
void Array(QvSerializer& s, Slot& slot, uint32_t count) {
  if (count == 0) return;
  if (s.IsReader()) slot.array.assign(count * sizeof(T), 0xA5);
  std::vector<T> values(count);
  std::memcpy(values.data(), slot.array.data(), count * sizeof(T));
  if (s.IsReader()) {
    s.Read(values.data(), count);
  } else {
    s.Write(values.data(), count);
  }
  std::memcpy(slot.array.data(), values.data(), count * sizeof(T));
}

// The bool array, whose elements are bools only once read.
void BoolArray(QvSerializer& s, Slot& slot, uint32_t count) {
  if (count == 0) return;
  if (s.IsReader()) slot.array.assign(count, 1);
  std::unique_ptr<bool[]> values(new bool[count + 1]);
  for (uint32_t i = 0; i < count; ++i) values[i] = slot.array[i] != 0;
  if (s.IsReader()) {
    s.Read(values.get(), count);
  } else {
    s.Write(values.get(), count);
  }
  for (uint32_t i = 0; i < count; ++i) slot.array[i] = values[i] ? 1 : 0;
}

uint32_t JumpCount(uint8_t parameter) { return parameter == 7 ? 0xFFFFFFFFu : parameter * 3u; }

// One operation, the same routine in both directions.
void Run(QvSerializer& s, uint8_t op, Slot& slot) {
  const uint8_t parameter = op >> 5;
  switch ((op & 31) % kKinds) {
    case kBool: {
      bool v = slot.raw[0] != 0;
      s << v;
      slot.raw[0] = v ? 1 : 0;
      break;
    }
    case kWChar: Value<wchar_t>(s, slot); break;
    case kUChar: Value<unsigned char>(s, slot); break;
    case kShort: Value<short>(s, slot); break;
    case kUShort: Value<unsigned short>(s, slot); break;
    case kInt: Value<int>(s, slot); break;
    case kUInt: Value<unsigned int>(s, slot); break;
    case kLongLong: Value<long long>(s, slot); break;
    case kULongLong: Value<unsigned long long>(s, slot); break;
    case kULong: Value<unsigned long>(s, slot); break;
    case kFloat: Value<float>(s, slot); break;
    case kDouble: Value<double>(s, slot); break;
    case kVec2: Value<Vec2>(s, slot); break;
    case kVec3: Value<Vec3>(s, slot); break;
    case kVec4: Value<Vec4>(s, slot); break;
    case kColor: Value<Color>(s, slot); break;
    case kMatrix3: Value<Matrix3>(s, slot); break;
    case kMatrix4: Value<Matrix4>(s, slot); break;
    case kQuat: Value<Quat>(s, slot); break;
    case kText: s << slot.text; break;
    case kWideText: s << slot.wide; break;
    case kName:
      if (s.IsReader()) {
        s << slot.name;
      } else {
        s << static_cast<const TName&>(slot.name);
      }
      break;
    case kBlock: s << static_cast<QvIStream*>(&slot.block); break;
    case kBytes: Array<unsigned char>(s, slot, parameter * 5u); break;
    case kBools: BoolArray(s, slot, parameter * 3u); break;
    case kInts: Array<int>(s, slot, parameter); break;
    case kUShorts: Array<unsigned short>(s, slot, parameter); break;
    case kFloats: Array<float>(s, slot, parameter); break;
    case kVec3s: Array<Vec3>(s, slot, parameter); break;
    case kJump: s.Jump(JumpCount(parameter)); break;
    case kCount: s.SerializeCount(slot.count, parameter + 1u); break;
    case kEntry: s.ReadEntryBegin("entry"); break;
  }
}

// Wire width of the kinds without a count of their own; 0 for the others.
uint32_t FixedWidth(uint8_t op) {
  static const uint8_t kWidths[kKinds] = {1, 4, 1, 2, 2, 4, 4, 8, 8, 4, 4, 8, 8, 12, 16, 16, 36, 64, 16};
  const uint8_t kind = (op & 31) % kKinds;
  const uint8_t parameter = op >> 5;
  switch (kind) {
    case kBytes: return parameter * 5u;
    case kBools: return parameter * 3u;
    case kInts: return parameter * 4u;
    case kUShorts: return parameter * 2u;
    case kFloats: return parameter * 4u;
    case kVec3s: return parameter * 12u;
    case kCount:
    case kEntry: return 4;
    default: return kind < kText ? kWidths[kind] : 0;
  }
}

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// What a writer should write for an operation the reader read from stored[begin, end).
Bytes Expected(uint8_t op, const Slot& slot, const uint8_t* stored, uint32_t begin, uint32_t end) {
  const uint8_t kind = (op & 31) % kKinds;
  if (kind == kJump) return {};
  if (kind == kName) {
    // The interned spelling of the text, up to a NUL.
    const uint32_t n = uint32_t(std::strlen(slot.name.IsValid() ? slot.name.GetString() : ""));
    Bytes bytes(4 + n);
    std::memcpy(bytes.data(), &n, 4);
    if (n) std::memcpy(bytes.data() + 4, slot.name.GetString(), n);
    return bytes;
  }
  Bytes bytes(stored + begin, stored + end);
  if (kind == kEntry) std::memset(bytes.data(), 0, bytes.size());  // a writer's marker is 0
  if (kind == kBool || kind == kBools) {
    for (uint8_t& b : bytes) b &= 1;
  }
  return bytes;
}

void Seed(std::vector<Bytes>& all, std::initializer_list<uint8_t> ops, void (*fill)(QvSerializer&)) {
  Bytes seed(1, uint8_t(ops.size()));
  seed.insert(seed.end(), ops.begin(), ops.end());
  const Bytes stream = qvfuzz::Write([&](QvSerializer& w) { fill(w); });
  seed.insert(seed.end(), stream.begin(), stream.end());
  all.push_back(seed);
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> seeds = [] {
    std::vector<Bytes> all;
    Seed(all, {kBool, kInt, kText, kFloat, kName}, [](QvSerializer& w) {
      w.Write(true);
      w.Write(-7);
      w.Write("some text");
      w.Write(1.5f);
      w.Write("Name");
    });
    Seed(all, {kWideText, kBlock, kCount, uint8_t(kInts | 3 << 5), uint8_t(kJump | 2 << 5), kEntry},
         [](QvSerializer& w) {
           QvStringW wide(L"w\x20AC\x1F600");
           w << wide;
           QvDataBuffer block;
           std::memcpy(block.Resize(6), "nested", 6);
           w << static_cast<QvIStream*>(&block);
           w.Write(3u);
           const int values[3] = {1, 2, 3};
           w.Write(values, 3);
           w.Write(0ll);
           w.Write(0);
         });
    Seed(all, {kVec2, kVec3, kVec4, kColor, kMatrix3, kMatrix4, kQuat, kDouble, kULong, kLongLong},
         [](QvSerializer& w) {
           Matrix4 m;
           std::memset(&m, 0, sizeof m);
           for (int i = 0; i < 4; ++i) reinterpret_cast<float*>(&m)[i * 5] = 1.0f;
           w.Write(Vec2(1, 2));
           w.Write(Vec3(1, 2, 3));
           w.Write(Vec4(1, 2, 3, 4));
           w.Write(Color(0.5f, 0.25f, 1, 1));
           Matrix3 m3;
           std::memset(&m3, 0, sizeof m3);
           w.Write(m3);
           w.Write(m);
           w.Write(Quat(0, 0, 0, 1));
           w.Write(2.0);
           w.Write(0xFFFFFFFFul);
           w.Write(-1ll);
         });
    Seed(all, {kText, kText}, [](QvSerializer& w) { w.Write(100u); });  // a count past the end
    Seed(all, {uint8_t(kBytes | 2 << 5), uint8_t(kBools | 3 << 5), uint8_t(kVec3s | 1 << 5), uint8_t(kUShorts | 2 << 5),
               uint8_t(kFloats | 1 << 5), kWChar, kShort, kUShort, kUChar, kUInt, kULongLong},
         [](QvSerializer& w) {
           for (int i = 0; i < 64; ++i) w.Write(uint8_t(i * 7));
         });
    return all;
  }();
  return seeds;
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, nullptr)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t opCount = std::min<size_t>(data[0], size - 1);
  const uint8_t* ops = data + 1;
  const uint8_t* stored = ops + opCount;
  const uint32_t storedSize = uint32_t(size - 1 - opCount);

  QvDataBuffer stream;
  qvfuzz::Fill(stream, stored, storedSize);
  QvBinReader reader(&stream);
  std::vector<Slot> slots(opCount);
  std::vector<uint32_t> begins(opCount), ends(opCount);
  size_t firstFailed = opCount;
  for (size_t i = 0; i < opCount; ++i) {
    Slot& slot = slots[i];
    std::memset(slot.raw, 0xA5, sizeof slot.raw);
    slot.count = 0xA5A5A5A5u;
    const bool failedBefore = reader.IsFailed();
    const uint32_t begin = reader.GetCurPos();
    Run(reader, ops[i], slot);
    const uint32_t end = reader.GetCurPos();
    begins[i] = begin;
    ends[i] = end;
    const uint8_t kind = (ops[i] & 31) % kKinds;
    QV_ASSERT(end <= storedSize);
    QV_ASSERT(!failedBefore || reader.IsFailed());  // the mark stays
    if (reader.IsFailed()) firstFailed = std::min(firstFailed, i);
    if (kind == kJump) continue;
    const uint32_t width = FixedWidth(ops[i]);
    if (reader.IsFailed()) {
      // A failing read moves to the end (a jump on a failed reader may have left it on the last
      // byte).
      QV_ASSERT(end == storedSize || (failedBefore && end == begin));
      if (kind < kText) QV_ASSERT(AllZero(slot.raw, width));
      if (kind == kBytes || kind == kBools || (kind >= kInts && kind <= kVec3s)) {
        QV_ASSERT(slot.array.empty() || AllZero(slot.array.data(), slot.array.size()));
      }
      if (kind == kText) QV_ASSERT(slot.text.Size() == 0);
      if (kind == kWideText) QV_ASSERT(slot.wide.Size() == 0);
      if (kind == kBlock) QV_ASSERT(slot.block.GetSize() == 0);
      if (kind == kCount) QV_ASSERT(slot.count == 0);
      continue;
    }
    const bool counted = kind == kText || kind == kWideText || kind == kBlock;
    if (!counted && kind != kName) {
      QV_ASSERT(end == begin + width);
      if (kind < kText) {
        QV_ASSERT(kind == kBool ? slot.raw[0] == (stored[begin] & 1) : std::memcmp(slot.raw, stored + begin, width) == 0);
      }
    } else if (counted) {
      uint32_t n;
      std::memcpy(&n, stored + begin, 4);
      const uint32_t elementSize = kind == kWideText ? 4 : 1;
      QV_ASSERT(uint64_t(end) == begin + 4 + uint64_t(n) * elementSize);
      const void* body = stored + begin + 4;
      if (kind == kText) QV_ASSERT(slot.text.Size() == n && (n == 0 || std::memcmp(slot.text.GetString(), body, n) == 0));
      if (kind == kWideText) QV_ASSERT(slot.wide.Size() == n && (n == 0 || std::memcmp(&slot.wide[0], body, n * 4) == 0));
      if (kind == kBlock) QV_ASSERT(slot.block.GetSize() == n && (n == 0 || std::memcmp(slot.block.GetData(0), body, n) == 0));
    }
    if (kind == kCount) QV_ASSERT(uint64_t(slot.count) * ((ops[i] >> 5) + 1u) <= storedSize - end);
  }
  QV_ASSERT(reader.Remaining() == storedSize - reader.GetCurPos());

  // Back through a writer, up to the first failed read: each operation writes what its read
  // took, a jump nothing.
  {
    QvDataBuffer out;
    QvBinWriter writer(&out);
    for (size_t i = 0; i < firstFailed; ++i) {
      const uint32_t begin = writer.GetCurPos();
      Run(writer, ops[i], slots[i]);
      const Bytes expected = Expected(ops[i], slots[i], stored, begins[i], ends[i]);
      const Bytes written = qvfuzz::Written(writer);
      QV_ASSERT(written.size() == begin + expected.size());
      QV_ASSERT(expected.empty() || std::memcmp(written.data() + begin, expected.data(), expected.size()) == 0);
    }
  }
  return 0;
}
