// Distributions: the value sources of particle settings, evaluated at a time. A constant, a uniform
// draw between two bounds (rand() % 100 steps, never the upper bound), or a curve of keys whose
// left key's mode picks the segment function. Instantiated for float and Vec3.
#pragma once

#include "Core/Base/QvArray.h"
#include "Core/Base/QvString.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

enum EDistributionType {
  DIST_CONSTANT = 0,
  DIST_CONSTANT_CURVE = 1,
  DIST_UNIFORM = 2,
};

template <class T>
class Distribution {
 public:
  Distribution(EDistributionType type, const QvStringA& name);
  virtual ~Distribution() = default;
  Distribution(const Distribution&) = delete;
  Distribution& operator=(const Distribution&) = delete;

  virtual T Evaluate(float time);
  // Name, type and the three values; a curve also takes the keys of a curve source.
  virtual void CopyFrom(const Distribution* src);
  virtual T Max() const { return m_Max; }
  virtual T Min() const { return m_Min; }
  // The body only: the entry marker and the type are the enclosing record's.
  virtual bool Serialize(QvSerializer& ar) = 0;

  QvStringA m_strName;
  EDistributionType m_eDistriType;
  T m_Max;
  T m_Min;
  T m_Value;
};

template <class T>
class DeDistributionConst : public Distribution<T> {
 public:
  explicit DeDistributionConst(const QvStringA& name) : Distribution<T>(DIST_CONSTANT, name) {}
  // A float constant also becomes its own Max and Min, so a constant rate and life size a pool.
  bool Serialize(QvSerializer& ar) override;
};

template <class T>
class DeDistributionUniform : public Distribution<T> {
 public:
  explicit DeDistributionUniform(const QvStringA& name) : Distribution<T>(DIST_UNIFORM, name) {}
  // Min + (Max - Min) * (rand() % 100) * 0.01, one rand() per component; kept in m_Value.
  T Evaluate(float time) override;
  bool Serialize(QvSerializer& ar) override;  // min, then max
};

template <class T>
class DeDistributionConstCurve;

// One key of a curve. The segment function is bound from the mode; an unknown mode is linear but
// keeps the value it was read with.
template <class T>
struct DistControlPoint {
  typedef T (DistControlPoint::*SegmentEval)(float x, const DistControlPoint& next) const;

  int m_nMode = 0;
  SegmentEval m_pfnEval = &DistControlPoint::LinearEval;
  float m_fIn = 0.0f;
  T m_Out = T();
  T m_ArriveTangent = T();
  T m_LeaveTangent = T();

  void SetMode(int mode);
  T Interpolate(float x, const DistControlPoint& next) const { return (this->*m_pfnEval)(x, next); }

  T LinearEval(float x, const DistControlPoint& next) const;
  // Cubic Hermite with the tangents as they are (not scaled by the segment length).
  T CurveEval(float x, const DistControlPoint& next) const;
  T CurveBreakEval(float x, const DistControlPoint& next) const { return CurveEval(x, next); }
  T ConstantEval(float, const DistControlPoint&) const { return m_Out; }
};

// Transfers time, value, arrive and leave tangents and mode; the marker before it is the curve's.
template <class T>
QvSerializer& operator<<(QvSerializer& ar, DistControlPoint<T>& key);

template <class T>
class DeDistributionConstCurve : public Distribution<T> {
 public:
  explicit DeDistributionConstCurve(const QvStringA& name)
      : Distribution<T>(DIST_CONSTANT_CURVE, name) {}

  // Keys are expected in ascending time and never sorted. Past either end the end segment is
  // used: linear and Hermite hold their end values, a constant segment its left key's.
  T Evaluate(float x) override;
  void CopyFrom(const Distribution<T>* src) override;
  T Max() const override;  // float: the largest key value; Vec3: the field
  T Min() const override;
  // A key count that the bytes left cannot hold fails the read.
  bool Serialize(QvSerializer& ar) override;

  DistControlPoint<T>& AddKey(float time, const T& value, int mode = 0);

  QvTArray<DistControlPoint<T>> m_vKeys;
};

typedef DeDistributionConst<float> DeDistributionConstFloat;
typedef DeDistributionConst<Vec3> DeDistributionConstVec3;
typedef DeDistributionUniform<float> DeDistributionUniformFloat;
typedef DeDistributionUniform<Vec3> DeDistributionUniformVec3;
typedef DeDistributionConstCurve<float> DeDistributionConstCurveFloat;
typedef DeDistributionConstCurve<Vec3> DeDistributionConstCurveVec3;

// A new distribution of the type with every value 0, owned by the caller; null for a type other
// than constant, curve or uniform.
Distribution<float>* CreateFloatDistribution(int type, const QvStringA& name);
Distribution<Vec3>* CreateVec3Distribution(int type, const QvStringA& name);

// A new distribution of src's type filled by CopyFrom; null for a null src.
Distribution<float>* CopyDistribution(const Distribution<float>* src);
Distribution<Vec3>* CopyDistribution(const Distribution<Vec3>* src);

template <>
bool DeDistributionConst<float>::Serialize(QvSerializer& ar);
template <>
bool DeDistributionConst<Vec3>::Serialize(QvSerializer& ar);
template <>
float DeDistributionUniform<float>::Evaluate(float time);
template <>
Vec3 DeDistributionUniform<Vec3>::Evaluate(float time);
template <>
float DeDistributionConstCurve<float>::Max() const;
template <>
float DeDistributionConstCurve<float>::Min() const;
template <>
Vec3 DeDistributionConstCurve<Vec3>::Max() const;
template <>
Vec3 DeDistributionConstCurve<Vec3>::Min() const;

extern template class Distribution<float>;
extern template class Distribution<Vec3>;
extern template class DeDistributionConst<float>;
extern template class DeDistributionConst<Vec3>;
extern template class DeDistributionUniform<float>;
extern template class DeDistributionUniform<Vec3>;
extern template struct DistControlPoint<float>;
extern template struct DistControlPoint<Vec3>;
extern template class DeDistributionConstCurve<float>;
extern template class DeDistributionConstCurve<Vec3>;

}  // namespace nsQV
