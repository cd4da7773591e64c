/*
 * Collects line segments into two fixed-size vertex lists and hands them to a view once per
 * upload. The shape functions all reduce to DrawLine, which takes the next free slot of the 3D
 * list, while Draw2DLine does the same for the 2D list. UploadGPU passes each list on with its own
 * buffer and shader and then sets both counts back to 0. Enable makes the lists and GPU objects on
 * first use and Unit releases them, after which Enable can build them again. The state is global
 * and has no locking, so the calls have to come from one thread at a time.
 */
#include "ClientEngine/Effects/DrawUtility.h"

#include <cmath>
#include <cstdlib>

#include "ClientEngine/Effects/BloomPostProcess.h"
#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Mesh/InputLayout.h"
#include "ClientEngine/Mesh/Mesh.h"
#include "ClientEngine/Mesh/MeshHooks.h"
#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Render/RendererHooks.h"
#include "ClientEngine/Skin/SkinAnimComponent.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

bool g_bEnable = false;
// Each line takes two consecutive vertices, and the counts below are in lines, not vertices.
SLineVertex* g_pVertexBuffer = nullptr;
SLineVertex* g_p2DVertexBuffer = nullptr;
unsigned g_nCurRenderLine = 0;
unsigned g_n2DCurRenderLine = 0;
InputLayout* g_pLineInputLayout = nullptr;
QvVBO* g_pVBO = nullptr;
QvVBO* g_p2DVBO = nullptr;
Shader* g_pLineShader = nullptr;
Shader* g_p2DLineShader = nullptr;

namespace {

// 65535 lines * 2 vertices * 20 bytes = 2621400 bytes for each list, in memory and again in its
// vertex buffer.
constexpr unsigned kListBytes = nMaxLines * 2 * sizeof(SLineVertex);
// One warning per list and upload when lines were dropped.
bool s_bDropped3D = false;
bool s_bDropped2D = false;

// The hooks are filled as a side effect of initialising this constant, so no start-up code has to
// call anything here. The value itself carries no information.
const bool s_bHooked = [] {
  g_RendererHooks.InitDrawUtility = &DrawUtility::Init;
  g_RendererHooks.UnitDrawUtility = &DrawUtility::Unit;
  g_RendererHooks.Is2DLineShader = &DrawUtility::Is2DLineShader;
  g_MeshHooks.DrawBounds = [](const QvBounds& bounds) { DrawUtility::DrawBounds(bounds); };
  // Filled here so that a program linking the debug lines has bloom too.
  InstallBloomPostProcessHooks();
  return true;
}();

QvVBO* CreateLineVBO() {
  QvVBO* pVBO = new QvVBO(kListBytes, nullptr, true);
  pVBO->InitRenderResource();
  return pVBO;
}

template <class T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The next free line of a list, or null when it is full.
SLineVertex* NextLine(SLineVertex* pList, unsigned& nCount, bool& bDropped) {
  // The list is null before the first Enable(true), after Unit, or when its allocation failed.
  if (!g_bEnable || !pList) return nullptr;
  if (nCount >= nMaxLines) {
    bDropped = true;
    return nullptr;
  }
  // The count is raised after its old value is used: with 3 lines stored the result points at
  // vertex 6, vertices 6 and 7 are the caller's to fill, and the count becomes 4.
  return pList + 2 * nCount++;
}

void Upload(RenderView* pView, QvVBO* pVBO, Shader* pShader, const SLineVertex* pList, unsigned nLines,
            bool& bDropped, const char* szList) {
  // Reported at upload and not in NextLine, so an overfull list gives one message however many
  // lines were dropped.
  if (bDropped) WriteLog("ClientError", "Too many %s debug lines: only %u drawn", szList, nMaxLines);
  bDropped = false;
  // A missing line shader leaves its list undrawn.
  if (nLines == 0 || !pShader) return;
  // The size is in bytes, so 10 lines pass 400. The identity transform fits because the vertices
  // are already in their final space.
  pView->DrawLines(pVBO, pShader, g_pLineInputLayout, reinterpret_cast<const unsigned char*>(pList),
                   nLines * 2 * unsigned(sizeof(SLineVertex)), QuatTransform::Identity);
}

}  // namespace

