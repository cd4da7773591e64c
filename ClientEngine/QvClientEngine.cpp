/*
 * Flags allow one start and one stop per process. The start reflects the native classes and brings
 * up the services before it registers the script and creates the root; each frame then ticks that
 * root between the user interface and the rendering. A script's stop only raises a flag, which the
 * frame acts on once no script is running.
 */
#include "ClientEngine/QvClientEngine.h"

#include "ClientEngine/Mesh/StaticMeshComp.h"
#include "ClientEngine/Particles/ParticleManager.h"
#include "ClientEngine/Particles/ParticleSystem.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"
#include "ClientEngine/Skin/SkinAnimComponent.h"
#include "ClientEngine/Sound/QvSoundSystem.h"
#include "ClientEngine/UI/UIInput.h"
#include "ClientEngine/View/Camera.h"
#include "Core/App/QvInput.h"
#include "Core/App/QvMainLoop.h"
#include "Core/Base/QvLog.h"
#include "Core/Object/QvGC.h"
#include "Core/Object/QvObject.h"
#include "Core/QvObjectSystem.h"
#include "Core/Script/QvScriptComponent.h"

namespace nsQV {

QvObject* Dad = nullptr;

namespace {

// Set by the first start and never cleared: the core's tables start once per process.
bool s_bStarted = false;
// Set by the stop: frames after it do nothing.
bool s_bStopped = false;
bool s_bStopRequested = false;
bool s_bStartUpScript = false;

template <class X>
void ReflectClass() {
  X::StaticGetNativeClass();
  X::RegisteProperties();
  X::StaticGetNativeClass()->RefreshVersion();
}

}  // namespace

bool InitClientEngine(SInitParam& param) {
  if (s_bStarted) {
    WriteLog("ClientError", "The client engine is started once per process: this start is refused");
    return false;
  }
  // Set before any work, so a start whose renderer fails still uses up the process's only start.
  s_bStarted = true;

  InitObjectSystem();
  ReflectClass<Camera>();
  ReflectClass<StaticMeshComp>();
  ReflectClass<StaticMeshGroupComp>();
  ReflectClass<SkinAnimComponent>();
  ReflectClass<ParticleSystem>();
  InitClientPortLuaSystem();

  Renderer::CreateRenderer();
  const bool bRenderer = Renderer::GetRenderer()->Init(param.RendererMode);
  if (!bRenderer) WriteLog("ClientError", "Failed to init the client engine!!!");
  QvSoundSystem::GetSoundSystem();
  ParticleManager::GetIns()->Initialize();

  const TName dad("Dad");
  const char* szScript = param.InitSriptFile.GetString();
  s_bStartUpScript = RegistScriptClass(dad, szScript);
  if (!s_bStartUpScript)
    WriteLog("ClientError", "The start-up script %s gave no script class \"Dad\"", szScript);
  Dad = CreateObject(TName("QvObject"), dad);
  Dad->SetName(dad);
  // Rooted so that the collector keeps it; the stop detaches it before clearing the pointer.
  AttachToGCRoot(Dad);
  return bRenderer;
}

void ClientMainLoop() {
  // Dad is null until the start has made it, so a callback that comes early does nothing.
  if (s_bStopped || !Dad) return;
  TickUISystem();
  Dad->Tick();
  // With engine ticking off, the user interface and the root still tick, and a requested stop is
  // still honoured below.
  if (IsTickEngine()) {
    ParticleManager::GetIns()->TickNoParentLaunchedParticles();
    if (QvSoundSystem* pSound = QvSoundSystem::GetSoundSystem()) pSound->Update();
    Renderer::GetRenderer()->IssueRendering();
  }
  // A script may run this frame itself (the ClientMainLoop row): its stop waits for the outer one.
  if (s_bStopRequested && !IsScriptRunning()) UnitClientEngine();
}

void UnitClientEngine() {
  if (!s_bStarted || s_bStopped) return;
  // Set before the teardown, so a nested call or frame returns at its first check.
  s_bStopped = true;
  s_bStopRequested = false;
  SetMainLoopCallback(nullptr);

  EnableDeferredDestroyObject(false);
  DetachFromGCRoot(Dad);
  Dad = nullptr;
  ParticleManager* pParticles = ParticleManager::GetIns();
  pParticles->Uninitialize();
  delete pParticles;
  Renderer::DestoryRenderer();
  QvSoundSystem::DestroySoundSystem();
  UnitClientPortLuaSystem();
  UnitObjectSystem();
}

void RequestUnitClientEngine() {
  // A request before the start or after the stop is dropped, so none lingers to end the first
  // frame.
  if (s_bStarted && !s_bStopped) s_bStopRequested = true;
}

bool IsClientEngineStopRequested() { return s_bStopRequested; }

bool HasStartUpScript() { return s_bStartUpScript; }

}  // namespace nsQV
