/*
 * Keeps one map from resource ids to raw pointers and answers texture lookups, loads and creation
 * from it. A texture load tries the map, then reads the file, takes type and size from the image
 * info, and registers the new texture before starting its device side. The map adds no reference,
 * so an entry leaves through UnregistResource or when its resource is released at count 0. At
 * shutdown the renderer reaches the release and the leak check through hooks set here during
 * static initialisation.
 */
#include "ClientEngine/Resource/ResourceDatabase.h"

#include <vector>

#include "ClientEngine/Render/RendererHooks.h"
#include "ClientEngine/Resource/Texture.h"
#include "Core/Base/QvAssert.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvFileSystem.h"

namespace nsQV {

std::map<TName, QvEngineResource*> g_mResources;
SResourceHooks g_ResourceHooks;

// A hit of another type counts as a miss, so a null result does not prove that the id is free.
QvEngineResource* FindResource(const TName& id, EResourceType eType) {
  auto it = g_mResources.find(id);
  return it != g_mResources.end() && it->second->Type() == eType ? it->second : nullptr;
}

namespace {

// The renderer's shutdown releases and checks the database.
const bool s_bHooked = [] {
  g_RendererHooks.ReleaseAllResources = &ResourceDatabase::ReleaseAllResources;
  g_RendererHooks.CheckResourceLeak = &ResourceDatabase::CheckResourceLeak;
  return true;
}();

}  // namespace

void QvEngineResource::Release() {
  // The count is read before the base Release, which may end the object; a resource that still has
  // holders keeps its entry.
  if (GetRefCount() == 0) {
    // Only its own entry: a resource refused under a taken id must not take the other one out.
    auto it = g_mResources.find(m_ResourceID);
    if (it != g_mResources.end() && it->second == this) g_mResources.erase(it);
  }
  QvDeviceResource::Release();
}

void ResourceDatabase::RegistResource(const TName& id, QvEngineResource* pResource) {
  if (!pResource) return;
  pResource->m_ResourceID = id;
  // An entry already there is left alone, yet the refused resource has been given the id too,
  // which is why Release compares pointers.
  g_mResources.emplace(id, pResource);
}

// Only the entry goes: the resource is not released and keeps its id.
void ResourceDatabase::UnregistResource(const TName& id) { g_mResources.erase(id); }

const char* ResourceDatabase::GetResourceFilePath(const TName& id) { return id.GetString(); }

TextureBase* ResourceDatabase::GetTexture(const TName& id) {
  return static_cast<TextureBase*>(FindResource(id, RT_TEXTURE));
}

TextureBase* ResourceDatabase::LoadTexture(const TName& id) {
  if (TextureBase* pCached = GetTexture(id)) return pCached;
  QvAlignedBuffer* pBuffer = new QvAlignedBuffer();
  if (!QvFileSystem::LoadStreamFile(id.GetString(), pBuffer)) {
    WriteLog("ClientError", "Cann't load resource [%s]!!!", id.GetString());
    pBuffer->Release();
    return nullptr;
  }
  QvImageInfo info;
  if (!RI_GetImageInfoFromMemory(pBuffer->GetData(0), pBuffer->GetSize(), info)) {
    WriteLog("ClientError", "Cann't get image infomation from resource [%s]!!!", id.GetString());
    pBuffer->Release();
    return nullptr;
  }
  TextureBase* pTexture = nullptr;
  if (info.eTexType == TT_CUBE) {
    pTexture = new TextureCube();
  } else if (info.eTexType == TT_2D) {
    pTexture = new Texture2D(info.nWidth, info.nHeight, DEFMT_UNKNOWN, info.nMipLevels, false);
  } else {
    pBuffer->Release();
    return nullptr;
  }
  // The buffer's reference passes to the texture, so no Release follows here. The image has to be
  // in place before InitRenderResource, because a Texture2D initialised without one gets empty
  // storage.
  pTexture->SetFileImage(pBuffer);
  RegistResource(id, pTexture);
  pTexture->InitRenderResource();
  return pTexture;
}

Texture2D* ResourceDatabase::CreateTexture(const TName& id, unsigned nWidth, unsigned nHeight,
                                           EFormat eFormat, unsigned, ETextureType eType,
                                           bool bDynamic) {
  if (TextureBase* pCached = GetTexture(id)) return static_cast<Texture2D*>(pCached);
  if (eType != TT_2D) {
    WriteLog("ClientError", "Cannot create texture [%s] of type %d: only 2D textures are made",
             id.GetString(), int(eType));
    return nullptr;
  }
  // The mip count passed on is 0 whatever was asked. The device side is not started here, so the
  // handle stays 0 until the caller initialises the texture.
  Texture2D* pTexture = new Texture2D(nWidth, nHeight, eFormat, 0, bDynamic);
  RegistResource(id, pTexture);
  return pTexture;
}

Texture2D* ResourceDatabase::CreateRenderTexture(const TName& id, unsigned nWidth,
                                                 unsigned nHeight, EFormat eFormat, unsigned,
                                                 ETextureType eType, ERenderTargetType eRTType) {
  if (TextureBase* pCached = GetTexture(id)) return static_cast<Texture2D*>(pCached);
  if (eType != TT_2D) {
    WriteLog("ClientError",
             "Cannot create render texture [%s] of type %d: only 2D textures are made",
             id.GetString(), int(eType));
    return nullptr;
  }
  Texture2D* pTexture = new Texture2D(nWidth, nHeight, eFormat, 0, eRTType);
  RegistResource(id, pTexture);
  return pTexture;
}

void ResourceDatabase::ReleaseAllResources() {
  // Release can erase an entry from g_mResources, which would invalidate an iterator walking the
  // map itself.
  const std::vector<std::pair<TName, QvEngineResource*>> resources(g_mResources.begin(),
                                                                  g_mResources.end());
  for (const auto& entry : resources) entry.second->Release();
  CallRendererHook(g_ResourceHooks.ReleaseAllShaderResource);
}

void ResourceDatabase::CheckResourceLeak() {
  for (const auto& entry : g_mResources) {
    WriteLog("ClientError", "Resource [%s] of type %d is still held (count %d)",
             entry.first.GetString(), int(entry.second->Type()), entry.second->GetRefCount());
  }
  // The names are logged ahead of the assert, so the log tells what was held.
  QV_ASSERT(g_mResources.size() == 0);
}

}  // namespace nsQV
