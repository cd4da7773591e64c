// The binding types of the client engine's types, by the names scripts see; the core's types
// come from the core module's table, shared by name.
#pragma once

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/QvClientEngine.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/AutoProfileTime.h"
#include "ClientEngine/Mesh/StaticMeshComp.h"
#include "ClientEngine/Skin/SkinAnimComponent.h"
#include "ClientEngine/Text/FontDrawBatch.h"
#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/View/RenderView.h"
#include "ClientEngine/View/Camera.h"
#include "ClientEngine/View/FrameBuffer.h"
#include "Core/Script/QvCore/QvCoreTypes.h"

// The string gives the names a type goes by, separated by a bar: the qualified spelling, then the
// short one; the vector entries have a single spelling. A derived entry lists direct bases and
// leaves the rest to their own entries, so Texture2D names TextureBase, and TextureBase names
// QvEngineResource. Where a class has two bases, as SkinAnimComponent has QvTransformComponent and
// Bone, both are listed: under multiple inheritance the base parts can lie at different addresses,
// so a base pointer has to come from a conversion between the real types.
QV_LUA_TYPE(nsQV::QvEngineResource, "nsQV::QvEngineResource *|QvEngineResource *")
QV_LUA_DERIVED_TYPE(nsQV::TextureBase, "nsQV::TextureBase *|TextureBase *", nsQV::QvEngineResource)
QV_LUA_DERIVED_TYPE(nsQV::Texture2D, "nsQV::Texture2D *|Texture2D *", nsQV::TextureBase)
QV_LUA_DERIVED_TYPE(nsQV::TextureCube, "nsQV::TextureCube *|TextureCube *", nsQV::TextureBase)
QV_LUA_TYPE(nsQV::TextureStateInfo, "nsQV::TextureStateInfo *|TextureStateInfo *")
QV_LUA_TYPE(nsQV::TextureState, "nsQV::TextureState *|TextureState *")
QV_LUA_TYPE(nsQV::QvImageInfo, "nsQV::QvImageInfo *|QvImageInfo *")
QV_LUA_TYPE(nsQV::QvLockData, "nsQV::QvLockData *|QvLockData *")
QV_LUA_TYPE(nsQV::Rect, "nsQV::Rect *|Rect *")
QV_LUA_TYPE(nsQV::ResourceDatabase, "nsQV::ResourceDatabase *|ResourceDatabase *")
QV_LUA_DERIVED_TYPE(nsQV::QvMaterial, "nsQV::QvMaterial *|QvMaterial *", nsQV::QvEngineResource)
QV_LUA_DERIVED_TYPE(nsQV::Shader, "nsQV::Shader *|Shader *", nsQV::QvRefObject)
QV_LUA_TYPE(nsQV::QvShaderResource, "nsQV::QvShaderResource *|QvShaderResource *")
QV_LUA_TYPE(nsQV::ParameterBuffer, "nsQV::ParameterBuffer *|ParameterBuffer *")
QV_LUA_TYPE(nsQV::STextureParamInfo, "nsQV::STextureParamInfo *|STextureParamInfo *")
QV_LUA_TYPE(nsQV::ShaderParam, "nsQV::ShaderParam *|ShaderParam *")
QV_LUA_TYPE(nsQV::ParameterBuilder, "nsQV::ParameterBuilder *|ParameterBuilder *")
QV_LUA_TYPE(nsQV::SSamplerParamInfo, "nsQV::SSamplerParamInfo *|SSamplerParamInfo *")
QV_LUA_TYPE(nsQV::STextureSampler, "nsQV::STextureSampler *|STextureSampler *")
QV_LUA_TYPE(nsQV::SShaderMacro, "nsQV::SShaderMacro *|SShaderMacro *")
QV_LUA_TYPE(nsQV::SVariableParam, "nsQV::SVariableParam *|SVariableParam *")
QV_LUA_TYPE(std::vector<nsQV::STextureParamInfo>, "std::vector< nsQV::STextureParamInfo > *")
QV_LUA_TYPE(std::vector<nsQV::SSamplerParamInfo>, "std::vector< nsQV::SSamplerParamInfo > *")
QV_LUA_TYPE(std::vector<nsQV::SShaderMacro>, "std::vector< nsQV::SShaderMacro > *")
QV_LUA_TYPE(std::vector<nsQV::SVariableParam>, "std::vector< nsQV::SVariableParam > *")
QV_LUA_TYPE(nsQV::AutoProfileTime, "nsQV::AutoProfileTime *|AutoProfileTime *")
QV_LUA_TYPE(nsQV::SBlendDesc, "nsQV::SBlendDesc *|SBlendDesc *")
QV_LUA_TYPE(nsQV::SStencilOpDesc, "nsQV::SStencilOpDesc *|SStencilOpDesc *")
QV_LUA_TYPE(nsQV::SDepthStencilDesc, "nsQV::SDepthStencilDesc *|SDepthStencilDesc *")
QV_LUA_TYPE(nsQV::SRasterizerDesc, "nsQV::SRasterizerDesc *|SRasterizerDesc *")
QV_LUA_TYPE(nsQV::SSamplerDesc, "nsQV::SSamplerDesc *|SSamplerDesc *")
QV_LUA_TYPE(nsQV::QvBlendState, "nsQV::QvBlendState *|QvBlendState *")
QV_LUA_TYPE(nsQV::QvDepthStencilState, "nsQV::QvDepthStencilState *|QvDepthStencilState *")
QV_LUA_TYPE(nsQV::QvRasterizerState, "nsQV::QvRasterizerState *|QvRasterizerState *")
QV_LUA_TYPE(nsQV::SamplerStateInfo, "nsQV::SamplerStateInfo *|SamplerStateInfo *")
QV_LUA_TYPE(nsQV::SamplerState, "nsQV::SamplerState *|SamplerState *")
QV_LUA_TYPE(nsQV::SBlendHandle, "nsQV::SBlendHandle *|SBlendHandle *")
QV_LUA_TYPE(nsQV::SDepthStencilHandle, "nsQV::SDepthStencilHandle *|SDepthStencilHandle *")
QV_LUA_TYPE(nsQV::SRasterizerHandle, "nsQV::SRasterizerHandle *|SRasterizerHandle *")
QV_LUA_TYPE(nsQV::SES2SamplerHandle, "nsQV::SES2SamplerHandle *|SES2SamplerHandle *")
QV_LUA_TYPE(nsQV::DisplayMode, "nsQV::DisplayMode *|DisplayMode *")
QV_LUA_TYPE(nsQV::VertexElement, "nsQV::VertexElement *|VertexElement *")
QV_LUA_TYPE(nsQV::InputLayout, "nsQV::InputLayout *|InputLayout *")
QV_LUA_TYPE(nsQV::SubMesh, "nsQV::SubMesh *|SubMesh *")
QV_LUA_DERIVED_TYPE(nsQV::Mesh, "nsQV::Mesh *|Mesh *", nsQV::QvEngineResource)
QV_LUA_DERIVED_TYPE(nsQV::MeshGroup, "nsQV::MeshGroup *|MeshGroup *", nsQV::Mesh)
QV_LUA_DERIVED_TYPE(nsQV::StaticMeshComp, "nsQV::StaticMeshComp *|StaticMeshComp *", nsQV::QvTransformComponent)
QV_LUA_DERIVED_TYPE(nsQV::StaticMeshGroupComp, "nsQV::StaticMeshGroupComp *|StaticMeshGroupComp *",
                    nsQV::QvTransformComponent)
