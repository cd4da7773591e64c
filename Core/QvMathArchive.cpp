/*
 * Serializes a transform and a bounds with one operator each, for reading and writing alike.
 */
#include "Core/QvMathArchive.h"

namespace nsQV {

QvSerializer& operator<<(QvSerializer& ar, QuatTransform& t) {
  Quat& q = t.rotate;
  return ar << t.trans << q.x << q.y << q.z << q.w << t.scale;
}

QvSerializer& operator<<(QvSerializer& ar, QvBounds& b) {
  Vec3 min = b.GetMinimum(), max = b.GetMaximum();
  ar << min << max;
  // Only a reader has filled the two copies with new values, so only then are they stored back.
  if (ar.IsReader()) b.SetExtents(min, max);
  return ar;
}

}  // namespace nsQV
