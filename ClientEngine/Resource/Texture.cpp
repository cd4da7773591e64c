/*
 * Splits the life of a texture between the main thread, which makes and binds it, and the render
 * side, which does the GL work. A handle comes from the device init, which uses the file image or
 * makes empty storage, or from LoadTextureFromFile, where a command builds the GL texture and
 * AdoptHandle takes it over. Either way ReleaseDeviceResourceImpl deletes it. Dynamic textures and
 * render targets are also on the reset list between init and release. TextureState keeps a counted
 * reference for a shader slot.
 */
#include "ClientEngine/Resource/Texture.h"

#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/Renderer.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

namespace {

// Builds a texture from a PVR file on the render side; the main thread waits for it.
class LoadTextureFromFileCmd final : public TRenderCommand<LoadTextureFromFileCmd> {
 public:
  LoadTextureFromFileCmd(const char* szPath, QvImageInfo* pInfo, unsigned* pDataSize,
                         unsigned* pHandle)
      : m_szPath(szPath), m_pInfo(pInfo), m_pDataSize(pDataSize), m_pHandle(pHandle) {}
  void Execute() { *m_pHandle = RI_CreateTextureFromFile(m_szPath, *m_pInfo, *m_pDataSize); }

 private:
  // The pointers lead to the caller's own variables, so the caller must not return before Execute
  // has run.
  const char* m_szPath;
  QvImageInfo* m_pInfo;
  unsigned* m_pDataSize;
  unsigned* m_pHandle;
};

}  // namespace

TextureBase::TextureBase(unsigned nWidth, unsigned nHeight, EFormat eFormat, unsigned nMipLevels,
                         ETextureType eType, bool bDynamic)
    : QvEngineResource(RT_TEXTURE),
      m_eTextureType(eType),
      m_nHeight(nHeight),
      m_nWidth(nWidth),
      m_eFormat(eFormat),
      m_nMipLevels(nMipLevels),
      m_bDynamic(bDynamic) {}

TextureBase::~TextureBase() {
  // Still set only when no device init has used the image up.
  if (m_pFileImage) m_pFileImage->Release();
}

void TextureBase::ReleaseDeviceResourceImpl() {
  if (IsNDMTexture()) RemoveNDMResource(this);
  RI_DestroyTexture(m_nHandle);
  // GL reuses names: a stale one would delete some other texture on a second release.
  m_nHandle = 0;
}

bool TextureBase::Map(int nLevel, QvLockData& lockData, Rect rect, EMapReadWriteFlag eFlag) {
  QV_CHECK_RENDERING_THREAD();
  // The level is compared with the count itself: with m_nMipLevels at 0, level 0 passes and level
  // 1 is refused.
  if (m_nHandle == 0 || nLevel < 0 || unsigned(nLevel) > m_nMipLevels) return false;
  return RI_MapTexture(m_nHandle, nLevel, m_eFormat, lockData, rect, eFlag);
}

void TextureBase::Unmap(int nLevel) {
  QV_CHECK_RENDERING_THREAD();
  RI_UnmapTexture(m_nHandle, nLevel);
}

void TextureBase::SetFileImage(QvIStream* pImage) {
  // Setting the same image again must not release it, as the pointer is kept without adding a
  // reference.
  if (m_pFileImage && m_pFileImage != pImage) m_pFileImage->Release();
  m_pFileImage = pImage;
}

void TextureBase::AdoptHandle(unsigned nHandle, unsigned nSize) {
  m_nHandle = nHandle;
  m_nSize = nSize;
  // It never went through InitRenderResource, yet its release must delete the GL texture.
  m_bInitialized = true;
}

bool TextureBase::CreateFromFileImage() {
  if (!m_pFileImage) return false;
  const uint8_t* pBytes = m_pFileImage->GetData(0);
  m_nHandle = RI_CreateTextureFromMemory(pBytes, m_pFileImage->GetSize(), m_nWidth, m_nHeight,
                                         m_nMipLevels, m_eFormat, m_bDynamic);
  m_pFileImage->Release();
  m_pFileImage = nullptr;
  // True says that there was an image, not that a handle came of it, so Texture2D makes empty
  // storage only when no image was set. The image is used up, and a later init finds none.
  return true;
}

Texture2D::Texture2D(unsigned nWidth, unsigned nHeight, EFormat eFormat, unsigned nMipLevels,
                     bool bDynamic)
    : TextureBase(nWidth, nHeight, eFormat, nMipLevels, TT_2D, bDynamic) {}

Texture2D::Texture2D(unsigned nWidth, unsigned nHeight, EFormat eFormat, unsigned nMipLevels,
                     ERenderTargetType eRTType)
    : TextureBase(nWidth, nHeight, eFormat, nMipLevels, TT_2D, false) {
  m_eRTType = eRTType;
}

void Texture2D::InitDeviceResourceImpl() {
  if (!CreateFromFileImage()) {
    m_nHandle = RI_CreateTexture(int(m_nWidth), int(m_nHeight), 0, m_eFormat, int(m_nMipLevels),
                                 TT_2D, m_bDynamic, m_eRTType);
  }
  if (IsNDMTexture()) AddNDMResource(this);
}

TextureCube::TextureCube() { m_eTextureType = TT_CUBE; }

void TextureCube::InitDeviceResourceImpl() { CreateFromFileImage(); }

TextureState::~TextureState() {
  if (m_pTexture) m_pTexture->Release();
}

void TextureState::BindTexture(TextureBase* pTexture) {
  if (m_pTexture) m_pTexture->Release();
  m_pTexture = nullptr;
  if (!pTexture) return;
  // TextureBase::Type hides the resource type of the base class, so this compares TT_ values: a 2D
  // slot refuses a cube map.
  if (m_pTextureStateInfo->m_TextureType != pTexture->Type()) {
    WriteLog("ClientError", "Texture [%s] of type %d cannot bind to slot %s of type %d",
             pTexture->GetResourceID().GetString(),
             int(pTexture->Type()), GetName(), int(m_pTextureStateInfo->m_TextureType));
    return;
  }
  pTexture->AddRef();
  m_pTexture = pTexture;
}

TextureBase* Renderer::LoadTextureFromFile(const char* szPath) {
  QvImageInfo info;
  unsigned nDataSize = 0, nHandle = 0;
  EnqueueRenderCommand<LoadTextureFromFileCmd>(szPath, &info, &nDataSize, &nHandle);
  if (g_bMultiThreadRendering.load(std::memory_order_relaxed)) {
    RenderCommandFence fence;
    fence.BeginFence();
    // The command writes nHandle and info, which are read just below, so it must have finished
    // first.
    fence.Wait(0);
  }
  if (nHandle == 0) {
    WriteLog("ClientError", "Failed to load texture %s", szPath ? szPath : "");
    return nullptr;
  }
  // The texture is not registered, so no lookup by id finds it and whoever receives it has to
  // release it.
  TextureBase* pTexture = info.eTexType == TT_CUBE
                              ? static_cast<TextureBase*>(new TextureCube())
                              : new Texture2D(info.nWidth, info.nHeight, DEFMT_UNKNOWN,
                                              info.nMipLevels, false);
  pTexture->AdoptHandle(nHandle, nDataSize);
  return pTexture;
}

}  // namespace nsQV
