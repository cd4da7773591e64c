// Textures: engine resources whose GPU side is a GL texture, made on the render side from the
// file image the resource database read (a PVR file), or empty (dynamic textures with a CPU
// copy, render targets). A shader binds them to its sampler slots through TextureState.
#pragma once

#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Render/TextureFormat.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "Core/Base/QvString.h"
#include "Core/IO/QvStream.h"

namespace nsQV {

class TextureBase : public QvEngineResource {
 public:
  TextureBase() : QvEngineResource(RT_TEXTURE) {}
  TextureBase(unsigned nWidth, unsigned nHeight, EFormat eFormat, unsigned nMipLevels,
              ETextureType eType, bool bDynamic);
  ~TextureBase() override;

  // Leaves the reset list when on it, and deletes the GL texture.
  void ReleaseDeviceResourceImpl() override;

  unsigned GetHandle() const { return m_nHandle; }
  unsigned GetWidth() const { return m_nWidth; }
  unsigned GetHeight() const { return m_nHeight; }
  unsigned GetMipMapCount() const { return m_nMipLevels; }
  unsigned GetSize() const { return m_nSize; }
  EFormat GetFormat() const { return m_eFormat; }
  ETextureType Type() const { return m_eTextureType; }
  void EnableGammaCorrect(bool bEnable) { m_bGammaCorrect = bEnable; }
  bool IsGammaCorrect() const { return m_bGammaCorrect; }

  // Render side. A rectangle of a level that exists, inside it; its bytes go to GL at Unmap.
  bool Map(int nLevel, QvLockData& lockData, Rect rect, EMapReadWriteFlag eFlag);
  void Unmap(int nLevel);

  // Takes the whole texture file; the GL texture is made from it and it is freed then.
  void SetFileImage(QvIStream* pImage);
  // A GL texture made outside the device path: the texture owns it from now on and deletes it
  // when released.
  void AdoptHandle(unsigned nHandle, unsigned nSize);

 protected:
  // Render side: the GL texture from the file image, which goes; false without one.
  bool CreateFromFileImage();
  bool IsNDMTexture() const { return m_eRTType != RT_NONE || m_bDynamic; }

  ETextureType m_eTextureType = TT_UNKNOWN;
  ERenderTargetType m_eRTType = RT_NONE;
  unsigned m_nHandle = 0;
  unsigned m_nHeight = 0;
  unsigned m_nWidth = 0;
  EFormat m_eFormat = DEFMT_UNKNOWN;
  unsigned m_nMipLevels = 0;
  unsigned m_nSize = 0;  // the image data size, for textures from LoadTextureFromFile
  bool m_bDynamic = false;
  bool m_bGammaCorrect = false;
  QvIStream* m_pFileImage = nullptr;
};

class Texture2D final : public TextureBase {
 public:
  Texture2D(unsigned nWidth, unsigned nHeight, EFormat eFormat, unsigned nMipLevels,
            bool bDynamic);
  // A render target's colour texture.
  Texture2D(unsigned nWidth, unsigned nHeight, EFormat eFormat, unsigned nMipLevels,
            ERenderTargetType eRTType);

  // From the file image when there is one, else empty with storage for every level; render and
  // dynamic textures join the reset list.
  void InitDeviceResourceImpl() override;
};

// Six square faces, made only from a cube-map file.
class TextureCube final : public TextureBase {
 public:
  TextureCube();

  // A cube map cannot be made empty: false.
  bool Create() { return false; }
  void InitDeviceResourceImpl() override;
};

// A shader's texture slot; the shader resource owns it.
struct TextureStateInfo {
  QvStringA m_TextureName;
  EShaderType m_shader = ANY_SHADER;
  int m_index = 0;  // texture unit
  ETextureType m_TextureType = TT_UNKNOWN;
};

// A shader's binding of one slot: a counted reference to the bound texture, or null.
class TextureState {
 public:
  explicit TextureState(TextureStateInfo* pInfo) : m_pTextureStateInfo(pInfo) {}
  ~TextureState();
  TextureState(const TextureState&) = delete;
  TextureState& operator=(const TextureState&) = delete;

  // Releases the texture bound before and takes a reference on this one (null empties the
  // slot). A texture of another type than the slot's is refused with a "ClientError" line and
  // the slot left empty.
  void BindTexture(TextureBase* pTexture);
  const char* GetName() const { return m_pTextureStateInfo->m_TextureName.GetString(); }
  int GetIndex() const { return m_pTextureStateInfo->m_index; }
  ETextureType GetType() const { return m_pTextureStateInfo->m_TextureType; }

  // The texture of this draw only (render side), not counted; the bound one when null.
  void SetTransientTexture(TextureBase* pTexture) { m_pTransientTexture = pTexture; }
  TextureBase* GetAppliedTexture() const { return m_pTransientTexture ? m_pTransientTexture : m_pTexture; }

  TextureStateInfo* m_pTextureStateInfo;  // not owned
  TextureBase* m_pTexture = nullptr;

 private:
  TextureBase* m_pTransientTexture = nullptr;
};

}  // namespace nsQV
