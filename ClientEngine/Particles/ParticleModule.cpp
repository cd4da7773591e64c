/*
 * Gives every particle module its named distributions, their reading and writing, and creation or
 * copying by type number. A module type describes its inputs with an array of specs, and the base
 * class builds one slot per spec, holding either a float or a Vec3 distribution. Lookup,
 * replacement and serialization all work on those slots. The table at the end turns a type number
 * into the concrete class.
 */
#include "ClientEngine/Particles/ParticleModule.h"

#include <cstring>

#include "Core/Base/QvLog.h"

namespace nsQV {

namespace {

template <class T>
bool ReadDistri(QvSerializer& ar, Distribution<T>*& distri, const QvStringA& name,
                Distribution<T>* (*create)(int, const QvStringA&)) {
  ar.ReadEntryBegin("Distribution");
  int type = 0;
  ar << type;
  // The new distribution is made before the old one is deleted, so an unknown type leaves the
  // caller's pointer as it was. Once the swap is done, a failing Serialize leaves the new one in
  // place.
  Distribution<T>* fresh = create(type, name);
  if (!fresh) {
    WriteLog("ClientError", "Unknown distribution type %d for [%s]", type, name.GetString());
    return false;
  }
  delete distri;
  distri = fresh;
  return distri->Serialize(ar);
}

template <class T>
bool WriteDistri(QvSerializer& ar, Distribution<T>* distri) {
  // Fails before anything is written, as for an emitter whose rate or life was not set yet.
  if (!distri) return false;
  ar.ReadEntryBegin("Distribution");
  int type = distri->m_eDistriType;
  ar << type;
  return distri->Serialize(ar);
}

template <class T>
Distribution<T>* MakeConstant(const char* name, const T& value) {
  auto* distri = new DeDistributionConst<T>(name);
  distri->m_Value = value;
  return distri;
}

}  // namespace

// The specs are kept by pointer, so the array passed in must outlive the module and its copies.
// Only the pointer matching bVec3 is filled, and a float slot takes the x of its default: (5, 0,
// 0) gives 5.
DeParticleModuleBase::DeParticleModuleBase(ParticleModuleType type, ControlParticleType control,
                                           const DeDistriSpec* specs, uint32_t count)
    : m_eModuleType(type), m_eControlType(control), m_nSlots(count) {
  QV_ASSERT(count <= 2);
  for (uint32_t i = 0; i < count; ++i) {
    DistriSlot& slot = m_aSlots[i];
    slot.pSpec = &specs[i];
    if (specs[i].bVec3)
      slot.pVec3 = MakeConstant(specs[i].szName, specs[i].vDefault);
    else
      slot.pFloat = MakeConstant(specs[i].szName, specs[i].vDefault.x);
  }
}

// The reference count starts afresh through QvRefObject() and the id is not copied, since the copy
// has no place in a list yet. CopyDistribution is also called for the unused pointer of each slot.
DeParticleModuleBase::DeParticleModuleBase(const DeParticleModuleBase& src)
    : QvRefObject(),
      m_eModuleType(src.m_eModuleType),
      m_eControlType(src.m_eControlType),
      m_bEnable(src.m_bEnable),
      m_nSlots(src.m_nSlots) {
  for (uint32_t i = 0; i < m_nSlots; ++i) {
    m_aSlots[i].pSpec = src.m_aSlots[i].pSpec;
    m_aSlots[i].pFloat = CopyDistribution(src.m_aSlots[i].pFloat);
    m_aSlots[i].pVec3 = CopyDistribution(src.m_aSlots[i].pVec3);
  }
}

DeParticleModuleBase::~DeParticleModuleBase() {
  for (uint32_t i = 0; i < m_nSlots; ++i) {
    delete m_aSlots[i].pFloat;
    delete m_aSlots[i].pVec3;
  }
}

void DeParticleModuleBase::GetDistriFloatMap(DistriFloatMap& map) {
  // The map gets the address of the slot's pointer, so its user can replace the distribution in
  // place. The keys are labels, whereas Find matches names.
  for (uint32_t i = 0; i < m_nSlots; ++i)
    if (!m_aSlots[i].pSpec->bVec3) map.emplace(m_aSlots[i].pSpec->szLabel, &m_aSlots[i].pFloat);
}

void DeParticleModuleBase::GetDistriVec3Map(DistriVec3Map& map) {
  for (uint32_t i = 0; i < m_nSlots; ++i)
    if (m_aSlots[i].pSpec->bVec3) map.emplace(m_aSlots[i].pSpec->szLabel, &m_aSlots[i].pVec3);
}

bool DeParticleModuleBase::Serialize(QvSerializer& ar) {
  int control = m_eControlType;
  ar << control << m_nID;
  // A control value other than CPT_SPAWN counts as update. This must be settled before an emitter
  // adds the module, as it picks the list.
  m_eControlType = control == CPT_SPAWN ? CPT_SPAWN : CPT_UPDATE;
  for (uint32_t i = 0; i < m_nSlots; ++i) {
    DistriSlot& slot = m_aSlots[i];
    const QvStringA name = slot.pSpec->szName;
    bool ok;
    if (ar.IsReader())
      ok = slot.pSpec->bVec3 ? ReadVec3Distri(ar, slot.pVec3, name) : ReadFloatDistri(ar, slot.pFloat, name);
    else
      ok = slot.pSpec->bVec3 ? WriteVec3Distri(ar, slot.pVec3) : WriteFloatDistri(ar, slot.pFloat);
    if (!ok) return false;
  }
  return true;
}

uint32_t DeParticleModuleBase::Find(const char* name) const {
  uint32_t i = 0;
  while (i < m_nSlots && std::strcmp(m_aSlots[i].pSpec->szName, name) != 0) ++i;
  return i;
}

// Gives null for an unknown name and also for a Vec3 slot, whose float pointer is not filled.
Distribution<float>* DeParticleModuleBase::GetFloatDistri(const char* name) const {
  const uint32_t i = Find(name);
  return i < m_nSlots ? m_aSlots[i].pFloat : nullptr;
}

Distribution<Vec3>* DeParticleModuleBase::GetVec3Distri(const char* name) const {
  const uint32_t i = Find(name);
  return i < m_nSlots ? m_aSlots[i].pVec3 : nullptr;
}

// Takes ownership. The name must be that of a float slot, and distri must not be the object
// already held, which is deleted here.
void DeParticleModuleBase::SetDistri(const char* name, Distribution<float>* distri) {
  const uint32_t i = Find(name);
  QV_ASSERT(i < m_nSlots && !m_aSlots[i].pSpec->bVec3 && distri);
  delete m_aSlots[i].pFloat;
  m_aSlots[i].pFloat = distri;
}

void DeParticleModuleBase::SetDistri(const char* name, Distribution<Vec3>* distri) {
  const uint32_t i = Find(name);
  QV_ASSERT(i < m_nSlots && m_aSlots[i].pSpec->bVec3 && distri);
  delete m_aSlots[i].pVec3;
  m_aSlots[i].pVec3 = distri;
}

bool DeParticleModuleBase::ReadFloatDistri(QvSerializer& ar, Distribution<float>*& distri,
                                           const QvStringA& name) {
  return ReadDistri(ar, distri, name, &CreateFloatDistribution);
}

bool DeParticleModuleBase::ReadVec3Distri(QvSerializer& ar, Distribution<Vec3>*& distri,
                                          const QvStringA& name) {
  return ReadDistri(ar, distri, name, &CreateVec3Distribution);
}

bool DeParticleModuleBase::WriteFloatDistri(QvSerializer& ar, Distribution<float>* distri) {
  return WriteDistri(ar, distri);
}

bool DeParticleModuleBase::WriteVec3Distri(QvSerializer& ar, Distribution<Vec3>* distri) {
  return WriteDistri(ar, distri);
}

namespace {

// The static_cast holds only if src really is an M; CopyParticleModule ensures this by choosing
// the entry from the module's own type.
template <class M>
DeParticleModuleBase* CopyAs(const DeParticleModuleBase* src) {
  return new M(static_cast<const M&>(*src));
}

// Indexed by module type; the fade module (19) is not among them.
struct ModuleKind {
  DeParticleModuleBase* (*create)();
  DeParticleModuleBase* (*copy)(const DeParticleModuleBase*);
};

template <class M>
constexpr ModuleKind Kind() {
  return {[]() -> DeParticleModuleBase* { return new M; }, &CopyAs<M>};
}

// The position in this table is the type number, starting at 0 for DeEM_InitColor. An entry
// inserted in the middle would shift every later type and change what existing type numbers
// create.
constexpr ModuleKind kFileModules[] = {
    Kind<DeEM_InitColor>(),        Kind<DeEM_ColorOverLife>(),     Kind<DeEM_InitSize>(),
    Kind<DeEM_SizeOverLife>(),     Kind<DeEM_InitVelocity>(),      Kind<DeEM_VelocityOverLife>(),
    Kind<DeEM_InitAcceleration>(), Kind<DeEM_AccelerationOverLife>(), Kind<DeEM_InitLocation>(),
    Kind<DeEM_LocationOverLife>(), Kind<DeEM_InitRotateSpeed>(),   Kind<DeEM_RotateSpeedOverLife>(),
    Kind<DeEM_InitRotation>(),     Kind<DeEM_RotationOverLife>(),  Kind<DeEM_SubImage>(),
    Kind<DeEM_UvAnimation>(),      Kind<DeEM_EmmitDegree>(),       Kind<DeEM_EmmitSphere>(),
    Kind<DeEM_Dumpping>(),
};
constexpr int kFileModuleCount = int(sizeof kFileModules / sizeof kFileModules[0]);
// Checks the number of entries, not their order.
static_assert(kFileModuleCount == PM_INNER_ALPHA_FADE, "one kind per file module type");

}  // namespace

// Type numbers 0 to 18 have an entry; any other value, including the fade module's 19, gives null,
// so callers must check the result.
DeParticleModuleBase* CreateParticleModule(int type) {
  if (type < 0 || type >= kFileModuleCount) return nullptr;
  return kFileModules[type].create();
}

DeParticleModuleBase* CopyParticleModule(const DeParticleModuleBase* src) {
  if (!src || src->GetType() < 0 || src->GetType() >= kFileModuleCount) return nullptr;
  return kFileModules[src->GetType()].copy(src);
}

}  // namespace nsQV
