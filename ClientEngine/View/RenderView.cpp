/*
 * Collects the draws of one view and plays them back on the render side. Main-thread calls cull,
 * fill a draw record and enqueue a command; the command takes a pooled batch and files it by
 * shader in a list, or in the translucent array when the shader blends. Render then draws opaque,
 * translucent, post-process, user interface, text and 2D lines in that order and empties each
 * collection once drawn. Camera, light and post-process changes go through render commands too, so
 * a camera has to be attached before the draws that depend on it.
 */
#include "ClientEngine/View/RenderView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Mesh/Mesh.h"
#include "ClientEngine/Mesh/MeshHooks.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/ShaderParameters.h"
#include "ClientEngine/View/Camera.h"
#include "ClientEngine/View/FrameBuffer.h"
#include "ClientEngine/View/PostProcess.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

// Read on both sides: by DrawMesh when it records a centre, and by the render side when it makes
// the sort key and when it sorts.
bool g_bAlphaSort = false;
void EnableAlphaSort(bool bEnable) { g_bAlphaSort = bEnable; }
bool IsAlphaSort() { return g_bAlphaSort; }

namespace {

// Initialized for its side effect: the lambda fills the hook tables through which views are
// created, sized, drawn and deleted.
const bool s_bHooked = [] {
  g_RendererHooks.CreateRenderView = [](unsigned nViewID, void* hWnd, int nWidth, int nHeight) {
    return new RenderView(nViewID, hWnd, nWidth, nHeight);
  };
  g_RendererHooks.DestroyRenderView = [](RenderView* pView) { delete pView; };
  g_RendererHooks.GetRenderViewFrame = [](RenderView* pView, SRenderViewFrame& frame) {
    frame.matView = pView->GetViewMatrix();
    frame.matProj = pView->GetProjMatrix();
    frame.matViewProj = pView->GetViewProjMatrix();
    frame.vEyePos = pView->GetEyePos();
    frame.nWidth = unsigned(pView->GetWidth());
    frame.nHeight = unsigned(pView->GetHeight());
  };
  g_RendererHooks.RenderRenderView = [](RenderView* pView) { pView->Render(); };
  g_RendererHooks.OnSizeRenderView = [](RenderView* pView) { pView->OnSize(); };
  g_RendererHooks.DiscardRenderViewFrame = [](RenderView* pView) { pView->DiscardFrame(); };
  g_MeshHooks.DrawMesh = [](RenderView* pView, Mesh* pMesh, const QuatTransform& tm) { pView->DrawMesh(pMesh, tm); };
  g_MeshHooks.DrawMeshGroup = [](RenderView* pView, MeshGroup* pGroup, const QuatTransform& tm) {
    pView->DrawMeshGroup(pGroup, tm);
  };
  return true;
}();

// Holds the camera values by copy, so the main thread may change or delete its camera while the
// command waits.
class CommiteCameraData final : public TRenderCommand<CommiteCameraData> {
 public:
  CommiteCameraData(RenderView* pView, const Vec3& vEyePos, const Matrix4& matViewProj, const Matrix4& matView,
                    const Matrix4& matProj)
      : m_pView(pView), m_vEyePos(vEyePos), m_matViewProj(matViewProj), m_matView(matView), m_matProj(matProj) {}
  void Execute() { m_pView->SetCameraData(m_vEyePos, m_matViewProj, m_matView, m_matProj); }

 private:
  RenderView* m_pView;
  Vec3 m_vEyePos;
  Matrix4 m_matViewProj;
  Matrix4 m_matView;
  Matrix4 m_matProj;
};

// The point form leaves the direction alone, the directional form the position.
class CommiteLightData final : public TRenderCommand<CommiteLightData> {
 public:
  CommiteLightData(const Vec3& v, bool bPoint, float fIntensity, const Color& color)
      : m_v(v), m_bPoint(bPoint), m_fIntensity(fIntensity), m_Color(color) {}
  void Execute() {
    (m_bPoint ? g_lightPos : g_lightDir) = m_v;
    g_lightIntensity = m_fIntensity;
    g_lightColor = m_Color;
  }

 private:
  Vec3 m_v;
  bool m_bPoint;
  float m_fIntensity;
  Color m_Color;
};

class CommitePostProcess final : public TRenderCommand<CommitePostProcess> {
 public:
  CommitePostProcess(RenderView* pView, PostProcess* pPass) : m_pView(pView), m_pPass(pPass) {}
  void Execute() { m_pView->SetPostProcess(m_pPass); }