void DrawUtility::Enable(bool bEnable) {
  // The layout stands for the whole set of resources: while it exists nothing is made again, and
  // switching off and on keeps the buffers.
  if (bEnable && !g_pLineInputLayout) {
    g_pLineInputLayout = new InputLayout();
    // Four floats and four bytes must add up to the 20 bytes of SLineVertex, in the same order as
    // its members.
    g_pLineInputLayout->AddElement(DT_FLOAT, 4, DU_POSITION, 0);
    g_pLineInputLayout->AddElement(DT_UBYTE, 4, DU_COLOR, 0);
    g_pLineInputLayout->InitRenderResource();
    g_pVertexBuffer = static_cast<SLineVertex*>(std::malloc(kListBytes));
    g_p2DVertexBuffer = static_cast<SLineVertex*>(std::malloc(kListBytes));
    g_pVBO = CreateLineVBO();
    g_p2DVBO = CreateLineVBO();
    g_pLineShader = Shader::CreateShaderFromFile("Line.fsh", "Line.vsh");
    g_p2DLineShader = Shader::CreateShaderFromFile("Line.fsh", "2DLine.vsh");
    // Only the 3D shader gets a depth test, so that world lines can be hidden by the scene; the 2D
    // shader is given no depth state here.
    if (g_pLineShader) {
      SDepthStencilDesc desc;
      desc.DepthEnable = true;
      g_pLineShader->AttachState(CreateState(desc));
    }
  }
  g_bEnable = bEnable;
}

void DrawUtility::Unit() {
  g_bEnable = false;
  // Nulling the layout is what lets a later Enable(true) build everything anew.
  ReleaseAndClear(g_pLineInputLayout);
  ReleaseAndClear(g_pVBO);
  ReleaseAndClear(g_p2DVBO);
  std::free(g_pVertexBuffer);
  std::free(g_p2DVertexBuffer);
  g_pVertexBuffer = g_p2DVertexBuffer = nullptr;
  g_nCurRenderLine = g_n2DCurRenderLine = 0;
  ReleaseAndClear(g_pLineShader);
  ReleaseAndClear(g_p2DLineShader);
}

// The null check matters before the first Enable, when the 2D shader is null too and a null
// argument would compare equal.
bool DrawUtility::Is2DLineShader(Shader* pShader) { return pShader && pShader == g_p2DLineShader; }

void DrawUtility::DrawLine(const Vec3& a, const Vec3& b, unsigned int colorA, unsigned int colorB) {
  SLineVertex* p = NextLine(g_pVertexBuffer, g_nCurRenderLine, s_bDropped3D);
  if (!p) return;
  p[0] = {a.x, a.y, a.z, 1.0f, colorA};
  p[1] = {b.x, b.y, b.z, 1.0f, colorB};
}

void DrawUtility::Draw2DLine(const Vec2& a, const Vec2& b, unsigned int colorA, unsigned int colorB) {
  SLineVertex* p = NextLine(g_p2DVertexBuffer, g_n2DCurRenderLine, s_bDropped2D);
  if (!p) return;
  // z and w set so that no uninitialised bytes reach the GPU.
  p[0] = {a.x, a.y, 0.0f, 1.0f, colorA};
  p[1] = {b.x, b.y, 0.0f, 1.0f, colorB};
}

void DrawUtility::UploadGPU(RenderView* pView) {
  if (!g_bEnable || !pView) return;
  Upload(pView, g_pVBO, g_pLineShader, g_pVertexBuffer, g_nCurRenderLine, s_bDropped3D, "3D");
  Upload(pView, g_p2DVBO, g_p2DLineShader, g_p2DVertexBuffer, g_n2DCurRenderLine, s_bDropped2D, "2D");
  // Both counts are reset even if a shader was missing, so undrawn lines do not pile up over
  // frames.
  g_nCurRenderLine = g_n2DCurRenderLine = 0;
}

void DrawUtility::DrawXYPlane() {
  // 61 lines in each direction, 10 units apart from -300 to 300, all at y = 0.
  for (int i = -30; i <= 30; ++i) {
    const float t = 10.0f * float(i);
    DrawLine(Vec3(-300, 0, t), Vec3(300, 0, t), 0xff505050, 0xff999999);
    DrawLine(Vec3(t, 0, -300), Vec3(t, 0, 300), 0xff505050, 0xff999999);
  }
  // Draws the two centre lines again with colour 0 to set them apart from the grid.
  DrawLine(Vec3(-300, 0, 0), Vec3(300, 0, 0), 0, 0);
  DrawLine(Vec3(0, 0, -300), Vec3(0, 0, 300), 0, 0);
}

