/*
 * Carries an effect from its record to the screen. Serialize or the copy methods fill the module
 * and emitter lists, and CustomTick then refreshes the world bounds, advances the emitters through
 * Update and submits them through Render. Emitters reach their modules through this system as
 * their owner, so the module list must outlive them. Play state is kept both here and in each
 * emitter: once no emitter is running, Update counts a loop and either restarts them or leaves the
 * system stopped.
 */
#include "ClientEngine/Particles/ParticleSystem.h"

#include <utility>

#include "ClientEngine/Particles/ParticleManager.h"
#include "ClientEngine/Particles/ParticleRender.h"
#include "ClientEngine/Particles/ParticleResource.h"
#include "ClientEngine/Particles/ParticleStep.h"
#include "ClientEngine/Render/Renderer.h"
#include "Core/App/QvMainLoop.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvClass.h"

namespace nsQV {

QV_IMPLEMENT_CLASS(ParticleSystem)

void ParticleSystem::RegisteProperties() {}

namespace {

// The emitter record's smallest entry (marker and type) and a module entry's (marker, type,
// control type and ID): what a count is checked against before any entry is read.
constexpr uint32_t kMinEmmiterEntryBytes = 8;
constexpr uint32_t kMinModuleEntryBytes = 16;

ParticleEmmiterBase* NewEmmiter(int eType, ParticleEmmiterOwner* pOwner) {
  switch (eType) {
    case EMMITER_SPRITE:
      return new DeEmmiterSprite(pOwner, 0.0f, 3.0f, false, false);
    case EMMITER_BEAM:
      return new DeEmmiterBeam(pOwner, 0.0f, 3.0f, false, false);
    case EMMITER_TRAIL:
      return new DeEmmiterTrail(pOwner, 0.0f, 3.0f, false, false);
    default:
      return nullptr;
  }
}

// Picks the copy constructor by type number, since a copy through the base would lose the derived
// part.
ParticleEmmiterBase* CopyEmmiter(const ParticleEmmiterBase* pSrc) {
  switch (pSrc->GetType()) {
    case EMMITER_SPRITE:
      return new DeEmmiterSprite(*static_cast<const DeEmmiterSprite*>(pSrc));
    case EMMITER_BEAM:
      return new DeEmmiterBeam(*static_cast<const DeEmmiterBeam*>(pSrc));
    case EMMITER_TRAIL:
      return new DeEmmiterTrail(*static_cast<const DeEmmiterTrail*>(pSrc));
    default:
      return nullptr;
  }
}

}  // namespace

ParticleSystem::ParticleSystem() : m_pFadeModule(new DeEM_InnerModule_AlphaFade) { SetName("ParticleSystem"); }

ParticleSystem::~ParticleSystem() {
  // Emitters may still hold the fade module while fading is on, so they go before it.
  ClearUp();
  delete m_pFadeModule;
  m_pParticleResource.SetResPointer(nullptr);
}

void ParticleSystem::OnDestroy() {
  if (ParticleManager* pManager = ParticleManager::PeekIns()) pManager->Forget(this);
  QvTransformComponent::OnDestroy();
}

void ParticleSystem::CustomCopy(const QvObject& other) {
  QvTransformComponent::CustomCopy(other);
  if (other.GetNativeClass()->Is(StaticGetNativeClass()))
    static_cast<const ParticleSystem&>(other).CopyParticleSystemMembers(this);
}

void ParticleSystem::CustomTick() {
  QvTransformComponent::CustomTick();
  // Done even while the manager is disabled, and ahead of Render, whose culling tests these
  // bounds.
  m_LocalBV.Update(m_WorldBV, m_matWorld);
  const ParticleManager* pManager = ParticleManager::GetIns();
  if (!pManager->IsEnable()) return;
  Update(float(GetFrameTime() * double(pManager->GetTickSpeed())));
  Render();
}

ParticleEmmiterBase* ParticleSystem::CreateEmmiter(int eType) {
  ParticleEmmiterBase* pEmmiter = NewEmmiter(eType, this);
  if (pEmmiter) m_vEmmiters.AddItem(pEmmiter);
  return pEmmiter;
}

ParticleEmmiterBase* ParticleSystem::CreateEmmiter(ParticleEmmiterBase* pSrc) {
  if (!pSrc) return nullptr;
  // The copy takes its owner from the source and copies its modules through that owner: this
  // system, for the time of the copy.
  ParticleEmmiterOwner* pOwner = pSrc->GetSystem();
  pSrc->SetSystem(this);
  ParticleEmmiterBase* pEmmiter = CopyEmmiter(pSrc);
  // Restored before the null check, so the source gets its owner back even when its type cannot be
  // copied. Until then the source is altered, so one template must not be copied from two threads
  // at once.
  pSrc->SetSystem(pOwner);
  if (!pEmmiter) return nullptr;
  pEmmiter->Create();
  m_vEmmiters.AddItem(pEmmiter);
  return pEmmiter;
}

DeParticleModuleBase* ParticleSystem::CreateModule(int eType) {
  DeParticleModuleBase* pModule = CreateParticleModule(eType);
  if (pModule) m_vModules.AddItem(pModule);
  return pModule;
}

DeParticleModuleBase* ParticleSystem::CreateModule(DeParticleModuleBase* pSrc) {
  DeParticleModuleBase* pModule = CopyParticleModule(pSrc);
  if (pModule) m_vModules.AddItem(pModule);
  return pModule;
}

DeParticleModuleBase* ParticleSystem::GetModule(uint32_t i) const { return i < m_vModules.Num() ? m_vModules[i] : nullptr; }

void ParticleSystem::DestroyModule(DeParticleModuleBase* pModule) {
  // Deletes listed modules only; the fade module is not in m_vModules, so passing it here leaves
  // it alive.
  if (m_vModules.RemoveItem(pModule)) delete pModule;
}

ParticleEmmiterBase* ParticleSystem::GetEmmiter(uint32_t i) const {
  return i < m_vEmmiters.Num() ? m_vEmmiters[i] : nullptr;
}

ParticleEmmiterBase* ParticleSystem::GetEmmiter(const TName& name) const {
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters)
    if (pEmmiter->GetName() == name) return pEmmiter;
  return nullptr;
}

