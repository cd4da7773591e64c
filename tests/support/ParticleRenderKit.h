// Drawing particles in tests: the sample game's particle shaders and a white texture written
// into a resource folder, and sprite emitters with a material of those.
#pragma once

#include <memory>

#include "ClientEngine/Particles/DeEmmiters.h"
#include "TempDir.h"

namespace qvtest {

// "Shaders/GLES/" gets the three particle shaders and "Tex/White.pvr" a white 2x2 texture.
void WriteParticleContent(const TempDir& dir);

// A playing sprite emitter with n live particles, all at the origin, drawn with the blend named
// and "Tex\White.pvr".
std::unique_ptr<nsQV::DeEmmiterSprite> MakeSprites(nsQV::ParticleEmmiterOwner* pOwner, int n,
                                                   const char* szBlend = "AlphaBlendSrcInvSrc");

}  // namespace qvtest
