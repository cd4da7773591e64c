// Particle emitters: a fixed pool of particles spawned at a rate, aged and retired, in timed loops
// with a delay. Live particles are the head of a u16 permutation of the pool, so spawning and
// dying swap indices and never allocate. The three kinds (sprite, trail, beam) are in
// DeEmmiters.h.
#pragma once

#include <cstdint>
#include <memory>

#include "ClientEngine/Particles/Distribution.h"
#include "ClientEngine/Particles/ParticleData.h"
#include "ClientEngine/Particles/ParticleEmmiterOwner.h"
#include "ClientEngine/Render/VertexElement.h"
#include "ClientEngine/Render/PlayState.h"
#include "Core/Base/QvArray.h"
#include "Core/Base/QvNameTemplate.h"

namespace nsQV {

class DeParticleModuleBase;
class Shader;

enum EEmmiterType {
  EMMITER_SPRITE = 0,
  EMMITER_BEAM = 2,
  EMMITER_TRAIL = 3,
  EMMITER_BASE = 5,  // what the base constructor stores; never created
};

// The material name a record carries for an emitter that was given none.
constexpr const char* kDefaultMaterialName = "EngineResource.Materials.Default";

// The u16 indices bound the pool.
constexpr uint32_t kMaxEmmiterCapacity = 65536;

class ParticleEmmiterBase {
 public:
  // CreateEmmiter passes (system, 0.0, 3.0, false, false). The pool stays empty until Create.
  ParticleEmmiterBase(ParticleEmmiterOwner* system, float minDuration, float maxDuration,
                      bool randomDuration, bool randomDurationPerLoop);
  // Settings, distributions and material; each module copied through the owner's CreateModule.
  // Counters and pool start empty.
  ParticleEmmiterBase(const ParticleEmmiterBase& src);
  ParticleEmmiterBase& operator=(const ParticleEmmiterBase&) = delete;
  // Releases every module (the last reference goes back to the owner) and the material.
  virtual ~ParticleEmmiterBase();

  // Takes over src's settings, distributions (copied) and its very modules and material.
  virtual void Share(const ParticleEmmiterBase* src);
  // Allocates the pool: capacity from the rate and life maxima (a missing rate or life becomes
  // a constant 1), the duration drawn when random.
  virtual void Create();
  virtual void Destroy();
  virtual void Update(float dt);
  virtual void AddModule(DeParticleModuleBase* module);
  // Nothing for a module the emitter does not hold.
  virtual void DelModule(DeParticleModuleBase* module);
  // Clocks and loops back to the start, no live particle; the pool is reallocated only when the
  // capacity changed.
  virtual void Reset();
  virtual void CalculateCurrentLod() { m_fLod = 1.0f; }
  virtual void OnParticleSpawn(uint32_t) {}
  virtual void OnParticlePerish(uint32_t) {}
  virtual void OnInitParticle(uint32_t, ParticleData&) {}
  virtual void OnVisible() {}

  void SetPlayState(EPlayState state);  // AS_STOP also resets
  EPlayState GetPlayState() const { return m_ePlayState; }
  // Restarts the loop timing; live particles stay.
  void ForcePlay();
  void SetMaxPlayNum(uint32_t n);
  void SetVisible(bool visible);
  bool IsVisible() const { return m_bVisible; }
  // A Shader (Material/Shader.h), which derives from QvRefObject alone: the emitter holds one
  // counted reference to it and needs nothing else of the material types.
  void SetMaterial(QvRefObject* material);
  template <class S = Shader>
  S* GetMaterial() const {
    return static_cast<S*>(m_pMaterial);
  }
  // The emitter record: settings, rate and life, the module references (positions in the
  // owner's list) and the material's blend name and texture path. Reading ends with Create; it
  // gives false when a distribution or a count cannot be read. Writing gives the same layout,
  // referring only to modules the owner lists (the owner numbers them first).
  bool Serialize(QvSerializer& ar);
  // The spawn modules in list order, at the spawn time; then OnInitParticle.
  void InitParticle(uint32_t index, ParticleData& particle);

