/*
 * Pins down the binary format and the failure rules of the serializers. Golden byte strings fix
 * how each type is stored, and round trips then send the same Serialize function through a writer
 * and a reader, since one call sequence serves both directions. Truncated and damaged streams
 * check that a reader stays inside its data, yields zeros or empty values and keeps its failure
 * mark. The last tests repeat the round trip through real files, which need the QvFileSystem paths
 * set first.
 */
#include "Core/IO/QvSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Core/IO/QvFileSystem.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {
std::string Hex(const uint8_t* bytes, uint32_t size) {
  std::string out;
  char digits[4];
  for (uint32_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
    out += digits;
  }
  return out;
}
std::string Hex(const QvIStream& stream) { return Hex(stream.GetData(0), stream.GetSize()); }

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Copies the bits so that NaN payloads and the sign of zero can be chosen exactly, which a numeric
// literal cannot do.
float FloatBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
double DoubleBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
// A bulk transfer in either direction.
template <class T>
void Bulk(QvSerializer& ar, T* p, uint32_t count) {
  // Arrays have separate Read and Write calls, unlike single values, so the direction has to be
  // asked for here.
  if (ar.IsWriter())
    ar.Write(p, count);
  else
    ar.Read(p, count);
}

// Comparing with == would take -0.0 for 0.0 and would find a NaN unequal to itself.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Writes one value into a fresh stream and gives the bytes.
template <class T>
std::string Encoded(T value) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer << value;
  // Checked here so that each type in the golden table also proves the writer's own byte count.
  EXPECT_EQ(writer.GetWritedDataSize(), stream.GetSize());
  return Hex(stream);
}
}  // namespace

TEST(QvSerializer, IntBoolFloatAndTextGoldenBytes) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  int one = 1;
  bool yes = true;
  float f = 1.0f;
  writer << one << yes << f;
  writer.Write("ab");
  // The int takes 4 bytes, the bool 1 and the float 4, then the text has a 4-byte count and 2
  // characters without a terminator: 15 in all.
  EXPECT_EQ(Hex(stream), "01 00 00 00 01 00 00 80 3F 02 00 00 00 61 62");
  EXPECT_EQ(writer.GetWritedDataSize(), 15u);
  EXPECT_EQ(stream.GetSize(), 15u);
  // The writer hands out the stream's own memory, not a copy.
  EXPECT_EQ(writer.GetWritedData(), stream.GetData(0));
}

