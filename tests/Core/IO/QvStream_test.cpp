/*
 * Runs one set of tests over both stream buffer types, then checks separately the points where
 * only one of them is concerned. Each typed test starts with an empty stream held by the fixture,
 * fills it with a short text and inspects the bytes after the call under test. Appending, adopting
 * or creating with size zero is expected to leave the contents alone. The last test follows a
 * stream's life through its reference count.
 */
#include "Core/IO/QvStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace nsQV;

namespace {
template <class T>
class StreamTest : public testing::Test {
 protected:
  void Fill(const char* text) { stream.CreateData(uint32_t(std::strlen(text)), text); }
  // The HasData check comes first because GetData(0) is null on an empty stream, and a std::string
  // must not be built from a null pointer. Passing the size keeps zero bytes in the result.
  std::string Bytes() const {
    return stream.HasData() ? std::string(reinterpret_cast<const char*>(stream.GetData(0)), stream.GetSize())
                            : std::string();
  }
  T stream;
};
using StreamKinds = testing::Types<QvDataBuffer, QvAlignedBuffer>;
TYPED_TEST_SUITE(StreamTest, StreamKinds);
}  // namespace

TYPED_TEST(StreamTest, GetDataAddressesOnlyBytesInsideTheStream) {
  EXPECT_EQ(this->stream.GetData(0), nullptr);
  EXPECT_FALSE(this->stream.HasData());
  this->Fill("abc");
  ASSERT_NE(this->stream.GetData(0), nullptr);
  EXPECT_EQ(*this->stream.GetData(2), 'c');
  EXPECT_EQ(this->stream.GetData(3), nullptr);
  EXPECT_TRUE(this->stream.HasData());
}

TYPED_TEST(StreamTest, AppendSizeKeepsOrDropsTheOldBytesAndZeroesTheNewOnes) {
  this->Fill("abc");
  uint8_t* first = this->stream.AppendSize(4, true);
  EXPECT_EQ(first, this->stream.GetData(3));
  EXPECT_EQ(this->Bytes(), std::string("abc\0\0\0\0", 7));
  EXPECT_EQ(this->stream.AppendSize(0, true), nullptr);
  EXPECT_EQ(this->stream.GetSize(), 7u);

  // With false the old bytes are zeroed but still count: 7 + 2 gives nine zero bytes, and the
  // result points at offset 7.
  first = this->stream.AppendSize(2, false);
  EXPECT_EQ(first, this->stream.GetData(7));
  EXPECT_EQ(this->Bytes(), std::string(9, '\0'));
}

TYPED_TEST(StreamTest, AppendingValueByValueKeepsEveryByte) {
  // The pointer is fetched anew for each value, since growing the stream may move its block.
  for (uint32_t i = 0; i < 10000; ++i) std::memcpy(this->stream.AppendSize(4, true), &i, 4);
  ASSERT_EQ(this->stream.GetSize(), 40000u);
  for (uint32_t i = 0; i < 10000; i += 997) {
    uint32_t value;
    std::memcpy(&value, this->stream.GetData(i * 4), 4);
    EXPECT_EQ(value, i);
  }
}

TYPED_TEST(StreamTest, SetDataAdoptsOnlyARealBlock) {
  this->Fill("xy");
  this->stream.SetData(nullptr, 8);
  uint8_t* block = static_cast<uint8_t*>(std::malloc(3));
  // Size 0 is refused, so the block still belongs to the test and can be filled and handed over
  // below.
  this->stream.SetData(block, 0);
  EXPECT_EQ(this->Bytes(), "xy");
  std::memcpy(block, "pqr", 3);
  this->stream.SetData(block, 3);  // adopted: the stream frees it
  EXPECT_EQ(this->stream.GetData(0), block);
  EXPECT_EQ(this->Bytes(), "pqr");
}