// Sine drives x and cosine drives y, so the circle starts at the top and lies in a plane of
// constant z. Four segments join (0, r), (r, 0), (0, -r) and (-r, 0) around the centre.
void DrawUtility::DrawCircle(Vec3 center, float radius, int segments) {
  if (segments <= 0) return;
  const float step = 6.2831855f / float(segments);
  float a = 0.0f;
  for (int i = 0; i < segments; ++i, a += step) {
    DrawLine(Vec3(center.x + std::sin(a) * radius, center.y + std::cos(a) * radius, center.z),
             Vec3(center.x + std::sin(a + step) * radius, center.y + std::cos(a + step) * radius, center.z), 0xff,
             0xff);
  }
}

// The extent is half the size: extent (1, 2, 3) gives a box of 2 x 4 x 6.
void DrawUtility::DrawBox(Vec3 center, Vec3 extent) { DrawBounds(QvBounds(center - extent, center + extent)); }

void DrawUtility::DrawBounds(const QvBounds& bounds) {
  // The pairs index the corners in the order GetAllPoints writes them, so a change of that order
  // has to be matched here.
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {1, 5}, {6, 0}, {2, 4}, {7, 3}};
  Vec3 p[8];
  bounds.GetAllPoints(p);
  for (const auto& e : kEdges) DrawLine(p[e[0]], p[e[1]], 0xff00, 0xff00);
}

void DrawUtility::DrawBounds(SkinAnimComponent* pComp) {
  if (!pComp) return;
  for (const SkinObject* p = pComp->GetSkinObjects(); p; p = p->m_pNext) DrawBounds(p->m_bounds);
}

void DrawUtility::DrawSkeleton(SkinAnimComponent* pComp) {
  // A lone bone has no parent to be joined to. The loop starts at 1 for the same reason, and
  // relies on every later bone having a parent.
  if (!pComp || pComp->GetBoneCount() < 2) return;
  const Bone* pBones = pComp->GetBones();
  for (uint16_t i = 1; i < pComp->GetBoneCount(); ++i)
    DrawLine(pBones[i].worldTM.trans, pBones[i].pParent->worldTM.trans, 0xff00, 0xff00);
}

// Column 3 holds the origin. The axes are drawn x red, y green and z blue, each from that origin.
void DrawUtility::DrawFrame(const Matrix4& m, float length) {
  const Vec3 t = m.GetColumn3(3);
  DrawLine(t, t + TransformNormal(m, Vec3::UNIT_X) * length, 0xff, 0xff);
  DrawLine(t, t + TransformNormal(m, Vec3::UNIT_Y) * length, 0xff00, 0xff00);
  DrawLine(t, t + TransformNormal(m, Vec3::UNIT_Z) * length, 0xff0000, 0xff0000);
}

void DrawUtility::DrawMeshInfo(int kind, Mesh* pMesh) {
  if (!pMesh || kind < 0 || kind > 2) return;
  const InputLayout* pLayout = pMesh->GetInputLayout();
  // The offsets are checked before any vertex is read, so a mesh without the element is left
  // alone.
  if (!pLayout || pLayout->GetPosOffset() == InputLayout::kNoOffset) return;
  if (kind == 0 && pLayout->GetNormalOffset() == InputLayout::kNoOffset) return;
  if (kind == 1 && pLayout->GetTangenOffset() == InputLayout::kNoOffset) return;
  static constexpr unsigned kColors[3] = {0xff0000, 0xff, 0xff00};
  // The count is 16 bits wide, so one mesh needs at most 65535 lines, exactly what an empty list
  // holds.
  const uint16_t n = pMesh->GetVertexCount();
  for (uint16_t i = 0; i < n; ++i) {
    const Vec3 pos = pMesh->GetPos(i);
    // Position and direction are used as the mesh returns them; no world transform is applied
    // here.
    const Vec3 dir = kind == 0 ? pMesh->GetNormal(i) : kind == 1 ? pMesh->GetTangent(i) : pMesh->GetBinormal(i);
    DrawLine(pos, pos + dir, kColors[kind], kColors[kind]);
  }
}

}  // namespace nsQV
