/*
 * Supplies particle settings with values that are fixed, drawn at random on each evaluation, or
 * interpolated along a curve of keys. Create turns a type number into an object, and Copy builds
 * on it and then lets CopyFrom fill the result. A curve finds the segment around the time and
 * calls the function bound in its left key, which SetMode keeps in step with the mode. Reading a
 * key goes through SetMode as well, so a loaded curve is ready to evaluate.
 */
#include "ClientEngine/Particles/Distribution.h"

#include <cstdlib>

namespace nsQV {

namespace {

// With bounds 2 and 4 the results run from 2.00 to 3.98 in steps of 0.02. The draws come from the
// C library's shared rand() sequence.
float Uniform(float min, float max) { return (max - min) * float(std::rand() % 100) * 0.01f + min; }

// The Hermite segment, one component.
float Hermite(float p0, float p1, float m0, float m1, float s) {
  // d and e are the square and cubic coefficients, chosen so that s = 0 gives p0 and s = 1 gives
  // p1. From 0 to 10 with flat tangents d is 30 and e is -20, so s = 0.5 gives 0.25 * (30 - 10) =
  // 5.
  const float d = -3.0f * p0 + 3.0f * p1 - 2.0f * m0 - m1;
  const float e = 2.0f * p0 - 2.0f * p1 + m0 + m1;
  return p0 + s * (m0 + s * (d + s * e));
}

Vec3 Hermite(const Vec3& p0, const Vec3& p1, const Vec3& m0, const Vec3& m1, float s) {
  return {Hermite(p0.x, p1.x, m0.x, m1.x, s), Hermite(p0.y, p1.y, m0.y, m1.y, s),
          Hermite(p0.z, p1.z, m0.z, m1.z, s)};
}

// Bytes of one key on the wire: marker, time, three values, mode.
template <class T>
constexpr uint32_t kKeyBytes = 4 + 4 + 3 * sizeof(T) + 4;

template <class T>
Distribution<T>* Create(int type, const QvStringA& name) {
  switch (type) {
    case DIST_CONSTANT:
      return new DeDistributionConst<T>(name);
    case DIST_CONSTANT_CURVE:
      return new DeDistributionConstCurve<T>(name);
    case DIST_UNIFORM:
      return new DeDistributionUniform<T>(name);
    default:
      return nullptr;
  }
}

template <class T>
Distribution<T>* Copy(const Distribution<T>* src) {
  if (!src) return nullptr;
  // The class is picked from the type field, so that field must match the source's real class; a
  // value outside the three types gives null.
  Distribution<T>* copy = Create<T>(src->m_eDistriType, src->m_strName);
  if (copy) copy->CopyFrom(src);
  return copy;
}

}  // namespace

template <class T>
Distribution<T>::Distribution(EDistributionType type, const QvStringA& name)
    : m_strName(name), m_eDistriType(type), m_Max(T()), m_Min(T()), m_Value(T()) {}

template <class T>
T Distribution<T>::Evaluate(float) {
  return m_Value;
}

template <class T>
void Distribution<T>::CopyFrom(const Distribution* src) {
  m_strName = src->m_strName;
  m_eDistriType = src->m_eDistriType;
  m_Max = src->m_Max;
  m_Min = src->m_Min;
  m_Value = src->m_Value;
}

template <>
bool DeDistributionConst<float>::Serialize(QvSerializer& ar) {
  ar << m_Value;
  m_Max = m_Min = m_Value;
  return true;
}

// Unlike the float version this leaves m_Max and m_Min as they were, so they do not follow the
// value read.
template <>
bool DeDistributionConst<Vec3>::Serialize(QvSerializer& ar) {
  ar << m_Value;
  return true;
}

template <>
float DeDistributionUniform<float>::Evaluate(float) {
  return m_Value = Uniform(m_Min, m_Max);
}

template <>
Vec3 DeDistributionUniform<Vec3>::Evaluate(float) {
  m_Value.x = Uniform(m_Min.x, m_Max.x);
  m_Value.y = Uniform(m_Min.y, m_Max.y);
  m_Value.z = Uniform(m_Min.z, m_Max.z);
  return m_Value;
}

template <class T>
bool DeDistributionUniform<T>::Serialize(QvSerializer& ar) {
  ar << this->m_Min << this->m_Max;
  return true;
}

template <class T>
void DistControlPoint<T>::SetMode(int mode) {
  // Change the mode through here: writing m_nMode alone leaves the old segment function bound.
  m_nMode = mode;
  switch (mode) {
    case 1:
      m_pfnEval = &DistControlPoint::CurveEval;
      break;
    case 2:
      m_pfnEval = &DistControlPoint::ConstantEval;
      break;
    case 3:
      m_pfnEval = &DistControlPoint::CurveBreakEval;
      break;
    default:
      m_pfnEval = &DistControlPoint::LinearEval;
      break;
  }
}

template <class T>
T DistControlPoint<T>::LinearEval(float x, const DistControlPoint& next) const {
  return Lerp(m_Out, next.m_Out, (x - m_fIn) / (next.m_fIn - m_fIn));
}

template <class T>
T DistControlPoint<T>::CurveEval(float x, const DistControlPoint& next) const {
  float s = (x - m_fIn) / (next.m_fIn - m_fIn);
  // The negated test below also catches NaN, which a plain s < 0 would let through to the
  // polynomial. Two keys at the same time can make s infinite, and that is clamped to one end as
  // well.
  if (s > 1.0f)
    s = 1.0f;
  else if (!(s >= 0.0f))
    s = 0.0f;
  return Hermite(m_Out, next.m_Out, m_LeaveTangent, next.m_ArriveTangent, s);
}

template <class T>
QvSerializer& operator<<(QvSerializer& ar, DistControlPoint<T>& key) {
  // The mode passes through a local so that SetMode can bind the function after a read; on a write
  // it just binds the same one again.
  int mode = key.m_nMode;
  ar << key.m_fIn << key.m_Out << key.m_ArriveTangent << key.m_LeaveTangent << mode;
  key.SetMode(mode);
  return ar;
}

template <class T>
T DeDistributionConstCurve<T>::Evaluate(float x) {
  const uint32_t n = m_vKeys.Num();
  if (n == 0) return T();
  const DistControlPoint<T>* keys = m_vKeys.Data();
  if (n == 1) return keys[0].m_Out;
  // Written as "not less" so that a NaN time finds the first key.
  uint32_t i = 0;
  while (i < n && keys[i].m_fIn < x) ++i;
  if (i == n) i = n - 1;
  // A time on a key returns that key's own value. Without this a constant segment would still give
  // its left key's value at the moment the next key begins. Where two keys share a time, the first
  // one wins there.
  if (std::fabs(double(keys[i].m_fIn) - double(x)) <= double(kEpsilonF)) return keys[i].m_Out;
  // The segment runs from key j - 1 to key j. With keys at 0, 1 and 3, time 2 stops at i = 2 and
  // uses keys 1 and 2 at fraction 0.5; time -1 stops at i = 0 and is raised to the first segment;
  // time 5 was pulled back to i = 2, the last one.
  const uint32_t j = i > 1 ? i : 1;
  return keys[j - 1].Interpolate(x, keys[j]);
}

template <class T>
void DeDistributionConstCurve<T>::CopyFrom(const Distribution<T>* src) {
  Distribution<T>::CopyFrom(src);
  // The keys go before src is read, so src must not be this curve. A source that is not a curve
  // leaves the list empty.
  m_vKeys.Empty(m_vKeys.m_uMaxNum);
  const auto* curve = dynamic_cast<const DeDistributionConstCurve*>(src);
  if (!curve) return;
  for (const DistControlPoint<T>& key : curve->m_vKeys) {
    DistControlPoint<T>& own = m_vKeys.AddItem(key);
    own.SetMode(key.m_nMode);
  }
}

template <>
float DeDistributionConstCurve<float>::Max() const {
  if (m_vKeys.Num() == 0) return 0.0f;
  // Starting from the first key rather than 0 lets an all-negative curve report its true largest
  // key. Only key values count: a Hermite segment between two zeros with leave tangent 4 and
  // arrive tangent 0 reaches 0.5 halfway, above this result.
  float v = m_vKeys[0].m_Out;
  for (const DistControlPoint<float>& key : m_vKeys)
    if (key.m_Out > v) v = key.m_Out;
  return v;
}

template <>
float DeDistributionConstCurve<float>::Min() const {
  if (m_vKeys.Num() == 0) return 0.0f;
  float v = m_vKeys[0].m_Out;
  for (const DistControlPoint<float>& key : m_vKeys)
    if (key.m_Out < v) v = key.m_Out;
  return v;
}

template <>
Vec3 DeDistributionConstCurve<Vec3>::Max() const {
  return m_Max;
}

template <>
Vec3 DeDistributionConstCurve<Vec3>::Min() const {
  return m_Min;
}

template <class T>
bool DeDistributionConstCurve<T>::Serialize(QvSerializer& ar) {
  uint32_t n = m_vKeys.Num();
  // A float key takes 24 bytes here. The count is checked before the array is sized from it.
  if (!ar.SerializeCount(n, kKeyBytes<T>)) return false;
  if (ar.IsReader()) {
    m_vKeys.Empty(n);
    // Default keys are added first so that one loop below serves both reading and writing.
    for (uint32_t i = 0; i < n; ++i) m_vKeys.AddItem(DistControlPoint<T>());
  }
  for (DistControlPoint<T>& key : m_vKeys) {
    ar.ReadEntryBegin("Key");
    ar << key;
  }
  return true;
}

template <class T>
DistControlPoint<T>& DeDistributionConstCurve<T>::AddKey(float time, const T& value, int mode) {
  // The key is appended, so callers add in ascending time. Tangents stay 0 until set through the
  // returned reference, which should not be kept across another AddKey because the array may move
  // as it grows.
  DistControlPoint<T>& key = m_vKeys.AddItem(DistControlPoint<T>());
  key.m_fIn = time;
  key.m_Out = value;
  key.SetMode(mode);
  return key;
}

Distribution<float>* CreateFloatDistribution(int type, const QvStringA& name) {
  return Create<float>(type, name);
}

Distribution<Vec3>* CreateVec3Distribution(int type, const QvStringA& name) {
  return Create<Vec3>(type, name);
}

Distribution<float>* CopyDistribution(const Distribution<float>* src) { return Copy(src); }

Distribution<Vec3>* CopyDistribution(const Distribution<Vec3>* src) { return Copy(src); }

// The header declares these extern, so other files link against the bodies made here; a further
// value type needs its lines in both places.
template class Distribution<float>;
template class Distribution<Vec3>;
template class DeDistributionConst<float>;
template class DeDistributionConst<Vec3>;
template class DeDistributionUniform<float>;
template class DeDistributionUniform<Vec3>;
template struct DistControlPoint<float>;
template struct DistControlPoint<Vec3>;
template class DeDistributionConstCurve<float>;
template class DeDistributionConstCurve<Vec3>;
template QvSerializer& operator<<(QvSerializer&, DistControlPoint<float>&);
template QvSerializer& operator<<(QvSerializer&, DistControlPoint<Vec3>&);

}  // namespace nsQV