 private:
  RenderView* m_pView;
  PostProcess* m_pPass;
};

// The record travels by value and becomes a pooled batch only in Execute, since the pools are used
// on the render side alone.
class CommiteDrawBatch final : public TRenderCommand<CommiteDrawBatch> {
 public:
  CommiteDrawBatch(const DrawBatchData& data, RenderView* pView, Shader* pShader)
      : m_Data(data), m_pView(pView), m_pShader(pShader) {}
  void Execute() { m_pView->CommitDrawBatch(m_pShader, m_Data.CreateDrawBatch()); }

 private:
  DrawBatchData m_Data;
  RenderView* m_pView;
  Shader* m_pShader;
};

// The vertex bytes travel as a heap copy, which the command frees once uploaded.
class CommiteLinesDrawBatch final : public TRenderCommand<CommiteLinesDrawBatch> {
 public:
  CommiteLinesDrawBatch(const DrawBatchData& data, RenderView* pView, Shader* pShader, unsigned char* pBytes,
                        unsigned nBytes)
      : m_Data(data), m_pView(pView), m_pShader(pShader), m_pBytes(pBytes), m_nBytes(nBytes) {}
  // Committing only stores the batch pointer and the draw comes later in Render, so uploading the
  // vertices after the commit is still in time.
  void Execute() {
    DrawBatch* pBatch = m_Data.CreateDrawBatch();
    if (g_RendererHooks.Is2DLineShader && g_RendererHooks.Is2DLineShader(m_pShader))
      m_pView->Commit2DLineDrawBatch(m_pShader, pBatch);
    else
      m_pView->CommitDrawBatch(m_pShader, pBatch);
    // With no bytes to upload the batch is drawn from what the buffer already holds, and freeing
    // the null copy does nothing.
    if (m_nBytes != 0) {
      void* pMapped = RI_MapVertexBuffer(m_Data.pVBO->m_nHandle, 0, int(m_nBytes), MAP_WRITE);
      if (pMapped) std::memcpy(pMapped, m_pBytes, m_nBytes);
      RI_UnMapVertexBuffer(m_Data.pVBO->m_nHandle);
    }
    std::free(m_pBytes);
  }

 private:
  DrawBatchData m_Data;
  RenderView* m_pView;
  Shader* m_pShader;
  unsigned char* m_pBytes;
  unsigned m_nBytes;
};

// Null for a submesh without a material; DrawMesh skips such a submesh and goes on with the next.
Shader* CompiledShader(const SubMesh& sub) { return sub.m_pMaterial ? sub.m_pMaterial->GetShader() : nullptr; }

}  // namespace

RenderView::RenderView(RenderViewID id, void* hWnd, int nWidth, int nHeight)
    : m_nViewportWidth(nWidth), m_nViewportHeight(nHeight), m_nViewID(id), m_hWnd(hWnd), m_nWidth(nWidth),
      m_nHeight(nHeight) {}

// The pass goes through a hook because PostProcess has a protected destructor and cannot be
// deleted from here. The device handle is made by the first Render, so 0 means there is none to
// give back.
RenderView::~RenderView() {
  if (m_pMainPostProcess) CallRendererHook(g_RendererHooks.DestroyBloomPostProcess, m_pMainPostProcess);
  if (m_pFrameBuffer) m_pFrameBuffer->Release();
  if (m_hDevice != 0) RI_DestoryDeviceHandle();
}

// The first call that enables bloom creates the pass, and later calls only switch it on or off, so
// it lives until the view is destroyed. Disabling before there is a pass does nothing.
void RenderView::EnableBloom(bool bEnable) {
  QV_CHECK_MAIN_THREAD();
  if (m_pMainPostProcess) {
    CallRendererHook(g_RendererHooks.EnableBloomBlur, m_pMainPostProcess, bEnable);
    return;
  }
  if (!bEnable || !g_RendererHooks.CreateBloomPostProcess) return;
  m_pMainPostProcess = g_RendererHooks.CreateBloomPostProcess();
  // The render side learns of the pass through a command, so its pointer does not change in the
  // middle of a Render.
  if (m_pMainPostProcess) EnqueueRenderCommand<CommitePostProcess>(this, m_pMainPostProcess);
}

