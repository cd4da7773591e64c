// State objects: the GPU side of a render state descriptor that differs from its default. A
// shader holds them and applies each one around its draws.
#pragma once

#include <string>

#include "ClientEngine/RenderInterface.h"
#include "ClientEngine/RenderStateDesc.h"

namespace nsQV {

enum EShaderType : int32_t { VS = 0, PS, GS, HS, DS, CS, ANY_SHADER };

class QvBlendState {
 public:
  explicit QvBlendState(const SBlendDesc& desc);
  ~QvBlendState();
  QvBlendState(const QvBlendState&) = delete;
  QvBlendState& operator=(const QvBlendState&) = delete;

  void SetBlendFactor(const Color& color) { m_vBlendFactor = color; }
  const Color& GetBlendFactor() const { return m_vBlendFactor; }

  SBlendHandle m_handle;
  SBlendDesc m_desc;
  Color m_vBlendFactor{1.0f, 1.0f, 1.0f, 1.0f};
  bool m_bSetBlendColor = false;  // a factor of the state is the blend colour
};

class QvDepthStencilState {
 public:
  explicit QvDepthStencilState(const SDepthStencilDesc& desc);
  ~QvDepthStencilState();
  QvDepthStencilState(const QvDepthStencilState&) = delete;
  QvDepthStencilState& operator=(const QvDepthStencilState&) = delete;

  int GetStencilRef() const { return m_nStencilRef; }

  SDepthStencilHandle m_handle;
  SDepthStencilDesc m_desc;
  int m_nStencilRef = 0;
};

class QvRasterizerState {
 public:
  explicit QvRasterizerState(const SRasterizerDesc& desc);
  ~QvRasterizerState();
  QvRasterizerState(const QvRasterizerState&) = delete;
  QvRasterizerState& operator=(const QvRasterizerState&) = delete;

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
class SamplerState {
 public:
  explicit SamplerState(SamplerStateInfo* pInfo) : m_pSamplerStateInfo(pInfo) {}
  ~SamplerState();
  SamplerState(const SamplerState&) = delete;
  SamplerState& operator=(const SamplerState&) = delete;

  // Takes the descriptor; a different one than before rebuilds the GPU sampler.
  void AttachSampler(const SSamplerDesc& desc);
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