TYPED_TEST(StreamTest, CreateDataCopiesOrZeroesAndIgnoresSizeZero) {
  EXPECT_EQ(this->stream.CreateData(0, "abc"), nullptr);
  EXPECT_FALSE(this->stream.HasData());
  this->Fill("abc");
  EXPECT_EQ(this->stream.CreateData(0, nullptr), nullptr);
  EXPECT_EQ(this->Bytes(), "abc");
  this->stream.CreateData(2, nullptr);
  EXPECT_EQ(this->Bytes(), std::string(2, '\0'));
}

TYPED_TEST(StreamTest, ResizeDropsTheContents) {
  this->Fill("abcdef");
  uint8_t* block = this->stream.Resize(3);
  EXPECT_EQ(block, this->stream.GetData(0));
  EXPECT_EQ(this->stream.GetSize(), 3u);
  EXPECT_EQ(this->Bytes(), std::string(3, '\0'));
}

TYPED_TEST(StreamTest, ReadAndWriteRefuseRangesOutsideTheStream) {
  this->Fill("abcd");
  char out[8] = "-------";
  EXPECT_TRUE(this->stream.Read(out, 2, 2));
  EXPECT_EQ(std::string(out, 2), "cd");
  EXPECT_FALSE(this->stream.Read(out, 3, 2));
  // The arguments are count, then position: position 0xFFFFFFFF plus 1 would wrap to 0 in 32 bits
  // and look valid.
  EXPECT_FALSE(this->stream.Read(out, 1, 0xFFFFFFFFu));
  EXPECT_FALSE(this->stream.Read(out, 0xFFFFFFFFu, 1));  // pos + count wraps in 32 bits
  EXPECT_EQ(std::string(out, 2), "cd");
  EXPECT_TRUE(this->stream.Write("XY", 2, 1));
  EXPECT_FALSE(this->stream.Write("XY", 2, 3));
  EXPECT_EQ(this->Bytes(), "aXYd");
  EXPECT_TRUE(this->stream.Read(out, 0, 4));  // an empty range at the end is inside
}

TYPED_TEST(StreamTest, ReleaseDataEmptiesTheStream) {
  this->Fill("abc");
  this->stream.ReleaseData();
  EXPECT_EQ(this->stream.GetSize(), 0u);
  EXPECT_EQ(this->stream.GetData(0), nullptr);
  uint8_t* first = this->stream.AppendSize(1, true);
  EXPECT_EQ(first, this->stream.GetData(0));
}

TEST(QvAlignedBuffer, ResizeZeroEmptiesAndTheSizedConstructorCopies) {
  QvAlignedBuffer stream(3, "abc");
  EXPECT_EQ(std::memcmp(stream.GetData(0), "abc", 3), 0);
  // Unlike QvDataBuffer, this type accepts a size of zero and becomes empty.
  EXPECT_EQ(stream.Resize(0), nullptr);
  EXPECT_FALSE(stream.HasData());
  EXPECT_EQ(stream.GetSize(), 0u);
}

TEST(QvDataBufferDeathTest, ResizeZeroIsRefused) {
  QvDataBuffer stream;
  EXPECT_DEATH(stream.Resize(0), "nNewSize != 0");
}

TEST(QvDataBufferDeathTest, AppendPastFourGigabytesIsRefused) {
  QvDataBuffer stream;
  stream.CreateData(16, nullptr);
  // 16 + 0xFFFFFFF8 is 0x100000008, which would wrap to 8 in 32 bits, so the sum has to be formed
  // in a wider type.
  EXPECT_DEATH(stream.AppendSize(0xFFFFFFF8u, true), "newSize <= UINT32_MAX");
}

TEST(QvIStream, AStreamCanBeSharedByReferenceCount) {
  QvIStream* stream = new QvDataBuffer;
  stream->CreateData(64, nullptr);
  stream->AddRef();
  stream->Release();
  // A new stream starts at count 0, which already stands for one owner, so the Release that finds
  // 0 is the one that deletes.
  EXPECT_EQ(stream->GetRefCount(), 0);
  stream->Release();  // deletes, freeing the block (checked by the sanitizer build)
}
