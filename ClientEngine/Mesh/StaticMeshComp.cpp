/*
 * Loads a mesh or a mesh group by id, keeps one counted reference to it and submits it to the
 * render views on each tick. Both components share two helpers: Hold swaps the counted reference,
 * and DrawInEveryView passes the world placement to whichever draw hook it is given.
 */
#include "ClientEngine/Mesh/StaticMeshComp.h"

#include "ClientEngine/Mesh/MeshHooks.h"
#include "ClientEngine/Render/Renderer.h"

namespace nsQV {

QV_IMPLEMENT_CLASS(StaticMeshComp)
QV_IMPLEMENT_CLASS(StaticMeshGroupComp)

void StaticMeshComp::RegisteProperties() {}
void StaticMeshGroupComp::RegisteProperties() {}

namespace {

// Holds one reference on what the load returned, after dropping the one held before.
template <class T>
bool Hold(T*& pHeld, T* pLoaded) {
  if (pHeld) pHeld->Release();
  pHeld = pLoaded;
  if (!pHeld) return false;
  pHeld->AddRef();
  return true;
}

// Every view of the renderer, in its order, whatever the view's mask.
template <class T>
void DrawInEveryView(void (*pfnDraw)(RenderView*, T*, const QuatTransform&), T* pMesh, const QuatTransform& tm) {
  if (!pMesh || !pfnDraw) return;
  for (RenderView* pView : Renderer::GetRenderViews()) pfnDraw(pView, pMesh, tm);
}

}  // namespace

// The template argument is spelled out because T cannot be deduced from nullptr.
StaticMeshComp::~StaticMeshComp() { Hold<Mesh>(m_pMesh, nullptr); }

bool StaticMeshComp::Create(const TName& id) {
  // The old mesh goes before the load runs, so the second Hold finds null and releases nothing,
  // and a failed load leaves null to draw.
  Hold<Mesh>(m_pMesh, nullptr);
  return Hold(m_pMesh, ResourceDatabase::LoadMesh(id));
}

void StaticMeshComp::CustomTick() {
  QvTransformComponent::CustomTick();
  DrawInEveryView(g_MeshHooks.DrawMesh, m_pMesh, m_tmWorld);
}

StaticMeshGroupComp::~StaticMeshGroupComp() { Hold<MeshGroup>(m_pMeshGroup, nullptr); }

bool StaticMeshGroupComp::Create(const TName& id) {
  Hold<MeshGroup>(m_pMeshGroup, nullptr);
  return Hold(m_pMeshGroup, ResourceDatabase::LoadMeshGroup(id));
}

void StaticMeshGroupComp::CustomTick() {
  QvTransformComponent::CustomTick();
  DrawInEveryView(g_MeshHooks.DrawMeshGroup, m_pMeshGroup, m_tmWorld);
}

}  // namespace nsQV