void ParticleSystem::DelEmmiter(ParticleEmmiterBase* pEmmiter) {
  if (m_vEmmiters.RemoveItem(pEmmiter)) delete pEmmiter;
}

void ParticleSystem::GenerateId() {
  // An ID becomes the list position, which is also the order Serialize writes in: read back into
  // an empty system, each module again sits at the index its ID names.
  for (uint32_t i = 0; i < m_vModules.Num(); ++i) m_vModules[i]->SetID(i);
}

void ParticleSystem::ClearUp() {
  // Emitters first: their last release of a module takes it out of the list.
  const QvTArray<ParticleEmmiterBase*> emmiters(std::move(m_vEmmiters));
  // m_vEmmiters has been emptied by now, while m_vModules is still filled for DestroyModule to
  // search.
  for (ParticleEmmiterBase* pEmmiter : emmiters) delete pEmmiter;
  const QvTArray<DeParticleModuleBase*> modules(std::move(m_vModules));
  for (DeParticleModuleBase* pModule : modules) delete pModule;
}

void ParticleSystem::SetResPointer(ParticleResource* pResource) { m_pParticleResource.SetResPointer(pResource); }

void ParticleSystem::AttachParticleResource(ParticleResource* pResource) {
  ClearUp();
  SetResPointer(pResource);
  if (pResource && pResource->GetTemplate()) CopyParticleEmmiters(pResource->GetTemplate());
}

void ParticleSystem::CopyParticleEmmiters(const ParticleSystem* pSrc) {
  // Copying from itself would append to the list being walked.
  if (!pSrc || pSrc == this) return;
  m_bAutoLod = pSrc->m_bAutoLod;
  m_nParentAffection = pSrc->m_nParentAffection;
  m_LocalBV = pSrc->m_LocalBV;
  for (ParticleEmmiterBase* pEmmiter : pSrc->m_vEmmiters) CreateEmmiter(pEmmiter);
}

void ParticleSystem::CopyParticleSystemMembers(ParticleSystem* pDst) const {
  if (!pDst || pDst == this) return;
  pDst->m_fSpeed = m_fSpeed;
  pDst->m_bAutoLod = m_bAutoLod;
  pDst->m_ePlayState = m_ePlayState;
  pDst->m_bCulling = m_bCulling;
  pDst->m_nParentAffection = m_nParentAffection;
  pDst->m_bShadow = m_bShadow;
  pDst->m_nLightChannel = m_nLightChannel;
  pDst->m_bFade = false;
  pDst->m_fFadeFactor = 1.0f;
  // Appended to what pDst has; its own emitters are not cleared first.
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pDst->CreateEmmiter(pEmmiter);
}

