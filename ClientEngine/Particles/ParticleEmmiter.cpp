/*
 * Runs an emitter from pool allocation to the end of its last loop. Settings and distributions fix
 * the capacity, Create allocates it, and each Update advances the loop clock, ages particles,
 * spawns new ones and then runs the update modules. The first m_nActiveParticleCount entries of
 * m_pIndices name the live records, so ageing and spawning only move that boundary. Modules are
 * counted references that go back to the owner when the last is dropped, while distributions
 * belong to one emitter.
 */
#include "ClientEngine/Particles/ParticleEmmiter.h"

#include <cmath>
#include <cstdlib>

#include "ClientEngine/Particles/ParticleHooks.h"
#include "ClientEngine/Particles/ParticleModule.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

SParticleHooks g_ParticleHooks;

namespace {

Distribution<float>* ConstantOne(const char* name) {
  Distribution<float>* distri = CreateFloatDistribution(DIST_CONSTANT, name);
  distri->m_Value = 1.0f;
  return distri;
}

}  // namespace

ParticleEmmiterBase::ParticleEmmiterBase(ParticleEmmiterOwner* system, float minDuration,
                                         float maxDuration, bool randomDuration,
                                         bool randomDurationPerLoop)
    : m_EmmiterName("ParticleEmmiter"),
      m_fMaxDuration(maxDuration),
      m_fMinDuration(minDuration),
      m_bRandomDuration(randomDuration),
      m_bRandomDurationPerLoop(randomDurationPerLoop),
      m_pSystem(system) {
  QV_ASSERT(system != nullptr);
}

ParticleEmmiterBase::ParticleEmmiterBase(const ParticleEmmiterBase& src)
    : m_fLod(src.m_fLod),
      m_bVisible(src.m_bVisible),
      m_nParentAffection(src.m_nParentAffection),
      m_nMaxPlayNum(src.m_nMaxPlayNum),
      m_eTopology(src.m_eTopology),
      m_nPickColor(src.m_nPickColor),
      m_pSpawnRate(CopyDistribution(src.m_pSpawnRate)),
      m_pLife(CopyDistribution(src.m_pLife)) {
  TakeSettings(src);
  // TakeSettings has to run first because it sets m_pSystem. CreateModule may give null, which
  // AddModule skips.
  for (DeParticleModuleBase* module : src.m_vSpawnModules) AddModule(m_pSystem->CreateModule(module));
  for (DeParticleModuleBase* module : src.m_vUpdateModules) AddModule(m_pSystem->CreateModule(module));
  SetMaterial(src.m_pMaterial);
}

ParticleEmmiterBase::~ParticleEmmiterBase() {
  ParticleEmmiterBase::Destroy();
  delete m_pLife;
  delete m_pSpawnRate;
  ReleaseModules(m_vSpawnModules);
  ReleaseModules(m_vUpdateModules);
  SetMaterial(nullptr);
}

void ParticleEmmiterBase::ReleaseModules(QvTArray<DeParticleModuleBase*>& modules) {
  for (DeParticleModuleBase* module : modules) {
    module->Release();
    if (module->GetRefCount() < 1) m_pSystem->DestroyModule(module);
  }
  modules.Empty();
}

// Visibility, parent affection, play number, LOD, topology and pick colour are left out: the copy
// constructor takes them itself, while Share keeps the target's own values.
void ParticleEmmiterBase::TakeSettings(const ParticleEmmiterBase& src) {
  m_EmmiterName = src.m_EmmiterName;
  m_eEmmiterType = src.m_eEmmiterType;
  m_nScreenAlignType = src.m_nScreenAlignType;
  m_pSystem = src.m_pSystem;
  m_nMaxParticleLimit = src.m_nMaxParticleLimit;
  m_fMaxDuration = src.m_fMaxDuration;
  m_fMinDuration = src.m_fMinDuration;
  m_bRandomDuration = src.m_bRandomDuration;
  m_bRandomDurationPerLoop = src.m_bRandomDurationPerLoop;
  m_nLoopLimit = src.m_nLoopLimit;
  m_fDelay = src.m_fDelay;
  m_bDelayFirstLoopOnly = src.m_bDelayFirstLoopOnly;
  m_ePlayState = src.m_ePlayState;
  m_BlendName = src.m_BlendName;
  m_TexturePath = src.m_TexturePath;
}

