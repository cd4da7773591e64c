// What meshes and their components ask of the pieces built above them: the render views they
// draw into and the debug lines that show their bounds. An empty entry is skipped.
#pragma once

#include "Core/Math/QvTransform.h"

namespace nsQV {

class Mesh;
class MeshGroup;
class QvBounds;
class RenderView;

struct SMeshHooks {
  // Render views: ClientEngine/View/RenderView.cpp.
  void (*DrawMesh)(RenderView* pView, Mesh* pMesh, const QuatTransform& tm) = nullptr;
  void (*DrawMeshGroup)(RenderView* pView, MeshGroup* pGroup, const QuatTransform& tm) = nullptr;
  // Debug lines: ClientEngine/Effects/DrawUtility.cpp.
  void (*DrawBounds)(const QvBounds& bounds) = nullptr;
};

extern SMeshHooks g_MeshHooks;

}  // namespace nsQV