// Takes over the caller's reference without adding one, and drops the reference to the frame
// buffer held before. The early return matters: releasing the same object first could destroy the
// one about to be kept.
void RenderView::AttachFrameBuffer(FrameBuffer* pFrameBuffer) {
  if (pFrameBuffer == m_pFrameBuffer) return;
  if (m_pFrameBuffer) m_pFrameBuffer->Release();
  m_pFrameBuffer = pFrameBuffer;
}

void RenderView::SetViewport(int x, int y, int nWidth, int nHeight) {
  m_nViewportX = x;
  m_nViewportY = y;
  m_nViewportWidth = nWidth;
  m_nViewportHeight = nHeight;
}

void RenderView::GetViewport(int& x, int& y, int& nWidth, int& nHeight) const {
  x = m_nViewportX;
  y = m_nViewportY;
  nWidth = m_nViewportWidth;
  nHeight = m_nViewportHeight;
}

// The frustum is updated at once because DrawMesh culls with it on the main thread, while the
// matrices reach the render side by command. A mesh drawn before this call is culled against the
// previous camera.
void RenderView::AttachCameraData(const Vec3& vEyePos, const Matrix4& matViewProj, const Matrix4& matView,
                                  const Matrix4& matProj) {
  QV_CHECK_MAIN_THREAD();
  m_Frustum.Update(matViewProj);
  EnqueueRenderCommand<CommiteCameraData>(this, vEyePos, matViewProj, matView, matProj);
}

void RenderView::AttachCamera(Camera* pCamera) {
  QV_CHECK_MAIN_THREAD();
  if (!pCamera) return;
  // The camera gets this view's size before its matrices are read, so they are taken after the
  // reset.
  pCamera->OnReset(float(m_nWidth), float(m_nHeight));
  const Matrix4& matViewProj = pCamera->GetViewProjMatrix();
  AttachCameraData(pCamera->GetEyePos(), matViewProj, pCamera->GetViewMatrix(), pCamera->GetProjMatrix());
}

// Runs on the render side from the camera command. CommitDrawBatch reads the eye position stored
// here, so translucent batches committed earlier have keys made from the previous one.
void RenderView::SetCameraData(const Vec3& vEyePos, const Matrix4& matViewProj, const Matrix4& matView,
                               const Matrix4& matProj) {
  m_vEyePos = vEyePos;
  m_matViewProj = matViewProj;
  m_matView = matView;
  m_matProj = matProj;
}

// A null light queues nothing and leaves the light globals as they were.
void RenderView::AttachLight(PointLight* pLight) {
  QV_CHECK_MAIN_THREAD();
  if (pLight) EnqueueRenderCommand<CommiteLightData>(pLight->Pos, true, pLight->Intensity, pLight->Color);
}

void RenderView::AttachLight(DirLight* pLight) {
  QV_CHECK_MAIN_THREAD();
  if (pLight) EnqueueRenderCommand<CommiteLightData>(pLight->Dir, false, pLight->Intensity, pLight->Color);
}

// Culls the mesh as a whole by its bounds moved with tm, then queues one draw for each submesh
// that has a shader. The record is filled once with what the submeshes share, and the loop
// overwrites only the fields that differ, which works because each command copies it.
void RenderView::DrawMesh(Mesh* pMesh, const QuatTransform& tm) {
  QV_CHECK_MAIN_THREAD();
  if (!pMesh || !pMesh->GetVBO()) return;
  if (pMesh->GetBounds().Update(tm.ToMatrix4()).FrustumCull(m_Frustum)) return;
  DrawBatchData data;
  data.pVBO = pMesh->GetVBO();
  data.pIBO = pMesh->GetIBO();
  data.pInputLayout = pMesh->GetInputLayout();
  data.topology = pMesh->GetTopology();
  data.tmWorld = tm;
  // The middle of the box in mesh space, then moved into the world: corners (0,0,0) and (2,4,6)
  // give (1,2,3) before the transform.
  Vec3 vCenter = (pMesh->GetBounds().GetMinimum() + pMesh->GetBounds().GetMaximum()) * 0.5f;
  tm.TransformCoord(vCenter);
  for (const SubMesh& sub : pMesh->GetSubMeshes()) {
    Shader* pShader = CompiledShader(sub);
    if (!pShader) continue;
    data.numPrimitive = sub.m_numPrimitive;
    data.nIndexOffset = sub.m_nIndexOffset;
    data.numIndices = sub.m_numIndices;
    data.nVertexCount = sub.m_nVertexCount;
    data.nRenderVertexOffset = sub.m_nVertexOffset;
    // Only a blended draw with sorting on needs the centre. It is still written in the other
    // cases, or the record would carry over the centre of the submesh before.
    data.m_center = pShader->IsAlphaBlend() && g_bAlphaSort ? vCenter : Vec3(0, 0, 0);
    EnqueueRenderCommand<CommiteDrawBatch>(data, this, pShader);
  }
}