// The modules are shared, so a change to one shows in both emitters; the distributions are copied
// because each emitter deletes its own. The pool stays empty until the next Create or Reset.
void ParticleEmmiterBase::Share(const ParticleEmmiterBase* src) {
  TakeSettings(*src);
  Destroy();
  m_fLoopTime = m_fSpawnTime = m_fSpawnAccumulator = 0.0f;
  SetSpawnRate(CopyDistribution(src->m_pSpawnRate));
  SetLife(CopyDistribution(src->m_pLife));
  for (DeParticleModuleBase* module : src->m_vSpawnModules) AddModule(module);
  for (DeParticleModuleBase* module : src->m_vUpdateModules) AddModule(module);
  SetMaterial(src->m_pMaterial);
}

// Both distributions must be set. Rate max 1, life max 1 and the default play number 5 want 6
// records; rate max 10 with life max 2 wants 101, which the default limit cuts to 10.
uint64_t ParticleEmmiterBase::WantedCapacity() const {
  const float product = m_pSpawnRate->Max() * m_pLife->Max() * float(m_nMaxPlayNum);
  const double wanted = double(product) + 1.0;
  // Written so that NaN and negative products give an empty pool and the conversion stays
  // defined for any product.
  uint64_t capacity = 0;
  if (wanted >= 1.0) capacity = wanted >= 4294967296.0 ? UINT32_MAX : uint64_t(wanted);
  return capacity < m_nMaxParticleLimit ? capacity : m_nMaxParticleLimit;
}

uint32_t ParticleEmmiterBase::ComputeCapacity() const {
  const uint64_t wanted = WantedCapacity();
  return wanted < kMaxEmmiterCapacity ? uint32_t(wanted) : kMaxEmmiterCapacity;
}

float ParticleEmmiterBase::DrawDuration(bool perLoop) const {
  const float range = m_fMaxDuration - m_fMinDuration;
  if (perLoop) return m_fMinDuration + range * float(std::rand() % 100) * 0.01f;
  return float(m_fMinDuration + double(range * float(std::rand() % 100)) / 100.0);
}

// Callers zero m_nActiveParticleCount first, because new arrays carry nothing over. A kept pool
// also keeps its permutation, as any order is a valid start with no particle live.
void ParticleEmmiterBase::AllocatePool(bool always) {
  const uint32_t capacity = ComputeCapacity();
  if (!always && capacity == m_nMaxParticles) return;
  if (WantedCapacity() > kMaxEmmiterCapacity)
    WriteLog("ClientError", "Emmiter [%s] asks for more than %u particles", m_EmmiterName.GetString(),
             kMaxEmmiterCapacity);
  m_nMaxParticles = capacity;
  m_pParticles.reset(capacity ? new ParticleData[capacity] : nullptr);
  m_pIndices.reset(capacity ? new uint16_t[capacity] : nullptr);
  for (uint32_t i = 0; i < capacity; ++i) m_pIndices[i] = uint16_t(i);
}

void ParticleEmmiterBase::Create() {
  Destroy();
  if (!m_pSpawnRate) m_pSpawnRate = ConstantOne("SpawnRate");
  if (!m_pLife) m_pLife = ConstantOne("Life");
  m_fDuration = m_bRandomDuration ? DrawDuration(false) : m_fMaxDuration;
  AllocatePool(true);
}

void ParticleEmmiterBase::Destroy() {
  m_pParticles.reset();
  m_pIndices.reset();
  m_nMaxParticles = 0;
  m_nActiveParticleCount = 0;
  m_fTotalTime = 0.0f;
}

void ParticleEmmiterBase::Reset() {
  m_fTotalTime = 0.0f;
  m_nActiveParticleCount = 0;
  m_fDuration = m_bRandomDuration ? DrawDuration(false) : m_fMaxDuration;
  m_nLoops = 0;
  m_bSpawnEnabled = true;
  m_fLoopTime = 0.0f;
  m_fSpawnAccumulator = 0.0f;
  if (m_pSpawnRate && m_pLife) AllocatePool(false);
}

