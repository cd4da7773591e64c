/*
 * Sorts a program's uniforms into two lists and uploads their values. AddParameter picks the list
 * from the semantic, Build then attaches the builders, and the commits walk a list and send what
 * the builder or the default yields. CommiteParameter sends a caller's bytes at once without
 * storing them, so a later commit of the list can overwrite them. Both ways end in one upload
 * function that limits the length.
 */
#include "ClientEngine/Material/ParameterBuffer.h"

#include <strings.h>

#include <cstring>

#include "Core/Base/QvAssert.h"

namespace nsQV {

namespace {

void Upload(const ShaderParam& param, const void* pData, int nLength) {
  // Sends the shorter of the two lengths: 100 bytes offered to a 64-byte uniform send 64, and 12
  // offered to a 16-byte one send 12.
  const int nBytes = nLength < param.dataSize ? nLength : param.dataSize;
  if (nBytes <= 0 || !pData) return;
  RI_SetShaderParameter(param.type, param.index, param.semantic == BONE_MATRICES, nBytes,
                        static_cast<const unsigned char*>(pData));
}

// A parameter with neither builder nor default is skipped, so it keeps the value last sent to it.
void CommitList(const std::vector<ShaderParam>& vList) {
  for (const ShaderParam& param : vList) {
    if (param.pBuilder) {
      int nBytes = 0;
      const unsigned char* pBytes = param.pBuilder->Build(nBytes);
      Upload(param, pBytes, nBytes);
    } else if (param.pDefaultValue) {
      Upload(param, param.pDefaultValue.get(), param.dataSize);
    }
  }
}

int Find(const std::vector<ShaderParam>& vList, const char* szName) {
  for (size_t i = 0; i < vList.size(); ++i)
    if (szName && strcasecmp(vList[i].name.c_str(), szName) == 0) return int(i);
  return -1;
}

}  // namespace

void ParameterBuffer::AddParameter(EShaderType eShader, uint32_t nBufferIndex, uint32_t nType,
                                   const char* szName, int32_t nIndex, int32_t nDataSize,
                                   int32_t nDataCount, const void* pDefault) {
  ShaderParam param;
  param.shader = eShader;
  param.bufferIndex = nBufferIndex;
  param.index = nIndex;
  param.type = nType;
  param.semantic = GetParameterSemantic(szName);
  param.dataSize = nDataSize;
  param.dataCount = nDataCount;
  param.name = szName ? szName : "";
  if (param.semantic == NO_SEMANTIC && pDefault && nDataSize > 0) {
    param.pDefaultValue = std::make_unique<unsigned char[]>(size_t(nDataSize));
    std::memcpy(param.pDefaultValue.get(), pDefault, size_t(nDataSize));
  }
  (IsPerFrameSemantic(param.semantic) ? m_vEnvParameters : m_vBatchParameters).push_back(std::move(param));
}

void ParameterBuffer::Build() {
  for (std::vector<ShaderParam>* pList : {&m_vEnvParameters, &m_vBatchParameters}) {
    for (ShaderParam& param : *pList) {
      QV_ASSERT(!param.pDefaultValue || param.semantic == NO_SEMANTIC);
      param.pBuilder = GetSementaicParamterBuilder(param.semantic);
    }
  }
}

void ParameterBuffer::CommitEnvParameters() { CommitList(m_vEnvParameters); }

void ParameterBuffer::CommitBatchParameters() { CommitList(m_vBatchParameters); }

void ParameterBuffer::Commit() {
  CommitEnvParameters();
  CommitBatchParameters();
}

bool ParameterBuffer::CommiteParameter(const char* szName, const void* pData, int nLength) {
  const int nIndex = GetParameterIndex(szName);
  return nIndex >= 0 && CommiteParameter(nIndex, pData, nLength);
}

bool ParameterBuffer::CommiteParameter(int nIndex, const void* pData, int nLength) {
  if (nIndex < 0 || nIndex >= EnvParameterCount() + BatchParameterCount()) return false;
  Upload(GetParameter(nIndex), pData, nLength);
  // True means the index was valid; Upload may still have sent nothing, for a null pointer or a
  // length of 0.
  return true;
}

int ParameterBuffer::GetParameterIndex(const char* szName) const {
  const int nEnv = Find(m_vEnvParameters, szName);
  if (nEnv >= 0) return nEnv;
  const int nBatch = Find(m_vBatchParameters, szName);
  // With 3 environment entries, batch entry 2 becomes index 5, and GetParameter takes the 3 off
  // again. Adding an environment entry shifts the batch indices, so look them up after the last
  // AddParameter.
  return nBatch >= 0 ? EnvParameterCount() + nBatch : -1;
}

const ShaderParam& ParameterBuffer::GetParameter(int nIndex) const {
  // The index is not checked here; CommiteParameter does so before it calls.
  return nIndex < EnvParameterCount() ? m_vEnvParameters[size_t(nIndex)]
                                      : m_vBatchParameters[size_t(nIndex - EnvParameterCount())];
}

}  // namespace nsQV
