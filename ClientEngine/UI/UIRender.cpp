// The user interface's life with the renderer: the root from start to stop, the pixel scale
// after every reset, and the frame's quads from the tree to the first view.
#include "ClientEngine/UI/UIRender.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/RendererHooks.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIList.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

UIBatchPrimitives g_mUIBatchPrimitives;
QvVBO* g_pUIVBO = nullptr;
const uint32_t g_nUIVBSize = 256 * kQuadBytes;
uint32_t g_nUIVBUsedSize = 0;
Shader* g_pUIShader = nullptr;
Shader* g_pCurUIShader = nullptr;
int g_nTextureIdx = -1;
TDrawBatchPoolManager<UIDrawBatch, 4>* g_UIDrawBatchPoolMgr = nullptr;

namespace {

// Runs during static initialization and hands the renderer its entry points into the user
// interface, so the renderer can call them through g_RendererHooks alone.
const bool s_bHooked = [] {
  g_RendererHooks.InitUISystem = &InitUISystem;
  g_RendererHooks.UnitUISystem = &UnitUISystem;
  g_RendererHooks.ResetUISystem = &ResetUISystem;
  g_RendererHooks.PrepareRenderUISystem = &PrepareRenderUISystem;
  g_RendererHooks.RenderUISystem = &RenderUISystem;
  // Moves the write position of the vertex buffer back to its start; UIDrawBatch::ActualRender
  // advances it.
  g_RendererHooks.ClearUI = [] { g_nUIVBUsedSize = 0; };
  g_RendererHooks.GetUIResolution = [] { return Vec2(g_UIResolution.width, g_UIResolution.height); };
  return true;
}();

// Runs that do not fit a frame's buffer are said once.
bool s_bDropLogged = false;

void RResetUIRect(QvUIElement* pElement) {
  pElement->ReCalculateRect();
  for (QvUIElement* pChild : pElement->GetChildren()) RResetUIRect(pChild);
}

// Inactive subtrees are skipped; a child's effective priority is its parent's + its own + 1,
// held to the 32-bit range (a layout file may give any priority).
void RTickUIElement(QvUIElement* pElement, int nPriority) {
  if (!pElement->IsActive()) return;
  // With all priorities 0 the root gets 1, its children 2 and their children 3, so descendants are
  // drawn after, and therefore over, their ancestors. The sum is taken in 64 bits because a
  // priority near the 32-bit limit would overflow before it could be held to the range.
  const int64_t nSum = int64_t(nPriority) + pElement->GetRenderPriority() + 1;
  const int nEffective = int(std::min<int64_t>(std::max<int64_t>(nSum, INT32_MIN), INT32_MAX));
  // Comes before the children, because rendering a list scrolls it and sets which of its items are
  // active, and the loop below relies on that. The root is only a container and is not drawn.
  if (pElement != g_2DUIRoot) pElement->Render(nEffective);
  // By index: a list's clipping may attach an item that had lost its parent to the root.
  const std::vector<QvUIElement*>& vChildren = pElement->GetChildren();
  for (size_t i = 0; i < vChildren.size(); ++i) RTickUIElement(vChildren[i], nEffective);
}

// The frame's UI for one view; the runs travel by value to the render side.
class UIDrawBatchCmd final : public TRenderCommand<UIDrawBatchCmd> {
 public:
  UIDrawBatchCmd(RenderView* pView, std::vector<UIDrawSubBatch>&& vSubBatches, uint32_t nBytes)
      : m_pView(pView), m_vSubBatches(std::move(vSubBatches)), m_nBytes(nBytes) {}
  // Runs on the render side, where the batch pool may be used. A view that got no quads takes no
  // batch from the pool.
  void Execute() {
    if (m_vSubBatches.empty()) return;
    UIDrawBatch* pBatch = DrawBatchData().CreateUIDrawBatch();
    // Hands over the runs with their quads without copying them.
    pBatch->m_pSubBatches.swap(m_vSubBatches);
    pBatch->m_nNeedLockVBSize = m_nBytes;
    m_pView->CommitDrawBatch(g_pCurUIShader, pBatch);
  }

