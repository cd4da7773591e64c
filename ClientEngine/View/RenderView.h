// A render view: one destination of rendering with its viewport, clear settings, the camera
// data of the frame and the draw batches committed to it. Scene objects and scripts call the
// draw operations on the main thread; each turns into render commands that commit batches to
// the view's own lists on the render side, and Render draws and empties the lists once per frame
// in a fixed order: opaque batches grouped by shader, translucent ones, the user interface, text,
// then 2D lines.
#pragma once

#include <cstdint>
#include <vector>

#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/View/DrawBatch.h"
#include "ClientEngine/View/Light.h"
#include "Core/Base/QvArray.h"
#include "Core/Math/QvBounds.h"
#include "Core/Math/QvMatrix.h"

namespace nsQV {

class Camera;
class FrameBuffer;
class FontDrawBatch;
class UIDrawBatch;
class Mesh;
class MeshGroup;
class PostProcess;
class Shader;
class SkinAnimComponent;

using RenderViewID = uint32_t;
using RenderViewMask = uint32_t;

struct TranslucentDrawBatch {
  Shader* pShader = nullptr;
  float fDistFromCamera = 0.0f;  // the sort key: eye position dot batch centre
  DrawBatch* pDrawBatch = nullptr;
};

// A second base of what draws into the views its mask selects; the default view at first.
struct ViewPortBinding {
  RenderViewMask m_nRenderViewMask = 1;
};

extern bool g_bAlphaSort;
void EnableAlphaSort(bool bEnable);
bool IsAlphaSort();

class RenderView {
 public:
  // Made by Renderer::CreateRenderView.
  RenderView(RenderViewID id, void* hWnd, int nWidth, int nHeight);
  ~RenderView();
  RenderView(const RenderView&) = delete;
  RenderView& operator=(const RenderView&) = delete;

