// Effect files through the resource database: what the writer writes reads back into the same
// template and the same bytes, loads are cached, the texture path's backslashes become slashes,
// an empty effect finishes at once, and damaged files are refused whole.
#include "ClientEngine/Particles/ParticleResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Particles/ParticleSystem.h"
#include "Core/IO/QvSerializer.h"
#include "support/ParticleSystemKit.h"

using namespace nsQV;

namespace {

// Where the system record's fields lie in a file whose template is named "Effect": after the
// 192-byte prologue, its marker and the name.
constexpr size_t kModuleCountAt = 192 + 4 + 10;
// 206 + 8 + 4 = 218 is where the first record's type number lies. It is a module's type when the
// effect has modules and an emitter's when it has none, and the damage test uses both.
constexpr size_t kFirstTypeAt = kModuleCountAt + 8 + 4;
// At 234 lies the type of the first module's first distribution. This holds only for a file that
// begins with such a module, so the test checks the value there before changing it.
constexpr size_t kFirstDistriTypeAt = kFirstTypeAt + 4 + 8 + 4;

// Offsets such as 206 and 218 are not multiples of four, so the number is copied bytewise and not
// written through an int pointer.
void PutInt(std::string& bytes, size_t at, int32_t v) { std::memcpy(&bytes[at], &v, sizeof v); }
int32_t GetInt(const std::string& bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, &bytes[at], sizeof v);
  return v;
}

class ParticleResourceTest : public ParticleFolderTest {
 protected:
  // Gives null when the load is refused. The caller gets no reference of its own and must not
  // delete the result.
  ParticleResource* Load(const char* szID) {
    ParticleResource* pResource = nullptr;
    return ResourceDatabase::LoadParticle(szID, pResource) ? pResource : nullptr;
  }
};

TEST_F(ParticleResourceTest, WhatTheWriterWritesReadsBackWholeAndCached) {
  const std::string bytes = EffectFile([](ParticleSystem& ps) { qvtest::FillTwoEmmiters(ps, 12.0f); });
  m_dir.WriteFile("Sparks.prt", bytes);
  ParticleResource* pResource = Load("Sparks.prt");
  ASSERT_NE(pResource, nullptr);
  EXPECT_EQ(pResource->Type(), RT_PARTICLE);
  EXPECT_EQ(pResource->GetResourceID(), TName("Sparks.prt"));
  const ParticleSystem* t = pResource->GetTemplate();
  EXPECT_EQ(t->GetName(), TName("Effect"));
  // Three modules serve both emitters: "Sprites" uses all of them, two at spawn and one at update,
  // and the first is used by the other emitter too.
  ASSERT_EQ(t->GetModuleCount(), 3u);
  ASSERT_EQ(t->GetEmmiterCount(), 2u);
  EXPECT_EQ(t->GetModule(0)->GetRefCount(), 2);  // shared by both emitters
  const ParticleEmmiterBase* e = t->GetEmmiter(TName("Sprites"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_nLoopLimit, 1u);
  EXPECT_EQ(e->m_nMaxParticleLimit, 100u);
  EXPECT_EQ(e->GetSpawnRate()->Max(), 12.0f);
  EXPECT_EQ(e->GetSpawnModules().Num(), 2u);
  EXPECT_EQ(e->GetUpdateModules().Num(), 1u);
  EXPECT_NE(e->GetMaterial(), nullptr);
  EXPECT_EQ(t->GetEmmiter(1u)->m_nScreenAlignType, 2);
  EXPECT_NE(ResourceDatabase::GetTexture("Tex/White.pvr"), nullptr);  // looked up with a slash

  // Writing the loaded template again and comparing all bytes also catches fields that the checks
  // above don't look at.
  QvBinFileWriter writer;
  ASSERT_TRUE(pResource->Serialize(writer));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize()), bytes);

  // With the file gone, a second load can only succeed from the cache.
  std::remove((m_dir / "Sparks.prt").c_str());
  ParticleResource* pCached = nullptr;
  EXPECT_TRUE(ResourceDatabase::LoadParticle("Sparks.prt", pCached));
  EXPECT_EQ(pCached, pResource);
  EXPECT_EQ(pResource->GetRefCount(), 0);  // the cache adds no reference
}

TEST_F(ParticleResourceTest, AnEffectWithoutEmmitersFinishesAtItsFirstUpdate) {
  m_dir.WriteFile("Empty.prt", EffectFile([](ParticleSystem&) {}));
  ParticleResource* pResource = Load("Empty.prt");
  ASSERT_NE(pResource, nullptr);
  // The system holds one reference on its resource from creation until DestroyObject, which the
  // counts of 1 and 0 show.
  ParticleSystem* ps = pResource->CreateParticleSystem();
  EXPECT_EQ(pResource->GetRefCount(), 1);
  EXPECT_EQ(ps->GetParticleResource(), pResource);
  // The system must be playing first, or the stop seen after the update would prove nothing.
  ps->SetPlayState(AS_PLAY, true);
  ps->Update(0.016f);
  EXPECT_EQ(ps->GetPlayState(), AS_STOP);
  DestroyObject(ps);
  EXPECT_EQ(pResource->GetRefCount(), 0);
}

TEST_F(ParticleResourceTest, DamagedFilesAreRefusedAndNothingIsRegistered) {
  const std::string good = EffectFile([](ParticleSystem& ps) { qvtest::FillTwoEmmiters(ps); });
  // These checks on the good file prove the offsets. Without them a change of the format would let
  // the test damage some other field unnoticed.
  ASSERT_EQ(GetInt(good, kModuleCountAt), 3);
  ASSERT_EQ(GetInt(good, kFirstTypeAt), PM_INIT_COLOR);
  ASSERT_EQ(GetInt(good, kFirstDistriTypeAt), DIST_CONSTANT);
  // An effect with one emitter and no module, so that the emitter's type lands at kFirstTypeAt.
  std::string oneSprite = EffectFile([](ParticleSystem& ps) { ps.CreateEmmiter(EMMITER_SPRITE)->Create(); });
  ASSERT_EQ(GetInt(oneSprite, kFirstTypeAt), EMMITER_SPRITE);
  struct {
    const char* szID;
    std::string bytes;
  } cases[] = {
      {"ModuleType.prt", good}, {"DistriType.prt", good}, {"EmmiterType.prt", oneSprite},
      {"Truncated.prt", good.substr(0, good.size() / 2)}, {"Count.prt", good}, {"Prologue.prt", good.substr(0, 100)},
  };
  PutInt(cases[0].bytes, kFirstTypeAt, 25);
  PutInt(cases[1].bytes, kFirstDistriTypeAt, 3);
  PutInt(cases[2].bytes, kFirstTypeAt, 7);
  // The count promises far more modules than the file has bytes for, so the reader must give up
  // and not trust it.
  PutInt(cases[4].bytes, kModuleCountAt, 0x7FFFFFFF);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szID);
    m_dir.WriteFile(c.szID, c.bytes);
    // Capturing anew for each file ties the error line to that file alone.
    testing::internal::CaptureStdout();
    ParticleResource* pResource = nullptr;
    EXPECT_FALSE(ResourceDatabase::LoadParticle(c.szID, pResource));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(strLog.find(std::string("[ClientError] Faild to serialize particle [") + c.szID + "]\n"),
              std::string::npos)
        << strLog;
    EXPECT_EQ(pResource, nullptr);
    // Nothing may stay registered under the name, or a later load would find a half-read effect in
    // the cache.
    EXPECT_EQ(ResourceDatabase::GetParticle(c.szID), nullptr);
  }
}

}  // namespace