TEST(QvSerializer, EveryValueTypeHasItsGoldenBytes) {
  // Values are little-endian. An unsigned long is cut to its low 32 bits, so 0x1122334455 is
  // stored as 55 44 33 22. String counts are in characters: the two-character wide string has
  // count 2 followed by 8 bytes.
  struct Case {
    const char* type;
    std::string bytes, expected;
  } cases[] = {
      {"bool", Encoded(false), "00"},
      {"wchar_t", Encoded(wchar_t(0x1F600)), "00 F6 01 00"},
      {"unsigned char", Encoded((unsigned char)0xAB), "AB"},
      {"short", Encoded(short(-2)), "FE FF"},
      {"unsigned short", Encoded((unsigned short)0x1234), "34 12"},
      {"int", Encoded(-2), "FE FF FF FF"},
      {"unsigned int", Encoded(0xDEADBEEFu), "EF BE AD DE"},
      {"long long", Encoded(-2LL), "FE FF FF FF FF FF FF FF"},
      {"unsigned long long", Encoded(0x0102030405060708ULL), "08 07 06 05 04 03 02 01"},
      {"unsigned long", Encoded(0x1122334455UL), "55 44 33 22"},
      {"float", Encoded(-0.0f), "00 00 00 80"},
      {"double", Encoded(1.0), "00 00 00 00 00 00 F0 3F"},
      {"Vec2", Encoded(Vec2(1.0f, 2.0f)), "00 00 80 3F 00 00 00 40"},
      {"Vec3", Encoded(Vec3(1.0f, 2.0f, -1.0f)), "00 00 80 3F 00 00 00 40 00 00 80 BF"},
      {"Vec4", Encoded(Vec4(0.0f, 1.0f, 2.0f, 4.0f)), "00 00 00 00 00 00 80 3F 00 00 00 40 00 00 80 40"},
      {"Color", Encoded(Color(1.0f, 0.0f, 0.0f, 0.5f)), "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 3F"},
      {"Quat", Encoded(Quat(0.0f, 0.0f, -1.0f, 2.0f)), "00 00 00 00 00 00 00 00 00 00 80 BF 00 00 00 40"},
      {"Matrix3 row after row", Encoded(Matrix3(0, 2, 0, 0, 0, 0, 0, 0, 1)),
       "00 00 00 00 00 00 00 40" + Repeat(" 00 00 00 00", 6) + " 00 00 80 3F"},
      {"Matrix4 row after row", Encoded(Matrix4(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2)),
       "00 00 80 3F 00 00 00 40" + Repeat(" 00 00 00 00", 13) + " 00 00 00 C0"},
      {"empty QvStringA", Encoded(QvStringA()), "00 00 00 00"},
      {"QvStringA", Encoded(QvStringA("a\0b", 3)), "03 00 00 00 61 00 62"},
      {"QvStringW", Encoded(QvStringW(L"A\x1F600")), "02 00 00 00 41 00 00 00 00 F6 01 00"},
      {"empty name", Encoded(TName::INVALID), "00 00 00 00"},
      {"TName", Encoded(TName("Hello")), "05 00 00 00 48 65 6C 6C 6F"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.type;
}

// The low bit of 2 is 0, so it travels as false, while 3 and 0xFF have it set and give true. This
// holds for writing a single bool and for reading one or many.
TEST(QvSerializer, BoolsTravelAsTheirLowBit) {
  bool two;
  const unsigned char byte2 = 2;
  std::memcpy(&two, &byte2, 1);  // a damaged bool, as a stray write would leave it
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer << two;
  writer.Write(true);
  const unsigned char stored[] = {2, 3, 0xFF, 0};
  // Written as plain bytes, so these reach the stream unchanged and give the reader values that no
  // bool writer would produce.
  writer.Write(stored, 4);
  EXPECT_EQ(Hex(stream), "00 01 02 03 FF 00");

  QvBinReader reader(&stream);
  // Each variable starts as the opposite of what it should become, so a read that does nothing is
  // caught.
  bool a = true, b = false, bulk[4];
  reader << a << b;
  reader.Read(bulk, 4);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  const bool expected[] = {false, true, true, false};
  // Compares raw bytes, because each bool must hold exactly 0 or 1 and not merely test as true.
  EXPECT_EQ(std::memcmp(bulk, expected, 4), 0);

  QvBinReader single(&stream);  // the stored bytes 2, 3, FF one by one
  single.Jump(2);
  bool fromTwo = true, fromThree = false, fromFF = false;
  single << fromTwo << fromThree << fromFF;
  EXPECT_FALSE(fromTwo);
  EXPECT_TRUE(fromThree);
  EXPECT_TRUE(fromFF);
}

TEST(QvSerializer, UnsignedLongReadsBackZeroExtended) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer.Write(0xFFFFFFFF00000001UL);
  QvBinReader reader(&stream);
  // Starts with all bits set: if only the four stored bytes were filled in, the upper half would
  // stay ones.
  unsigned long v = 0xFFFFFFFFFFFFFFFFUL;
  reader << v;
  EXPECT_EQ(v, 1UL);
}

TEST(QvSerializer, ATextInAWritableBufferIsWrittenAsItsOwnBytes) {
  // If a char array or char pointer were turned into a TName on the way, the output would be this
  // spelling instead of the capitals.
  TName kept("MainCamera");  // an interned spelling that differs in case
  char text[] = "MAINCAMERA";
  char* pointer = text;
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer.Write(text);
  writer.Write(pointer);
  const std::string upper = "0A 00 00 00 4D 41 49 4E 43 41 4D 45 52 41";
  EXPECT_EQ(Hex(stream), upper + " " + upper);
}

TEST(QvSerializer, ANullTextWritesAZeroCount) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  // A null pointer and an empty text are stored alike, so a reader cannot tell them apart.
  writer.Write(static_cast<const char*>(nullptr));
  writer.Write("");
  EXPECT_EQ(Hex(stream), "00 00 00 00 00 00 00 00");
}