bool ParticleSystem::Serialize(QvSerializer& ar) {
  if (m_pParticleResource) return true;
  const bool bReading = ar.IsReader();
  if (!bReading) GenerateId();
  ar.ReadEntryBegin("ParticleSystem");
  TName name = GetName();
  ar << name;
  if (bReading) SetName(name);
  uint32_t nModules = m_vModules.Num();
  uint32_t nEmmiters = m_vEmmiters.Num();
  if (!ar.SerializeCount(nModules, kMinModuleEntryBytes)) return false;
  ar << nEmmiters;
  // The module entries are still unread here, so this is a loose upper bound. The product is taken
  // in 64 bits because a count of 536870912 times 8 is 2^32, which would wrap to 0 in 32 bits and
  // pass.
  if (bReading && uint64_t(nEmmiters) * kMinEmmiterEntryBytes > ar.Remaining()) return false;
  // Modules come first, so their list is complete when the emitter records are read. Each one read
  // joins the list at once, and after a failure the partial lists stay with the system until
  // ClearUp.
  for (uint32_t i = 0; i < nModules && !ar.IsFailed(); ++i) {
    ar.ReadEntryBegin("Module");
    int nType = bReading ? 0 : m_vModules[i]->GetType();
    ar << nType;
    DeParticleModuleBase* pModule = bReading ? CreateModule(nType) : m_vModules[i];
    if (!pModule) {
      WriteLog("ClientError", "Unknown particle module type %d", nType);
      return false;
    }
    if (!pModule->Serialize(ar)) return false;
  }
  for (uint32_t i = 0; i < nEmmiters && !ar.IsFailed(); ++i) {
    ar.ReadEntryBegin("Emmiter");
    int nType = bReading ? 0 : m_vEmmiters[i]->GetType();
    ar << nType;
    ParticleEmmiterBase* pEmmiter = bReading ? CreateEmmiter(nType) : m_vEmmiters[i];
    if (!pEmmiter) {
      WriteLog("ClientError", "Unknown particle emmiter type %d", nType);
      return false;
    }
    if (!pEmmiter->Serialize(ar)) return false;
  }
  return !ar.IsFailed();
}

void ParticleSystem::SetPlayState(EPlayState eState, bool bAllEmmiters) {
  // Also keeps a managed system that is already stopped from being handed to the manager a second
  // time.
  if (eState == m_ePlayState) return;
  m_ePlayState = eState;
  if (eState == AS_PLAY) {
    m_nPlayedLoops = 0;
    UpdateWorldTransform();
  }
  if (bAllEmmiters)
    for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->SetPlayState(eState);
  if (m_ePlayState == AS_STOP && m_nManageMode == 1) {
    m_nPlayedLoops = 0;
    ParticleManager::GetIns()->AddFreeResource(this);
  }
}

void ParticleSystem::ForcePlay() {
  // A paused system resumes; in any other state, playing included, the emitters go through their
  // own ForcePlay. The loop count starts at 0 on both paths.
  if (m_ePlayState == AS_PAUSE) {
    SetPlayState(AS_PLAY, true);
    return;
  }
  UpdateWorldTransform();
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->ForcePlay();
  m_ePlayState = AS_PLAY;
  m_nPlayedLoops = 0;
}

void ParticleSystem::Reset() {
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->Reset();
}

void ParticleSystem::Update(float dt) {
  if (m_ePlayState == AS_STOP) return;
  bool bFinished = false;
  // A frame of 0.05 gets two passes: the third subtraction leaves about -0.000001, so the loop
  // ends without simulating it.
  RunParticleSteps(dt, [&](float fStep) {
    QV_ASSERT(m_ePlayState != AS_STOP);
    // The play state's number is itself a factor of the time. Speed scales the step after the
    // frame is cut, so it changes the length of a pass and not how many there are: with a state of
    // 1 and speed 2, a step of 0.016667 advances 0.033334.
    const float fAdvance = float(m_ePlayState) * m_fSpeed * fStep;
    bool bUpdated = false;
    for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) {
      if (pEmmiter->GetPlayState() == AS_STOP) continue;
      pEmmiter->Update(fAdvance);
      bUpdated = true;
    }
    // Finished means a pass that found every emitter already stopped, so the end is noticed one
    // pass after the last emitter stops, possibly in the next frame. A system without emitters
    // finishes in its first pass.
    bFinished = !bUpdated;
    return bUpdated;
  });
  if (!bFinished) return;
  m_ePlayState = AS_STOP;
  ++m_nPlayedLoops;
  // A loop count of 0 repeats without end. With 3, the played loops reach 1 and 2 and the effect
  // restarts; at 3 it stays stopped and the counter returns to 0 for the next start.
  if (m_nLoopCount != 0 && m_nPlayedLoops >= m_nLoopCount) {
    m_nPlayedLoops = 0;
    if (m_nManageMode == 1) ParticleManager::GetIns()->AddFreeResource(this);
    return;
  }
  Reset();
  // Assigned directly because SetPlayState would set m_nPlayedLoops back to 0, and a limited
  // effect would then never reach its loop count.
  m_ePlayState = AS_PLAY;
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->SetPlayState(AS_PLAY);
}

