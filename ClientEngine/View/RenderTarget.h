// Render targets: a colour or depth surface for off-screen rendering, either a GL render buffer
// or a render texture of the resource database. The renderer keeps a pool of them keyed by size
// and kind, from which passes borrow targets for a frame and give them back.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/TextureFormat.h"

namespace nsQV {

class TextureBase;

// The largest side a render target may have, whatever the device allows.
constexpr int kMaxRenderTargetSide = 32768;

class QvRenderTarget : public QvDeviceResource {
 public:
  explicit QvRenderTarget(unsigned long long id) : m_id(id) {}
  ~QvRenderTarget() override;

  // A render buffer (rebuilt when it changes size or kind; kept as it is otherwise) or a new
  // render texture. False, with a "ClientError" line, for a side out of range or a texture type
  // the resource database cannot make.
  bool Create(int nWidth, int nHeight, EFormat eFormat, ERenderTargetType eType, bool bRTT);
  void OnRelease() override;  // drops the render texture
  void InitDeviceResourceImpl() override;
  void ReleaseDeviceResourceImpl() override;

  unsigned long long m_id;  // pool key
  int m_width = 0;
  int m_height = 0;
  EFormat m_format = DEFMT_UNKNOWN;
  unsigned m_rbo = 0;
  TextureBase* m_pTexture = nullptr;  // counted
  ERenderTargetType m_eRTType = RT_NONE;
  bool m_bRTT = false;

 private:
  void DropTexture();
};

// Pool key: width in bits 48-63, height 32-47, format 16-31, type 8-15, texture flag 0-7; equal
// exactly when the five values are (for sides up to 65535 and the enumerations' ranges).
unsigned long long RenderTargetKey(unsigned nWidth, unsigned nHeight, EFormat eFormat,
                                   ERenderTargetType eType, bool bRTT);

// Every pooled target (one reference each) and those given back, by key.
extern std::vector<QvRenderTarget*> g_vRenderTargets;
extern std::multimap<unsigned long long, QvRenderTarget*> g_mFreeRenderTargets;

// Deletes a GL object by name on the render side, for objects that go without being released.
void DestroyNameOnRenderSide(void (*pfnDestroy)(unsigned), unsigned nName);

}  // namespace nsQV