 private:
  RenderView* m_pView;
  std::vector<UIDrawSubBatch> m_vSubBatches;
  uint32_t m_nBytes;
};

}  // namespace

// May run again: an existing root is kept, and InitUIRenderResouces returns early once the vertex
// buffer exists. The scale stays 1 until ResetUISystem knows the view's size.
void InitUISystem() {
  g_UIResolution.scale_x = g_UIResolution.scale_y = 1.0f;
  if (!g_2DUIRoot) {
    g_2DUIRoot = new QvUIElement();
    g_2DUIRoot->SetName(TName("VIZ-UIRoot"));
  }
  // The tree works without a back end; drawing needs one.
  if (g_bInitRenderer) InitUIRenderResouces();
}

void UnitUISystem() {
  UnitUIRenderResources();
  // The waiting quads are keyed by raw texture pointers, so they are dropped before the tree is
  // released.
  g_mUIBatchPrimitives.clear();
  if (!g_2DUIRoot) return;
  QvUIElement* pRoot = g_2DUIRoot;
  // Cleared before the release, so code that runs while the tree comes down already finds no root.
  g_2DUIRoot = nullptr;
  pRoot->Release();
}

void ResetUISystem() {
  const RenderView* pView = Renderer::GetDefaultRenderView();
  // Without a default view there is no screen to scale to.
  if (pView && g_UIResolution.width > 0 && g_UIResolution.height > 0) {
    // Pixels per interface unit: a 1280 by 720 interface on a 1920 by 1080 view gets 1.5 on both
    // axes. Every rectangle depends on the scale, so the whole tree is recalculated below.
    g_UIResolution.scale_x = float(pView->GetWidth()) / g_UIResolution.width;
    g_UIResolution.scale_y = float(pView->GetHeight()) / g_UIResolution.height;
  } else {
    g_UIResolution.scale_x = g_UIResolution.scale_y = 1.0f;
  }
  if (g_2DUIRoot) RResetUIRect(g_2DUIRoot);
}

void InitUIRenderResouces() {
  QV_CHECK_MAIN_THREAD();
  // The vertex buffer doubles as the mark that the resources exist, so it has to be null again
  // before they can be rebuilt.
  if (g_pUIVBO) return;
  g_UIDrawBatchPoolMgr = new TDrawBatchPoolManager<UIDrawBatch, 4>;
  g_pUIVBO = new QvVBO(g_nUIVBSize, nullptr, true);
  g_pUIVBO->InitRenderResource();
  g_pUIShader = Shader::CreateShaderFromFile("UI.fsh", "UI.vsh");
  if (g_pUIShader) {
    g_pUIShader->AttachState(CreateState(AlphaBlendDesc()));
    SDepthStencilDesc depth;
    // With no depth test or write, overlap is settled by draw order alone, which is the order of
    // g_mUIBatchPrimitives. Blending needs that back-to-front order too.
    depth.DepthEnable = false;
    depth.DepthWriteMask = false;
    g_pUIShader->AttachState(CreateState(depth));
    SSamplerDesc sampler;
    sampler.Filter = FILTER_MIN_MAG_MIP_LINEAR;
    g_pUIShader->BindSampler("UISampler", sampler);
    g_nTextureIdx = g_pUIShader->GetTextureIndex("UISampler");
  }
  g_pCurUIShader = g_pUIShader;
}

void UnitUIRenderResources() {
  if (g_pUIVBO) g_pUIVBO->Release();
  g_pUIVBO = nullptr;
  if (g_pUIShader) g_pUIShader->Release();
  g_pUIShader = g_pCurUIShader = nullptr;
  g_nTextureIdx = -1;
  g_nUIVBUsedSize = 0;
  delete g_UIDrawBatchPoolMgr;
  g_UIDrawBatchPoolMgr = nullptr;
}

