/*
 * Turns an effect file into a template system and hands out clones of it. LoadParticle answers
 * from the database first; otherwise it reads the file, fills the template through Serialize and
 * registers the resource only once that has succeeded. CreateParticleSystem clones the template
 * and then attaches this resource to the clone, which rebuilds the clone's emitters from the
 * template.
 */
#include "ClientEngine/Particles/ParticleResource.h"

#include <cstring>

#include "ClientEngine/Particles/ParticleSystem.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

namespace {

// The object header the file starts with: seven ints, a name, an int, then groups of three
// ints, each but two followed by a value. A reader keeps nothing of it.
void SerializePrologue(QvSerializer& ar) {
  int n = 0;
  Vec3 v = Vec3::ZERO;
  Matrix3 m;
  std::memset(static_cast<void*>(&m), 0, sizeof m);
  float f = 0.0f;
  QvStringA name;
  const auto ints = [&](int count) {
    for (int i = 0; i < count; ++i) {
      n = 0;
      ar << n;
    }
  };
  // The 28 ints take 112 of the 192 fixed bytes, the three vectors 36, the matrix 36 and the float
  // 4, which leaves 4 for the length of the name.
  ints(7);
  ar << name;
  ints(1);
  ints(3);
  ar << v;
  ints(3);
  ar << m;
  ints(3);
  ar << f;
  ints(3);
  ints(3);
  ar << v;
  ints(3);
  ar << v;
  ints(2);
}

}  // namespace

ParticleResource::ParticleResource()
    : QvEngineResource(RT_PARTICLE),
      m_pTemplate(static_cast<ParticleSystem*>(CreateObject(ParticleSystem::StaticGetNativeClassName()))) {}

ParticleResource::~ParticleResource() { ParticleResource::OnRelease(); }

bool ParticleResource::Serialize(QvSerializer& ar) {
  if (!m_pTemplate) return false;
  SerializePrologue(ar);
  return m_pTemplate->Serialize(ar) && !ar.IsFailed();
}

ParticleSystem* ParticleResource::CreateParticleSystem() {
  if (!m_pTemplate) return nullptr;
  auto* pClone = static_cast<ParticleSystem*>(m_pTemplate->Clone());
  // Attaching clears the emitters the clone already carries and copies them again, this time
  // together with the template's local bounds.
  if (pClone) pClone->AttachParticleResource(this);
  return pClone;
}

void ParticleResource::OnRelease() {
  if (!m_pTemplate) return;
  DestroyObject(m_pTemplate);
  m_pTemplate = nullptr;
}

ParticleResource* ResourceDatabase::GetParticle(const TName& id) {
  return static_cast<ParticleResource*>(FindResource(id, RT_PARTICLE));
}

bool ResourceDatabase::LoadParticle(const TName& id, ParticleResource*& pParticleRes) {
  if (ParticleResource* pCached = GetParticle(id)) {
    pParticleRes = pCached;
    return true;
  }
  QvBinFileReader reader;
  if (!reader.Load(id.GetString())) {
    WriteLog("ClientError", "Faild to load particle [%s]", id.GetString());
    return false;
  }
  QV_ASSERT(pParticleRes == NULL);
  ParticleResource* pResource = new ParticleResource();
  if (!pResource->Serialize(reader)) {
    WriteLog("ClientError", "Faild to serialize particle [%s]", id.GetString());
    // The half-filled template goes too, through the destructor.
    delete pResource;
    return false;
  }
  RegistResource(id, pResource);
  pParticleRes = pResource;
  return true;
}

}  // namespace nsQV
