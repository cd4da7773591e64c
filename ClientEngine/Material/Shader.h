// One user's binding of a program: the textures and sampler settings on its slots and the
// blend, depth-stencil and rasterizer state objects. Bound on the main thread; applied around
// a batch on the render side (Apply ... Cancel).
#pragma once

#include <memory>
#include <vector>

#include "ClientEngine/Material/ShaderResource.h"
#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Resource/Texture.h"
#include "Core/Base/QvRefObject.h"

namespace nsQV {

class DrawBatch;

class Shader : public QvRefObject {
 public:
  // Takes a reference on the program and makes one state per slot; null makes a shader with
  // nothing to apply.
  explicit Shader(QvShaderResource* pShaderResource);
  ~Shader() override;

  // A new shader on the program of the two files, or null when it cannot be made.
  static Shader* CreateShaderFromFile(const char* szFSFile, const char* szVSFile);

  QvShaderResource* GetShaderReource() const { return m_pShaderResource; }
  // Each takes over the caller's reference; the state held before is released.
  void AttachState(QvBlendState* pState);
  void AttachState(QvRasterizerState* pState);
  void AttachState(QvDepthStencilState* pState);
  // Drawn over the scene: no depth test or writes, clockwise front faces, culled when asked.
  void AttachOverlayStates(bool bCullFace);
  int TextureStatesCount() const { return int(m_vTextureStates.size()); }
  int SamplerStatesCount() const { return int(m_vSamplerStates.size()); }
  int GetTextureIndex(const char* szName) const;  // -1 for none

  // An index past the slots does nothing.
  void BindTexture(int nIndex, TextureBase* pTexture);
  void BindTexture(int nIndex, const TName& textureID);
  void BindTexture(const char* szName, TextureBase* pTexture);
  // The slot of that name gets the texture loaded from the database; false when there is no
  // such slot or the texture does not load.
  bool BindTextureRes(const char* szName, const TName& textureID);
  void BindSampler(const char* szName, const SSamplerDesc& desc);

  // Releases the program, the states and their textures; again: nothing.
  void Destroy();

  bool IsBindRenderView(unsigned nMask) const { return (m_nRenderViewMask & nMask) != 0; }
  void BindRenderView(unsigned nMask) { m_nRenderViewMask |= nMask; }
  void UnBindRenderView(unsigned nMask) { m_nRenderViewMask &= ~nMask; }
  void AttachDrawBatch(DrawBatch* pBatch) { m_vDrawBatches.push_back(pBatch); }
  std::vector<DrawBatch*>& GetDrawBatches() { return m_vDrawBatches; }

  // Render side.
  void ApplyNoTextures();
  void ApplyNoBatchParameters();
  void ApplyOnlyTextures();
  void Apply();
  // The texture on that slot for this draw only, applied at once; no reference is taken.
  void CommitTextureToGPU(int nIndex, TextureBase* pTexture);
  int GetVSParameterIndex(const char* szName) const;
  int GetPSParameterIndex(const char* szName) const;
  bool SetVSParameter(const char* szName, const void* pData, int nLength);
  bool SetVSParameter(int nIndex, const void* pData, int nLength);
  bool SetPSParameter(const char* szName, const void* pData, int nLength);
  bool SetPSParameter(int nIndex, const void* pData, int nLength);
  void CommitBatchParameters();
  void CommitEnvParameters();
  void Commit();
  void Cancel();

  bool IsAlphaBlend() const { return m_bAlphaBlend; }
  QvBlendState* GetBlendState() const { return m_pBlendState; }
  QvRasterizerState* GetRasterizerState() const { return m_pRasterizerState; }
  QvDepthStencilState* GetDepthStencilState() const { return m_pDepthStencilState; }
  TextureState* GetTextureState(int nIndex) { return m_vTextureStates[size_t(nIndex)].get(); }
  SamplerState* GetSamplerState(int nIndex) { return m_vSamplerStates[size_t(nIndex)]; }

 private:
  TextureState* FindTextureState(const char* szName);
  void ApplyTexture(TextureState& state);
  void RestoreTexture(TextureState& state);

  QvShaderResource* m_pShaderResource = nullptr;
  std::vector<std::unique_ptr<TextureState>> m_vTextureStates;
  std::vector<SamplerState*> m_vSamplerStates;
  std::vector<DrawBatch*> m_vDrawBatches;
  unsigned m_nRenderViewMask = 0;
  QvBlendState* m_pBlendState = nullptr;
  QvRasterizerState* m_pRasterizerState = nullptr;
  QvDepthStencilState* m_pDepthStencilState = nullptr;
  bool m_bAlphaBlend = false;
};

}  // namespace nsQV
