// The view's skinned draws: built here, beside the bones they read.
#include <algorithm>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Skin/SkinAnimComponent.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

namespace {

// Only the palette entries the draw uses travel with the command.
class CommiteSkinDrawBatch final : public TRenderCommand<CommiteSkinDrawBatch> {
 public:
  // Copies the nCount entries at once, because Draw refills the same local palette for its next
  // draw and the command runs from its own copy. The bone indices are carried as a pointer into
  // the mesh's influence list.
  CommiteSkinDrawBatch(const DrawBatchData& data, RenderView* pView, Shader* pShader, const Matrix4* pPalette,
                       uint32_t nCount, const uint16_t* pBoneIndices)
      : m_Data(data), m_pView(pView), m_pShader(pShader), m_nCount(nCount), m_pBoneIndices(pBoneIndices) {
    std::copy(pPalette, pPalette + nCount, m_Palette);
  }
  void Execute() {
    SkinDrawBatch* pBatch = m_Data.CreateSkinDrawBatch();
    std::copy(m_Palette, m_Palette + m_nCount, pBatch->pBoneMatrices);
    pBatch->nBoneCount = uint16_t(m_nCount);
    pBatch->pBoneIndices = m_pBoneIndices;
    m_pView->CommitDrawBatch(m_pShader, pBatch);
  }

 private:
  DrawBatchData m_Data;
  RenderView* m_pView;
  Shader* m_pShader;
  uint32_t m_nCount;
  const uint16_t* m_pBoneIndices;
  Matrix4 m_Palette[MAX_BONE_MATRIX];
};

// Picks the listed entries of the skeleton palette (through the face group's positions when
// given); false when they do not fit one draw or name a bone the skeleton lacks.
bool Gather(const Matrix4* pSkeletonPalette, uint16_t nBones, const uint16_t* pIndices, uint32_t nIndices,
            const uint16_t* pThrough, uint32_t nCount, Matrix4* pOut) {
  // Keeps k inside the caller's array and the command's m_Palette, both MAX_BONE_MATRIX long. A
  // count of 0 succeeds with nothing written.
  if (nCount > MAX_BONE_MATRIX) return false;
  for (uint32_t k = 0; k < nCount; ++k) {
    // With pIndices {7, 4, 9} and pThrough {2, 0}, pOut[0] takes skeleton entry 9 and pOut[1]
    // entry 7. Without pThrough the three entries would be 7, 4 and 9 in turn.
    const uint32_t nAt = pThrough ? pThrough[k] : k;
    if (nAt >= nIndices) return false;
    const uint16_t nBone = pIndices[nAt];
    // Also stops influence entries still at 0xFFFF. A refusal here can leave pOut partly filled,
    // so callers drop the draw on false.
    if (nBone >= nBones) return false;
    pOut[k] = pSkeletonPalette[nBone];
  }
  return true;
}

}  // namespace

void RenderView::Draw(SkinAnimComponent* pComponent) {
  QV_CHECK_MAIN_THREAD();
  if (!pComponent) return;
  // The first palette has one entry per skeleton bone and is built once per mesh. The second is
  // gathered from it anew for each draw, in the order that draw lists its bones.
  Matrix4 skeletonPalette[MAX_BONE_MATRIX];
  Matrix4 drawPalette[MAX_BONE_MATRIX];
  const Bone* pBones = pComponent->GetBones();
  for (SkinObject* pObject = pComponent->GetSkinObjects(); pObject; pObject = pObject->m_pNext) {
    SkinMesh* pMesh = pObject->m_pSkinMesh;
    // A skeleton replaced since the attachment no longer matches the map.
    if (!pMesh->GetVBO() || !pMesh->GetSkeleton() || pMesh->GetSkeleton()->GetBoneCount() != pObject->m_nBoneCount ||
        pObject->m_bounds.FrustumCull(GetFrustum()))
      continue;
    // Has to come before BuildBonePalette, which writes one matrix per skeleton bone into an array
    // of MAX_BONE_MATRIX. The flag sits on the attachment, so the line is logged once per attached
    // mesh rather than every frame.
    if (pObject->m_nBoneCount > MAX_BONE_MATRIX) {
      if (!pObject->m_bUndrawableLogged)
        WriteLog("ClientError", "Skin mesh [%s] has %u bones, more than the %u a draw takes",
                 pMesh->GetResourceID().GetString(), unsigned(pObject->m_nBoneCount), unsigned(MAX_BONE_MATRIX));
      pObject->m_bUndrawableLogged = true;
      continue;
    }
    pObject->BuildBonePalette(pBones, skeletonPalette);

    DrawBatchData data;
    data.pVBO = pMesh->GetVBO();
    data.pIBO = pMesh->GetIBO();
    data.pInputLayout = pMesh->GetInputLayout();
    data.topology = pMesh->GetTopology();
    data.tmWorld = pComponent->GetWorldTransform();
    const std::vector<SBoneGroup>& groups = pMesh->GetBoneGroups();
    for (uint32_t s = 0; s < pMesh->GetSubMeshesCount(); ++s) {
      const SubMesh& sub = *pMesh->GetSubMesh(s);
      Shader* pShader = sub.m_pMaterial ? sub.m_pMaterial->GetShader() : nullptr;
      const uint16_t* pInfluences = pMesh->GetSubMeshBoneIndices(s);
      const uint16_t nInfluences = pMesh->GetSubMeshBoneIndexCount(s);
      if (!pShader) continue;
      data.nVertexCount = sub.m_nVertexCount;
      data.nRenderVertexOffset = sub.m_nVertexOffset;
      // Without bone groups the whole submesh is one draw, with its influence list as the palette
      // order.
      if (groups.empty()) {
        if (!Gather(skeletonPalette, pObject->m_nBoneCount, pInfluences, nInfluences, nullptr, nInfluences,
                    drawPalette))
          continue;
        data.numPrimitive = sub.m_numPrimitive;
        data.nIndexOffset = sub.m_nIndexOffset;
        data.numIndices = sub.m_numIndices;
        EnqueueRenderCommand<CommiteSkinDrawBatch>(data, this, pShader, drawPalette, uint32_t(nInfluences),
                                                     pInfluences);
        continue;
      }
      if (s >= groups.size()) continue;
      // A face group is a run of triangles whatever the mesh's own topology, so the topology set
      // above is replaced.
      data.topology = PT_TRIANGLES;
      for (const SBoneGroupFaces& faces : groups[s].pBoneGroupFaces) {
        // The stated count can differ from the id list in groups built in memory, and the smaller
        // one keeps Gather from reading past the list.
        const uint32_t nBones = std::min<uint32_t>(faces.nBones, uint32_t(faces.pBoneIDs.size()));
        if (!Gather(skeletonPalette, pObject->m_nBoneCount, pInfluences, nInfluences, faces.pBoneIDs.data(), nBones,
                    drawPalette))
          continue;
        data.numPrimitive = faces.nFaces;
        // The offset counts from the start of the mesh's index buffer, not of the submesh, so it
        // is used as it stands. A group of 40 faces draws 120 indices.
        data.nIndexOffset = faces.nIndexOffset;
        data.numIndices = 3u * faces.nFaces;
        EnqueueRenderCommand<CommiteSkinDrawBatch>(data, this, pShader, drawPalette, nBones, pInfluences);
      }
    }
  }
}

}  // namespace nsQV
