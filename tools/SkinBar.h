// A generated skinned bar: 2 units long along x, 0.2 high, facing +z, bound to two bones, "Root"
// at its left end and "Tip" at its middle, the joint. Vertices left of the joint follow Root,
// right of it Tip, the joint's own half and half. Vertex: position, texture coordinate, two blend
// weights and two blend indices, all floats (36 bytes). Shared by the skin mesh writer and the
// tests' fixtures.
#pragma once

#include <vector>

#include "ClientEngine/Skin/SkinMesh.h"

namespace nsQV {

struct SSkinBarVertex {
  Vec3 pos;
  float u, v;
  float w0, w1;
  float i0, i1;
};

// Fills mesh (main thread, with the render side running); with bone groups, the one submesh's
// triangles are split into two face groups over the identity influence list.
inline bool FillSkinBar(SkinMesh& mesh, QvMaterial* pMaterial, bool bBoneGroups) {
  constexpr int kColumns = 10;  // segments along x
  std::vector<SSkinBarVertex> vVertices;
  std::vector<uint16_t> vIndices;
  for (int c = 0; c <= kColumns; ++c) {
    const float x = -1.0f + 2.0f * float(c) / kColumns;
    const float w = x < 0 ? 1.0f : x > 0 ? 0.0f : 0.5f;
    for (float y : {-0.1f, 0.1f}) vVertices.push_back({Vec3(x, y, 0), float(c) / kColumns, y < 0 ? 0.0f : 1.0f, w, 1 - w, 0, 1});
  }
  for (int c = 0; c < kColumns; ++c) {
    const uint16_t a = uint16_t(2 * c);
    for (int k : {0, 2, 3, 0, 3, 1}) vIndices.push_back(uint16_t(a + k));
  }
  InputLayout* pLayout = new InputLayout();
  pLayout->AddElement(DT_FLOAT, 3, DU_POSITION, 0);
  pLayout->AddElement(DT_FLOAT, 2, DU_TEXCOORD, 0);
  pLayout->AddElement(DT_FLOAT, 2, DU_BLENDWEIGHT, 0);
  pLayout->AddElement(DT_FLOAT, 2, DU_BLENDINDICES, 0);
  if (!mesh.ManualCreate(pLayout, PT_TRIANGLES, vVertices.data(), uint32_t(vVertices.size() * sizeof(SSkinBarVertex)),
                         vIndices.data(), uint32_t(vIndices.size() * sizeof(uint16_t)), false)) {
    pLayout->Release();
    return false;
  }
  QvBounds bounds;
  bounds.BuildFromVertex(vVertices.data(), int(vVertices.size()), int(sizeof(SSkinBarVertex)));
  mesh.SetBounds(bounds);
  const uint32_t nTriangles = uint32_t(vIndices.size() / 3);
  mesh.AddSubMesh(pMaterial, uint32_t(vVertices.size()), 0, nTriangles, 0);

  mesh.CreateSkeleton(2);
  Skeleton& skeleton = *mesh.GetSkeleton();
  SBoneData* pBones = skeleton.GetBoneDatas().data();
  pBones[0].m_tmInit.Translation(-1, 0, 0);
  pBones[0].m_tmOffset.Translation(1, 0, 0);  // the inverse of the bind placement in mesh space
  pBones[1].m_usParentIndex = 0;
  pBones[1].m_tmInit.Translation(1, 0, 0);
  skeleton.GetBoneNames() = {TName("Root"), TName("Tip")};
  skeleton.BuildBoneOffsetMatrices();
  mesh.CreateInfluneceBoneIndices(2);
  mesh.GetInfluenceBoneIndices()[0] = 0;
  mesh.GetInfluenceBoneIndices()[1] = 1;
  mesh.SetSubMeshBoneIndexOffsetBoneCount(0, 0, 2);
  if (bBoneGroups) {
    SBoneGroup group;
    const uint16_t nHalf = uint16_t(nTriangles / 2);
    group.pBoneGroupFaces = {{{0, 1}, 2, 0, nHalf}, {{0, 1}, 2, uint16_t(3 * nHalf), uint16_t(nTriangles - nHalf)}};
    group.nBoneGroupFaceCount = 2;
    mesh.GetBoneGroups() = {group};
  }
  return true;
}

}  // namespace nsQV
