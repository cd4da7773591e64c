/*
 * Checks curve, constant and uniform distributions of float and Vec3: the values they give, their
 * bounds, and how they are made, stored and copied. Curve builds float curves from short key
 * lists, and ReadBack sends a distribution through a writer and reader into a new object from the
 * factory. The random draws are predicted by seeding the global C generator twice with the same
 * number, so the order and count of rand calls are part of what is tested.
 */
#include "ClientEngine/Particles/Distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

using namespace nsQV;

namespace {

struct Key {
  float time, value;
  int mode;
  float arrive = 0.0f, leave = 0.0f;
};

// Tangents are set through the reference AddKey returns, before the next key is added. An empty
// list gives a curve without keys, which evaluates to 0.
std::unique_ptr<DeDistributionConstCurveFloat> Curve(std::initializer_list<Key> keys) {
  auto curve = std::make_unique<DeDistributionConstCurveFloat>("Curve");
  for (const Key& k : keys) {
    DistControlPoint<float>& key = curve->AddKey(k.time, k.value, k.mode);
    key.m_ArriveTangent = k.arrive;
    key.m_LeaveTangent = k.leave;
  }
  return curve;
}

// The kind of the new object comes from src, not from the bytes. It starts with the name "Copy"
// and values of its own, so matching values can only have come through the buffer. The position
// check catches a reader that takes fewer or more bytes than the writer produced.
template <class T>
std::unique_ptr<Distribution<T>> ReadBack(Distribution<T>& src,
                                          Distribution<T>* (*create)(int, const QvStringA&)) {
  QvAlignedBuffer bytes;
  QvBinWriter writer(&bytes);
  // EXPECT and not ASSERT: the fatal form returns void and does not compile in a function that
  // returns a value.
  EXPECT_TRUE(src.Serialize(writer));
  QvBinReader reader(&bytes);
  std::unique_ptr<Distribution<T>> copy(create(src.m_eDistriType, "Copy"));
  EXPECT_TRUE(copy->Serialize(reader));
  EXPECT_EQ(reader.GetCurPos(), bytes.GetSize());
  return copy;
}

}  // namespace

// With flat tangents the hermite rows follow 3t² - 2t³: at t = 0.25 that is 0.1875 - 0.03125 =
// 0.15625. Unit tangents add 0.140625 and -0.046875, which brings it to 0.25, the straight line.
TEST(Distribution, CurveEvaluationTable) {
  const float nan = std::nanf("");
  struct Row {
    const char* what;
    std::initializer_list<Key> keys;
    float x, expected;
  } rows[] = {
      {"no key", {}, 3.0f, 0.0f},
      {"one key", {{5.0f, 7.0f, 2}}, -100.0f, 7.0f},
      {"linear between", {{0, 0, 0}, {1, 10, 0}}, 0.5f, 5.0f},
      {"linear before the first", {{0, 0, 0}, {1, 10, 0}}, -1.0f, 0.0f},
      {"linear after the last", {{0, 0, 0}, {1, 10, 0}}, 2.0f, 10.0f},
      {"constant between", {{0, 0, 2}, {1, 10, 0}}, 0.5f, 0.0f},
      {"constant on the last key", {{0, 0, 2}, {1, 10, 0}}, 1.0f, 10.0f},
      {"constant after the last: the key before it", {{0, 0, 2}, {1, 10, 0}}, 2.0f, 0.0f},
      {"hermite flat tangents: smoothstep", {{0, 0, 1}, {1, 1, 0}}, 0.5f, 0.5f},
      {"hermite flat tangents at a quarter", {{0, 0, 1}, {1, 1, 0}}, 0.25f, 0.15625f},
      {"hermite unit tangents: the line", {{0, 0, 1, 0, 1}, {1, 1, 0, 1, 0}}, 0.25f, 0.25f},
      {"break mode is hermite", {{0, 0, 3}, {1, 1, 0}}, 0.25f, 0.15625f},
      {"hermite holds past the end", {{0, 0, 1}, {1, 1, 0}}, 5.0f, 1.0f},
      {"within epsilon of a key: that key, whatever the mode", {{0, 0, 2}, {1, 10, 2}}, 1.0f + 1e-7f, 10.0f},
      {"mode 7 is linear", {{0, 0, 7}, {1, 10, 0}}, 0.25f, 2.5f},
      {"middle segment chosen by the left key", {{0, 0, 0}, {1, 10, 2}, {2, 20, 0}}, 1.5f, 10.0f},
      {"hermite with NaN time gives the left value", {{0, 3, 1}, {1, 1, 0}}, nan, 3.0f},
  };
  // The left key of a segment picks its mode, also past the end: with a constant key at 0, time 2
  // gives 0 although the last key holds 10. Only a time within epsilon of the last key gives 10.
  for (const Row& row : rows) {
    auto curve = Curve(row.keys);
    EXPECT_FLOAT_EQ(curve->Evaluate(row.x), row.expected) << row.what;
  }
  EXPECT_TRUE(std::isnan(Curve({{0, 0, 0}, {1, 10, 0}})->Evaluate(nan))) << "linear with NaN";
  EXPECT_EQ(Curve({{0, 0, 7}})->m_vKeys[0].m_nMode, 7) << "the mode stays as read";
}

