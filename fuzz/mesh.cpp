// Mesh, mesh-group and skin mesh files through their readers, with a small GL context as the
// render side, as the engine loads them. Any input either fails to read or gives a mesh whose
// every submesh draws inside its buffers (each index names a vertex the buffer holds whole) and
// whose encoding reads again into a mesh writing the same bytes; a skin mesh's influence lists
// name bones of its skeleton and its bone groups stay inside their submeshes and their lists.
// Released, a mesh leaves no device resource waiting for its release.
//
// Input: a selector byte (mesh, mesh group, skin mesh), then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Mesh/Mesh.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "ClientEngine/Skin/SkinMesh.h"
#include "Core/Base/QvThread.h"
#include "Platform/Host/HeadlessGLView.h"
#include "fuzz/FuzzSupport.h"
#include "tools/MeshShapes.h"
#include "tools/SkinBar.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

enum Selector : uint8_t { kMesh, kGroup, kSkin, kSelectors };

Mesh* NewMesh(uint8_t selector) {
  switch (selector) {
    case kGroup: return new MeshGroup();
    case kSkin: return new SkinMesh();
    default: return new Mesh();
  }
}

HeadlessGLView* s_pView = nullptr;

void StartRenderSide() {
  if (s_pView) return;
  s_pView = new HeadlessGLView();
  QV_ASSERT(s_pView->Create(1, 1));
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
}

void ReleaseAll(Mesh* pMesh) {
  pMesh->Release();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QV_ASSERT(!QvDeviceResource::HasPendingReleaseResource());
}

Bytes Saved(Mesh& mesh, Selector selector) {
  Bytes file = qvfuzz::Write([&](QvBinWriter& writer) { QV_ASSERT(mesh.Serialize(writer)); });
  file.insert(file.begin(), selector);
  return file;
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    StartRenderSide();
    std::vector<Bytes> seeds;
    for (const char* szShape : {"plane", "cube"}) {
      SShape shape;
      QV_ASSERT(MakeShape(szShape, 1.0f, shape));
      Mesh* pMesh = new Mesh();
      QV_ASSERT(FillShapeMesh(*pMesh, shape, {nullptr, nullptr}));
      seeds.push_back(Saved(*pMesh, kMesh));
      MeshGroup* pGroup = new MeshGroup();
      QV_ASSERT(FillShapeMesh(*pGroup, shape, {}));
      pGroup->AddMesh(pMesh);
      seeds.push_back(Saved(*pGroup, kGroup));
      ReleaseAll(pGroup);
      ReleaseAll(pMesh);
    }
    // The skinned bar the skin mesh writer saves, with and without bone groups.
    QvMaterial* pMaterial = new QvMaterial();
    ResourceDatabase::RegistResource(TName("Skin.mat"), pMaterial);
    for (bool bGroups : {false, true}) {
      SkinMesh* pSkin = new SkinMesh();
      QV_ASSERT(FillSkinBar(*pSkin, pMaterial, bGroups));
      seeds.push_back(Saved(*pSkin, kSkin));
      ReleaseAll(pSkin);
    }
    pMaterial->Release();
    ResourceDatabase::ReleaseAllResources();
    QvDeviceResource::ReleaseAllPreFramePendingResources();
    QvDeviceResource::ReleaseAllPreFramePendingResources();
    return seeds;
  }();
  return s_seeds;
}

