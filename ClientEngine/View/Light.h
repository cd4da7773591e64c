// Lights. The renderer has one light for every view: the last one attached before a frame sets
// the light globals; a point light leaves the direction as it was, and a directional light the
// position.
#pragma once

#include "Core/Math/QvVector.h"

namespace nsQV {

struct LightBase {
  float Intensity = 0.0f;
  ::nsQV::Color Color{0, 0, 0, 0};
};

struct PointLight : LightBase {
  Vec3 Pos{0, 0, 0};
};

struct DirLight : LightBase {
  Vec3 Dir{0, 0, 0};
};

}  // namespace nsQV