TEST(Distribution, Vec3CurveInterpolatesPerComponent) {
  DeDistributionConstCurveVec3 curve("V");
  curve.AddKey(0.0f, Vec3(0, 10, -4));
  curve.AddKey(2.0f, Vec3(4, 0, 4));
  EXPECT_EQ(curve.Evaluate(1.0f), Vec3(2, 5, 0));
  EXPECT_EQ(curve.Evaluate(9.0f), Vec3(4, 0, 4));
  // The Vec3 curve keeps the fields as its bounds; the float curve scans the keys.
  EXPECT_EQ(curve.Max(), Vec3::ZERO);
  // The minimum sits on the middle key, so looking at the end keys alone would give 3 instead of
  // -2.
  auto floats = Curve({{0, 3, 0}, {1, -2, 0}, {2, 8, 0}});
  EXPECT_EQ(floats->Max(), 8.0f);
  EXPECT_EQ(floats->Min(), -2.0f);
  EXPECT_EQ(Curve({})->Max(), 0.0f);
}

// A draw is range x (rand() % 100) x 0.01 + min. For 1 to 3 the highest is 2 x 99 x 0.01 + 1 =
// 2.98, so the maximum is out of reach.
TEST(Distribution, UniformDrawsHundredStepsNeverTheMaximum) {
  DeDistributionUniformFloat uniform("U");
  uniform.m_Min = 1.0f;
  uniform.m_Max = 3.0f;
  std::srand(7);
  const int r = std::rand() % 100;
  std::srand(7);
  const float first = uniform.Evaluate(0.0f);
  // Exact float equality holds only while this repeats the same operations in the same order as
  // the distribution.
  EXPECT_EQ(first, (2.0f * float(r)) * 0.01f + 1.0f);
  EXPECT_EQ(uniform.m_Value, first);
  std::set<float> allowed;
  for (int i = 0; i < 100; ++i) allowed.insert(2.0f * float(i) * 0.01f + 1.0f);
  for (int i = 0; i < 1000; ++i) {
    const float v = uniform.Evaluate(float(i));
    ASSERT_TRUE(allowed.count(v)) << v;
    ASSERT_LT(v, 3.0f);
  }

  DeDistributionUniformVec3 vec("V");
  vec.m_Min = Vec3(0, 0, 0);
  vec.m_Max = Vec3(1, 10, 100);
  std::srand(3);
  // Declarators are initialised from left to right, so these are the first, second and third
  // draws, matching x, y and z.
  const int rx = std::rand() % 100, ry = std::rand() % 100, rz = std::rand() % 100;
  std::srand(3);
  EXPECT_EQ(vec.Evaluate(0.0f), Vec3(float(rx) * 0.01f, 10.0f * float(ry) * 0.01f, 100.0f * float(rz) * 0.01f));
}

