// Debug lines for scripts: coloured segments collected on the main thread into two lists, 3D in
// world space and 2D in pixels from the top-left corner, and handed to a render view on UploadGPU.
// Nothing is collected until the utility is enabled.
#pragma once

#include <cstdint>

#include "Core/Math/QvBounds.h"
#include "Core/Math/QvMatrix.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class InputLayout;
class Mesh;
class QvVBO;
class RenderView;
class Shader;
class SkinAnimComponent;

// One vertex of a line: position and colour, red in the low byte.
struct SLineVertex {
  float x, y, z, w;
  uint32_t color;
};
static_assert(sizeof(SLineVertex) == 20, "the line layout's stride");

constexpr unsigned nMaxLines = 65535;

// The lists and the GPU objects, readable by tests.
extern bool g_bEnable;
extern SLineVertex* g_pVertexBuffer;
extern SLineVertex* g_p2DVertexBuffer;
extern unsigned g_nCurRenderLine;
extern unsigned g_n2DCurRenderLine;
extern InputLayout* g_pLineInputLayout;
// Each list has its own buffer, so the 2D upload of a frame cannot overwrite the 3D one.
extern QvVBO* g_pVBO;
extern QvVBO* g_p2DVBO;
extern Shader* g_pLineShader;
extern Shader* g_p2DLineShader;

class DrawUtility {
 public:
  // The first true makes the resources; every call sets whether lines are collected.
  static void Enable(bool bEnable);
  static void Init() {}
  // Releases everything and stops collecting; safe when never enabled.
  static void Unit();
  static bool Is2DLineShader(Shader* pShader);

  // A line past a full list is dropped.
  static void DrawLine(const Vec3& a, const Vec3& b, unsigned int colorA, unsigned int colorB);
  static void Draw2DLine(const Vec2& a, const Vec2& b, unsigned int colorA, unsigned int colorB);
  // Hands both lists to the view and empties them; while disabled nothing goes and they stay.
  static void UploadGPU(RenderView* pView);

  static void DrawXYPlane();
  static void DrawCircle(Vec3 center, float radius, int segments);
  static void DrawBox(Vec3 center, Vec3 extent);
  static void DrawBounds(const QvBounds& bounds);
  // The world bounds of every mesh attached to the component, as of its last tick.
  static void DrawBounds(SkinAnimComponent* pComp);
  // A line from every bone after the first to its parent, at the bones' last world placement.
  static void DrawSkeleton(SkinAnimComponent* pComp);
  static void DrawFrame(const Matrix4& m, float length);
  // Kind 0 normals, 1 tangents, 2 binormals; an element the mesh lacks draws nothing.
  static void DrawMeshInfo(int kind, Mesh* pMesh);
};

}  // namespace nsQV