// A group is a mesh too and is drawn first, then its members with the same transform. Each is
// culled by its own bounds, so members can still be drawn when the group has no vertex buffer or
// lies outside the frustum.
void RenderView::DrawMeshGroup(MeshGroup* pGroup, const QuatTransform& tm) {
  QV_CHECK_MAIN_THREAD();
  if (!pGroup) return;
  DrawMesh(pGroup, tm);
  for (Mesh* pMesh : pGroup->GetMeshes()) DrawMesh(pMesh, tm);
}

void RenderView::DrawLines(QvVBO* pVBO, Shader* pShader, InputLayout* pLayout, const unsigned char* pData,
                           unsigned nSize, const QuatTransform& tm) {
  QV_CHECK_MAIN_THREAD();
  if (!pVBO || !pShader || !pLayout || pLayout->Size() == 0) return;
  // The upload must stay inside the buffer.
  nSize = std::min(nSize, pVBO->m_Data.GetSize());
  DrawBatchData data;
  data.pVBO = pVBO;
  data.pInputLayout = pLayout;
  data.topology = PT_LINES;
  // Incomplete vertices and an odd last vertex drop out of the counts. For example, 160 bytes
  // offered to a 128-byte buffer with 16-byte vertices are cut to 128, which makes 8 vertices and
  // 4 lines.
  data.nVertexCount = nSize / pLayout->Size();
  data.numPrimitive = data.nVertexCount / 2;
  data.tmWorld = tm;
  unsigned char* pBytes = nullptr;
  // The caller may reuse pData as soon as this returns; the copy belongs to the command from here
  // on.
  if (nSize != 0 && pData) {
    pBytes = static_cast<unsigned char*>(std::malloc(nSize));
    std::memcpy(pBytes, pData, nSize);
  }
  EnqueueRenderCommand<CommiteLinesDrawBatch>(data, this, pShader, pBytes, pBytes ? nSize : 0u);
}

void RenderView::OnSize() {
  QV_CHECK_MAIN_THREAD();
  const int nOldWidth = m_nWidth;
  const int nOldHeight = m_nHeight;
  GetWindowClientSize(m_hWnd, m_nWidth, m_nHeight);
  // Nothing to scale by from an empty size.
  if (nOldWidth == 0 || nOldHeight == 0) return;
  // The viewport keeps its share of the window. Going from 800 x 600 to 1600 x 900 gives factors 2
  // and 1.5, so a viewport at (100, 33) of 400 x 300 moves to (200, 50) and becomes 800 x 450;
  // adding 0.5 rounds 49.5 up to 50.
  const float sx = float(m_nWidth) / float(nOldWidth);
  const float sy = float(m_nHeight) / float(nOldHeight);
  m_nViewportX = int(float(m_nViewportX) * sx + 0.5f);
  m_nViewportY = int(float(m_nViewportY) * sy + 0.5f);
  m_nViewportWidth = int(float(m_nViewportWidth) * sx + 0.5f);
  m_nViewportHeight = int(float(m_nViewportHeight) * sy + 0.5f);
  // The targets take the full window size, not the viewport's, and Render sets its viewport from
  // the colour target while drawing into them.
  if (m_pFrameBuffer) m_pFrameBuffer->ChangeSize(m_nWidth, m_nHeight);
}

// Finds the shader's entry in the list or appends one, trying the last hit first because draws
// with the same shader tend to come in runs. The mask covers the view and not a single list, so a
// shader bound through another list is searched for, not found, and appended. The reference lasts
// only until the next call, as growing the vector may move the entries.
RenderView::SShaderBatches& RenderView::Active(SShaderList& list, Shader* pShader) {
  // The mask says whether this view lists the shader; the 33rd view has no bit and looks.
  if (m_nViewID == 0 || pShader->IsBindRenderView(m_nViewID)) {
    if (list.nLastHit < list.nUsed && list.vEntries[list.nLastHit].pShader == pShader)
      return list.vEntries[list.nLastHit];
    for (size_t i = 0; i < list.nUsed; ++i) {
      if (list.vEntries[i].pShader == pShader) {
        list.nLastHit = i;
        return list.vEntries[i];
      }
    }
  }
  // Entries past nUsed are left from earlier frames and are taken again before the vector grows.
  if (list.nUsed == list.vEntries.size()) list.vEntries.emplace_back();
  list.nLastHit = list.nUsed;
  SShaderBatches& entry = list.vEntries[list.nUsed++];
  entry.pShader = pShader;
  pShader->BindRenderView(m_nViewID);
  return entry;
}

