/*
 * Fills pooled draw batches from a template and issues them to the renderer. A DrawBatchData is
 * copied into a batch taken from a pool on the rendering thread; ActualRender later publishes that
 * batch through globals, lets the shader commit its parameters from them and submits the draw
 * call. The pools exist only between the two renderer hooks, so batches can be required only in
 * that span.
 */
#include "ClientEngine/View/DrawBatch.h"

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Mesh/InputLayout.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/ShaderParameters.h"

namespace nsQV {

TDrawBatchPoolManager<DrawBatch, 32>* g_DrawBatchPoolMgr = nullptr;
TDrawBatchPoolManager<SkinDrawBatch, 32>* g_SkinDrawBatchPoolMgr = nullptr;

namespace {

const bool s_bHooked = [] {
  g_RendererHooks.CreateDrawBatchPools = [] {
    g_DrawBatchPoolMgr = new TDrawBatchPoolManager<DrawBatch, 32>;
    g_SkinDrawBatchPoolMgr = new TDrawBatchPoolManager<SkinDrawBatch, 32>;
  };
  g_RendererHooks.DestroyDrawBatchPools = [] {
    delete g_DrawBatchPoolMgr;
    g_DrawBatchPoolMgr = nullptr;
    delete g_SkinDrawBatchPoolMgr;
    g_SkinDrawBatchPoolMgr = nullptr;
  };
  return true;
}();

}  // namespace

// Copies everything but m_fParticleSAType, which keeps the destination's own value.
void DrawBatchData::InitDrawBatch(DrawBatchData* dst) const {
  const float fParticleSAType = dst->m_fParticleSAType;
  *dst = *this;
  dst->m_fParticleSAType = fParticleSAType;
}

DrawBatch* DrawBatchData::CreateDrawBatch() const {
  DrawBatch* pBatch = RequireDrawBatch();
  InitDrawBatch(pBatch);
  return pBatch;
}

SkinDrawBatch* DrawBatchData::CreateSkinDrawBatch() const {
  SkinDrawBatch* pBatch = RequireSkinDrawBatch();
  InitDrawBatch(pBatch);
  return pBatch;
}

DrawBatch* RequireDrawBatch() {
  QV_CHECK_RENDERING_THREAD();
  return g_DrawBatchPoolMgr->Require();
}

SkinDrawBatch* RequireSkinDrawBatch() {
  QV_CHECK_RENDERING_THREAD();
  return g_SkinDrawBatchPoolMgr->Require();
}

// The bone globals are set only around the base call, so a batch drawn afterwards does not pick up
// this one's matrices.
void SkinDrawBatch::ActualRender(Shader* pShader) {
  g_pCurSkinBoneMatrices = pBoneMatrices;
  g_nCurSkinBoneMatrixCount = int(nBoneCount);
  DrawBatch::ActualRender(pShader);
  g_pCurSkinBoneMatrices = nullptr;
  g_nCurSkinBoneMatrixCount = 0;
}

void DrawBatch::ActualRender(Shader* pShader) {
  // Valid only while the parameters are committed; it is null again before the draw is submitted.
  g_pCurDrawBatch = this;
  g_matWorld = tmWorld.ToMatrix4();
  pShader->CommitBatchParameters();
  g_pCurDrawBatch = nullptr;
  RI_DrawBatch(DrawCall());
}

// A missing buffer or layout is passed on as handle 0.
SDrawCall DrawBatchData::DrawCall() const {
  SDrawCall call;
  call.nVertexBuffer = pVBO ? pVBO->m_nHandle : 0;
  call.nIndexBuffer = pIBO ? pIBO->m_nHandle : 0;
  call.nInputLayout = pInputLayout ? pInputLayout->GetHandle() : 0;
  call.topology = topology;
  call.numPrimitive = numPrimitive;
  call.nIndexOffset = nIndexOffset;
  call.numIndices = numIndices;
  call.nVertexOffset = nVertexOffset;
  return call;
}

}  // namespace nsQV
