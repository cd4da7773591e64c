/*
 * Builds meshes from memory or from files, checks what a file claims before it can be drawn, and
 * enters loaded meshes in the resource database. A load creates the object, registers it, and lets
 * Serialize read layout, submeshes and buffers in record order; the device resources are set up
 * only after the submesh ranges pass. The same Serialize also writes, so both directions share one
 * field order. A group puts its own mesh record first and its children after it, and tracks which
 * children it owns.
 */
#include "ClientEngine/Mesh/Mesh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Mesh/MeshHooks.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Math/QvMathArchive.h"

namespace nsQV {

SMeshHooks g_MeshHooks;

namespace {

// Five counts and a name's byte count.
constexpr uint32_t kSubMeshRecordBytes = 5 * 4 + 4;
// The least a mesh record takes: bounds, layout header, submesh count, matrix, topology,
// dynamic flag, two counts and two sizes.
constexpr uint32_t kMeshRecordBytes = 24 + 4 + 4 + 3 + 4 + 64 + 4 + 1 + 4 * 4;

// Clearing the pointer makes a second call harmless, which lets OnRelease run again from the
// destructor.
template <class T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

uint32_t IndicesPerPrimitive(ETopology eTopology) {
  switch (eTopology) {
    case PT_POINTS: return 1;
    case PT_LINES: case PT_LINE_STRIP: return 2;
    case PT_TRIANGLES: return 3;
    default: return 0;
  }
}

// Vertices a non-indexed draw of n primitives reads from vertex 0, as the back end draws them
// (an unknown topology draws as triangles there).
uint64_t DrawnVertices(ETopology eTopology, uint64_t n) {
  // Without this, zero primitives of a strip or fan would still claim one or two vertices, and an
  // empty submesh over an empty buffer would be refused. For 4 primitives the cases below give 4,
  // 8, 5, 6 and 12.
  if (n == 0) return 0;
  switch (eTopology) {
    case PT_POINTS: return n;
    case PT_LINES: return 2 * n;
    case PT_LINE_STRIP: return n + 1;
    case PT_TRIANGLE_STRIP: case PT_TRIANGLE_FAN: return n + 2;
    default: return 3 * n;
  }
}

// A malloc'd copy the stream adopts, as buffers hold their bytes.
template <class Buffer>
Buffer* ReadBuffer(QvSerializer& ar, uint32_t nSize) {
  Buffer* pBuffer = new Buffer(0, nullptr, false);
  if (nSize == 0) return pBuffer;
  uint8_t* pBytes = static_cast<uint8_t*>(std::malloc(nSize));
  // A short read is not reported here; the mesh tests the serializer once both buffers are in.
  ar.Read(pBytes, nSize);
  pBuffer->m_Data.SetData(pBytes, nSize);
  return pBuffer;
}

void WriteBuffer(QvSerializer& ar, const QvIStream* pData) {
  if (pData && pData->GetSize() > 0) ar.Write(pData->GetData(0), pData->GetSize());
}

}  // namespace

void SubMesh::AttachMaterial(QvMaterial* pMaterial) {
  // Attaching the same material again must stop here: releasing first could drop its last
  // reference before AddRef.
  if (pMaterial == m_pMaterial) return;
  ReleaseAndClear(m_pMaterial);
  m_pMaterial = pMaterial;
  if (m_pMaterial) m_pMaterial->AddRef();
}

Mesh::~Mesh() { Mesh::OnRelease(); }

bool Mesh::ManualCreate(InputLayout* pLayout, ETopology eTopology, const void* pVertices, uint32_t nVertexSize,
                        const void* pIndices, uint32_t nIndexSize, bool bDynamic) {
  // A layout without elements has no stride to count vertices by.
  if (nVertexSize == 0 || !pLayout || pLayout->Size() == 0) return false;
  // Runs only after the arguments pass, so a refused call keeps the old content. The call is
  // virtual: on a group it also empties the children. To pass the layout the mesh already holds,
  // the caller needs a further reference, since the held one goes here.
  OnRelease();
  m_eTopology = eTopology;
  m_bDynamic = bDynamic;
  m_pInputLayout = pLayout;
  m_pVBO = new QvVBO(nVertexSize, pVertices, bDynamic);
  if (nIndexSize != 0) m_pIBO = new QvIBO(nIndexSize, pIndices, false);
  // Whole vertices only: 100 bytes at stride 32 count as 3. Indices are two bytes each.
  m_nVertexCount = nVertexSize / pLayout->Size();
  m_nIndexCount = nIndexSize / 2;
  InitRenderResource();
  return true;
}

void Mesh::AddSubMesh(QvMaterial* pMaterial, uint32_t nVertexCount, uint32_t nVertexOffset, uint32_t numPrimitive,
                      uint32_t nIndexOffset) {
  // Growing the vector can move the submeshes, so pointers from GetSubMesh do not outlast this
  // call. ManualCreate clears the list and sets the topology used for the index count below, so it
  // has to come first.
  m_pSubMeshes.emplace_back();
  SubMesh& sub = m_pSubMeshes.back();
  sub.m_pMesh = this;
  sub.m_numPrimitive = numPrimitive;
  sub.m_nVertexCount = nVertexCount;
  sub.m_nVertexOffset = nVertexOffset;
  sub.m_nIndexOffset = nIndexOffset;
  sub.m_numIndices = IndicesPerPrimitive(m_eTopology) * numPrimitive;
  sub.AttachMaterial(pMaterial);
  m_nSubMeshCount = uint32_t(m_pSubMeshes.size());
}

void Mesh::InitRenderResource() {
  // A mesh without a layout or vertex buffer is left uninitialized, without an error.
  if (!m_pInputLayout || !m_pVBO) return;
  m_pInputLayout->InitRenderResource();
  m_pVBO->InitRenderResource();
  if (m_pIBO) m_pIBO->InitRenderResource();
  m_bInitialized = true;
}

void Mesh::OnRelease() {
  ReleaseAndClear(m_pInputLayout);
  ReleaseAndClear(m_pVBO);
  ReleaseAndClear(m_pIBO);
  // SubMesh has no destructor, so clearing the vector alone would leak the material references.
  for (SubMesh& sub : m_pSubMeshes) sub.AttachMaterial(nullptr);
  m_pSubMeshes.clear();
  m_nSubMeshCount = 0;
  m_nVertexCount = 0;
  m_nIndexCount = 0;
}

// Needs the layout and the vertex buffer in place; Serialize calls it after both are read.
bool Mesh::CheckSubMeshes() const {
  const uint32_t nPacked = m_pInputLayout->GetPackedSize();
  // The last vertex needs only the bytes up to this end, not a full step. With packed size 20, end
  // 24 and 100 bytes, (100 - 24) / 20 + 1 gives 4 vertices: the fourth ends at 84, a fifth would
  // end at 104.
  const uint32_t nEnd = m_pInputLayout->GetElementsEnd();
  const uint32_t nVertexBytes = m_pVBO->m_Data.GetSize();
  // The back end steps by the packed size and reads each element at its offset.
  const uint64_t nVertices = nPacked != 0 && nVertexBytes >= nEnd ? (nVertexBytes - nEnd) / nPacked + 1 : 0;
  const uint32_t nIndices = m_pIBO ? m_pIBO->m_Data.GetSize() / 2 : 0;
  const uint16_t* pIndices = m_pIBO && nIndices ? reinterpret_cast<const uint16_t*>(m_pIBO->m_Data.GetData(0)) : nullptr;
  for (uint32_t i = 0; i < m_nSubMeshCount; ++i) {
    const SubMesh& sub = m_pSubMeshes[i];
    bool bInside;
    if (m_pIBO) {
      // The sum is taken in 64 bits, so a large stored offset cannot wrap round to a small one.
      bInside = uint64_t(sub.m_nIndexOffset) + sub.m_numIndices <= nIndices;
      // Every index is looked at, since one value past the vertices is enough to refuse the mesh;
      // the loop stops at the first.
      for (uint32_t k = 0; bInside && k < sub.m_numIndices; ++k) {
        uint16_t nIndex;
        std::memcpy(&nIndex, pIndices + sub.m_nIndexOffset + k, sizeof nIndex);
        bInside = nIndex < nVertices;
      }
    } else {
      bInside = DrawnVertices(m_eTopology, sub.m_numPrimitive) <= nVertices;
    }
    if (!bInside) {
      WriteLog("ClientError", "Submesh %u of mesh [%s] reaches past its vertices or indices", i,
               m_ResourceID.GetString());
      return false;
    }
  }
  return true;
}

bool Mesh::Serialize(QvSerializer& ar) {
  ar << m_Bounds;
  if (ar.IsReader()) {
    // Named explicitly so that a group's override does not run; the group deals with its children
    // in its own Serialize.
    Mesh::OnRelease();
    m_pInputLayout = new InputLayout();
  } else if (!m_pInputLayout || !m_pVBO) {
    return false;
  }
  if (!m_pInputLayout->Serialize(ar)) return false;

  uint32_t nSubMeshes = m_nSubMeshCount;
  // Each submesh takes at least 24 bytes, so 100 bytes left allow 4 and refuse 5.
  if (!ar.SerializeCount(nSubMeshes, kSubMeshRecordBytes)) return false;
  if (ar.IsReader()) {
    // Fresh entries hold no material, so a read that fails halfway can still be released entry by
    // entry.
    m_pSubMeshes.assign(nSubMeshes, SubMesh());
    m_nSubMeshCount = nSubMeshes;
  }
  for (SubMesh& sub : m_pSubMeshes) {
    ar << sub.m_nVertexCount << sub.m_nVertexOffset << sub.m_numPrimitive << sub.m_nIndexOffset << sub.m_numIndices;
    // No material is stored as the empty name and read back as none, without a load.
    TName material = sub.m_pMaterial ? sub.m_pMaterial->GetResourceID() : TName();
    ar << material;
    if (ar.IsReader()) {
      sub.m_pMesh = this;
      if (!ar.IsFailed() && material.GetString()[0] != '\0')
        sub.AttachMaterial(ResourceDatabase::LoadMaterial(material));
    }
  }

  int32_t nTopology = m_eTopology;
  bool bDynamic = m_bDynamic != 0;
  ar << m_matInitLocal << nTopology << bDynamic << m_nVertexCount << m_nIndexCount;
  m_eTopology = ETopology(nTopology);
  m_bDynamic = bDynamic;

  // When reading, both buffers are gone by now, so these start at 0 and take the stored sizes.
  // Both sizes come before the bytes of either buffer.
  uint32_t nVertexSize = m_pVBO ? m_pVBO->m_Data.GetSize() : 0;
  uint32_t nIndexSize = m_pIBO ? m_pIBO->m_Data.GetSize() : 0;
  if (!ar.SerializeCount(nVertexSize, 1) || !ar.SerializeCount(nIndexSize, 1)) return false;
  if (ar.IsWriter()) {
    WriteBuffer(ar, &m_pVBO->m_Data);
    if (m_pIBO) WriteBuffer(ar, &m_pIBO->m_Data);
    return true;
  }
  // The stored dynamic flag is not applied: loaded buffers are static.
  m_pVBO = ReadBuffer<QvVBO>(ar, nVertexSize);
  // No index bytes means no index buffer, and the submeshes are then checked as non-indexed draws.
  if (nIndexSize != 0) m_pIBO = ReadBuffer<QvIBO>(ar, nIndexSize);
  // The read result is tested first, so that the ranges are not judged on bytes that never
  // arrived.
  if (ar.IsFailed() || !CheckSubMeshes()) return false;
  InitRenderResource();
  return true;
}

void Mesh::DrawBounds(const Matrix4& mat) {
  if (!g_MeshHooks.DrawBounds) return;
  QvBounds world;
  m_Bounds.Update(world, mat);
  g_MeshHooks.DrawBounds(world);
}

void Mesh::Rotate(float e0, float e1, float e2) {
  Matrix3 rotation;
  // Replaces the old rotation instead of adding to it. Row 1, column 2 goes from element 5 of the
  // 3x3 to element 6 of the 4x4; elements 3, 7 and 11, the translation, stay as they were.
  rotation.RotationEulerAngle(e0, e1, e2);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m_matInitLocal._v[r * 4 + c] = rotation._v[r * 3 + c];
}

void Mesh::Rotate(const Quat& q) {
  const Matrix3 rotation(q);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m_matInitLocal._v[r * 4 + c] = rotation._v[r * 3 + c];
}

void Mesh::Translation(float x, float y, float z) {
  // Sets the last column of the first three rows, replacing any earlier translation.
  m_matInitLocal._v[3] = x;
  m_matInitLocal._v[7] = y;
  m_matInitLocal._v[11] = z;
}

uint16_t Mesh::GetVertexCount() const {
  const uint32_t nStride = m_pInputLayout ? m_pInputLayout->Size() : 0;
  // Counted from the buffer's bytes, not from m_nVertexCount. The result keeps the low 16 bits:
  // 70000 vertices come back as 4464.
  return m_pVBO && nStride ? uint16_t(m_pVBO->m_Data.GetSize() / nStride) : 0;
}

Vec3 Mesh::ReadVec3(uint16_t i, uint8_t nOffset) const {
  Vec3 v(0, 0, 0);
  // The getters pass 0xFF, equal to kNoOffset, when there is no layout, so this test also guards
  // the use of the layout below.
  if (!m_pVBO || nOffset == InputLayout::kNoOffset) return v;
  const uint64_t nAt = uint64_t(i) * m_pInputLayout->Size() + nOffset;
  // The whole vector must fit: at stride 32 and offset 12, vertex 2 starts at byte 76 and needs
  // sizeof v bytes from there.
  if (nAt + sizeof v > m_pVBO->m_Data.GetSize()) return v;
  std::memcpy(&v, m_pVBO->m_Data.GetData(uint32_t(nAt)), sizeof v);
  return v;
}

MeshGroup::~MeshGroup() { ReleaseOwnedChildren(); }

void MeshGroup::AddMesh(Mesh* pMesh) {
  // The group itself is refused because the loops over the children would then call themselves
  // without end.
  if (!pMesh || pMesh == this || std::find(m_vMeshes.begin(), m_vMeshes.end(), pMesh) != m_vMeshes.end()) return;
  m_vMeshes.push_back(pMesh);
  m_vOwned.push_back(false);
}

void MeshGroup::InitRenderResource() {
  Mesh::InitRenderResource();
  for (Mesh* pMesh : m_vMeshes) pMesh->InitRenderResource();
}

void MeshGroup::ReleaseOwnedChildren() {
  // Goes backwards so that erasing an entry does not shift those still to visit. Both vectors lose
  // the same index, as m_vOwned[i] must keep describing m_vMeshes[i].
  for (size_t i = m_vMeshes.size(); i-- > 0;) {
    if (!m_vOwned[i]) continue;
    m_vMeshes[i]->Release();
    m_vMeshes.erase(m_vMeshes.begin() + long(i));
    m_vOwned.erase(m_vOwned.begin() + long(i));
  }
}

void MeshGroup::OnRelease() {
  Mesh::OnRelease();
  // Children added by the caller are emptied but stay in the list; those made by a load are
  // released and removed.
  for (size_t i = 0; i < m_vMeshes.size(); ++i)
    if (!m_vOwned[i]) m_vMeshes[i]->OnRelease();
  ReleaseOwnedChildren();
}

bool MeshGroup::Serialize(QvSerializer& ar) {
  if (ar.IsReader()) {
    // The old children must go before the base reads, because the base calls the virtual
    // InitRenderResource, which walks this list. Children added by the caller are just forgotten.
    ReleaseOwnedChildren();
    m_vMeshes.clear();
    m_vOwned.clear();
  }
  // A damaged group record must not be drawn, whatever its children hold.
  if (!Mesh::Serialize(ar)) return false;
  uint32_t nChildren = uint32_t(m_vMeshes.size());
  // A mesh record takes at least 124 bytes, so 1000 bytes left allow 8 children at most.
  if (!ar.SerializeCount(nChildren, kMeshRecordBytes)) return false;
  if (ar.IsReader()) {
    for (uint32_t i = 0; i < nChildren; ++i) {
      // All children are created and marked as owned before the first is read, so a failure
      // partway still leaves each one to be released with the group.
      m_vMeshes.push_back(new Mesh());
      m_vOwned.push_back(true);
    }
  }
  for (Mesh* pMesh : m_vMeshes)
    if (!pMesh->Serialize(ar)) return false;
  return true;
}

void MeshGroup::DrawBounds(const Matrix4& mat) {
  Mesh::DrawBounds(mat);
  for (Mesh* pMesh : m_vMeshes) pMesh->DrawBounds(mat);
}

namespace {

// Reads the file into a new resource of that kind and enters it; null, logged, when the file is
// missing or damaged.
template <class T>
T* LoadMeshFile(const TName& id) {
  QvBinFileReader reader;
  // No object is made when the file cannot be read, so nothing is registered or released in that
  // case.
  T* pMesh = reader.Load(id.GetString()) ? new T() : nullptr;
  // Entered before reading, so that the line of a damaged submesh names it; a refused mesh
  // takes its entry with it.
  if (pMesh) ResourceDatabase::RegistResource(id, pMesh);
  if (!pMesh || !pMesh->Serialize(reader)) {
    WriteLog("ClientError", "Faild to load mesh [%s]", id.GetString());
    if (pMesh) pMesh->Release();
    return nullptr;
  }
  return pMesh;
}

}  // namespace

Mesh* ResourceDatabase::GetMesh(const TName& id) {
  // Plain meshes are looked up first, then groups, since a group also serves as a mesh.
  if (QvEngineResource* pMesh = FindResource(id, RT_MESH)) return static_cast<Mesh*>(pMesh);
  return static_cast<MeshGroup*>(FindResource(id, RT_MESH_GROUP));
}

Mesh* ResourceDatabase::LoadMesh(const TName& id) {
  // A cached group under the id is returned here as a mesh; an id not yet cached is read as a
  // plain mesh record. A hit adds no reference.
  if (Mesh* pCached = GetMesh(id)) return pCached;
  return LoadMeshFile<Mesh>(id);
}

MeshGroup* ResourceDatabase::LoadMeshGroup(const TName& id) {
  if (QvEngineResource* pCached = FindResource(id, RT_MESH_GROUP)) return static_cast<MeshGroup*>(pCached);
  // A plain mesh holds the id: a group read from it could not be entered.
  if (GetMesh(id)) {
    WriteLog("ClientError", "Faild to load mesh [%s]", id.GetString());
    return nullptr;
  }
  return LoadMeshFile<MeshGroup>(id);
}

}  // namespace nsQV
