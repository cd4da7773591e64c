// State objects: the GPU side of a render state descriptor that differs from its default. A
// shader holds them and applies each one around its draws. Each is a device resource whose GPU
// object is the back end's handle, built on the render side.
#pragma once

#include <string>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/Render/RenderStateDesc.h"

namespace nsQV {

enum EShaderType : int32_t { VS = 0, PS, GS, HS, DS, CS, ANY_SHADER };

class QvBlendState final : public QvDeviceResource {
 public:
  explicit QvBlendState(const SBlendDesc& desc);
  void InitDeviceResourceImpl() override { RI_CreateState(this); }
  void ReleaseDeviceResourceImpl() override { RI_DestroyState(this); }

  void SetBlendFactor(const Color& color) { m_vBlendFactor = color; }
  const Color& GetBlendFactor() const { return m_vBlendFactor; }

  SBlendHandle m_handle;
  SBlendDesc m_desc;
  Color m_vBlendFactor{1.0f, 1.0f, 1.0f, 1.0f};
  bool m_bSetBlendColor = false;  // a factor of the state is the blend colour
};

class QvDepthStencilState final : public QvDeviceResource {
 public:
  explicit QvDepthStencilState(const SDepthStencilDesc& desc);
  void InitDeviceResourceImpl() override { RI_CreateState(this); }
  void ReleaseDeviceResourceImpl() override { RI_DestroyState(this); }

  int GetStencilRef() const { return m_nStencilRef; }

  SDepthStencilHandle m_handle;
  SDepthStencilDesc m_desc;
  int m_nStencilRef = 0;
};

class QvRasterizerState final : public QvDeviceResource {
 public:
  explicit QvRasterizerState(const SRasterizerDesc& desc);
  void InitDeviceResourceImpl() override { RI_CreateState(this); }
  void ReleaseDeviceResourceImpl() override { RI_DestroyState(this); }

  SRasterizerHandle m_handle;
  SRasterizerDesc m_desc;
};

// A shader's sampler uniform: its name and texture unit.
struct SamplerStateInfo {
  std::string m_SamplerName;
  EShaderType m_shader = ANY_SHADER;
  int m_index = 0;
};

// A shader's sampler settings for one slot. Until a descriptor is attached it has no handle,
// which samples as the default descriptor does.
class SamplerState final : public QvDeviceResource {
 public:
  explicit SamplerState(SamplerStateInfo* pInfo) : m_pSamplerStateInfo(pInfo) {}
  ~SamplerState() override;

  // Takes the descriptor; a different one than before rebuilds the GPU sampler.
  void AttachSampler(const SSamplerDesc& desc);
  void InitDeviceResourceImpl() override;
  void ReleaseDeviceResourceImpl() override;
  const char* GetName() const { return m_pSamplerStateInfo->m_SamplerName.c_str(); }
  int GetIndex() const { return m_pSamplerStateInfo->m_index; }

  SamplerStateInfo* m_pSamplerStateInfo;  // not owned
  SES2SamplerHandle* m_handle = nullptr;
  SSamplerDesc m_desc;
};

// Null when the descriptor equals the default; otherwise a new state object for the caller.
QvBlendState* CreateState(const SBlendDesc& desc);
QvDepthStencilState* CreateState(const SDepthStencilDesc& desc);
QvRasterizerState* CreateState(const SRasterizerDesc& desc);

}  // namespace nsQV
