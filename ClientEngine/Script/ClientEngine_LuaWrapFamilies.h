// The QvClientEngine module is declared family by family, one file each, as QvCore is; the
// module's loader calls these entry points in the order of the module.
#pragma once

#include "Core/Script/QvLuaBind.h"

namespace nsQV {

// The particles' parent-affection values, EPA_IGNORE (0) to EPA_IGNORE_SCALE (32).
void DeclareClientParticleConstants(QvLuaModule& m);

}  // namespace nsQV
