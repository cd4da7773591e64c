// Device resources: objects that own a GPU object. The GPU object is created and released only on
// the render side; the resource object outlives every frame that may still use it (deleted when
// the frame after the current one is issued); NDM resources are released and rebuilt by a device
// reset.
#pragma once

#include <cstdint>

#include <atomic>

#include "ClientEngine/Render/RenderInterface.h"
#include "Core/Base/QvRefObject.h"
#include "Core/IO/QvStream.h"

namespace nsQV {

// Buffer map modes; the back end stages every map the same way.
enum EMapReadWriteFlag {
  MAP_READ = 0,
  MAP_WRITE = 1,
  READ_WRITE = 2,
  WRITE_DISCARD = 3,
  MAP_WRITE_NO_OVERWRITE = 4,
};

class QvDeviceResource : public QvRefObject {
 public:
  QvDeviceResource() = default;
  // Forgets this resource on every list it is on; never touches the GPU object.
  ~QvDeviceResource() override;

  // At count 0: the GPU object goes and the resource object waits for the frame after next
  // (main thread), or goes at once (any other thread). A second such Release does nothing.
  void Release() override;
  virtual void OnRelease() {}
  // Build and free the GPU object on the render side.
  virtual void InitDeviceResourceImpl() { m_bInitialized = true; }
  virtual void ReleaseDeviceResourceImpl() { m_bInitialized = false; }
  // Requests the GPU object once: at once in place, or through the ring to the rendering thread.
  virtual void InitRenderResource();
  // Releases the GPU object; with bWait the main thread waits until the render side has done it.
  void ReleaseRenderResource(bool bWait);

  bool IsInitialized() const { return m_bInitialized; }
  bool IsPendingRelease() const { return m_bPendingRelease; }

  // Main thread, once per frame: deletes the resources released while the other frame parity was
  // current, then makes that parity current.
  static void ReleaseAllPreFramePendingResources();
  // Render side: the GPU releases queued by the rendering thread.
  static void ReleasePendingDeviceResources();
  static bool HasPendingReleaseResource();

  static void AddNDMResource(QvDeviceResource* pResource);
  static void RemoveNDMResource(QvDeviceResource* pResource);
  static bool IsNDMResource(const QvDeviceResource* pResource);
  // Render side, around a device reset.
  static void ReleaseAllNDMResources();
  static void RecreateAllNDMResources();

 protected:
  // Set by the main thread as it asks and by the render side as it builds or frees.
  std::atomic<bool> m_bInitialized{false};
  bool m_bPendingRelease = false;  // main thread
};

// A GPU buffer with a CPU copy of its bytes; a dynamic one is rebuilt from the copy after a
// device reset.
template <unsigned (*CreateBuffer)(const void*, int, bool), void (*DestroyBuffer)(unsigned)>
class TBufferResource : public QvDeviceResource {
 public:
  // Copies nSize bytes from pData, or zeros without it; a size of 0 leaves the copy empty.
  TBufferResource(uint32_t nSize, const void* pData, bool bDynamic) : m_bDynamic(bDynamic) {
    m_Data.CreateData(nSize, pData);
  }

  void InitDeviceResourceImpl() override {
    if (m_bDynamic) AddNDMResource(this);
    m_nHandle = CreateBuffer(m_Data.GetData(0), static_cast<int>(m_Data.GetSize()), m_bDynamic);
  }
  void ReleaseDeviceResourceImpl() override {
    if (m_bDynamic) RemoveNDMResource(this);
    DestroyBuffer(m_nHandle);
    // GL reuses names: a stale one would delete some other buffer on a second release.
    m_nHandle = 0;
  }

  QvDataBuffer m_Data;
  bool m_bDynamic;
  uint32_t m_nHandle = 0;
};

class QvVBO final : public TBufferResource<&RI_CreateVertexBuffer, &RI_DestroyVertexBuffer> {
 public:
  using TBufferResource::TBufferResource;
};

class QvIBO final : public TBufferResource<&RI_CreateIndexBuffer, &RI_DestroyIndexBuffer> {
 public:
  using TBufferResource::TBufferResource;
};

}  // namespace nsQV