namespace {
// Every value type once, in one call sequence, with the float edge values.
struct Values {
  bool b = true;
  wchar_t w = L'\x10FFFF';
  unsigned char uc = 0xFE;
  short s = -12345;
  unsigned short us = 0xFFFF;
  int i = INT32_MIN;
  unsigned int ui = 0xFFFFFFFFu;
  long long ll = INT64_MIN;
  unsigned long long ull = 0xFFFFFFFFFFFFFFFFULL;
  // Fits in 32 bits on purpose, since the upper half of an unsigned long is not stored and could
  // not round trip.
  unsigned long ul = 0xFEDCBA98UL;
  float f = FloatBits(0x7FA12345);  // signalling NaN with a payload
  float negZero = -0.0f;
  double d = DoubleBits(0xFFF8000000ABCDEFULL);
  double dNegZero = -0.0;
  Vec2 v2{FloatBits(0xFFC00001), -0.0f};
  Vec3 v3{1e-45f, -INFINITY, 3.5f};
  Vec4 v4{FloatBits(0x7F800001), 0.0f, -0.0f, 1e38f};
  Color c{0.25f, -0.0f, FloatBits(0x7FFFFFFF), 1.0f};
  Quat q{-0.0f, FloatBits(0x7FC00007), 1.0f, 0.5f};
  Matrix3 m3{1, -0.0f, 3, 4, FloatBits(0xFFFFFFFF), 6, 7, 8, 9};
  Matrix4 m4{FloatBits(0x7F800001), 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -0.0f};
  float floats[3] = {FloatBits(0x7FC00042), -0.0f, 1.0f};
  Vec3 vecs[2] = {{-0.0f, 1.0f, 2.0f}, {FloatBits(0xFF800001), 0.0f, 0.0f}};
  int ints[2] = {-1, 7};
  unsigned short shorts[3] = {1, 2, 0xFFFF};
  unsigned char bytes[2] = {0, 0xFF};
  bool flags[2] = {true, false};

  // The order of these calls is the stream layout. Writer and reader both run it, so a field added
  // here stays in step in both.
  void Serialize(QvSerializer& ar) {
    ar << b << w << uc << s << us << i << ui << ll << ull << ul << f << negZero << d << dNegZero << v2 << v3 << v4
       << c << q << m3 << m4;
    Bulk(ar, floats, 3);
    Bulk(ar, vecs, 2);
    Bulk(ar, ints, 2);
    Bulk(ar, shorts, 3);
    Bulk(ar, bytes, 2);
    Bulk(ar, flags, 2);
  }
};

struct Texts {
  // Seven bytes with a zero in the middle: the length has to come from the stored count, not from
  // a terminator.
  QvStringA a{"caf\xC3\xA9\0x", 7};
  QvStringA empty;
  QvStringW w{L"\x10FFFF\x41\x0"};
  TName name{"SerializerName"};
  TName none;

  void Serialize(QvSerializer& ar) { ar << a << empty << w << name << none; }
  bool operator==(const Texts& o) const {
    return a == o.a && empty == o.empty && w == o.w && name == o.name && none == o.none;
  }
};

// Fills each field with a pattern that differs from the written values, so a field the reader
// skips shows up in the comparison.
void Clear(Values& v) { std::memset(static_cast<void*>(&v), 0x5A, sizeof v); }

// The values' bytes field by field (a struct compare would see padding).
std::string Image(Values& v) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  v.Serialize(writer);
  return Hex(stream);
}
}  // namespace

