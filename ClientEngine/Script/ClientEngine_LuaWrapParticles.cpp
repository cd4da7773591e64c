// Particle systems, the particle manager's functions, effect loading and the particle render
// buffers, with the parent-affection constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapParticles.h"

#include "ClientEngine/Particles/ParticleManager.h"
#include "ClientEngine/Particles/ParticleRender.h"
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

namespace {

// The strings are the names scripts call, so a C++ rename changes only the pointer beside its
// string; the spelling Emmiter is part of that interface. Adding an overload to a method listed
// without a cast makes its address ambiguous and stops the build until a cast picks one.
void DeclareParticleSystem(QvCoreDecl& d) {
  using P = ParticleSystem;
  // GetEmmiter, CreateModule and CreateEmmiter are each entered twice, once per overload, and the
  // static_cast tells which one is meant. GetEmmiter takes a number or a name; the two Create
  // methods take an int or a pointer to an object.
  d.Class<ParticleSystem>("ParticleSystem")
      .Method("GetParticleResource", &P::GetParticleResource)
      .Method("AttachParticleResource", &P::AttachParticleResource)
      .Method("CopyParticleEmmiters", &P::CopyParticleEmmiters)
      .Method("CopyParticleSystemMembers", &P::CopyParticleSystemMembers)
      .Method("DelEmmiter", &P::DelEmmiter)
      .Method("GetEmmiter", static_cast<ParticleEmmiterBase* (P::*)(uint32_t) const>(&P::GetEmmiter))
      .Method("GetEmmiter", static_cast<ParticleEmmiterBase* (P::*)(const TName&) const>(&P::GetEmmiter))
      .Method("CreateModule", static_cast<DeParticleModuleBase* (P::*)(int)>(&P::CreateModule))
      .Method("CreateModule", static_cast<DeParticleModuleBase* (P::*)(DeParticleModuleBase*)>(&P::CreateModule))
      .Method("GetModule", &P::GetModule)
      .Method("DestroyModule", &P::DestroyModule)
      .Method("GetModuleCount", &P::GetModuleCount)
      .Method("CreateEmmiter", static_cast<ParticleEmmiterBase* (P::*)(int)>(&P::CreateEmmiter))
      .Method("CreateEmmiter", static_cast<ParticleEmmiterBase* (P::*)(ParticleEmmiterBase*)>(&P::CreateEmmiter))
      .Method("GetEmmiterCount", &P::GetEmmiterCount)
      .Method("GetModuleAt", &P::GetModuleAt)
      .Method("SetSpeed", &P::SetSpeed)
      .Method("SetLodLevel", &P::SetLodLevel)
      .Method("EnableAutoLod", &P::EnableAutoLod)
      .Method("SetAutoLodRange", &P::SetAutoLodRange)
      .Method("AutoLodIsEnabled", &P::AutoLodIsEnabled)
      .Method("GetLocalBV", &P::GetLocalBV)
      .Method("SetPlayState", &P::SetPlayState)
      .Method("GetPlayState", &P::GetPlayState)
      .Method("Reset", &P::Reset)
      .Method("ClearUp", &P::ClearUp)
      .Method("GetInvertLodRange", &P::GetInvertLodRange)
      .Method("GetLodRangeMaxSquare", &P::GetLodRangeMaxSquare)
      .Method("GetLodRangeMinSquare", &P::GetLodRangeMinSquare)
      .Method("GetLodRangeMax", &P::GetLodRangeMax)
      .Method("GetLodRangeMin", &P::GetLodRangeMin)
      .Method("GetSpeed", &P::GetSpeed)
      .Method("GenerateId", &P::GenerateId)
      .Method("SetParentAffection", &P::SetParentAffection)
      .Method("GetParentAffection", &P::GetParentAffection)
      .Method("SetVisible", &P::SetVisible)
      .Method("EnableCulling", &P::EnableCulling)
      .Method("IsEnableCulling", &P::IsEnableCulling)
      .Method("Serialize", &P::Serialize)
      .Method("DistanceCameraSquare", &P::DistanceCameraSquare)
      .Method("GetFadeFactor", &P::GetFadeFactor)
      .Method("SetFadeFactor", &P::SetFadeFactor)
      .Method("EnableFade", &P::EnableFade)
      .Method("SetLoopCount", &P::SetLoopCount)
      .Method("GetLoopCount", &P::GetLoopCount)
      .Method("GetManageMode", &P::GetManageMode)
      .Method("SetMaxPlayNum", &P::SetMaxPlayNum)
      .Method("ForcePlay", &P::ForcePlay)
      .Method("EnableSpawnParticles", &P::EnableSpawnParticles)
      .Method("FrustumCull", &P::FrustumCull)
      .Method("SetPickColor", &P::SetPickColor)
      .Method("BindLightChannel", &P::BindLightChannel)
      .Method("UnBindLightChannel", &P::UnBindLightChannel)
      .Method("SetLightChannel", &P::SetLightChannel)
      .Method("GetLightChannel", &P::GetLightChannel)
      .Method("EnableShadow", &P::EnableShadow)
      .Method("IsShadowCaster", &P::IsShadowCaster)
      .Method("SetTailFollowPos", &P::SetTailFollowPos)
      .Method("Draw", &P::Draw);
  // The name repeats the one in the Class call above, so a rename has to change both.
  DeclareStatics<ParticleSystem>(d, "ParticleSystem");
}

// A script's load: a clone of the effect that belongs to the script, or nil.
ParticleSystem* LoadParticle(const TName& id) {
  ParticleResource* pResource = nullptr;
  // The load runs first and fills pResource, and only then is the pointer tested. Two loads of one
  // cached id use the same effect but call CreateParticleSystem twice, once for each script call.
  // This function itself adds no reference to the effect.
  return ResourceDatabase::LoadParticle(id, pResource) && pResource ? pResource->CreateParticleSystem() : nullptr;
}

// One Release of the cached effect; the script pairs it with its loads.
void UnloadParticle(const TName& id) {
  // This is a lookup and reads no file: an id that is not in the database, or stands there for
  // another type, is passed over.
  if (ParticleResource* pResource = ResourceDatabase::GetParticle(id)) pResource->Release();
}

// The database's load with a fresh null pointer, so the load's own check cannot fire.
ParticleResource* LoadParticleResource(const TName& id) {
  ParticleResource* pResource = nullptr;
  // Hands out the shared effect itself and not a clone, so a change made through it is seen by
  // other users of the cached entry. The pointer counts only when the load returned true, and no
  // reference is added for the script.
  return ResourceDatabase::LoadParticle(id, pResource) ? pResource : nullptr;
}

}  // namespace