// What a draw of each submesh reads lies inside the buffers, checked from the bytes alone.
void CheckDrawable(Mesh& mesh) {
  const InputLayout* pLayout = mesh.GetInputLayout();
  QV_ASSERT(pLayout && mesh.GetVBO());
  uint32_t nEnd = 0, nStep = 0;
  for (uint32_t i = 0; i < pLayout->GetElementCount(); ++i) {
    const VertexElement& element = pLayout->GetElements()[i];
    nEnd = std::max<uint32_t>(nEnd, element.m_Offset + element.m_Size);
    nStep += element.m_Size;
  }
  const uint32_t nVertexBytes = mesh.GetVBO()->m_Data.GetSize();
  const uint64_t nVertices = nStep && nVertexBytes >= nEnd ? (nVertexBytes - nEnd) / nStep + 1 : 0;
  QvIBO* pIBO = mesh.GetIBO();
  for (SubMesh& sub : mesh.GetSubMeshes()) {
    if (pIBO) {
      QV_ASSERT(uint64_t(sub.m_nIndexOffset) + sub.m_numIndices <= pIBO->m_Data.GetSize() / 2);
      for (uint32_t k = 0; k < sub.m_numIndices; ++k) {
        uint16_t nIndex;
        std::memcpy(&nIndex, pIBO->m_Data.GetData(2 * (sub.m_nIndexOffset + k)), 2);
        QV_ASSERT(nIndex < nVertices);
      }
    } else if (sub.m_numPrimitive != 0) {
      QV_ASSERT(nVertices > 0);
    }
  }
  for (uint32_t i = 0, n = mesh.GetVertexCount(); i < n; ++i) mesh.GetPos(uint16_t(i));
}

void CheckSkin(SkinMesh& mesh) {
  const Skeleton* pSkeleton = mesh.GetSkeleton();
  QV_ASSERT(pSkeleton);
  const uint16_t nBones = pSkeleton->GetBoneCount();
  for (uint16_t i = 0; i < nBones; ++i) {
    const uint16_t nParent = pSkeleton->GetParentBoneID(i);
    QV_ASSERT(nParent == BONE_INDEX_NONE || nParent < i);
    for (uint16_t k = 0, n = pSkeleton->GetBoneChildrenCount(i); k < n; ++k)
      QV_ASSERT(pSkeleton->GetParentBoneID(pSkeleton->GetChildBoneID(i, k)) == i);
  }
  const std::vector<SubMesh>& vSubs = mesh.GetSubMeshes();
  for (uint32_t i = 0; i < vSubs.size(); ++i) {
    const uint16_t* pInfluences = mesh.GetSubMeshBoneIndices(i);
    const uint16_t nInfluences = mesh.GetSubMeshBoneIndexCount(i);
    for (uint16_t k = 0; k < nInfluences; ++k) QV_ASSERT(pInfluences[k] < nBones);
    if (!mesh.GetBoneGroup()) continue;
    const SBoneGroup& group = mesh.GetBoneGroups()[i];
    QV_ASSERT(group.pBoneGroupFaces.size() == group.nBoneGroupFaceCount);
    for (const SBoneGroupFaces& faces : group.pBoneGroupFaces) {
      QV_ASSERT(faces.pBoneIDs.size() == faces.nBones);
      for (uint16_t id : faces.pBoneIDs) QV_ASSERT(id < nInfluences);
      QV_ASSERT(faces.nIndexOffset >= vSubs[i].m_nIndexOffset &&
                faces.nIndexOffset + 3ull * faces.nFaces <= uint64_t(vSubs[i].m_nIndexOffset) + vSubs[i].m_numIndices);
    }
  }
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, StartRenderSide)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] >= kSelectors) return 0;
  const uint8_t selector = data[0];
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data + 1, size - 1);
  QvBinReader reader(&stream);
  Mesh* pMesh = NewMesh(selector);
  if (pMesh->Serialize(reader)) {
    CheckDrawable(*pMesh);
    if (selector == kGroup)
      for (Mesh* pChild : static_cast<MeshGroup*>(pMesh)->GetMeshes()) CheckDrawable(*pChild);
    if (selector == kSkin) CheckSkin(*static_cast<SkinMesh*>(pMesh));
    Mesh* pReread = NewMesh(selector);
    qvfuzz::CheckReencoding(*pMesh, *pReread);
    ReleaseAll(pReread);
  }
  ReleaseAll(pMesh);
  return 0;
}