TEST(QvSerializer, EveryTypeRoundTripsBitExactly) {
  Values out;
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  out.Serialize(writer);

  Texts outTexts;
  outTexts.Serialize(writer);

  Values in;
  Clear(in);
  // The fill pattern is not a valid bool, so the bool fields get a proper value before anything
  // uses them. False also differs from the true written to b and flags[0].
  in.b = false;
  in.flags[0] = in.flags[1] = false;
  // All start non-empty, so the empty string and the empty name prove that a read replaces old
  // contents.
  Texts inTexts{QvStringA("x"), QvStringA("y"), QvStringW(L"z"), TName("other"), TName("other")};
  QvBinReader reader(&stream);
  in.Serialize(reader);
  inTexts.Serialize(reader);
  EXPECT_FALSE(reader.IsFailed());
  EXPECT_TRUE(inTexts == outTexts);
  EXPECT_EQ(reader.GetCurPos(), stream.GetSize());
  EXPECT_EQ(reader.Remaining(), 0u);
  EXPECT_EQ(Image(in), Image(out));
  // Image runs the values through the writer again, so a bit the writer loses would be missing
  // from both images. Comparing the fields directly catches that.
  EXPECT_TRUE(SameBits(in.f, out.f) && SameBits(in.d, out.d) && SameBits(in.negZero, out.negZero));
  EXPECT_TRUE(SameBits(in.v2, out.v2) && SameBits(in.c, out.c) && SameBits(in.vecs, out.vecs));
  EXPECT_TRUE(SameBits(in.q, out.q) && SameBits(in.m3, out.m3) && SameBits(in.m4, out.m4));
}

TEST(QvSerializer, JumpFollowsTheEndRule) {
  // From 4, a jump of 6 reaches the end of ten bytes and lands on the last byte, 9, without
  // failing. A longer jump also lands there but sets the mark. In 32 bits 4 + 0xFFFFFFFF wraps to
  // 3, which must not pass for a small move backwards. An empty stream stays at 0.
  struct Case {
    uint32_t size, from, count, to;
    bool failed;
  } cases[] = {
      {10, 4, 3, 7, false}, {10, 4, 6, 9, false}, {10, 4, 100, 9, true},
      {10, 4, 0xFFFFFFFFu, 9, true}, {0, 0, 0, 0, false}, {0, 0, 5, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.from << " + " << c.count);
    QvAlignedBuffer stream;
    // Only the size matters to Jump, so no contents are supplied.
    stream.CreateData(c.size, nullptr);
    QvBinReader reader(&stream);
    reader.Jump(c.from);
    reader.Jump(c.count);
    EXPECT_EQ(reader.GetCurPos(), c.to);
    EXPECT_EQ(reader.IsFailed(), c.failed);
  }
}