void DeclareQvClientEngineParticles(QvCoreDecl& d) {
  DeclareParticleSystem(d);
  // Functions with similar names differ in what they return: LoadParticle gives a system made for
  // the script, ResourceDatabase_LoadParticle the shared effect, and ResourceDatabase_GetParticle
  // that effect only if it is already in the database. The plain &LoadParticle below is the helper
  // defined above, not the database's method.
  d.Function("LaunchParticle",
             [](const TName& id, const QuatTransform& tm, QvTransformComponent* pParent) {
               // The manager is fetched on each call, so declaring the module does not need it yet
               // and the script passes no instance. SetParticleTickSpeed below works the same way.
               return ParticleManager::GetIns()->LaunchParticle(id, tm, pParent);
             },
             "ParticleManager::LaunchParticle")
      .Function("ParticleSystem_Init", &InitParticleRender, "ParticleSystem::Init")
      .Function("ParticleSystem_Unit", &UnitParticleRender, "ParticleSystem::Unit")
      .Function("UploadParticleVertexDataToGPU", &UploadParticleVertexDataToGPU)
      .Function("LoadParticle", &LoadParticle)
      .Function("UnloadParticle", &UnloadParticle)
      .Function("SetParticleTickSpeed", [](float f) { ParticleManager::GetIns()->SetTickSpeed(f); })
      .Function("ResourceDatabase_LoadParticle", &LoadParticleResource, "ResourceDatabase::LoadParticle")
      .Function("ResourceDatabase_GetParticle", &ResourceDatabase::GetParticle, "ResourceDatabase::GetParticle");
  // The values come from the enumerators, so scripts that use the names follow a renumbered enum,
  // but a new enumerator has to be entered here before they can name it.
  d.Constant("EPA_IGNORE", EPA_IGNORE)
      .Constant("EPA_PARTICLE_POSITION_ALWAYS", EPA_PARTICLE_POSITION_ALWAYS)
      .Constant("EPA_EMMITER_POSITION_ON_INIT", EPA_EMMITER_POSITION_ON_INIT)
      .Constant("EPA_PARTICLE_SPEED_ON_INIT", EPA_PARTICLE_SPEED_ON_INIT)
      .Constant("EPA_PARTICLE_ACCELERATION_ON_INIT", EPA_PARTICLE_ACCELERATION_ON_INIT)
      .Constant("EPA_PARTICLE_POSITION_ON_INIT", EPA_PARTICLE_POSITION_ON_INIT)
      .Constant("EPA_IGNORE_SCALE", EPA_IGNORE_SCALE);
}

}  // namespace nsQV
