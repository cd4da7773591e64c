// What the emitters ask of the particle pieces built after them. Particle rendering
// (ClientEngine/Particles/ParticleRender.cpp) fills the entry when it is built into the client
// engine; an empty entry is skipped, so emitters run (and are tested) without it.
#pragma once

#include "Core/Base/QvNameTemplate.h"

namespace nsQV {

class QvRefObject;

struct SParticleHooks {
  // The material an emitter record names for a sprite (type 0) or trail (3) emitter: a Shader
  // carrying the creator's reference, which the emitter takes over; null when none can be built.
  QvRefObject* (*CreateEmmiterMaterial)(int nEmmiterType, const TName& blendName,
                                        const TName& texturePath) = nullptr;
};

extern SParticleHooks g_ParticleHooks;

}  // namespace nsQV