  const TName& GetName() const { return m_EmmiterName; }
  EEmmiterType GetType() const { return m_eEmmiterType; }
  ParticleEmmiterOwner* GetSystem() const { return m_pSystem; }
  void SetSystem(ParticleEmmiterOwner* system) { m_pSystem = system; }
  uint32_t GetMaxParticles() const { return m_nMaxParticles; }
  int GetActiveParticleCount() const { return m_nActiveParticleCount; }
  ParticleData* GetParticles() const { return m_pParticles.get(); }
  const uint16_t* GetIndices() const { return m_pIndices.get(); }
  // The i-th live particle, 0 <= i < GetActiveParticleCount().
  ParticleData& GetLiveParticle(int i) const { return m_pParticles[m_pIndices[i]]; }
  const QvTArray<DeParticleModuleBase*>& GetSpawnModules() const { return m_vSpawnModules; }
  const QvTArray<DeParticleModuleBase*>& GetUpdateModules() const { return m_vUpdateModules; }

  // Distributions are owned; Set deletes the one it replaces.
  Distribution<float>* GetSpawnRate() const { return m_pSpawnRate; }
  Distribution<float>* GetLife() const { return m_pLife; }
  void SetSpawnRate(Distribution<float>* rate);
  void SetLife(Distribution<float>* life);

  // The capacity the current settings give: min(limit, rate max x life max x play num + 1),
  // NaN or negative giving 0 and never above kMaxEmmiterCapacity.
  uint32_t ComputeCapacity() const;

  TName m_EmmiterName;
  EEmmiterType m_eEmmiterType = EMMITER_BASE;
  int m_nScreenAlignType = 0;
  uint32_t m_nMaxParticleLimit = 10;
  float m_fTotalTime = 0.0f;
  float m_fDuration = 0.0f;
  float m_fMaxDuration;
  float m_fMinDuration;
  bool m_bRandomDuration;
  bool m_bRandomDurationPerLoop;
  uint32_t m_nLoopLimit = 0;  // 0: endless
  float m_fDelay = 0.0f;
  bool m_bDelayFirstLoopOnly = false;
  float m_fLod = 1.0f;
  EPlayState m_ePlayState = AS_STOP;
  bool m_bVisible = true;
  int m_nParentAffection = EPA_PARTICLE_POSITION_ON_INIT;
  uint32_t m_nMaxPlayNum = 5;
  uint32_t m_nLoops = 0;
  bool m_bSpawnEnabled = true;
  float m_fLoopTime = 0.0f;
  float m_fSpawnTime = 0.0f;  // loop time minus the delay: where distributions are evaluated
  float m_fSpawnAccumulator = 0.0f;
  ETopology m_eTopology = PT_TRIANGLES;
  uint32_t m_nPickColor = 0xFFFFFFFFu;
  // What the record named the material by, kept so that a written record names it again.
  TName m_BlendName{kDefaultMaterialName};
  TName m_TexturePath{kDefaultMaterialName};

 protected:
  // Name, kind, owner, limit, durations, loops, delay and play state: what Share takes over.
  void TakeSettings(const ParticleEmmiterBase& src);
  // min(limit, rate max x life max x play num + 1) before the u16 bound.
  uint64_t WantedCapacity() const;
  // Allocates ComputeCapacity() records, unless the capacity is unchanged and not `always`.
  void AllocatePool(bool always);
  float DrawDuration(bool perLoop) const;
  void ReleaseModules(QvTArray<DeParticleModuleBase*>& modules);
  // The modules whose ID finds them in the owner's list.
  QvTArray<DeParticleModuleBase*> ReferableModules(const QvTArray<DeParticleModuleBase*>& modules) const;

  ParticleEmmiterOwner* m_pSystem;
  uint32_t m_nMaxParticles = 0;
  int m_nActiveParticleCount = 0;
  std::unique_ptr<ParticleData[]> m_pParticles;
  std::unique_ptr<uint16_t[]> m_pIndices;
  QvTArray<DeParticleModuleBase*> m_vUpdateModules;
  QvTArray<DeParticleModuleBase*> m_vSpawnModules;
  Distribution<float>* m_pSpawnRate = nullptr;
  Distribution<float>* m_pLife = nullptr;
  QvRefObject* m_pMaterial = nullptr;
};

}  // namespace nsQV