// The list step does not depend on the element having a look, so a list without primitives still
// scrolls and clips its items.
void QvUIElement::Render(int nPriority) {
  if (m_eType == EUI_List && m_pListData) m_pListData->OnRender(this);
  if (!m_Primitives.m_vPrimitives.empty()) BatchRenderData(this, nPriority);
}

void BatchRenderData(QvUIElement* pElement, int nPriority) {
  TextureBase* pTexture = pElement ? pElement->GetTexture() : nullptr;
  // A state left at or past the looks has no look to draw.
  const SUIPrimitive* pLook = pTexture ? pElement->GetPrimitive() : nullptr;
  if (!pLook) return;
  const Vec2 lo = pElement->MinPos(), hi = pElement->MaxPos();
  // Interface y grows upward, so hi.y is the top edge. A rectangle from (10, 20) to (110, 60)
  // gives (10, 60), (110, 60), (10, 20) and (110, 20). Positions come from the element's
  // rectangle, texture coordinates and colour from its current look.
  const float aX[4] = {lo.x, hi.x, lo.x, hi.x};
  const float aY[4] = {hi.y, hi.y, lo.y, lo.y};
  // Creates the run on first use. Quads that share priority and texture are appended in tree
  // order, which is the order they are drawn in.
  SRenderUIPrimitive& quad = g_mUIBatchPrimitives[nPriority][pTexture].emplace_back();
  for (int k = 0; k < 4; ++k) {
    const SUIVertex& v = pLook->vertices[k];
    quad.vertices[k] = SScreenVertex{aX[k], aY[k], v.uv.x, v.uv.y, v.color};
  }
}

void PrepareRenderUISystem() {
  QV_CHECK_MAIN_THREAD();
  // Quads no view took (a frame without views) do not pile up.
  g_mUIBatchPrimitives.clear();
  if (!g_2DUIRoot) return;
  // Ticks the tree before the walk below, which reads the positions for the quads.
  g_2DUIRoot->Tick();
  RTickUIElement(g_2DUIRoot, 0);
}

// Turns the collected quads into runs and sends them to the render side. If the shader, the vertex
// buffer or the font system's index buffer or input layout is not there, the quads are discarded
// and the view gets an empty command.
void RenderUISystem(RenderView* pView) {
  QV_CHECK_MAIN_THREAD();
  std::vector<UIDrawSubBatch> vSubBatches;
  uint32_t nTotal = 0;
  if (!g_mUIBatchPrimitives.empty() && pView && g_pCurUIShader && g_pUIVBO && g_pFontIBO && g_pFontIL) {
    DrawBatchData templ;
    templ.pVBO = g_pUIVBO;
    templ.pIBO = g_pFontIBO;
    templ.pInputLayout = g_pFontIL;
    templ.topology = PT_TRIANGLES;
    uint64_t nDropped = 0;
    for (auto& byPriority : g_mUIBatchPrimitives) {
      for (auto& byTexture : byPriority.second) {
        UIPrimitiveArray& quads = byTexture.second;
        const uint64_t nBytes = uint64_t(quads.size()) * kQuadBytes;
        // A run that does not fit what is left of the buffer is dropped whole.
        if (g_nUIVBSize < nTotal + nBytes) {
          nDropped += quads.size();
          continue;
        }
        nTotal += uint32_t(nBytes);
        // Counted before the quads are moved out below. Three quads make 6 triangles, 18 indices
        // and 12 vertices.
        const uint32_t n = uint32_t(quads.size());
        UIDrawSubBatch& sub = vSubBatches.emplace_back();
        // Copies the shared buffers and layout over all the batch data, so it has to come before
        // the counts are set.
        templ.InitDrawBatch(&sub);
        sub.m_pTexture = byTexture.first;
        sub.m_pPrimitives = std::move(quads);
        sub.numPrimitive = 2 * n;
        sub.numIndices = 6 * n;
        sub.nVertexCount = 4 * n;
      }
    }
    if (nDropped != 0 && !s_bDropLogged) {
      s_bDropLogged = true;
      WriteLog("ClientError", "The user interface draws at most %u quads a frame: %llu are not drawn",
               g_nUIVBSize / kQuadBytes, static_cast<unsigned long long>(nDropped));
    }
  }
  // Emptied even when nothing was sent, so a second view in the same frame finds no quads.
  g_mUIBatchPrimitives.clear();
  if (pView) EnqueueRenderCommand<UIDrawBatchCmd>(pView, std::move(vSubBatches), nTotal);
}