TEST(QvSerializer, TheOtherDirectionsOperationsChangeNothing) {
  QvAlignedBuffer stream(8, "ABCDEFGH");
  QvBinReader reader(&stream);
  reader.Jump(2);
  int values[2] = {1, 2};
  float f = 1;
  // Writing to a reader must change neither its position nor the stream it reads from.
  reader.Write(7);
  reader.Write("text");
  reader.Write(values, 2);
  QvBinWriter inner(&stream);
  reader << inner;
  EXPECT_EQ(reader.GetCurPos(), 2u);
  EXPECT_EQ(Hex(stream), Hex(reinterpret_cast<const uint8_t*>("ABCDEFGH"), 8));

  QvDataBuffer empty;
  QvBinWriter writer(&empty);
  // A writer leaves the destination as it was, whereas a reader that runs out of data sets it to
  // zero.
  writer.Read(values, 2);
  writer.Read(&f, 1);
  writer.Jump(4);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(writer.GetCurPos(), 0u);
  EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(QvSerializer, AWriterOverwritesAFilledStreamFromTheStart) {
  QvAlignedBuffer stream(8, "ABCDEFGH");
  QvBinWriter writer(&stream);
  writer.Write(0x31313131);  // 0 + 4 < 8: overwrites
  EXPECT_EQ(stream.GetSize(), 8u);
  writer.Write(0x32323232);  // 4 + 4 reaches the end: appends its whole size
  EXPECT_EQ(writer.GetWritedDataSize(), 8u);
  EXPECT_EQ(stream.GetSize(), 12u);
  // The second value overwrites bytes 4 to 7, while the stream grows by 4 from 8 to 12. The new
  // bytes at the end are therefore zeros, and the written size of 8 is less than the stream size.
  EXPECT_EQ(Hex(stream), "31 31 31 31 32 32 32 32 00 00 00 00");
}

TEST(QvSerializer, NestedBlocksAreSizePrefixedAndSkippable) {
  QvDataBuffer innerStream;
  QvBinWriter inner(&innerStream);
  inner.Write(7);
  QvDataBuffer deepest;
  QvBinWriter deep(&deepest);
  deep.Write((unsigned char)0xEE);
  // Stores the size of deep, 1, and then its single byte. This makes inner 4 + 4 + 1 = 9 bytes
  // long.
  inner << deep;

  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer.Write((unsigned short)0xAAAA);
  writer << inner;
  writer.Write((unsigned short)0xBBBB);
  EXPECT_EQ(Hex(stream), "AA AA 09 00 00 00 07 00 00 00 01 00 00 00 EE BB BB");

  // Read in place: the block's first value, then skip the rest of the block.
  QvBinReader reader(&stream);
  unsigned short head = 0, tail = 0;
  uint32_t blockSize = 0;
  int seven = 0;
  reader << head << blockSize;
  // Taken after the size has been read, because the size does not count its own four bytes. Here
  // it is 2 + 4 = 6.
  const uint32_t blockStart = reader.GetCurPos();
  reader << seven;
  // 6 + 9 - 10 = 5 bytes are left of the block, which takes the reader to 15, where tail begins. A
  // reader can skip block contents it does not know in this way.
  reader.Jump(blockStart + blockSize - reader.GetCurPos());
  reader << tail;
  EXPECT_EQ(head, 0xAAAA);
  EXPECT_EQ(seven, 7);
  EXPECT_EQ(tail, 0xBBBB);
  EXPECT_FALSE(reader.IsFailed());

  // Read into a stream of its own.
  QvBinReader again(&stream);
  QvDataBuffer copy;
  again.Jump(2);
  // The cast to the base pointer selects the form that reads a size and then fills the given
  // stream. Position 2 plus 4 plus 9 gives the 15 checked below.
  again << static_cast<QvIStream*>(&copy);
  EXPECT_EQ(Hex(copy), "07 00 00 00 01 00 00 00 EE");
  EXPECT_EQ(again.GetCurPos(), 15u);
}

TEST(QvSerializer, AnEmptyNestedBlockReadsAsAnEmptyStream) {
  QvDataBuffer empty, stream;
  QvBinWriter writer(&stream);
  writer << static_cast<QvIStream*>(&empty);
  EXPECT_EQ(Hex(stream), "00 00 00 00");

  QvDataBuffer target;
  // Old contents that a block of size zero must remove. An empty block is valid data, so no
  // failure is marked.
  target.CreateData(3, "old");
  QvBinReader reader(&stream);
  reader << static_cast<QvIStream*>(&target);
  EXPECT_FALSE(target.HasData());
  EXPECT_FALSE(reader.IsFailed());
}

TEST(QvSerializer, ReadEntryBeginTransfersOneDiscardedMarker) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  // Writes four zero bytes and nothing of the name. The reader passes over them whatever name it
  // is given, and returns true as well.
  EXPECT_TRUE(writer.ReadEntryBegin("Emitter"));
  writer.Write(5);
  EXPECT_EQ(Hex(stream), "00 00 00 00 05 00 00 00");
  QvBinReader reader(&stream);
  int five = 0;
  EXPECT_TRUE(reader.ReadEntryBegin("Other"));
  reader << five;
  EXPECT_EQ(five, 5);
}

