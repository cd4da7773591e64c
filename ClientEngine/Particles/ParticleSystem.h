// The scene component that plays one particle effect: it owns the emitters and the modules they
// use, advances them in fixed steps every tick, counts finished loops and draws itself into the
// render views of its mask. Effects are instanced as clones of a particle resource's template;
// launched (managed) instances go back to the particle manager's pool when they finish.
#pragma once

#include <cstdint>

#include "ClientEngine/Particles/DeEmmiters.h"
#include "ClientEngine/Particles/DeResSmartPointer.h"
#include "ClientEngine/Particles/ParticleModule.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvArray.h"
#include "Core/Math/QvBounds.h"
#include "Core/Scene/QvTransformComponent.h"

namespace nsQV {

class ParticleResource;

class ParticleSystem : public QvTransformComponent, public ViewPortBinding, public ParticleEmmiterOwner {
  QV_CLASS(ParticleSystem, QvTransformComponent)
  ParticleSystem();
  // ClearUp, the resource reference, then the transform part.
  ~ParticleSystem() override;

  void CustomCopy(const QvObject& other) override;  // CopyParticleSystemMembers from a system
  void CustomTick() override;
  // A managed system leaves the manager's lists, so no one reaches it once it is gone.
  void OnDestroy() override;

  // Structure. Unknown emitter and module types give null and add nothing.
  ParticleEmmiterBase* CreateEmmiter(int eType);
  // A copy owned by this system: its modules are copied into this system's list.
  ParticleEmmiterBase* CreateEmmiter(ParticleEmmiterBase* pSrc);
  DeParticleModuleBase* CreateModule(int eType);
  DeParticleModuleBase* CreateModule(DeParticleModuleBase* pSrc) override;
  DeParticleModuleBase* GetModule(uint32_t i) const override;
  DeParticleModuleBase* GetModuleAt(uint32_t i) const { return GetModule(i); }
  uint32_t GetModuleCount() const { return m_vModules.Num(); }
  uint32_t GetEmmiterCount() const { return m_vEmmiters.Num(); }
  void DestroyModule(DeParticleModuleBase* pModule) override;
  ParticleEmmiterBase* GetEmmiter(uint32_t i) const;
  ParticleEmmiterBase* GetEmmiter(const TName& name) const;
  void DelEmmiter(ParticleEmmiterBase* pEmmiter);
  void GenerateId();
  // Emitters, then the modules still listed. The fade module stays: it is the system's own for
  // its whole life, so ClearUp may run any number of times.
  void ClearUp();
  void AttachParticleResource(ParticleResource* pResource);
  ParticleResource* GetParticleResource() const { return m_pParticleResource.Get(); }
  // Holds the resource without touching the emitters: what a clone of its template needs.
  void SetResPointer(ParticleResource* pResource);
  void CopyParticleEmmiters(const ParticleSystem* pSrc);
  // Into pDst: speed, auto-LOD, play state, culling, parent affection, shadow and light channel
  // (fade off), then a copy of every emitter.
  void CopyParticleSystemMembers(ParticleSystem* pDst) const;
  // The system record of an effect file. Nothing when the system was cloned from a resource.
  // Reading gives false for a type it cannot decode, a count past the bytes left or a record
  // that runs past the end.
  bool Serialize(QvSerializer& ar);
  const QvBounds& GetLocalBV() const { return m_LocalBV; }
  const QvBounds& GetWorldBV() const { return m_WorldBV; }

  // Playback.
  void SetPlayState(EPlayState eState, bool bAllEmmiters);
  EPlayState GetPlayState() const { return m_ePlayState; }
  void ForcePlay();
  void Reset();
  // Runs the passes a frame of dt gets (fixed steps), then handles a finished loop.
  void Update(float dt);