QV_LUA_TYPE(nsQV::Bone, "nsQV::Bone *|Bone *")
QV_LUA_TYPE(nsQV::SBoneData, "nsQV::SBoneData *|SBoneData *")
QV_LUA_TYPE(nsQV::Skeleton, "nsQV::Skeleton *|Skeleton *")
QV_LUA_DERIVED_TYPE(nsQV::SkinMesh, "nsQV::SkinMesh *|SkinMesh *", nsQV::Mesh)
QV_LUA_TYPE(nsQV::SkinObject, "nsQV::SkinObject *|SkinObject *")
QV_LUA_DERIVED_TYPE(nsQV::SkinAnimComponent, "nsQV::SkinAnimComponent *|SkinAnimComponent *",
                    nsQV::QvTransformComponent, nsQV::Bone)
QV_LUA_TYPE(nsQV::SBoneGroup, "nsQV::SBoneGroup *|SBoneGroup *")
QV_LUA_TYPE(nsQV::LightBase, "nsQV::LightBase *|LightBase *")
QV_LUA_DERIVED_TYPE(nsQV::PointLight, "nsQV::PointLight *|PointLight *", nsQV::LightBase)
QV_LUA_DERIVED_TYPE(nsQV::DirLight, "nsQV::DirLight *|DirLight *", nsQV::LightBase)
QV_LUA_TYPE(nsQV::DrawBatchData, "nsQV::DrawBatchData *|DrawBatchData *")
QV_LUA_DERIVED_TYPE(nsQV::DrawBatch, "nsQV::DrawBatch *|DrawBatch *", nsQV::DrawBatchData)
QV_LUA_DERIVED_TYPE(nsQV::SkinDrawBatch, "nsQV::SkinDrawBatch *|SkinDrawBatch *", nsQV::DrawBatch)
QV_LUA_DERIVED_TYPE(nsQV::FontDrawBatch, "nsQV::FontDrawBatch *|FontDrawBatch *", nsQV::DrawBatch)
QV_LUA_TYPE(nsQV::TranslucentDrawBatch, "nsQV::TranslucentDrawBatch *|TranslucentDrawBatch *")
QV_LUA_TYPE(nsQV::RenderView, "nsQV::RenderView *|RenderView *")
QV_LUA_TYPE(nsQV::QvVBO, "nsQV::QvVBO *|QvVBO *")
QV_LUA_TYPE(nsQV::QvIBO, "nsQV::QvIBO *|QvIBO *")
QV_LUA_DERIVED_TYPE(nsQV::Camera, "nsQV::Camera *|Camera *", nsQV::QvGameObject)
QV_LUA_TYPE(nsQV::QvRenderTarget, "nsQV::QvRenderTarget *|QvRenderTarget *")
QV_LUA_TYPE(nsQV::FrameBuffer, "nsQV::FrameBuffer *|FrameBuffer *")
QV_LUA_TYPE(nsQV::Renderer, "nsQV::Renderer *|Renderer *")
QV_LUA_TYPE(nsQV::SInitParam, "nsQV::SInitParam *|SInitParam *")
QV_LUA_TYPE(std::vector<nsQV::RenderView*>, "std::vector< nsQV::RenderView * > *")

