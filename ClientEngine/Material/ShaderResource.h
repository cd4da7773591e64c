// One linked GPU program, cached process-wide under its fragment file name followed by its
// vertex file name, with what linking found: its uniforms, its sampler slots and the vertex
// attributes it reads. Sources come from the shader folder and go to GL unchanged.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClientEngine/Material/ParameterBuffer.h"
#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Resource/Texture.h"
#include "Core/Object/QvPropertyList.h"

namespace nsQV {

class QvShaderResource final : public QvDeviceResource {
 public:
  // Enters itself in the cache under the key.
  explicit QvShaderResource(const std::string& strKey);
  ~QvShaderResource() override;

  // Main thread. The cached program, or one read, compiled and cached; null (logged) when a
  // file is missing or the program does not link. Nothing is cached on failure.
  static QvShaderResource* LoadShaderResource(const char* szFSFile, const char* szVSFile);
  static QvShaderResource* GetShaderResource(const char* szKey);
  // One Release on every cached program.
  static void ReleaseAllShaderResource();

  bool Compile(const char* szVSSource, const char* szFSSource);
  void OnRelease() override;
  void InitDeviceResourceImpl() override { RI_CreateShader(m_shaderObj); }
  void ReleaseDeviceResourceImpl() override { RI_DestroyShaderObject(m_shaderObj); }

  bool HasVertexElement(EVertexElementUsage eUsage) const;
  int GetVertexElementCount() const { return int(m_vUsages.size()); }
  // DU_COUNT for an index past the attributes.
  EVertexElementUsage GetVertexElement(int nIndex) const;

  void AddTextureState(EShaderType eShader, const char* szName, int nIndex, ETextureType eType);
  void AddSamplerState(EShaderType eShader, const char* szName, int nIndex);
  int TextureStatesCount() const { return int(m_vTextureStates.size()); }
  int SamplerStatesCount() const { return int(m_vSamplerStates.size()); }
  TextureStateInfo* GetTextureStateInfo(int nIndex) { return m_vTextureStates[size_t(nIndex)].get(); }
  SamplerStateInfo* GetSamplerStateInfo(int nIndex) { return m_vSamplerStates[size_t(nIndex)].get(); }
  ParameterBuffer& GetParameterBuffer() { return m_Parameters; }
  const std::string& GetKey() const { return m_strKey; }

  // Stay empty: the sources go to GL straight from their files.
  MemBuffer m_VSSource;
  MemBuffer m_PSSource;
  unsigned m_shaderObj = 0;

 private:
  ParameterBuffer m_Parameters;
  std::vector<EVertexElementUsage> m_vUsages;
  std::vector<std::unique_ptr<TextureStateInfo>> m_vTextureStates;
  std::vector<std::unique_ptr<SamplerStateInfo>> m_vSamplerStates;
  std::string m_strKey;
};

extern std::map<std::string, QvShaderResource*> g_mShaderResources;

}  // namespace nsQV
