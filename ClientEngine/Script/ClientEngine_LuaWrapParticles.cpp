#include "ClientEngine/Particles/ParticleData.h"
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

void DeclareClientParticleConstants(QvLuaModule& m) {
  m.Constant("EPA_IGNORE", EPA_IGNORE)
      .Constant("EPA_PARTICLE_POSITION_ALWAYS", EPA_PARTICLE_POSITION_ALWAYS)
      .Constant("EPA_EMMITER_POSITION_ON_INIT", EPA_EMMITER_POSITION_ON_INIT)
      .Constant("EPA_PARTICLE_SPEED_ON_INIT", EPA_PARTICLE_SPEED_ON_INIT)
      .Constant("EPA_PARTICLE_ACCELERATION_ON_INIT", EPA_PARTICLE_ACCELERATION_ON_INIT)
      .Constant("EPA_PARTICLE_POSITION_ON_INIT", EPA_PARTICLE_POSITION_ON_INIT)
      .Constant("EPA_IGNORE_SCALE", EPA_IGNORE_SCALE);
}

}  // namespace nsQV