namespace {
// Builds a stream holding exactly the first `size` bytes, in a block of that size, so that the
// sanitizer build sees any read past it.
struct Truncated {
  Truncated(const QvIStream& whole, uint32_t size) {
    // For size 0 the stream is left without any data, which gives the reader the empty case too.
    if (size != 0) stream.CreateData(size, whole.GetData(0));
  }
  QvDataBuffer stream;
};

// One sequence for both directions: values, a counted array, a nested block and a text.
void Sample(QvSerializer& ar, Values& values, Texts& texts, std::vector<int>& ints, QvIStream* nested,
            std::string& text) {
  values.Serialize(ar);
  texts.Serialize(ar);
  uint32_t count = uint32_t(ints.size());
  // On writing this stores the count; on reading it replaces it, after checking that the stream
  // still holds that many elements of 4 bytes. The resize below can then never ask for more than
  // the stream can fill.
  ar.SerializeCount(count, 4);
  ints.resize(count);
  Bulk(ar, ints.data(), count);
  ar << nested;
  count = uint32_t(text.size());
  ar.SerializeCount(count, 1);
  text.resize(count);
  // Sent as single bytes, so the text has no count of its own beyond the one handled above.
  // Indexing element 0 is valid even when the string is empty.
  Bulk(ar, reinterpret_cast<unsigned char*>(&text[0]), count);
}
}  // namespace

TEST(QvSerializer, AReaderFedATruncatedStreamStaysInsideIt) {
  Values out;
  std::vector<int> outInts = {4, 5, 6};
  QvAlignedBuffer payload(5, "block");
  std::string outText = "tail";
  QvDataBuffer whole;
  QvBinWriter writer(&whole);
  Texts outTexts;
  Sample(writer, out, outTexts, outInts, &payload, outText);

  // Cuts the stream at every length from nothing to the whole, so each field is interrupted at
  // each of its bytes once.
  for (uint32_t size = 0; size <= whole.GetSize(); ++size) {
    SCOPED_TRACE(size);
    Truncated cut(whole, size);
    QvBinReader reader(&cut.stream);
    Values in;
    Texts texts;
    std::vector<int> ints;
    QvDataBuffer nested;
    std::string text;
    Sample(reader, in, texts, ints, &nested, text);
    EXPECT_LE(reader.GetCurPos(), size);
    // The text at the end uses the very last byte, so any shorter stream must fail somewhere. What
    // was read before the failure is not compared.
    if (size < whole.GetSize()) {
      EXPECT_TRUE(reader.IsFailed());
      continue;
    }
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_EQ(Image(in), Image(out));
    EXPECT_TRUE(texts == outTexts);
    EXPECT_EQ(ints, outInts);
    EXPECT_EQ(Hex(nested), Hex(payload));
    EXPECT_EQ(text, outText);
  }
}

TEST(QvSerializer, AFailedReadYieldsZerosAndTheMarkSticks) {
  // One whole int, then two bytes where the second int needs four.
  QvAlignedBuffer stream(6, "\x01\x00\x00\x00\x02\x00");
  QvBinReader reader(&stream);
  int first = 0, second = -1;
  unsigned short after = 0xFFFF;
  reader << first << second;
  EXPECT_EQ(first, 1);
  // The two bytes that were there would have given 2; a partial value is never handed out.
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(reader.IsFailed());
  // The failed read moves to the end instead of staying at 4.
  EXPECT_EQ(reader.GetCurPos(), 6u);
  reader.Jump(0);  // back onto the last byte, and still nothing is read
  reader << after;
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(reader.IsFailed());
}