// Entries stay in the vector with the capacity of their batch arrays, so later frames allocate
// less. The batches themselves are not freed, as they belong to their pools.
void RenderView::ClearShaderList(SShaderList& list) {
  for (size_t i = 0; i < list.nUsed; ++i) {
    list.vEntries[i].pShader->UnBindRenderView(m_nViewID);
    list.vEntries[i].pShader = nullptr;
    list.vEntries[i].vBatches.clear();
  }
  list.nUsed = 0;
  list.nLastHit = 0;
}

// Lists the shader even without a batch, which fixes its place in the drawing order, since shaders
// are drawn in the order they were listed.
void RenderView::ActiveMaterial(Shader* pShader) {
  if (pShader) Active(m_OpaqueShaders, pShader);
}

// Blended batches skip the shader lists, because grouping them by shader would break their order
// across shaders. With sorting off their key is 0 and they keep the order of their commits.
void RenderView::CommitDrawBatch(Shader* pShader, DrawBatch* pBatch) {
  if (!pShader || !pBatch) return;
  if (pShader->IsAlphaBlend()) {
    TranslucentDrawBatch& item = m_TranslucentDrawBatches.AddItem();
    item.pShader = pShader;
    item.fDistFromCamera = g_bAlphaSort ? m_vEyePos.Dot(pBatch->m_center) : 0.0f;
    item.pDrawBatch = pBatch;
    return;
  }
  Active(m_OpaqueShaders, pShader).vBatches.push_back(pBatch);
}

void RenderView::ActiveFontMaterial(Shader* pShader) {
  QV_CHECK_RENDERING_THREAD();
  if (pShader) Active(m_FontShaders, pShader);
}

void RenderView::CommitFontDrawBatch(Shader* pShader, DrawBatch* pBatch) {
  QV_CHECK_RENDERING_THREAD();
  if (pShader && pBatch) Active(m_FontShaders, pShader).vBatches.push_back(pBatch);
}

void RenderView::ActiveUIMaterial(Shader* pShader) {
  QV_CHECK_RENDERING_THREAD();
  if (pShader) Active(m_UIShaders, pShader);
}

void RenderView::CommitUIDrawBatch(Shader* pShader, DrawBatch* pBatch) {
  QV_CHECK_RENDERING_THREAD();
  if (pShader && pBatch) Active(m_UIShaders, pShader).vBatches.push_back(pBatch);
}

void RenderView::Commit2DLineDrawBatch(Shader* pShader, DrawBatch* pBatch) {
  QV_CHECK_RENDERING_THREAD();
  if (pShader && pBatch) Active(m_2DLineShaders, pShader).vBatches.push_back(pBatch);
}

// Applies each shader once around all of its batches; what differs from batch to batch is uploaded
// by ActualRender.
void RenderView::RenderShaderList(SShaderList& list) {
  for (size_t i = 0; i < list.nUsed; ++i) {
    SShaderBatches& entry = list.vEntries[i];
    entry.pShader->ApplyNoBatchParameters();
    for (DrawBatch* pBatch : entry.vBatches) pBatch->ActualRender(entry.pShader);
    entry.pShader->Cancel();
  }
  ClearShaderList(list);
}

// Neighbours in the array may use different shaders, so the shader is applied and cancelled around
// every single batch. Sorting runs by ascending key, and batches with equal keys come in no fixed
// order.
void RenderView::RenderTranslucentDrawBatches() {
  if (g_bAlphaSort) {
    std::sort(m_TranslucentDrawBatches.begin(), m_TranslucentDrawBatches.end(),
              [](const TranslucentDrawBatch& a, const TranslucentDrawBatch& b) {
                return a.fDistFromCamera < b.fDistFromCamera;
              });
  }
  for (TranslucentDrawBatch& item : m_TranslucentDrawBatches) {
    item.pShader->ApplyNoBatchParameters();
    item.pDrawBatch->ActualRender(item.pShader);
    item.pShader->Cancel();
  }
  m_TranslucentDrawBatches.Empty(m_TranslucentDrawBatches.m_uMaxNum);
}

