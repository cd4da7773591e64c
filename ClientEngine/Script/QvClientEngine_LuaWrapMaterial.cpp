// Shader programs, shaders and materials, with the shader-stage and material-channel constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

template <>
void QvLuaDestroy<QvMaterial>(void* p) {
  // Only one reference is given back. A material that the database or other C++ code still holds
  // outlives the script's object, which a direct delete would not allow.
  static_cast<QvMaterial*>(p)->Release();
}
template <>
void QvLuaDestroy<QvShaderResource>(void* p) {
  // Unlike QvMaterial and Shader, this type has no guard entered in the function below, so its
  // handling rests on this destroyer and its own reference count.
  static_cast<QvShaderResource*>(p)->Release();
}
template <>
void QvLuaDestroy<Shader>(void* p) {
  static_cast<Shader*>(p)->Release();
}

// The template argument is the base from the type table and the string is the class as scripts
// name it, so the two must stay in step with the entries: QvMaterial goes with QvEngineResource,
// Shader with QvRefObject. It needs a state in which the module is already open, which
// luaopen_QvClientEngine sees to.
void GuardQvClientEngineMaterials(lua_State* L) {
  QvLuaGuardRelease<QvEngineResource>(L, "QvMaterial");
  QvLuaGuardRelease<QvRefObject>(L, "Shader");
}

namespace {

// The shader takes a reference of its own, so that a state the script still holds (and gives
// back when collected) is not released twice.
template <class State>
void AttachStateForScript(Shader& shader, State* pState) {
  // The reference is added before the shader sees the state, so the shader's share exists from the
  // moment it stores the pointer. If the count was n, it is n + 1 after the call and n again once
  // the script lets go. Null takes no reference and is passed on as it is.
  if (pState) pState->AddRef();
  shader.AttachState(pState);
}

// The material is not entered in the database here. A script gives it back with DestroyMaterial.
QvMaterial* CreateMaterial() { return new QvMaterial(); }

void DestroyMaterial(QvMaterial* pMaterial) {
  // Null is ignored, so a script may pass on the result of a failed lookup. In debug builds the
  // assertion then fires only when the count is 0 and the database returns this very material for
  // its ID; a material at count 0 that the database does not hold under that ID passes.
  if (!pMaterial) return;
#ifndef NDEBUG
  // A script gives back only what it was given: at count 0 a material the database holds has
  // only the database's own reference left.
  QV_ASSERT(pMaterial->GetRefCount() > 0 || ResourceDatabase::GetMaterial(pMaterial->GetResourceID()) != pMaterial);
#endif
  // Despite the function's name this drops one reference and does not delete, so the material
  // stays while others hold it. The assertion has to come before it, because the object may be
  // gone afterwards.
  pMaterial->Release();
}

}  // namespace