// Does not look at m_ePlayState, so the caller decides whether a stopped emitter is ticked. Ageing
// frees records before spawning claims them, and the update modules run last, when particles born
// in this tick are already live.
void ParticleEmmiterBase::Update(float dt) {
  CalculateCurrentLod();
  m_fTotalTime += dt;
  m_fLoopTime += dt;

  const float delay = m_bDelayFirstLoopOnly && m_nLoops > 0 ? 0.0f : m_fDelay;
  bool spawning = false;
  if (m_fLoopTime >= delay) {
    spawning = true;
    if (m_fLoopTime > delay + m_fDuration) {
      // The excess is dropped: the next loop starts at 0.
      m_fLoopTime = 0.0f;
      ++m_nLoops;
      // Independent of m_bRandomDuration: with this flag alone the first loop lasts m_fMaxDuration
      // and only later ones are drawn.
      if (m_bRandomDurationPerLoop) m_fDuration = DrawDuration(true);
    }
    // Past the limit nothing spawns, but the emitter runs on until no particle is live. The count
    // is tested before this tick's ageing, so the stop comes at the earliest one Update after the
    // last death.
    if (m_nLoopLimit != 0 && m_nLoops >= m_nLoopLimit) {
      spawning = false;
      if (m_nActiveParticleCount == 0) {
        m_ePlayState = AS_STOP;
        Reset();
      }
    }
  }
  m_fSpawnTime = m_fLoopTime - delay;

  // Ageing, last to first: a dead entry swaps with the last live one, already visited.
  for (int i = m_nActiveParticleCount - 1; i >= 0; --i) {
    const uint16_t index = m_pIndices[i];
    ParticleData& p = m_pParticles[index];
    p.vPrevPosition = p.vPosition;
    p.fLife -= dt;
    if (p.fLife <= 0.0f) {
      // With live entries 4, 7, 2, a death at position 0 makes the count 2 and the order 2, 7, 4;
      // record 4 is now the first one that spawning will take.
      --m_nActiveParticleCount;
      m_pIndices[i] = m_pIndices[m_nActiveParticleCount];
      m_pIndices[m_nActiveParticleCount] = index;
      OnParticlePerish(index);
    }
  }

  const float life0 = m_pLife ? m_pLife->Evaluate(m_fSpawnTime) : 0.0f;
  float rate = 0.0f;
  if (m_bSpawnEnabled && spawning && m_pSpawnRate) {
    rate = m_pSpawnRate->Evaluate(m_fSpawnTime);
    if (rate * life0 > 1.0f) rate *= m_fLod;
    m_fSpawnAccumulator += rate * dt;
  }

  if (m_fSpawnAccumulator > 0.0f) {
    // n = trunc(accumulator) + 1, taken whole from the accumulator; the count is compared as a
    // float first so that a huge debt cannot overflow the conversion.
    const float whole = std::floor(m_fSpawnAccumulator);
    // An accumulator of 2.25 spawns 3 particles and leaves -0.75, a debt to be worked off before
    // the next spawn. Starting from 0, the first positive amount spawns at once.
    m_fSpawnAccumulator = (m_fSpawnAccumulator - whole) - 1.0f;
    const uint32_t n = whole + 1.0f >= float(m_nMaxParticles) ? m_nMaxParticles : uint32_t(whole) + 1;
    const uint32_t first = uint32_t(m_nActiveParticleCount);
    uint32_t live = first + n;
    if (live > m_nMaxParticles) live = m_nMaxParticles;
    if (live > m_nMaxParticleLimit) live = m_nMaxParticleLimit;
    m_nActiveParticleCount = int(live);
    // The remainder over the rate is how long ago the spawn fell due: 0.25 left at rate 10 takes
    // 0.025 off the life. The whole batch shares this value, and a rate of 0 skips the division.
    const float life = rate > 0.0f ? life0 - (m_fSpawnAccumulator + 1.0f) / rate : life0;
    for (uint32_t i = first; i < live; ++i) {
      const uint16_t index = m_pIndices[i];
      OnParticleSpawn(index);
      ParticleData& p = m_pParticles[index];
      p.Reset();
      p.fTotalLife = life0;
      p.fLife = life;
      InitParticle(index, p);
    }
  }

  for (DeParticleModuleBase* module : m_vUpdateModules)
    if (module->IsEnable()) module->Update(this, dt);
}

