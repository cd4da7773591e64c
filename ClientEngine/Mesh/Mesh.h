// Static meshes: one interleaved vertex buffer, optional 16-bit indices, a layout and a list of
// submeshes, each drawn with its own material. A mesh group is a mesh with child meshes drawn
// with it. Both are resources of the database, read from mesh and mesh-group files.
#pragma once

#include <cstdint>
#include <vector>

#include "ClientEngine/Mesh/InputLayout.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "Core/Math/QvBounds.h"
#include "Core/Math/QvMatrix.h"

namespace nsQV {

class Mesh;
class QvMaterial;
class QvSerializer;
struct Quat;

struct SubMesh {
  // Holds one reference on the material; null releases the one held.
  void AttachMaterial(QvMaterial* pMaterial);

  Mesh* m_pMesh = nullptr;
  uint32_t m_numPrimitive = 0;
  uint32_t m_nVertexCount = 0;
  uint32_t m_nVertexOffset = 0;
  uint32_t m_nIndexOffset = 0;
  uint32_t m_numIndices = 0;
  QvMaterial* m_pMaterial = nullptr;
};

class Mesh : public QvEngineResource {
 public:
  Mesh() : Mesh(RT_MESH) {}
  ~Mesh() override;

  InputLayout* GetInputLayout() const { return m_pInputLayout; }
  QvVBO* GetVBO() const { return m_pVBO; }
  QvIBO* GetIBO() const { return m_pIBO; }
  bool IsDynamic() const { return m_bDynamic != 0; }
  ETopology GetTopology() const { return m_eTopology; }
  uint32_t GetIndexCount() const { return m_nIndexCount; }
  std::vector<SubMesh>& GetSubMeshes() { return m_pSubMeshes; }
  SubMesh* GetSubMesh(uint32_t nIndex) { return nIndex < m_nSubMeshCount ? &m_pSubMeshes[nIndex] : nullptr; }
  uint32_t GetSubMeshesCount() const { return m_nSubMeshCount; }
  const Matrix4& GetInitLocal() const { return m_matInitLocal; }
  const QvBounds& GetBounds() const { return m_Bounds; }
  void SetBounds(const QvBounds& bounds) { m_Bounds = bounds; }

  // Takes over the caller's reference to the layout. False, with nothing changed, without
  // vertex bytes or a layout, or with a layout of stride 0. The index buffer is always static.
  bool ManualCreate(InputLayout* pLayout, ETopology eTopology, const void* pVertices, uint32_t nVertexSize,
                    const void* pIndices, uint32_t nIndexSize, bool bDynamic);
  // The index count follows the topology: 1, 2, 2 or 3 per primitive; strips and fans get 0.
  void AddSubMesh(QvMaterial* pMaterial, uint32_t nVertexCount, uint32_t nVertexOffset, uint32_t numPrimitive,
                  uint32_t nIndexOffset);

  void InitRenderResource() override;
  // Layout, buffers and materials released; the mesh is empty again.
  void OnRelease() override;
  // Reads when the serializer reads. False when the record is damaged: cut short, a count
  // larger than what is left, or a submesh reaching past the vertices or indices it has.
  virtual bool Serialize(QvSerializer& ar);
  // The bounds through the matrix, handed to the debug lines.
  virtual void DrawBounds(const Matrix4& mat);

  // Half-angle Euler degrees, or a quaternion, into the upper-left 3x3 of the initial local matrix.
  void Rotate(float e0, float e1, float e2);
  void Rotate(const Quat& q);
  void Translation(float x, float y, float z);

  // Vertices in the CPU copy (0 without a stride), as a 16-bit count.
  uint16_t GetVertexCount() const;
  // The element of vertex i from the CPU copy; zero when the layout has no such element or i
  // lies past the end.
  Vec3 GetPos(uint16_t i) const { return ReadVec3(i, m_pInputLayout ? m_pInputLayout->GetPosOffset() : 0xFF); }
  Vec3 GetNormal(uint16_t i) const { return ReadVec3(i, m_pInputLayout ? m_pInputLayout->GetNormalOffset() : 0xFF); }
  Vec3 GetTangent(uint16_t i) const { return ReadVec3(i, m_pInputLayout ? m_pInputLayout->GetTangenOffset() : 0xFF); }
  Vec3 GetBinormal(uint16_t) const { return Vec3(0, 0, 0); }

 protected:
  explicit Mesh(EResourceType eType) : QvEngineResource(eType) {}
  // Every submesh's range lies inside the buffers; logs the first one that does not.
  bool CheckSubMeshes() const;

  QvVBO* m_pVBO = nullptr;
  QvIBO* m_pIBO = nullptr;
  InputLayout* m_pInputLayout = nullptr;
  uint8_t m_bDynamic = 0;
  ETopology m_eTopology = PT_TRIANGLES;
  uint32_t m_nVertexCount = 0;
  uint32_t m_nIndexCount = 0;
  std::vector<SubMesh> m_pSubMeshes;
  uint32_t m_nSubMeshCount = 0;
  Matrix4 m_matInitLocal = Matrix4::Identity;
  QvBounds m_Bounds;

 private:
  Vec3 ReadVec3(uint16_t i, uint8_t nOffset) const;
};

class MeshGroup final : public Mesh {
 public:
  MeshGroup() : Mesh(RT_MESH_GROUP) {}
  ~MeshGroup() override;

  const std::vector<Mesh*>& GetMeshes() const { return m_vMeshes; }
  // The caller keeps the child: no reference is taken and the group never releases it. A mesh
  // already in the group is not added twice.
  void AddMesh(Mesh* pMesh);

  void InitRenderResource() override;
  // The group's own mesh, then every child; the children a load made are released with it.
  void OnRelease() override;
  // The group's record, a child count and the children's records; children are not entered in
  // the database.
  bool Serialize(QvSerializer& ar) override;
  void DrawBounds(const Matrix4& mat) override;

 private:
  void ReleaseOwnedChildren();

  std::vector<Mesh*> m_vMeshes;
  std::vector<bool> m_vOwned;  // made by a load, released by the group
};

}  // namespace nsQV
