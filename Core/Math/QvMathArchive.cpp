/*
 * One operator serves both directions, so the field order is fixed; a box passes through locals
 * and SetExtents.
 */
#include "Core/Math/QvMathArchive.h"

namespace nsQV {

QvSerializer& operator<<(QvSerializer& ar, QuatTransform& t) {
  return ar << t.trans << t.rotate << t.scale;
}

QvSerializer& operator<<(QvSerializer& ar, QvBounds& b) {
  Vec3 min = b.GetMinimum(), max = b.GetMaximum();
  ar << min << max;
  if (ar.IsReader()) b.SetExtents(min, max);
  return ar;
}

}  // namespace nsQV