TEST(QvSerializer, CountsThatCannotFitFailBeforeAnythingIsAllocated) {
  // 0x40000001 elements of 4 bytes come to 4 in 32-bit arithmetic, exactly the four bytes left, so
  // the check must not multiply in 32 bits. "One past" needs 8 bytes and has 7; "exactly" needs 8
  // and has 8.
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t elementSize;
    bool fits;
  } cases[] = {
      {"huge", std::string("\xFF\xFF\xFF\xFF" "abc", 7), 1, false},
      {"wraps in 32 bits", std::string("\x01\x00\x00\x40" "abcd", 8), 4, false},
      {"one past", std::string("\x02\x00\x00\x00" "abcdefg", 11), 4, false},
      {"exactly", std::string("\x02\x00\x00\x00" "abcdefgh", 12), 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvAlignedBuffer stream(uint32_t(c.bytes.size()), c.bytes.data());
    QvBinReader reader(&stream);
    uint32_t count = 0;
    EXPECT_EQ(reader.SerializeCount(count, c.elementSize), c.fits);
    // The count is zeroed on failure, so a caller that sizes an array by it and ignores the result
    // allocates nothing.
    EXPECT_EQ(count, c.fits ? 2u : 0u);
    EXPECT_EQ(reader.IsFailed(), !c.fits);
  }
}

TEST(QvSerializer, StringCountsPastTheEndGiveEmptyStrings) {
  // For the wide string, 0x40000001 characters times four would wrap to 4 bytes, fewer than the 8
  // that follow. The narrow string and the name fail on the same bytes because the count itself is
  // too large.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"huge", std::string("\xFF\xFF\xFF\xFF" "abcdefgh", 12)},
      {"wide count that wraps times four", std::string("\x01\x00\x00\x40" "abcdefgh", 12)},
      {"three of four bytes", std::string("\x03\x00\x00\x00" "ab", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvAlignedBuffer stream(uint32_t(c.bytes.size()), c.bytes.data());
    // Each reader has its own position, so all three start from the same first byte.
    QvBinReader narrow(&stream), wide(&stream), name(&stream);
    QvStringA a("old");
    QvStringW w(L"old");
    TName n("old");
    narrow << a;
    wide << w;
    name << n;
    EXPECT_TRUE(a.Empty());
    EXPECT_TRUE(w.Empty());
    // A name that cannot be read becomes the invalid name and does not keep its old value.
    EXPECT_EQ(n, TName::INVALID);
    EXPECT_TRUE(wide.IsFailed());
    EXPECT_EQ(wide.GetCurPos(), stream.GetSize());
  }
}

TEST(QvSerializer, ANameReadsBackWithItsFirstInternedSpelling) {
  // Must come first: the first spelling interned is the one later names share.
  TName kept("MainCamera");
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer.Write("MAINCAMERA");
  writer << TName("maincamera");
  // The plain text keeps its capitals, while the TName made from "maincamera" is written with the
  // spelling interned above.
  EXPECT_EQ(Hex(stream), "0A 00 00 00 4D 41 49 4E 43 41 4D 45 52 41 0A 00 00 00 4D 61 69 6E 43 61 6D 65 72 61");
  QvBinReader reader(&stream);
  TName a, b;
  reader << a << b;
  EXPECT_EQ(a, kept);
  EXPECT_EQ(b, kept);
  EXPECT_STREQ(a.GetString(), "MainCamera");
}

TEST(QvSerializerDeathTest, AConstantNameIsForWritersOnly) {
  // The zeros form a complete empty name, so a short read cannot be what ends the process.
  QvAlignedBuffer stream(4, "\0\0\0\0");
  QvBinReader reader(&stream);
  // The second argument must match the text printed as the process dies, here that of a failed
  // assertion on false.
  EXPECT_DEATH(reader << TName("x"), "false");
}

TEST(QvSerializer, ANestedBlockLongerThanTheStreamEmptiesItsTarget) {
  // The block claims 16 bytes but only three follow. The target loses its old contents and
  // receives none of those three.
  QvAlignedBuffer stream(7, "\x10\x00\x00\x00" "abc");
  QvDataBuffer block;
  block.CreateData(2, "xx");
  QvBinReader reader(&stream);
  reader << static_cast<QvIStream*>(&block);
  EXPECT_FALSE(block.HasData());
  EXPECT_TRUE(reader.IsFailed());
  EXPECT_EQ(reader.GetCurPos(), 7u);
}

namespace {
// Files go through QvFileSystem, whose paths are static, so they are set for each test and cleared
// afterwards.
class FileArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    QvFileSystem::SetResourcePath(dir.MakeDir("RunGame/").c_str());
    QvFileSystem::SetPrivateDataPath(dir.MakeDir("priv/").c_str());
  }
  void TearDown() override {
    QvFileSystem::SetResourcePath("");
    QvFileSystem::SetPrivateDataPath("");
  }
  qvtest::TempDir dir;
};
}  // namespace

