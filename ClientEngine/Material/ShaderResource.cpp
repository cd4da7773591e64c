/*
 * Turns a pair of shader files into one linked program and keeps it in a process-wide map, so that
 * the next request for the pair gets the same object. A load looks in the map, reads both sources,
 * compiles them, copies out what linking reported and then sets up the device resource. The map
 * holds plain pointers without references: an object enters itself on construction and takes
 * itself out when it is released or destroyed.
 */
#include "ClientEngine/Material/ShaderResource.h"

#include <cstdio>

#include "Core/Base/QvLog.h"
#include "Core/IO/QvFileSystem.h"

namespace nsQV {

std::map<std::string, QvShaderResource*> g_mShaderResources;

namespace {

// The database ends its release of everything with the programs.
const bool s_bHooked = [] {
  g_ResourceHooks.ReleaseAllShaderResource = &QvShaderResource::ReleaseAllShaderResource;
  return true;
}();

// The shader path in front of the name, as the file system's 254 characters allow; false when
// the path would not fit.
bool ComposePath(const char* szName, std::string& strPath) {
  // A null prefix or name counts as empty. The path is composed even when it is too long, so that
  // the caller can still log it.
  const char* szPrefix = QvFileSystem::GetShaderPath();
  strPath = std::string(szPrefix ? szPrefix : "") + (szName ? szName : "");
  return strPath.size() <= 254;
}

// szLine is a log format with one %s, which receives the path. strPath is an output as well: the
// load reuses it in its compile error.
std::unique_ptr<char[]> ReadSource(const char* szName, const char* szLine, std::string& strPath) {
  std::unique_ptr<char[]> pText;
  uint32_t nSize = 0;
  if (ComposePath(szName, strPath)) pText = QvFileSystem::LoadTextFile(strPath.c_str(), nSize);
  // A file of nothing but its terminator is empty.
  if (!pText || nSize <= 1) {
    WriteLog("ClientError", szLine, strPath.c_str());
    return nullptr;
  }
  return pText;
}

}  // namespace

QvShaderResource::QvShaderResource(const std::string& strKey) : m_strKey(strKey) {
  // emplace leaves an entry already under the key in place, which is why removal compares the
  // pointer first.
  g_mShaderResources.emplace(m_strKey, this);
}

QvShaderResource::~QvShaderResource() {
  auto it = g_mShaderResources.find(m_strKey);
  if (it != g_mShaderResources.end() && it->second == this) g_mShaderResources.erase(it);
}

QvShaderResource* QvShaderResource::LoadShaderResource(const char* szFSFile, const char* szVSFile) {
  const std::string strKey = std::string(szFSFile ? szFSFile : "") + (szVSFile ? szVSFile : "");
  // A hit returns the map's pointer and adds no reference.
  if (QvShaderResource* pCached = GetShaderResource(strKey.c_str())) return pCached;
  std::string strVSPath, strFSPath;
  std::unique_ptr<char[]> pVS = ReadSource(szVSFile, "Cann't load vertex shader file = %s", strVSPath);
  if (!pVS) return nullptr;
  std::unique_ptr<char[]> pFS = ReadSource(szFSFile, "Cann't load fragment shader file = %s", strFSPath);
  if (!pFS) return nullptr;
  // The constructor has already entered the object in the map, so the failure path below must
  // release it, or the next load would find a program that did not link.
  QvShaderResource* pResource = new QvShaderResource(strKey);
  if (!pResource->Compile(pVS.get(), pFS.get())) {
    WriteLog("ClientError", "Failed to Compile shader, vs file = %s, fs file = %s", strVSPath.c_str(),
             strFSPath.c_str());
    pResource->Release();
    return nullptr;
  }
  pResource->InitRenderResource();
  return pResource;
}

QvShaderResource* QvShaderResource::GetShaderResource(const char* szKey) {
  auto it = g_mShaderResources.find(szKey ? szKey : "");
  return it == g_mShaderResources.end() ? nullptr : it->second;
}

void QvShaderResource::ReleaseAllShaderResource() {
  // Loops over a copy, because a Release that ends a program erases its entry from the live map
  // and would invalidate the loop's iterator.
  const std::map<std::string, QvShaderResource*> resources = g_mShaderResources;
  for (const auto& entry : resources) entry.second->Release();
}

bool QvShaderResource::Compile(const char* szVSSource, const char* szFSSource) {
  SProgramReflection reflection;
  m_shaderObj = RI_CompileShader(szVSSource, szFSSource, reflection);
  m_vUsages = reflection.vUsages;
  // Each sampler yields a texture slot and a sampler slot of the same name and unit, so position i
  // in one list matches position i in the other.
  for (const SProgramReflection::SSampler& sampler : reflection.vSamplers) {
    AddTextureState(ANY_SHADER, sampler.strName.c_str(), sampler.nUnit, sampler.eType);
    AddSamplerState(ANY_SHADER, sampler.strName.c_str(), sampler.nUnit);
  }
  for (const SProgramReflection::SUniform& uniform : reflection.vUniforms)
    m_Parameters.AddParameter(ANY_SHADER, 0, uniform.nType, uniform.strName.c_str(), uniform.nLocation,
                              uniform.nDataSize, uniform.nDataCount, nullptr);
  m_Parameters.Build();
  return m_shaderObj != 0;
}

// The same removal as in the destructor; whichever runs second finds no entry of its own and does
// nothing.
void QvShaderResource::OnRelease() {
  auto it = g_mShaderResources.find(m_strKey);
  if (it != g_mShaderResources.end() && it->second == this) g_mShaderResources.erase(it);
}

bool QvShaderResource::HasVertexElement(EVertexElementUsage eUsage) const {
  for (EVertexElementUsage e : m_vUsages)
    if (e == eUsage) return true;
  return false;
}

EVertexElementUsage QvShaderResource::GetVertexElement(int nIndex) const {
  return nIndex >= 0 && nIndex < GetVertexElementCount() ? m_vUsages[size_t(nIndex)] : DU_COUNT;
}

// nIndex is the texture unit reported by linking, not the list position that GetTextureStateInfo
// takes.
void QvShaderResource::AddTextureState(EShaderType eShader, const char* szName, int nIndex,
                                       ETextureType eType) {
  auto pInfo = std::make_unique<TextureStateInfo>();
  pInfo->m_TextureName = szName ? szName : "";
  pInfo->m_shader = eShader;
  pInfo->m_index = nIndex;
  pInfo->m_TextureType = eType;
  m_vTextureStates.push_back(std::move(pInfo));
}

void QvShaderResource::AddSamplerState(EShaderType eShader, const char* szName, int nIndex) {
  auto pInfo = std::make_unique<SamplerStateInfo>();
  pInfo->m_SamplerName = szName ? szName : "";
  pInfo->m_shader = eShader;
  pInfo->m_index = nIndex;
  m_vSamplerStates.push_back(std::move(pInfo));
}

}  // namespace nsQV
