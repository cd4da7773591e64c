// Materials: the resource of a material file. Two shader file names, named texture and sampler
// parameters and the three state descriptors, compiled once into a Shader.
#pragma once

#include <vector>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Render/RenderStateDesc.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "Core/Base/QvString.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvPropertyList.h"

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

// A texture by its resource id with the sampler it is read through.
struct STextureSampler {
  TName resID;
  SSamplerDesc sampler;
};

// A preprocessor definition for a shader's sources; materials keep a list that nothing reads yet.
struct SShaderMacro {
  SShaderMacro() = default;
  SShaderMacro(const char* szName, const char* szDefinition) : strName(szName), strDefinition(szDefinition) {}

  QvStringA strName;
  QvStringA strDefinition;
};

// A uniform value a material would set on its shader: pValue is nByteCount bytes of its own.
struct SVariableParam {
  Shader* shader = nullptr;
  QvStringA strParamName;
  int nByteCount = 0;
  unsigned char* pValue = nullptr;  // freed by the material's OnRelease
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

  // The shader and the variable parameters' bytes go with the material.
  void OnRelease() override;

  QvStringA m_fsFile;
  QvStringA m_vsFile;
  std::vector<STextureParamInfo> m_vTextureParams;
  std::vector<SSamplerParamInfo> m_vSamplerParams;
  SBlendDesc m_dBlend;
  SDepthStencilDesc m_dDepthStencil;
  SRasterizerDesc m_dRasterizer;
  std::vector<SShaderMacro> m_vShaderMacros;
  std::vector<SVariableParam> m_vVariableParams;
  Shader* m_pShader = nullptr;
  // Stay empty: the shader cache reads the source files itself.
  MemBuffer m_fsShaderCode;
  MemBuffer m_vsShaderCode;
};

}  // namespace nsQV
