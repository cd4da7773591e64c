// The effect tool: the sample game's description becomes an effect the engine loads and plays;
// a faulty description writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ClientEngine/Particles/ParticleResource.h"
#include "support/ParticleSystemKit.h"

using namespace nsQV;

namespace {

class PrtGenTest : public ParticleFolderTest {
 protected:
  int Run(const std::string& strIn, const char* szOut) {
    const std::string strCommand = std::string(QV_PRTGEN) + " " + strIn + " " + (m_dir / szOut) + " 2>/dev/null";
    return std::system(strCommand.c_str());
  }
};

TEST_F(PrtGenTest, TheSampleSparksLoadAndPlay) {
  ASSERT_EQ(Run(QV_SAMPLE_SPARKS, "Sparks.prt"), 0);
  testing::internal::CaptureStdout();  // the spark texture is not in this folder
  ParticleResource* pResource = nullptr;
  ASSERT_TRUE(ResourceDatabase::LoadParticle("Sparks.prt", pResource));
  testing::internal::GetCapturedStdout();
  const ParticleSystem* t = pResource->GetTemplate();
  EXPECT_EQ(t->GetName(), TName("Sparks"));
  ASSERT_EQ(t->GetEmmiterCount(), 2u);
  EXPECT_EQ(t->GetModuleCount(), 5u);
  const ParticleEmmiterBase* pSparks = t->GetEmmiter(TName("Sparks"));
  ASSERT_NE(pSparks, nullptr);
  EXPECT_EQ(pSparks->GetSpawnRate()->Max(), 60.0f);
  EXPECT_EQ(pSparks->GetMaxParticles(), 200u);
  EXPECT_EQ(pSparks->GetSpawnModules().Num(), 4u);
  EXPECT_EQ(pSparks->m_BlendName, TName("AlphaBlendSrcOne"));
  EXPECT_EQ(t->GetEmmiter(1u)->GetType(), EMMITER_TRAIL);
  ParticleSystem* ps = pResource->CreateParticleSystem();
  ps->SetPlayState(AS_PLAY, true);
  ps->Update(0.1f);
  EXPECT_GT(ps->GetEmmiter(0u)->GetActiveParticleCount(), 0);
  DestroyObject(ps);
}

TEST_F(PrtGenTest, AFaultyDescriptionWritesNothing) {
  const char* const kFaults[] = {
      "module a Sparkle\n",                                   // unknown module type
      "module a InitColor\nset a Alpha curve 0\n",             // a key without its value
      "rate const 1\n",                                        // outside an emitter
      "emitter sprite S\nuse b\n",                             // no such module
      "emitter sprite S\nlimit 3 4\n",                         // unexpected text
  };
  for (const char* szText : kFaults) {
    SCOPED_TRACE(szText);
    m_dir.WriteFile("in.txt", szText);
    EXPECT_NE(Run(m_dir / "in.txt", "Bad.prt"), 0);
    EXPECT_FALSE(m_dir.Exists("Bad.prt"));
  }
}

}  // namespace
