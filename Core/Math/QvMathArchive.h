// Binary forms of the placements and boxes: a QuatTransform as trans, rotate, scale (40 bytes)
// and a QvBounds as its minimum then its maximum (24 bytes; reading recomputes the radius).
#pragma once

#include "Core/Math/QvBounds.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Math/QvTransform.h"

namespace nsQV {

QvSerializer& operator<<(QvSerializer& ar, QuatTransform& t);
QvSerializer& operator<<(QvSerializer& ar, QvBounds& b);

}  // namespace nsQV
