/*
 * Supplies particle tests with real shaders and a texture, and with emitters in a known state.
 * WriteParticleContent copies shader text from the source tree into a test's folder, and
 * MakeSprites then builds a material that names the texture written there, so the content has to
 * be written first.
 */
#include "ParticleRenderKit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ClientEngine/Particles/ParticleHooks.h"
#include "ParticleTestKit.h"
#include "TextureFiles.h"

namespace qvtest {

using namespace nsQV;

namespace {

std::string SampleShader(const char* szName) {
  // Cuts the source path at its last "/tests/": "/src/qv/tests/support/x.cpp" gives "/src/qv". A
  // file that cannot be opened yields an empty string, not an error.
  std::string strFile = __FILE__;
  std::ifstream in(strFile.substr(0, strFile.rfind("/tests/")) + "/samples/RunGame/Shaders/GLES/" + szName);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void WriteParticleContent(const TempDir& dir) {
  dir.MakeDir("Shaders/GLES/");
  for (const char* szName : {"VertexColor.fsh", "ParticleSprite.vsh", "ParticleTail.vsh"})
    dir.WriteFile(std::string("Shaders/GLES/") + szName, SampleShader(szName));
  dir.MakeDir("Tex/");
  WriteBytes(dir, "Tex/White.pvr", PVRFile({SolidImage(2, 2, {255, 255, 255, 255})}));
}

std::unique_ptr<DeEmmiterSprite> MakeSprites(ParticleEmmiterOwner* pOwner, int n, const char* szBlend) {
  auto e = std::make_unique<DeEmmiterSprite>(pOwner, 0.0f, 100.0f, false, false);
  // A rate of n per second over the single one-second update gives n particles; the limit equals
  // n, and a life of 100 keeps them from expiring meanwhile.
  e->SetSpawnRate(ConstFloat(float(n)));
  e->SetLife(ConstFloat(100.0f));
  e->m_nMaxParticleLimit = uint32_t(n);
  e->Create();
  e->SetPlayState(AS_PLAY);
  e->Update(1.0f);
  EXPECT_EQ(e->GetActiveParticleCount(), n);
  // The emitter takes a reference of its own; the one the creation gave goes.
  QvRefObject* pMaterial = g_ParticleHooks.CreateEmmiterMaterial(EMMITER_SPRITE, szBlend, "Tex\\White.pvr");
  e->SetMaterial(pMaterial);
  if (pMaterial) pMaterial->Release();
  for (int i = 0; i < n; ++i) {
    ParticleData& p = e->GetLiveParticle(i);
    // The previous position is moved as well, so no particle appears to have travelled from its
    // spawn point.
    p.vPosition = p.vPrevPosition = Vec3::ZERO;
  }
  return e;
}

}  // namespace qvtest
