/*
 * Reads, writes and builds materials. One Serialize body serves both directions, so the order of
 * fields in it is the file format. LoadMaterial returns a registered material, or else reads the
 * file, serializes, compiles and registers in that order, so a material that fails on the way is
 * not registered. Compile turns the parameter lists into a Shader once, so the lists have to be
 * complete before it runs.
 */
#include "ClientEngine/Material/Material.h"

#include "Core/Base/QvLog.h"

namespace nsQV {

namespace {

// The least bytes an entry takes on the wire: its names' counts, and a sampler's descriptor.
constexpr uint32_t kTextureParamBytes = 4 + 4;
constexpr uint32_t kSamplerParamBytes = 4 + 52;

}  // namespace

QvMaterial::QvMaterial(const char* szName) : QvEngineResource(RT_MATERIAL) { m_Name = TName(szName); }

QvMaterial::~QvMaterial() {
  if (m_pShader) m_pShader->Release();
}

bool QvMaterial::Serialize(QvSerializer& ar) {
  ar << m_Name << m_fsFile << m_vsFile;
  uint32_t nTextures = uint32_t(m_vTextureParams.size());
  // The count is weighed against the least bytes its entries need, so the reserve below cannot be
  // driven by a count the data cannot back: 1000 entries need at least 8000 bytes.
  if (!ar.SerializeCount(nTextures, kTextureParamBytes)) return false;
  if (ar.IsReader()) m_vTextureParams.reserve(m_vTextureParams.size() + nTextures);
  for (uint32_t i = 0; i < nTextures; ++i) {
    if (ar.IsReader()) m_vTextureParams.emplace_back();
    // Reading appends, so the entry to fill is the last one; writing walks the existing entries by
    // i.
    STextureParamInfo& param = m_vTextureParams[ar.IsReader() ? m_vTextureParams.size() - 1 : i];
    ar << param.nTextureName << param.nTextureResourceID;
  }
  uint32_t nSamplers = uint32_t(m_vSamplerParams.size());
  if (!ar.SerializeCount(nSamplers, kSamplerParamBytes)) return false;
  if (ar.IsReader()) m_vSamplerParams.reserve(m_vSamplerParams.size() + nSamplers);
  for (uint32_t i = 0; i < nSamplers; ++i) {
    if (ar.IsReader()) m_vSamplerParams.emplace_back();
    SSamplerParamInfo& param = m_vSamplerParams[ar.IsReader() ? m_vSamplerParams.size() - 1 : i];
    ar << param.nSamplerName << param.dSampler;
  }
  ar << m_dBlend << m_dDepthStencil << m_dRasterizer;
  return !ar.IsFailed();
}

bool QvMaterial::Compile() {
  if (m_pShader) return true;
  m_pShader = Shader::CreateShaderFromFile(m_fsFile.GetString(), m_vsFile.GetString());
  if (!m_pShader) return false;
  // A texture that cannot be bound does not fail the compile, as the result of BindTextureRes is
  // dropped.
  for (const STextureParamInfo& param : m_vTextureParams)
    m_pShader->BindTextureRes(param.nTextureName.GetString(), param.nTextureResourceID);
  for (const SSamplerParamInfo& param : m_vSamplerParams)
    m_pShader->BindSampler(param.nSamplerName.GetString(), param.dSampler);
  // The shader takes over the reference to each state without a further AddRef and releases it
  // itself.
  m_pShader->AttachState(CreateState(m_dBlend));
  m_pShader->AttachState(CreateState(m_dDepthStencil));
  m_pShader->AttachState(CreateState(m_dRasterizer));
  return true;
}

void QvMaterial::AddTextureParam(const TName& name, const TName& textureID) {
  m_vTextureParams.push_back({name, textureID});
}

void QvMaterial::AddSamplerParam(const TName& name, const SSamplerDesc& desc) {
  m_vSamplerParams.push_back({name, desc});
}

// Changes the first entry of that name and ignores an unknown name.
void QvMaterial::ChangeTextureParam(const TName& name, const TName& textureID) {
  for (STextureParamInfo& param : m_vTextureParams) {
    if (param.nTextureName == name) {
      param.nTextureResourceID = textureID;
      return;
    }
  }
}

void QvMaterial::ChangeSamplerParam(const TName& name, const SSamplerDesc& desc) {
  for (SSamplerParamInfo& param : m_vSamplerParams) {
    if (param.nSamplerName == name) {
      param.dSampler = desc;
      return;
    }
  }
}

void QvMaterial::OnRelease() {
  if (m_pShader) m_pShader->Release();
  // Clearing the pointers keeps the destructor, or a second call, from freeing the same things
  // again.
  m_pShader = nullptr;
  for (SVariableParam& param : m_vVariableParams) {
    delete[] param.pValue;
    param.pValue = nullptr;
  }
}

QvMaterial* ResourceDatabase::GetMaterial(const TName& id) {
  return static_cast<QvMaterial*>(FindResource(id, RT_MATERIAL));
}

QvMaterial* ResourceDatabase::LoadMaterial(const TName& id) {
  if (QvMaterial* pCached = GetMaterial(id)) return pCached;
  QvBinFileReader reader;
  QvMaterial* pMaterial = reader.Load(id.GetString()) ? new QvMaterial() : nullptr;
  // A file that does not decode whole is refused as unreadable: nothing half-built is kept.
  if (!pMaterial || !pMaterial->Serialize(reader)) {
    WriteLog("ClientError", "Faild to load material [%s]", id.GetString());
    if (pMaterial) pMaterial->Release();
    return nullptr;
  }
  if (!pMaterial->Compile()) {
    WriteLog("ClientError", "Faild to compile material [%s]", id.GetString());
    pMaterial->Release();
    return nullptr;
  }
  RegistResource(id, pMaterial);
  return pMaterial;
}

bool ResourceDatabase::SaveMaterial(QvMaterial* pMaterial, const char* szPath) {
  if (!pMaterial) return false;
  QvBinFileWriter writer;
  // Nothing is dumped to szPath unless serializing succeeded.
  return pMaterial->Serialize(writer) && writer.Dump(szPath);
}

}  // namespace nsQV
