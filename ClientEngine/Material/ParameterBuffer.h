// A program's uniforms: the environment list (semantics of the frame: camera, screen, lights)
// and the batch list (world and bone matrices, and every uniform the engine does not know).
// Committed in list order: a builder's bytes for a semantic, else the default bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Render/ShaderParameters.h"

namespace nsQV {

struct ShaderParam {
  EShaderType shader = ANY_SHADER;
  uint32_t bufferIndex = 0;
  int32_t index = -1;  // GL location
  uint32_t type = 0;   // GL uniform type
  EParamSemantic semantic = NO_SEMANTIC;
  int32_t dataSize = 0;
  int32_t dataCount = 0;
  std::unique_ptr<unsigned char[]> pDefaultValue;  // dataSize bytes, or null
  std::string name;
  ParameterBuilder* pBuilder = nullptr;
};

class ParameterBuffer {
 public:
  // Enters the uniform in the list of its semantic; a default (NO_SEMANTIC only) is copied.
  void AddParameter(EShaderType eShader, uint32_t nBufferIndex, uint32_t nType, const char* szName,
                    int32_t nIndex, int32_t nDataSize, int32_t nDataCount, const void* pDefault);
  // Gives every parameter the registered builder of its semantic.
  void Build();

  // Render side.
  void CommitEnvParameters();
  void CommitBatchParameters();
  void Commit();
  // The first parameter of that name (case ignored), environment list first; false for none.
  bool CommiteParameter(const char* szName, const void* pData, int nLength);
  // One index space: environment entries first, then batch entries. Out of range: false.
  bool CommiteParameter(int nIndex, const void* pData, int nLength);
  int GetParameterIndex(const char* szName) const;

  int EnvParameterCount() const { return int(m_vEnvParameters.size()); }
  int BatchParameterCount() const { return int(m_vBatchParameters.size()); }
  const ShaderParam& GetParameter(int nIndex) const;  // in the one index space

 private:
  std::vector<ShaderParam> m_vEnvParameters;
  std::vector<ShaderParam> m_vBatchParameters;
};

}  // namespace nsQV