  RenderViewID GetRenderViewID() const { return m_nViewID; }
  // Main thread. The first true gives the view a bloom pass over its frame buffer's scene; later
  // calls only switch the pass's blur, so false keeps the bright pass and the composite.
  void EnableBloom(bool bEnable);
  void SetClearColor(const Color& color) { m_ClearColor = color; }
  void SetClearDepth(float fDepth) { m_fClearDepth = fDepth; }
  void SetClearStencil(int nStencil) { m_nClearStencil = nStencil; }
  void SetClearBufferFlag(unsigned nFlags) { m_nClearFlags = nFlags; }
  void SetViewport(int x, int y, int nWidth, int nHeight);
  void GetViewport(int& x, int& y, int& nWidth, int& nHeight) const;
  // The view takes over one reference of the frame buffer (null: render into the drawable).
  void AttachFrameBuffer(FrameBuffer* pFrameBuffer);
  FrameBuffer* GetFrameBuffer() const { return m_pFrameBuffer; }
  const Frustum& GetFrustum() const { return m_Frustum; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  const Matrix4& GetViewProjMatrix() const { return m_matViewProj; }
  const Matrix4& GetViewMatrix() const { return m_matView; }
  const Matrix4& GetProjMatrix() const { return m_matProj; }
  const Vec3& GetEyePos() const { return m_vEyePos; }

  // Main thread. A camera's data for the frames to come: the frustum the draws cull against,
  // and the matrices and eye position the view renders with.
  void AttachCameraData(const Vec3& vEyePos, const Matrix4& matViewProj, const Matrix4& matView,
                        const Matrix4& matProj);
  // The camera set for this view's size, then its data as above.
  void AttachCamera(Camera* pCamera);
  void AttachLight(PointLight* pLight);
  void AttachLight(DirLight* pLight);
  // One batch per submesh unless the world bounds are culled; a submesh without a compiled
  // material is not drawn.
  void DrawMesh(Mesh* pMesh, const QuatTransform& tm);
  // The group's own mesh, then each child, at the same placement.
  void DrawMeshGroup(MeshGroup* pGroup, const QuatTransform& tm);
  // The component's attached meshes that the frustum does not cull, each submesh (or each face
  // group of its bone groups) with the palette of its influence bones. A mesh of more than
  // MAX_BONE_MATRIX bones is not drawn, with one "ClientError" line. Defined with the component
  // (ClientEngine/Skin/SkinDraw.cpp).
  void Draw(SkinAnimComponent* pComponent);
  // Line pairs from a copy of the bytes, uploaded into vbo at offset 0 when committed: the whole
  // vertices of size, and no more than vbo holds.
  void DrawLines(QvVBO* pVBO, Shader* pShader, InputLayout* pLayout, const unsigned char* pData, unsigned nSize,
                 const QuatTransform& tm);
  // The viewport scaled by the window's new client size against the old one, and the frame
  // buffer's targets made at the new size.
  void OnSize();

  // Render side.
  void CommitDrawBatch(Shader* pShader, DrawBatch* pBatch);
  // Text batches: defined with them (ClientEngine/Text/FontDrawBatch.cpp).
  void CommitDrawBatch(Shader* pShader, FontDrawBatch* pBatch);
  // User-interface batches: defined with them (ClientEngine/UI/UIRender.cpp).
  void CommitDrawBatch(Shader* pShader, UIDrawBatch* pBatch);
  void Commit2DLineDrawBatch(Shader* pShader, DrawBatch* pBatch);
  void ActiveMaterial(Shader* pShader);
  void ActiveFontMaterial(Shader* pShader);
  void ActiveUIMaterial(Shader* pShader);
  void Render();
  void RenderTranslucentDrawBatches();
  // The UI batches of each UI shader between one apply and cancel of it; the shared UI vertex
  // buffer is free afterwards.
  void RenderUIDrawBatches();
  // Each text batch applies its own material; the shared text vertex buffer is free afterwards.
  void RenderFontDrawBatches();
  void Render2DLineDrawBatches();
  // Everything collected for a frame that is not rendered is dropped.
  void DiscardFrame();
  // Written by the bloom command.
  void SetPostProcess(PostProcess* pPass) { m_pPostProcess = pPass; }
  // Written by the camera command.
  void SetCameraData(const Vec3& vEyePos, const Matrix4& matViewProj, const Matrix4& matView,
                     const Matrix4& matProj);

 private:
  // A shader this view lists and the batches committed to it for this view this frame.
  struct SShaderBatches {
    Shader* pShader = nullptr;
    std::vector<DrawBatch*> vBatches;
  };
  // Entries stay allocated across frames; only the first nUsed are this frame's.
  struct SShaderList {
    std::vector<SShaderBatches> vEntries;
    size_t nUsed = 0;
    size_t nLastHit = 0;
  };
  // The list's entry of the shader, made (and the shader's bit for this view set) on its first
  // batch of the frame. Batches stay with the view that collected them, also when another view
  // lists the same shader.
  SShaderBatches& Active(SShaderList& list, Shader* pShader);
  // Applies each shader once around its batches, in list order, and empties the list.
  void RenderShaderList(SShaderList& list);
  void ClearShaderList(SShaderList& list);
  void CommitFontDrawBatch(Shader* pShader, DrawBatch* pBatch);
  void CommitUIDrawBatch(Shader* pShader, DrawBatch* pBatch);

  int m_hDevice = 0;
  unsigned m_nClearFlags = CF_COLOR | CF_DEPTH;
  FrameBuffer* m_pFrameBuffer = nullptr;
  int m_nViewportX = 0, m_nViewportY = 0, m_nViewportWidth = 0, m_nViewportHeight = 0;
  SShaderList m_OpaqueShaders;
  RenderViewID m_nViewID;
  Matrix4 m_matViewProj = Matrix4::Identity;
  Matrix4 m_matView = Matrix4::Identity;
  Matrix4 m_matProj = Matrix4::Identity;
  Vec3 m_vEyePos{0, 0, 0};
  Color m_ClearColor{0, 0, 0, 0};
  float m_fClearDepth = 1.0f;
  int m_nClearStencil = 0;
  void* m_hWnd;
  int m_nWidth;
  int m_nHeight;
  Frustum m_Frustum;
  SShaderList m_FontShaders;
  SShaderList m_UIShaders;
  SShaderList m_2DLineShaders;
  QvTArray<TranslucentDrawBatch> m_TranslucentDrawBatches;
  PostProcess* m_pPostProcess = nullptr;        // render side
  PostProcess* m_pMainPostProcess = nullptr;    // main thread: the pass made for this view
};

}  // namespace nsQV
