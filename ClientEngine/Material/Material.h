// Materials: the resource of a material file. Two shader file names, named texture and sampler
// parameters and the three state descriptors, compiled once into a Shader.
#pragma once

#include <vector>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Render/RenderStateDesc.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "Core/Base/QvString.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

// Published for scripts; no material reads them yet.
enum EMaterialChannel : int32_t {
  MC_DIFFUSE = 0,
  MC_DIFFUSE_POWER,
  MC_EMISSIVE,
  MC_SPECULAR,
  MC_SPECULAR_POWER,
  MC_NORMAL,
  MC_OPACITY,
  MC_OPACITY_MASK,
};

// The shader's texture uniform and the texture's resource id.
struct STextureParamInfo {
  TName nTextureName;
  TName nTextureResourceID;
};

struct SSamplerParamInfo {
  TName nSamplerName;
  SSamplerDesc dSampler;
};

class QvMaterial final : public QvEngineResource {
 public:
  QvMaterial() : QvEngineResource(RT_MATERIAL) {}
  explicit QvMaterial(const char* szName);
  ~QvMaterial() override;

  // The material file's fields in order. False when reading ran past the data or a count does
  // not fit in the bytes left; what was read is then incomplete and must not be used.
  bool Serialize(QvSerializer& ar);
  // Makes the shader once: program, textures by name, samplers, state objects. False when the
  // program cannot be made.
  bool Compile();
  Shader* GetShader() const { return m_pShader; }

  // None of these touches a compiled shader.
  void AddTextureParam(const TName& name, const TName& textureID);
  void AddSamplerParam(const TName& name, const SSamplerDesc& desc);
  void ChangeTextureParam(const TName& name, const TName& textureID);
  void ChangeSamplerParam(const TName& name, const SSamplerDesc& desc);

  // The shader goes with the material.
  void OnRelease() override;

  QvStringA m_fsFile;
  QvStringA m_vsFile;
  std::vector<STextureParamInfo> m_vTextureParams;
  std::vector<SSamplerParamInfo> m_vSamplerParams;
  SBlendDesc m_dBlend;
  SDepthStencilDesc m_dDepthStencil;
  SRasterizerDesc m_dRasterizer;
  Shader* m_pShader = nullptr;
};

}  // namespace nsQV