namespace nsQV {

// Resources a script made go the way every resource goes: by their last Release.
template <>
void QvLuaDestroy<QvEngineResource>(void* p);
// C++ requires an explicit specialization to be declared before the first use that would
// instantiate the general template. Declared beside the type's entry, it is seen by whichever file
// names the type through this header.
template <>
void QvLuaDestroy<TextureBase>(void* p);
// A specialization matches one exact type and is not inherited, so the one for TextureBase does
// nothing for Texture2D. A new resource class needs a declaration of its own here and a definition
// in one source file.
template <>
void QvLuaDestroy<Texture2D>(void* p);
template <>
void QvLuaDestroy<TextureCube>(void* p);
// The pointer arrives without its type, and the definition casts it straight back to QvMaterial.
// It must therefore have been stored as a QvMaterial pointer, not as a pointer to one of its
// bases.
template <>
void QvLuaDestroy<QvMaterial>(void* p);
// The type's entry above names no base, so the table tells nothing about its lifetime; the
// definition in the material file calls its Release all the same.
template <>
void QvLuaDestroy<QvShaderResource>(void* p);
// By its entry, Shader has QvRefObject as its base and not QvEngineResource, which is why its
// guard in the material file is instantiated with a different base from the material's.
template <>
void QvLuaDestroy<Shader>(void* p);
// State objects are device resources: their GPU object goes on the render side at Release.
template <>
void QvLuaDestroy<QvBlendState>(void* p);
// What goes here is the script's own reference. A shader the state was attached to has another,
// taken by AttachStateForScript, so collecting the script's object does not use up the shader's
// share.
template <>
void QvLuaDestroy<QvDepthStencilState>(void* p);
template <>
void QvLuaDestroy<QvRasterizerState>(void* p);
// Sampler states are not among the types AttachStateForScript is used with; its extra reference
// concerns blend, rasterizer and depth-stencil states.
template <>
void QvLuaDestroy<SamplerState>(void* p);
template <>
void QvLuaDestroy<InputLayout>(void* p);
template <>
void QvLuaDestroy<Mesh>(void* p);
// The template argument decides which version runs, not the object's dynamic type, so MeshGroup
// and SkinMesh are declared separately although both derive from Mesh.
template <>
void QvLuaDestroy<MeshGroup>(void* p);
template <>
void QvLuaDestroy<SkinMesh>(void* p);

// The static mesh components reach scripts as the engine objects they are.
template <>
struct QvLuaRet<StaticMeshComp*> : QvLuaObjectRet<StaticMeshComp> {};
// The key is the exact pointer type. StaticMeshGroupComp is a sibling of StaticMeshComp under
// QvTransformComponent, and a full specialization for one pointer type is not considered for
// another, so each component has its own.
template <>
struct QvLuaRet<StaticMeshGroupComp*> : QvLuaObjectRet<StaticMeshGroupComp> {};
// Render targets and frame buffers a script made go by their last Release.
template <>
void QvLuaDestroy<QvRenderTarget>(void* p);
// Scripts can make frame buffers with the constructor or with CreateFrameBuffer. Either way the
// object is counted and must end by Release, not by a plain delete that ignores other holders.
template <>
void QvLuaDestroy<FrameBuffer>(void* p);
// InitClientPortLuaSystem also lists this class in kSceneClasses, which it binds by name once the
// module is loaded. A scene class that should reach scripts as itself has to be kept in step in
// both places.
template <>
struct QvLuaRet<SkinAnimComponent*> : QvLuaObjectRet<SkinAnimComponent> {};

}  // namespace nsQV