void RenderView::RenderUIDrawBatches() {
  QV_CHECK_RENDERING_THREAD();
  for (size_t i = 0; i < m_UIShaders.nUsed; ++i) {
    SShaderBatches& entry = m_UIShaders.vEntries[i];
    entry.pShader->ApplyNoTextures();
    for (DrawBatch* pBatch : entry.vBatches) pBatch->ActualRender(entry.pShader);
    entry.pShader->Cancel();
  }
  // The view lets go of its batch pointers before the ClearUI hook runs; the text pass keeps the
  // same order with ClearFonts.
  ClearShaderList(m_UIShaders);
  CallRendererHook(g_RendererHooks.ClearUI);
}

// Unlike the other passes, this loop neither applies nor cancels the shader, so any such state has
// to come from the batch's own ActualRender.
void RenderView::RenderFontDrawBatches() {
  QV_CHECK_RENDERING_THREAD();
  for (size_t i = 0; i < m_FontShaders.nUsed; ++i) {
    SShaderBatches& entry = m_FontShaders.vEntries[i];
    for (DrawBatch* pBatch : entry.vBatches) pBatch->ActualRender(entry.pShader);
  }
  ClearShaderList(m_FontShaders);
  CallRendererHook(g_RendererHooks.ClearFonts);
}

void RenderView::Render2DLineDrawBatches() {
  QV_CHECK_RENDERING_THREAD();
  RenderShaderList(m_2DLineShaders);
}

// Forgets everything collected without drawing it. Batches are reused by later frames, so a
// pointer left in a list could end up drawing something else.
void RenderView::DiscardFrame() {
  ClearShaderList(m_OpaqueShaders);
  ClearShaderList(m_UIShaders);
  ClearShaderList(m_FontShaders);
  ClearShaderList(m_2DLineShaders);
  m_TranslucentDrawBatches.Empty(m_TranslucentDrawBatches.m_uMaxNum);
}

void RenderView::Render() {
  QV_CHECK_RENDERING_THREAD();
  // Made here and not in the constructor, so that it happens on the rendering thread.
  if (m_hDevice == 0) m_hDevice = RI_CreateDeviceHandle();
  // A scene target belongs to the view that set it.
  g_pCurSceneRT = nullptr;
  if (!RI_Begin()) {
    WriteLog("ClientError", "Failed to RI_Begin()!!!");
    // Without this the next successful frame would draw this frame's batches along with its own.
    DiscardFrame();
    return;
  }
  // Stays null when the frame buffer has no colour target; the view's own viewport is then used.
  QvRenderTarget* pColor = m_pFrameBuffer ? m_pFrameBuffer->GetColorRT() : nullptr;
  if (m_pFrameBuffer) m_pFrameBuffer->Apply();
  if (pColor)
    RI_SetViewPort(0, 0, pColor->m_width, pColor->m_height);
  else
    RI_SetViewPort(m_nViewportX, m_nViewportY, m_nViewportWidth, m_nViewportHeight);
  RI_SetClearColor(m_ClearColor);
  RI_SetClearDepth(m_fClearDepth);
  RI_SetClearStencil(m_nClearStencil);
  // Clears whatever is bound now, so it has to follow Apply.
  RI_Clear(m_nClearFlags);
  RenderShaderList(m_OpaqueShaders);
  RenderTranslucentDrawBatches();
  if (m_pFrameBuffer) {
    m_pFrameBuffer->Cancel();
    // Published only once the frame buffer is unbound, so a pass can read the target while drawing
    // elsewhere.
    Renderer::SetCurSceneRT(pColor);
    // What follows draws into the frame buffer bound before, over the view's own viewport.
    RI_SetViewPort(m_nViewportX, m_nViewportY, m_nViewportWidth, m_nViewportHeight);
  }
  // Runs before the user interface, text and 2D lines, which are therefore drawn over its result
  // and not processed by it.
  if (m_pPostProcess) m_pPostProcess->Render();
  RenderUIDrawBatches();
  RenderFontDrawBatches();
  Render2DLineDrawBatches();
  RI_End();
  // A failed present is only logged; the lists are already empty, so the next frame starts afresh.
  if (!RI_Present()) WriteLog("ClientError", "Failed to present!!!");
}

}  // namespace nsQV