// One path serves both directions, so the order of the calls is the record's layout. The owner's
// module list must be in place before a read. A read that gives false keeps the fields already
// changed and may not reach Create.
bool ParticleEmmiterBase::Serialize(QvSerializer& ar) {
  ar << m_EmmiterName << m_nScreenAlignType << m_nMaxParticleLimit << m_fMaxDuration << m_fMinDuration
     << m_bRandomDuration << m_bRandomDurationPerLoop << m_nLoopLimit << m_fDelay << m_bDelayFirstLoopOnly;
  const bool reading = ar.IsReader();
  if (reading ? !DeParticleModuleBase::ReadFloatDistri(ar, m_pSpawnRate, "SpawnRate") ||
                    !DeParticleModuleBase::ReadFloatDistri(ar, m_pLife, "Life")
              : !DeParticleModuleBase::WriteFloatDistri(ar, m_pSpawnRate) ||
                    !DeParticleModuleBase::WriteFloatDistri(ar, m_pLife))
    return false;

  // Spawn references are an ID then a marker, update references a marker then an ID.
  ar.ReadEntryBegin("Modules");
  QvTArray<DeParticleModuleBase*> spawn, update;
  if (!reading) {
    spawn = ReferableModules(m_vSpawnModules);
    update = ReferableModules(m_vUpdateModules);
  }
  uint32_t count = spawn.Num();
  if (!ar.SerializeCount(count, 8)) return false;
  ar.ReadEntryBegin("SpawnModules");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = reading ? 0 : spawn[i]->GetID();
    ar << id;
    ar.ReadEntryBegin("SpawnModule");
    // AddModule skips the null of an id out of range and files the module by its own control type,
    // not by the list being read.
    if (reading) AddModule(m_pSystem->GetModule(id));
  }
  count = update.Num();
  if (!ar.SerializeCount(count, 8)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = reading ? 0 : update[i]->GetID();
    ar.ReadEntryBegin("UpdateModule");
    ar << id;
    if (reading) AddModule(m_pSystem->GetModule(id));
  }

  QvStringA unused;  // a name no reader keeps
  ar << unused << m_BlendName << m_TexturePath;
  if (!reading) return true;
  // The record does not carry m_eEmmiterType, so it must be set before reading for a material to
  // be made.
  if ((m_eEmmiterType == EMMITER_SPRITE || m_eEmmiterType == EMMITER_TRAIL) &&
      g_ParticleHooks.CreateEmmiterMaterial) {
    QvRefObject* material = g_ParticleHooks.CreateEmmiterMaterial(m_eEmmiterType, m_BlendName, m_TexturePath);
    // The hook's reference is taken over as it is; going through SetMaterial would add a second
    // one.
    if (m_pMaterial) m_pMaterial->Release();
    m_pMaterial = material;
  }
  Create();
  return !ar.IsFailed();
}

QvTArray<DeParticleModuleBase*> ParticleEmmiterBase::ReferableModules(
    const QvTArray<DeParticleModuleBase*>& modules) const {
  // The owner's own fade module, for one, is in no list a file can refer to.
  QvTArray<DeParticleModuleBase*> referable;
  // The lookup must return this very module: an unlisted one with id 0 would otherwise be written
  // as a reference to whatever sits at position 0.
  for (DeParticleModuleBase* module : modules)
    if (m_pSystem->GetModule(module->GetID()) == module) referable.AddItem(module);
  return referable;
}

void ParticleEmmiterBase::InitParticle(uint32_t index, ParticleData& particle) {
  for (DeParticleModuleBase* module : m_vSpawnModules)
    if (module->IsEnable()) module->Spawn(particle, m_fSpawnTime);
  OnInitParticle(index, particle);
}

void ParticleEmmiterBase::AddModule(DeParticleModuleBase* module) {
  if (!module) return;
  module->AddRef();
  if (module->GetControlType() == CPT_SPAWN)
    m_vSpawnModules.AddItem(module);
  else
    m_vUpdateModules.AddItem(module);
}

void ParticleEmmiterBase::DelModule(DeParticleModuleBase* module) {
  if (!module) return;
  // The control type must be the same as when the module was added, or the other list is searched
  // and the call does nothing.
  QvTArray<DeParticleModuleBase*>& list =
      module->GetControlType() == CPT_SPAWN ? m_vSpawnModules : m_vUpdateModules;
  if (!list.Contains(module)) return;
  QV_ASSERT(module->GetRefCount() != 0);
  list.RemoveItem(module);
  module->Release();
  if (module->GetRefCount() < 1) m_pSystem->DestroyModule(module);
}

void ParticleEmmiterBase::SetPlayState(EPlayState state) {
  m_ePlayState = state;
  if (state == AS_STOP) Reset();
}

void ParticleEmmiterBase::ForcePlay() {
  m_bSpawnEnabled = true;
  m_fLoopTime = 0.0f;
  m_fSpawnAccumulator = 0.0f;
  m_nLoops = 0;
  m_ePlayState = AS_PLAY;
}

void ParticleEmmiterBase::SetMaxPlayNum(uint32_t n) {
  m_nMaxPlayNum = n;
  Reset();
}

void ParticleEmmiterBase::SetVisible(bool visible) {
  m_bVisible = visible;
  OnVisible();
}

void ParticleEmmiterBase::SetMaterial(QvRefObject* material) {
  if (material == m_pMaterial) return;
  if (material) material->AddRef();
  if (m_pMaterial) m_pMaterial->Release();
  m_pMaterial = material;
}

// Takes ownership. The same-pointer test keeps the held object from being deleted and then stored
// again. The pool keeps its size until the next Reset or Create, even if the new maximum is
// larger.
void ParticleEmmiterBase::SetSpawnRate(Distribution<float>* rate) {
  if (rate == m_pSpawnRate) return;
  delete m_pSpawnRate;
  m_pSpawnRate = rate;
}

void ParticleEmmiterBase::SetLife(Distribution<float>* life) {
  if (life == m_pLife) return;
  delete m_pLife;
  m_pLife = life;
}

}  // namespace nsQV