UIDrawBatch* RequireUIDrawBatch() {
  QV_CHECK_RENDERING_THREAD();
  return g_UIDrawBatchPoolMgr->Require();
}

UIDrawBatch* DrawBatchData::CreateUIDrawBatch() const {
  UIDrawBatch* pBatch = RequireUIDrawBatch();
  InitDrawBatch(pBatch);
  return pBatch;
}

void RenderView::CommitDrawBatch(Shader* pShader, UIDrawBatch* pBatch) {
  CommitUIDrawBatch(pShader, pBatch);
}

void UIDrawBatch::ActualRender(Shader* pShader) {
  QV_CHECK_RENDERING_THREAD();
  std::vector<UIDrawSubBatch> vSubBatches;
  // Takes the runs out of the pooled batch, so it goes back empty and the quads are freed when
  // this function ends.
  vSubBatches.swap(m_pSubBatches);
  if (vSubBatches.empty() || !g_pUIVBO || !g_pFontIBO) return;
  int nMode = MAP_WRITE_NO_OVERWRITE;
  // Runs are appended behind those of earlier draws, which keeps the promise of a no-overwrite map
  // not to touch data still in use. If they do not fit, say 8000 bytes with 16000 used, the buffer
  // is discarded and writing starts again at 0.
  if (g_nUIVBSize < g_nUIVBUsedSize + m_nNeedLockVBSize) {
    g_nUIVBUsedSize = 0;
    m_nNeedLockVBSize = g_nUIVBSize;
    nMode = WRITE_DISCARD;
  }
  auto* pMapped = static_cast<uint8_t*>(
      RI_MapVertexBuffer(g_pUIVBO->m_nHandle, int(g_nUIVBUsedSize), int(m_nNeedLockVBSize), nMode));
  if (!pMapped) return;
  // Taken after a possible restart and before the copy loop advances the used size, so it is the
  // first vertex of this batch.
  uint32_t v = g_nUIVBUsedSize / sizeof(SScreenVertex);
  for (const UIDrawSubBatch& sub : vSubBatches) {
    const size_t nBytes = sub.m_pPrimitives.size() * kQuadBytes;
    std::memcpy(pMapped, sub.m_pPrimitives.data(), nBytes);
    pMapped += nBytes;
    g_nUIVBUsedSize += uint32_t(nBytes);
  }
  // All runs are copied under one map, and the buffer has to be unmapped before anything is drawn
  // from it.
  RI_UnMapVertexBuffer(g_pUIVBO->m_nHandle);
  for (UIDrawSubBatch& sub : vSubBatches) {
    sub.nVertexOffset = v;
    // Four vertices and six indices per quad: vertex 80 begins quad 20, whose indices start at
    // 120. The division is exact because the buffer is filled in whole quads.
    sub.nIndexOffset = (v / 4) * 6;
    QV_ASSERT(uint64_t(sub.nIndexOffset) * sizeof(uint16_t) <= g_pFontIBO->m_Data.GetSize());
    pShader->CommitTextureToGPU(g_nTextureIdx, sub.m_pTexture);
    sub.DrawBatch::ActualRender(pShader);
    v += 4 * uint32_t(sub.m_pPrimitives.size());
  }
}

}  // namespace nsQV
