// Scene components that draw a mesh, or a mesh group, into every render view each tick at their
// world placement. They hold one reference on what they draw and do not save it.
#pragma once

#include "ClientEngine/Mesh/Mesh.h"
#include "Core/Scene/QvTransformComponent.h"

namespace nsQV {

class StaticMeshComp : public QvTransformComponent {
  QV_CLASS(StaticMeshComp, QvTransformComponent)
  StaticMeshComp() = default;
  ~StaticMeshComp() override;

  // Drops the mesh held, then loads the id; false, drawing nothing, when it does not load.
  bool Create(const TName& id);
  Mesh* GetMesh() const { return m_pMesh; }
  void CustomTick() override;  // placement and children first, then the draws

 private:
  Mesh* m_pMesh = nullptr;
};

class StaticMeshGroupComp : public QvTransformComponent {
  QV_CLASS(StaticMeshGroupComp, QvTransformComponent)
  StaticMeshGroupComp() = default;
  ~StaticMeshGroupComp() override;

  bool Create(const TName& id);
  MeshGroup* GetMeshGroup() const { return m_pMeshGroup; }
  void CustomTick() override;

 private:
  MeshGroup* m_pMeshGroup = nullptr;
};

}  // namespace nsQV
