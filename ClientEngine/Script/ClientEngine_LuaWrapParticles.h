// The binding types of the particle classes. Particle systems reach scripts as the engine
// objects they are; emitters, modules and particle resources are published to no script class,
// so scripts hold them as untyped userdata that they can only hand back.
#pragma once

#include "ClientEngine/Particles/ParticleResource.h"
#include "ClientEngine/Particles/ParticleSystem.h"
#include "ClientEngine/Script/QvClientEngineTypes.h"

QV_LUA_DERIVED_TYPE(nsQV::ParticleSystem, "nsQV::ParticleSystem *|ParticleSystem *", nsQV::QvTransformComponent)
QV_LUA_TYPE(nsQV::ParticleEmmiterBase, "nsQV::ParticleEmmiterBase *|ParticleEmmiterBase *")
QV_LUA_TYPE(nsQV::DeParticleModuleBase, "nsQV::DeParticleModuleBase *|DeParticleModuleBase *")
QV_LUA_TYPE(nsQV::ParticleResource, "nsQV::ParticleResource *|ParticleResource *")

namespace nsQV {

template <>
struct QvLuaRet<ParticleSystem*> : QvLuaObjectRet<ParticleSystem> {};

}  // namespace nsQV
