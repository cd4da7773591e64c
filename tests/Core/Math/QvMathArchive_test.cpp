/*
 * Pins the byte layout that the archive operators write and checks that reading it back restores
 * the value. The same << operator serves both directions: with a QvBinWriter it appends floats to
 * the stream, with a QvBinReader it fills its argument.
 */
#include "Core/Math/QvMathArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace nsQV;

namespace {
// The braces pick the vector's range constructor, as two pointers cannot be list elements of type
// uint8_t.
std::vector<uint8_t> Bytes(const QvIStream& s) { return {s.GetData(0), s.GetData(0) + s.GetSize()}; }
std::vector<uint8_t> FloatBytes(std::initializer_list<float> floats) {
  std::vector<uint8_t> out;
  for (float f : floats) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}
}  // namespace

TEST(MathArchive, QuatTransformIsTransRotateScale) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  QuatTransform id = QuatTransform::Identity;
  writer << id;
  // Translation and the rotation's x, y and z are six zero floats, 24 bytes; w = 1 follows as 00
  // 00 80 3F, low byte first.
  std::vector<uint8_t> want(24, 0);
  const std::vector<uint8_t> tail = {0x00, 0x00, 0x80, 0x3F};
  want.insert(want.end(), tail.begin(), tail.end());
  const std::vector<uint8_t> ones = FloatBytes({1, 1, 1});
  want.insert(want.end(), ones.begin(), ones.end());
  EXPECT_EQ(Bytes(stream), want);

  QuatTransform q(Vec3(1, 2, 3), Quat(0.1f, 0.2f, 0.3f, 0.9f), Vec3(4, 5, 6));
  QvDataBuffer s2;
  QvBinWriter w2(&s2);
  w2 << q;
  EXPECT_EQ(Bytes(s2), FloatBytes({1, 2, 3, 0.1f, 0.2f, 0.3f, 0.9f, 4, 5, 6}));
  QvBinReader reader(&s2);
  QuatTransform back;
  reader << back;
  EXPECT_FALSE(reader.IsFailed());
  EXPECT_EQ(std::memcmp(&back, &q, sizeof q), 0);
}

TEST(MathArchive, BoundsAreMinThenMaxAndReadingRecomputesTheRadius) {
  QvBounds box(Vec3(-1, 0, 2), Vec3(3, 4, 5));
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer << box;
  EXPECT_EQ(Bytes(stream), FloatBytes({-1, 0, 2, 3, 4, 5}));

  QvBinReader reader(&stream);
  QvBounds back;  // radius 0 until read
  back.SetMinimum(Vec3(9, 9, 9));
  reader << back;
  EXPECT_FALSE(reader.IsFailed());
  EXPECT_EQ(back.GetMinimum(), box.GetMinimum());
  EXPECT_EQ(back.GetMaximum(), box.GetMaximum());
  EXPECT_EQ(back.GetRadius(), box.GetRadius());

  // A truncated box reads as zeros and marks the reader failed.
  QvDataBuffer cut;
  // Ten bytes hold two whole floats and half of a third, yet no part of the box is kept.
  cut.CreateData(10, stream.GetData(0));
  QvBinReader short_(&cut);
  QvBounds z;
  short_ << z;
  EXPECT_TRUE(short_.IsFailed());
  EXPECT_EQ(z.GetMaximum(), Vec3::ZERO);
  EXPECT_EQ(z.GetRadius(), 0.0f);
}