  // Settings.
  void SetSpeed(float f) { m_fSpeed = f; }
  float GetSpeed() const { return m_fSpeed; }
  void SetLoopCount(uint32_t n) { m_nLoopCount = n; }
  uint32_t GetLoopCount() const { return m_nLoopCount; }
  void SetMaxPlayNum(uint32_t n);
  void SetParentAffection(int v);
  int GetParentAffection() const { return m_nParentAffection; }
  void SetVisible(bool bVisible);
  void EnableSpawnParticles(bool bEnable);
  void SetLodLevel(float f);
  void EnableAutoLod(bool b) { m_bAutoLod = b; }
  bool AutoLodIsEnabled() const override { return m_bAutoLod; }
  void SetAutoLodRange(float fMax, float fMin);
  float GetLodRangeMax() const { return m_fLodRangeMax; }
  float GetLodRangeMin() const { return m_fLodRangeMin; }
  float GetLodRangeMaxSquare() const override { return m_fLodRangeMaxSquare; }
  float GetLodRangeMinSquare() const override { return m_fLodRangeMinSquare; }
  float GetInvertLodRange() const override { return m_fInvertLodRange; }
  float DistanceCameraSquare() const override { return m_fDistanceCameraSquare; }
  void EnableFade(bool b);
  bool IsFadeEnabled() const { return m_bFade; }
  void SetFadeFactor(float f) { m_fFadeFactor = f; }
  float GetFadeFactor() const override { return m_fFadeFactor; }
  // True (culled) when stopped, else whether the world bounds lie outside the frustum.
  bool FrustumCull(const Frustum& frustum) const;
  void EnableCulling(bool b) { m_bCulling = b; }
  bool IsEnableCulling() const { return m_bCulling; }
  // Channels 32 and up lie outside the mask and are ignored.
  void BindLightChannel(uint8_t n);
  void UnBindLightChannel(uint8_t n);
  void SetLightChannel(uint32_t nMask) { m_nLightChannel = nMask; }
  uint32_t GetLightChannel() const { return m_nLightChannel; }
  void EnableShadow(bool b) { m_bShadow = b; }
  bool IsShadowCaster() const { return m_bShadow; }
  void SetPickColor(uint32_t nColor);
  void SetTailFollowPos(const TName& emmiter, const Vec3& a, const Vec3& b);
  int GetManageMode() const { return m_nManageMode; }
  void SetManageMode(int nMode) { m_nManageMode = nMode; }
  uint32_t GetPlayedLoops() const { return m_nPlayedLoops; }

  // Main thread: one command per drawable emitter, unless culled.
  void Draw(RenderView* pView);
  // Draw into every view whose id is in the mask, in view creation order.
  void Render();

  const QuatTransform& GetWorldTransform() const override { return m_tmWorld; }

 private:
  DeResSmartPointer<ParticleResource> m_pParticleResource;
  QvTArray<DeParticleModuleBase*> m_vModules;
  QvTArray<ParticleEmmiterBase*> m_vEmmiters;
  QvBounds m_LocalBV{-10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f};
  QvBounds m_WorldBV;
  float m_fSpeed = 1.0f;
  bool m_bAutoLod = false;
  float m_fLodRangeMax = 100.0f;
  float m_fLodRangeMin = 0.0f;
  float m_fLodRangeMaxSquare = 10000.0f;
  float m_fLodRangeMinSquare = 0.0f;
  float m_fInvertLodRange = 0.0001f;
  EPlayState m_ePlayState = AS_STOP;
  bool m_bCulling = false;
  // No engine code measures it; 0 keeps the auto-LOD factor at 1.
  float m_fDistanceCameraSquare = 0.0f;
  int m_nParentAffection = EPA_PARTICLE_POSITION_ALWAYS;
  bool m_bFade = false;
  float m_fFadeFactor = 1.0f;
  DeEM_InnerModule_AlphaFade* m_pFadeModule;
  uint32_t m_nMaxPlayNum = 5;
  uint32_t m_nLoopCount = 1;
  uint32_t m_nPlayedLoops = 0;
  bool m_bShadow = false;
  uint32_t m_nLightChannel = 0;
  int m_nManageMode = 0;
};

}  // namespace nsQV