TEST(Distribution, FactoryMakesZeroedKindsAndNothingElse) {
  for (int type : {3, 4, 99, -1}) {
    EXPECT_EQ(CreateFloatDistribution(type, "X"), nullptr) << type;
    EXPECT_EQ(CreateVec3Distribution(type, "X"), nullptr) << type;
  }
  std::unique_ptr<Distribution<Vec3>> uniform(CreateVec3Distribution(DIST_UNIFORM, "Rate"));
  EXPECT_EQ(uniform->m_strName, "Rate");
  EXPECT_EQ(uniform->m_eDistriType, DIST_UNIFORM);
  EXPECT_EQ(uniform->m_Max, Vec3::ZERO);
  EXPECT_EQ(uniform->m_Min, Vec3::ZERO);
  EXPECT_EQ(uniform->m_Value, Vec3::ZERO);
  std::unique_ptr<Distribution<float>> curve(CreateFloatDistribution(DIST_CONSTANT_CURVE, "C"));
  EXPECT_NE(dynamic_cast<DeDistributionConstCurveFloat*>(curve.get()), nullptr);
}

TEST(Distribution, SerializeRoundTripsEveryKind) {
  DeDistributionConstFloat cf("A");
  cf.m_Value = 2.5f;
  auto cf2 = ReadBack<float>(cf, &CreateFloatDistribution);
  EXPECT_EQ(cf2->Evaluate(0), 2.5f);
  // A float constant read from a file sizes pools through its bounds; a Vec3 one does not.
  EXPECT_EQ(cf2->Max(), 2.5f);
  EXPECT_EQ(cf2->Min(), 2.5f);

  DeDistributionConstVec3 cv("B");
  cv.m_Value = Vec3(1, 2, 3);
  auto cv2 = ReadBack<Vec3>(cv, &CreateVec3Distribution);
  EXPECT_EQ(cv2->Evaluate(0), Vec3(1, 2, 3));
  EXPECT_EQ(cv2->Max(), Vec3::ZERO);

  DeDistributionUniformFloat uf("C");
  uf.m_Min = -1.0f;
  uf.m_Max = 4.0f;
  auto uf2 = ReadBack<float>(uf, &CreateFloatDistribution);
  EXPECT_EQ(uf2->Min(), -1.0f);
  EXPECT_EQ(uf2->Max(), 4.0f);

  DeDistributionUniformVec3 uv("D");
  uv.m_Min = Vec3(1, 2, 3);
  uv.m_Max = Vec3(4, 5, 6);
  auto uv2 = ReadBack<Vec3>(uv, &CreateVec3Distribution);
  EXPECT_EQ(uv2->Min(), Vec3(1, 2, 3));
  EXPECT_EQ(uv2->Max(), Vec3(4, 5, 6));

  // Mode 9 has no evaluator of its own; the number must survive the round trip, and both curves
  // must bind the same function for it.
  auto ccf = Curve({{0, 1, 1, 0.5f, 0.25f}, {2, 3, 9, 0.75f, 1.5f}});
  QvAlignedBuffer bytes;
  QvBinWriter writer(&bytes);
  ASSERT_TRUE(ccf->Serialize(writer));
  // A 4-byte key count and 24 bytes for each key; neither the name nor the kind is in the bytes.
  EXPECT_EQ(bytes.GetSize(), 4u + 2 * 24u);
  QvBinReader reader(&bytes);
  DeDistributionConstCurveFloat ccf2("E");
  ASSERT_TRUE(ccf2.Serialize(reader));
  ASSERT_EQ(ccf2.m_vKeys.Num(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ccf2.m_vKeys[i].m_fIn, ccf->m_vKeys[i].m_fIn);
    EXPECT_EQ(ccf2.m_vKeys[i].m_Out, ccf->m_vKeys[i].m_Out);
    EXPECT_EQ(ccf2.m_vKeys[i].m_ArriveTangent, ccf->m_vKeys[i].m_ArriveTangent);
    EXPECT_EQ(ccf2.m_vKeys[i].m_LeaveTangent, ccf->m_vKeys[i].m_LeaveTangent);
    EXPECT_EQ(ccf2.m_vKeys[i].m_nMode, ccf->m_vKeys[i].m_nMode);
    EXPECT_EQ(ccf2.m_vKeys[i].m_pfnEval, ccf->m_vKeys[i].m_pfnEval);
  }
  // 0.7 lies in the hermite segment between 0 and 2, so the leave tangent 0.25 and the arrive
  // tangent 0.75 both affect the result.
  EXPECT_EQ(ccf2.Evaluate(0.7f), ccf->Evaluate(0.7f));

  DeDistributionConstCurveVec3 ccv("F");
  ccv.AddKey(0, Vec3(1, 2, 3), 2).m_LeaveTangent = Vec3(7, 8, 9);
  auto ccv2 = ReadBack<Vec3>(ccv, &CreateVec3Distribution);
  auto* curve = static_cast<DeDistributionConstCurveVec3*>(ccv2.get());
  ASSERT_EQ(curve->m_vKeys.Num(), 1u);
  EXPECT_EQ(curve->m_vKeys[0].m_Out, Vec3(1, 2, 3));
  EXPECT_EQ(curve->m_vKeys[0].m_LeaveTangent, Vec3(7, 8, 9));
  EXPECT_EQ(curve->m_vKeys[0].m_nMode, 2);
}