TEST_F(FileArchiveTest, DumpAndLoadRoundTripAndTheWriterStartsAgainEmpty) {
  Values out;
  QvBinFileWriter writer;
  out.Serialize(writer);
  EXPECT_TRUE(writer.Dump("values.bin"));
  // A successful dump empties the writer, so the next file starts at its first byte. The
  // answer.bin check below would otherwise find the earlier values in front of the 42.
  EXPECT_EQ(writer.GetWritedDataSize(), 0u);
  EXPECT_EQ(writer.GetWritedData(), nullptr);
  writer.Write(42);
  EXPECT_TRUE(writer.DumpPrivateData("answer.bin"));
  EXPECT_EQ(dir.ReadFile("priv/answer.bin"), std::string("\x2A\x00\x00\x00", 4));

  QvBinFileReader reader;
  ASSERT_TRUE(reader.Load("values.bin"));
  Values in;
  Clear(in);
  in.b = false;
  in.flags[0] = in.flags[1] = false;
  in.Serialize(reader);
  EXPECT_FALSE(reader.IsFailed());
  EXPECT_EQ(Image(in), Image(out));
  // Reading has used up the whole file, so nothing beyond the values was stored.
  EXPECT_EQ(reader.GetRawData()->GetSize(), reader.GetCurPos());
}

TEST_F(FileArchiveTest, DumpOfAnEmptyWriterFailsAndWritesNothing) {
  QvBinFileWriter writer;
  // An empty writer fails before a file is created, unlike saving an empty stream directly, which
  // leaves an empty file behind.
  EXPECT_FALSE(writer.Dump("empty.bin"));
  EXPECT_FALSE(dir.Exists("RunGame/empty.bin"));
  EXPECT_EQ(writer.GetWritedDataSize(), 0u);
}

TEST_F(FileArchiveTest, AFailedLoadLeavesTheReaderEmptyAndClearsTheMark) {
  // Two bytes are too few for an int, which puts the failure mark on the reader before the second
  // load.
  dir.WriteFile("priv/short.bin", std::string("\x07\x00", 2));
  QvBinFileReader reader;
  ASSERT_TRUE(reader.LoadPrivateData("short.bin"));
  int v = 0;
  reader << v;
  EXPECT_TRUE(reader.IsFailed());
  // The failed load drops the data loaded earlier and resets both position and mark. A caller
  // therefore has to check the result of Load, as IsFailed stays false until the next read.
  EXPECT_FALSE(reader.Load("missing.bin"));
  EXPECT_FALSE(reader.GetRawData()->HasData());
  EXPECT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetCurPos(), 0u);
  reader << v;
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(reader.IsFailed());
}