void DeclareQvClientEngineMaterials(QvCoreDecl& d) {
  // The description of a material can be edited: files, macros, parameters and state descriptions.
  // The shader and the two source texts are read-only because they are products of that
  // description, so an edited field does not show in them just by being assigned.
  d.Class<QvMaterial>("QvMaterial")
      .Ctor<>()
      .Method("Compile", &QvMaterial::Compile)
      .Method("Serialize", &QvMaterial::Serialize)
      .Method("GetShader", &QvMaterial::GetShader)
      .Method("AddTextureParam", &QvMaterial::AddTextureParam)
      .Method("AddSamplerParam", &QvMaterial::AddSamplerParam)
      .Method("ChangeTextureParam", &QvMaterial::ChangeTextureParam)
      .Method("ChangeSamplerParam", &QvMaterial::ChangeSamplerParam)
      .Method("OnRelease", &QvMaterial::OnRelease)
      .Attr("m_fsFile", &QvMaterial::m_fsFile)
      .Attr("m_vsFile", &QvMaterial::m_vsFile)
      .Attr("m_vTextureParams", &QvMaterial::m_vTextureParams)
      .Attr("m_vSamplerParams", &QvMaterial::m_vSamplerParams)
      .Attr("m_dBlend", &QvMaterial::m_dBlend)
      .Attr("m_dDepthStencil", &QvMaterial::m_dDepthStencil)
      .Attr("m_dRasterizer", &QvMaterial::m_dRasterizer)
      .Attr("m_vShaderMacros", &QvMaterial::m_vShaderMacros)
      .Attr("m_vVariableParams", &QvMaterial::m_vVariableParams)
      .ReadOnlyAttr("m_pShader", &QvMaterial::m_pShader)
      .ReadOnlyAttr("m_fsShaderCode", &QvMaterial::m_fsShaderCode)
      .ReadOnlyAttr("m_vsShaderCode", &QvMaterial::m_vsShaderCode);
  using SP = ShaderParam;
  // The two getters unwrap what Lua cannot take directly: a smart pointer becomes its raw address
  // and a string its characters. Both results still belong to the parameter and must not be used
  // after it is gone or its value replaced. dataSize is also the limit RI_SetShaderParameter cuts
  // a request to.
  d.Class<ShaderParam>("ShaderParam")
      .Ctor<>()
      .Attr("shader", &SP::shader)
      .Attr("bufferIndex", &SP::bufferIndex)
      .Attr("index", &SP::index)
      .Attr("type", &SP::type)
      .Attr("semantic", &SP::semantic)
      .Attr("dataSize", &SP::dataSize)
      .Attr("dataCount", &SP::dataCount)
      .Getter("pDefaultValue", [](const SP& param) -> const void* { return param.pDefaultValue.get(); })
      .Getter("name", [](const SP& param) { return param.name.c_str(); })
      .ReadOnlyAttr("pBuilder", &SP::pBuilder);
  // The two lists as counts and first entries.
  d.Class<ParameterBuffer>("ParameterBuffer")
      .Ctor<>()
      .Method("AddParameter", &ParameterBuffer::AddParameter)
      .Method("GetParameterIndex", &ParameterBuffer::GetParameterIndex)
      .Method("CommitBatchParameters", &ParameterBuffer::CommitBatchParameters)
      .Method("CommitEnvParameters", &ParameterBuffer::CommitEnvParameters)
      .Method("Commit", &ParameterBuffer::Commit)
      .Method("CommiteParameter", static_cast<bool (ParameterBuffer::*)(int, const void*, int)>(
                                      &ParameterBuffer::CommiteParameter))
      .Method("CommiteParameter", static_cast<bool (ParameterBuffer::*)(const char*, const void*, int)>(
                                      &ParameterBuffer::CommiteParameter))
      .Method("Build", &ParameterBuffer::Build)
      .Getter("nEnvParameterCount", [](const ParameterBuffer& buffer) { return buffer.EnvParameterCount(); })
      .Getter("pEnvParameters",
              [](const ParameterBuffer& buffer) {
                // With no environment parameters, index 0 would be a batch parameter or nothing at
                // all, so an empty list comes back as null. A script should read
                // nEnvParameterCount before it uses the pointer.
                return buffer.EnvParameterCount() > 0 ? &buffer.GetParameter(0) : nullptr;
              })
      .Getter("nBatchParameterCount", [](const ParameterBuffer& buffer) { return buffer.BatchParameterCount(); })
      .Getter("pBatchParameters", [](const ParameterBuffer& buffer) {
        // Both kinds share one index range, environment parameters first. With 3 environment and 2
        // batch parameters, the batch ones have indices 3 and 4, so this returns the address of
        // parameter 3. An empty batch list gives null and avoids an index past the end.
        return buffer.BatchParameterCount() > 0 ? &buffer.GetParameter(buffer.EnvParameterCount()) : nullptr;
      });
  // The sources and the program handle are read-only, so a script changes them by way of Compile.
  // RI_CompileShader calls that same method and returns the m_shaderObj that is shown here.
  d.Class<QvShaderResource>("QvShaderResource")
      .Ctor<const char*>()
      .Method("Compile", &QvShaderResource::Compile)
      .Method("HasVertexElement", &QvShaderResource::HasVertexElement)
      .Method("GetVertexElementCount", &QvShaderResource::GetVertexElementCount)
      .Method("GetVertexElement", &QvShaderResource::GetVertexElement)
      .Method("AddTextureState", &QvShaderResource::AddTextureState)
      .Method("AddSamplerState", &QvShaderResource::AddSamplerState)
      .Method("TextureStatesCount", &QvShaderResource::TextureStatesCount)
      .Method("SamplerStatesCount", &QvShaderResource::SamplerStatesCount)
      .Method("GetParameterBuffer", &QvShaderResource::GetParameterBuffer)
      .ReadOnlyAttr("m_VSSource", &QvShaderResource::m_VSSource)
      .ReadOnlyAttr("m_PSSource", &QvShaderResource::m_PSSource)
      .ReadOnlyAttr("m_shaderObj", &QvShaderResource::m_shaderObj);
  using S = Shader;
  // AttachState goes through the helper above and not straight to the member, once for each of
  // three state types; binding the member directly would lose the extra reference. The casts
  // elsewhere pick overloads: a texture slot is chosen by index or name, and a shader parameter
  // likewise, with the data as an address and a byte count.
  d.Class<Shader>("Shader")
      .Ctor<QvShaderResource*>()
      .Method("GetShaderReource", &S::GetShaderReource)
      .Method("AttachState", &AttachStateForScript<QvBlendState>)
      .Method("AttachState", &AttachStateForScript<QvRasterizerState>)
      .Method("AttachState", &AttachStateForScript<QvDepthStencilState>)
      .Method("TextureStatesCount", &S::TextureStatesCount)
      .Method("SamplerStatesCount", &S::SamplerStatesCount)
      .Method("GetTextureIndex", &S::GetTextureIndex)
      .Method("BindTexture", static_cast<void (S::*)(int, TextureBase*)>(&S::BindTexture))
      .Method("BindTexture", static_cast<void (S::*)(int, const TName&)>(&S::BindTexture))
      .Method("BindTexture", static_cast<void (S::*)(const char*, TextureBase*)>(&S::BindTexture))
      .Method("BindTextureRes", &S::BindTextureRes)
      .Method("BindSampler", &S::BindSampler)
      .Method("CommitTextureToGPU", &S::CommitTextureToGPU)
      .Method("Destroy", &S::Destroy)
      .Method("IsBindRenderView", &S::IsBindRenderView)
      .Method("BindRenderView", &S::BindRenderView)
      .Method("UnBindRenderView", &S::UnBindRenderView)
      .Method("AttachDrawBatch", &S::AttachDrawBatch)
      .Method("Apply", &S::Apply)
      .Method("ApplyNoBatchParameters", &S::ApplyNoBatchParameters)
      .Method("ApplyNoTextures", &S::ApplyNoTextures)
      .Method("ApplyOnlyTextures", &S::ApplyOnlyTextures)
      .Method("GetVSParameterIndex", &S::GetVSParameterIndex)
      .Method("GetPSParameterIndex", &S::GetPSParameterIndex)
      .Method("SetVSParameter", static_cast<bool (S::*)(int, const void*, int)>(&S::SetVSParameter))
      .Method("SetVSParameter", static_cast<bool (S::*)(const char*, const void*, int)>(&S::SetVSParameter))
      .Method("SetPSParameter", static_cast<bool (S::*)(int, const void*, int)>(&S::SetPSParameter))
      .Method("SetPSParameter", static_cast<bool (S::*)(const char*, const void*, int)>(&S::SetPSParameter))
      .Method("CommitBatchParameters", &S::CommitBatchParameters)
      .Method("CommitEnvParameters", &S::CommitEnvParameters)
      .Method("Commit", &S::Commit)
      .Method("Cancel", &S::Cancel)
      .Method("IsAlphaBlend", &S::IsAlphaBlend);

  using R = ResourceDatabase;
  // LoadMaterial and GetMaterial are each entered under two script names that lead to the same
  // function, so scripts may use the short or the prefixed form. SaveMaterial has only the
  // prefixed one. Removing either spelling breaks the scripts that use it.
  d.Function("CreateMaterial", &CreateMaterial)
      .Function("DestroyMaterial", &DestroyMaterial)
      .Function("LoadMaterial", &R::LoadMaterial, "ResourceDatabase::LoadMaterial")
      .Function("GetMaterial", &R::GetMaterial, "ResourceDatabase::GetMaterial")
      .Function("ResourceDatabase_LoadMaterial", &R::LoadMaterial, "ResourceDatabase::LoadMaterial")
      .Function("ResourceDatabase_GetMaterial", &R::GetMaterial, "ResourceDatabase::GetMaterial")
      .Function("ResourceDatabase_SaveMaterial", &R::SaveMaterial, "ResourceDatabase::SaveMaterial")
      .Function("QvShaderResource_GetShaderResource", &QvShaderResource::GetShaderResource,
                "QvShaderResource::GetShaderResource")
      .Function("QvShaderResource_LoadShaderResource", &QvShaderResource::LoadShaderResource,
                "QvShaderResource::LoadShaderResource")
      .Function("QvShaderResource_ReleaseAllShaderResource", &QvShaderResource::ReleaseAllShaderResource,
                "QvShaderResource::ReleaseAllShaderResource")
      .Function("Shader_CreateShaderFromFile", &Shader::CreateShaderFromFile, "Shader::CreateShaderFromFile");

  // The stage and channel constants become plain names in the module, so short ones such as VS or
  // PS must not be reused for another function or constant.
  d.Constant("VS", VS)
      .Constant("PS", PS)
      .Constant("GS", GS)
      .Constant("HS", HS)
      .Constant("DS", DS)
      .Constant("CS", CS)
      .Constant("ANY_SHADER", ANY_SHADER)
      .Constant("MC_DIFFUSE", MC_DIFFUSE)
      .Constant("MC_DIFFUSE_POWER", MC_DIFFUSE_POWER)
      .Constant("MC_EMISSIVE", MC_EMISSIVE)
      .Constant("MC_SPECULAR", MC_SPECULAR)
      .Constant("MC_SPECULAR_POWER", MC_SPECULAR_POWER)
      .Constant("MC_NORMAL", MC_NORMAL)
      .Constant("MC_OPACITY", MC_OPACITY)
      .Constant("MC_OPACITY_MASK", MC_OPACITY_MASK);
}

}  // namespace nsQV