void ParticleSystem::SetMaxPlayNum(uint32_t n) {
  if (n == m_nMaxPlayNum) return;
  m_nMaxPlayNum = n;
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->SetMaxPlayNum(n);
}

void ParticleSystem::SetParentAffection(int v) {
  m_nParentAffection = v;
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->m_nParentAffection = v;
}

void ParticleSystem::SetVisible(bool bVisible) {
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->SetVisible(bVisible);
}

void ParticleSystem::EnableSpawnParticles(bool bEnable) {
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->m_bSpawnEnabled = bEnable;
}

void ParticleSystem::SetLodLevel(float f) {
  // Clamps to 0..1; a value that is not a number fails both comparisons and becomes 0.
  const float fLod = f > 1.0f ? 1.0f : (f > 0.0f ? f : 0.0f);
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->m_fLod = fLod;
}

void ParticleSystem::SetAutoLodRange(float fMax, float fMin) {
  m_fLodRangeMax = fMax;
  m_fLodRangeMin = fMin;
  m_fLodRangeMaxSquare = fMax * fMax;
  m_fLodRangeMinSquare = fMin * fMin;
  // The squares let a squared camera distance be compared without a root. A range of 100 to 0
  // gives 1 / (10000 - 0) = 0.0001, the member's default. The two limits must differ in magnitude,
  // since the difference of their squares is the divisor.
  m_fInvertLodRange = 1.0f / (m_fLodRangeMaxSquare - m_fLodRangeMinSquare);
}

void ParticleSystem::EnableFade(bool b) {
  // All emitters share the one fade module; this test keeps a repeated call from adding it to them
  // twice.
  if (b == m_bFade) return;
  m_bFade = b;
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) {
    if (b)
      pEmmiter->AddModule(m_pFadeModule);
    else
      pEmmiter->DelModule(m_pFadeModule);
  }
}

bool ParticleSystem::FrustumCull(const Frustum& frustum) const {
  // Counting a stopped system as culled means that when Update ends the last loop, the Render of
  // the same tick submits nothing.
  return m_ePlayState == AS_STOP || m_WorldBV.FrustumCull(frustum);
}

void ParticleSystem::BindLightChannel(uint8_t n) {
  if (n < 32) m_nLightChannel |= 1u << n;
}

void ParticleSystem::UnBindLightChannel(uint8_t n) {
  if (n < 32) m_nLightChannel &= ~(1u << n);
}

void ParticleSystem::SetPickColor(uint32_t nColor) {
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) pEmmiter->m_nPickColor = nColor;
}

void ParticleSystem::SetTailFollowPos(const TName& emmiter, const Vec3& a, const Vec3& b) {
  ParticleEmmiterBase* pEmmiter = GetEmmiter(emmiter);
  // The cast is valid only for a trail, so an unknown name or another emitter type is ignored.
  if (pEmmiter && pEmmiter->GetType() == EMMITER_TRAIL) static_cast<DeEmmiterTrail*>(pEmmiter)->SetFollowPostion(a, b);
}

void ParticleSystem::Draw(RenderView* pView) {
  QV_CHECK_MAIN_THREAD();
  if (!pView || FrustumCull(pView->GetFrustum())) return;
  for (ParticleEmmiterBase* pEmmiter : m_vEmmiters) SubmitEmmiterDraw(pView, pEmmiter, m_tmLocal.scale.x);
}

void ParticleSystem::Render() {
  // View ids act as bits: a mask of 5 draws into the views with ids 1 and 4 but not 2.
  for (RenderView* pView : Renderer::GetRenderViews())
    if (pView->GetRenderViewID() & m_nRenderViewMask) Draw(pView);
}

}  // namespace nsQV
