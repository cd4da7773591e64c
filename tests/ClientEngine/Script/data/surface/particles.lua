-- The particles family of the QvClientEngine module: the particle system class, the particle
-- functions, the particle system's three statics and the parent-affection constants.
return {
  classes = {
    { "ParticleSystem", base = "QvTransformComponent", ctor = false,
      methods = { "GetParticleResource", "AttachParticleResource", "CopyParticleEmmiters",
        "CopyParticleSystemMembers", "DelEmmiter", "GetEmmiter", "CreateModule", "GetModule", "DestroyModule",
        "GetModuleCount", "CreateEmmiter", "GetEmmiterCount", "GetModuleAt", "SetSpeed", "SetLodLevel",
        "EnableAutoLod", "SetAutoLodRange", "AutoLodIsEnabled", "GetLocalBV", "SetPlayState", "GetPlayState",
        "Reset", "ClearUp", "GetInvertLodRange", "GetLodRangeMaxSquare", "GetLodRangeMinSquare", "GetLodRangeMax",
        "GetLodRangeMin", "GetSpeed", "GenerateId", "SetParentAffection", "GetParentAffection", "SetVisible",
        "EnableCulling", "IsEnableCulling", "Serialize", "DistanceCameraSquare", "GetFadeFactor", "SetFadeFactor",
        "EnableFade", "SetLoopCount", "GetLoopCount", "GetManageMode", "SetMaxPlayNum", "ForcePlay",
        "EnableSpawnParticles", "FrustumCull", "SetPickColor", "BindLightChannel", "UnBindLightChannel",
        "SetLightChannel", "GetLightChannel", "EnableShadow", "IsShadowCaster", "SetTailFollowPos", "Draw" },
      attrs = {} },
  },
  functions = {
    "LaunchParticle", "ParticleSystem_Init", "ParticleSystem_Unit", "UploadParticleVertexDataToGPU",
    "LoadParticle", "UnloadParticle", "SetParticleTickSpeed", "ResourceDatabase_LoadParticle",
    "ResourceDatabase_GetParticle",
  },
  reflected = { "ParticleSystem" },
  constants = {
    EPA_IGNORE = 0, EPA_PARTICLE_POSITION_ALWAYS = 1, EPA_EMMITER_POSITION_ON_INIT = 2,
    EPA_PARTICLE_SPEED_ON_INIT = 4, EPA_PARTICLE_ACCELERATION_ON_INIT = 8, EPA_PARTICLE_POSITION_ON_INIT = 16,
    EPA_IGNORE_SCALE = 32,
  },
}