TEST(Distribution, KeyCountBeyondTheBytesLeftFailsTheRead) {
  QvAlignedBuffer bytes;
  QvBinWriter writer(&bytes);
  // At 24 bytes a key, this count needs 6 x 2^32 bytes; the product taken in 32 bits would be 0
  // and seem to fit.
  uint32_t count = 0x40000000u;  // a giant resize if believed
  writer << count;
  float pad[12] = {};
  writer.Write(pad, 12);  // room for two float keys, not for the count
  QvBinReader reader(&bytes);
  DeDistributionConstCurveFloat curve("K");
  // This key must still be there after the refused read: the count is checked before the old keys
  // are touched.
  curve.AddKey(0, 1);
  EXPECT_FALSE(curve.Serialize(reader));
  EXPECT_TRUE(reader.IsFailed());
  EXPECT_EQ(curve.m_vKeys.Num(), 1u);
}

TEST(Distribution, CopyFromDeepCopiesKeysAndRebindsModes) {
  auto src = Curve({{0, 0, 2}, {1, 10, 0}});
  DeDistributionConstCurveFloat copy("Other");
  // Three keys against two in the source, so keys left over from before the copy would show in the
  // count.
  copy.AddKey(5, 5);
  copy.AddKey(6, 6);
  copy.AddKey(7, 7);
  copy.CopyFrom(src.get());
  EXPECT_EQ(copy.m_strName, "Curve");
  ASSERT_EQ(copy.m_vKeys.Num(), 2u);
  EXPECT_EQ(copy.m_vKeys[0].m_pfnEval, &DistControlPoint<float>::ConstantEval);
  src->m_vKeys[1].m_Out = 99.0f;
  // The source is now linear up to 99. The copy must still hold 0 until its second key and give 10
  // there.
  src->m_vKeys[0].SetMode(0);
  EXPECT_EQ(copy.Evaluate(0.5f), 0.0f);
  EXPECT_EQ(copy.Evaluate(1.0f), 10.0f);

  // A copy made by type holds its own keys too.
  std::unique_ptr<Distribution<float>> made(CopyDistribution(src.get()));
  // The source had become linear from 0 to 99, so the copy taken just before gives 49.5 halfway,
  // even with the source's keys gone.
  src->m_vKeys.Empty();
  EXPECT_EQ(made->Evaluate(0.5f), 49.5f);
  EXPECT_EQ(CopyDistribution(static_cast<Distribution<float>*>(nullptr)), nullptr);
}
