// Particle systems in tests: the object system and the renderer started over a resource folder
// holding the particle shaders and a white texture, effect files written through the engine's
// own writer, and one small effect to write.
#pragma once

#include <functional>
#include <string>

#include "ClientEngine/Particles/ParticleSystem.h"
#include "StartedRenderer.h"

namespace qvtest {

// Fills a template system, as an effect file's reader would.
using EffectFill = std::function<void(nsQV::ParticleSystem&)>;

class ParticleFolderTest : public StartedRendererTest {
 protected:
  void SetUp() override;
  // The manager goes first (Uninitialize, then the instance), then the renderer with the
  // resource database.
  void TearDown() override;

  // The bytes of an effect file of the filled template, and that file written under id.
  static std::string EffectFile(const EffectFill& fill, const char* szName = "Effect");
  void WriteEffect(const std::string& strID, const EffectFill& fill);
};

// Three modules (an initial colour shared by both emitters, an initial size, a colour over
// life) and two emitters: "Sprites" (rate, life, loop limit 1) and "Trail", both drawn with the
// blend named and the texture "Tex\White.pvr".
void FillTwoEmmiters(nsQV::ParticleSystem& ps, float fRate = 20.0f, float fLife = 0.5f,
                     const char* szBlend = "AlphaBlendSrcInvSrc");

}  // namespace qvtest

using qvtest::ParticleFolderTest;
