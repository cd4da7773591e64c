// Skinned meshes: a mesh with a skeleton (bone hierarchy, bind and offset placements, names),
// the skeleton bones that influence each submesh, and optional bone groups that split a
// submesh's triangles into ranges drawn with bone lists of their own. Read from skin mesh files.
#pragma once

#include <cstdint>
#include <vector>

#include "ClientEngine/Mesh/Mesh.h"
#include "ClientEngine/View/DrawBatch.h"
#include "Core/Math/QvTransform.h"

namespace nsQV {

constexpr uint16_t BONE_INDEX_NONE = 65535;

// The file stores each bone as the 84-byte image of this record: the parent, 2 padding bytes,
// then both placements as translation, scale and rotation.
struct SBoneData {
  uint16_t m_usParentIndex = BONE_INDEX_NONE;
  QuatTransform m_tmInit;    // local bind placement
  QuatTransform m_tmOffset;  // mesh space to bone space
};

class Skeleton {
 public:
  // n bones with identity placements and empty names.
  void CreateBoneDatas(uint16_t n);
  void BuildBoneOffsetMatrices();

  uint16_t GetBoneCount() const { return m_nBoneCount; }
  std::vector<SBoneData>& GetBoneDatas() { return m_BoneDatas; }
  const std::vector<SBoneData>& GetBoneDatas() const { return m_BoneDatas; }
  std::vector<TName>& GetBoneNames() { return m_BoneNames; }
  const std::vector<TName>& GetBoneNames() const { return m_BoneNames; }
  const Matrix4& GetBoneOffsetMatrix(uint16_t i) const { return m_BoneOffsetMatrices[i]; }

  // 0xFFFF where the Skeleton has no such bone.
  uint16_t GetBoneRootId() const;
  uint16_t GetParentBoneID(uint16_t i) const;
  uint16_t GetBoneChildrenCount(uint16_t i) const;
  uint16_t GetChildBoneID(uint16_t i, uint16_t k) const;
  uint16_t GetBoneID(const TName& name) const;
  TName GetBoneName(uint16_t i) const { return i < m_nBoneCount ? m_BoneNames[i] : TName(); }

 private:
  std::vector<Matrix4> m_BoneOffsetMatrices;
  std::vector<SBoneData> m_BoneDatas;
  uint16_t m_nBoneCount = 0;
  std::vector<TName> m_BoneNames;
};

class SkinMesh final : public Mesh {
 public:
  SkinMesh() : Mesh(RT_SKIN) {}
  ~SkinMesh() override;

  Skeleton* GetSkeleton() const { return m_pSkeleton; }
  // One group per submesh, or null without bone groups.
  SBoneGroup* GetBoneGroup() { return m_pBoneGroups.empty() ? nullptr : m_pBoneGroups.data(); }
  std::vector<SBoneGroup>& GetBoneGroups() { return m_pBoneGroups; }

  void CreateSkeleton(uint16_t n);
  // n influence entries set to 0xFFFF, and a zero offset and count per submesh; call it once the
  // submeshes exist.
  void CreateInfluneceBoneIndices(uint16_t n);
  void SetSubMeshBoneIndexOffsetBoneCount(uint32_t i, uint16_t nOffset, uint16_t nCount);
  uint16_t* GetInfluenceBoneIndices() { return m_pInfluenceBoneIndices.data(); }
  uint16_t GetInfluenceBoneCount() const { return m_nInfluenceBoneCount; }
  // Null and 0 for an index past the submeshes; the count never reaches past the influence list.
  const uint16_t* GetSubMeshBoneIndices(uint32_t i) const;
  uint16_t GetSubMeshBoneIndexCount(uint32_t i) const;

  void OnRelease() override;
  // False, with a "ClientError" line, when the record is damaged: cut short, a bone before its
  // parent, an influence index past the skeleton, a submesh range past the influence list, a
  // bone group count that is neither 0 nor the submesh count, or a face group whose bone ids or
  // triangles lie outside its submesh. Writing is refused for counts that do not match what they
  // count (no skeleton, influence ranges or bone groups not one per submesh).
  bool Serialize(QvSerializer& ar) override;

 private:
  bool Refuse(const char* szWhat) const;
  // Every count matches what it counts, so that the record written reads back.
  bool IsWritable() const;
  void FreeSkinData();

  Skeleton* m_pSkeleton = nullptr;
  std::vector<SBoneGroup> m_pBoneGroups;
  uint16_t m_nInfluenceBoneCount = 0;
  std::vector<uint16_t> m_pInfluenceBoneIndices;
  std::vector<uint16_t> m_pSubMeshBoneIndexOffsets;
  std::vector<uint16_t> m_pSubMeshBoneIndexCounts;
};

}  // namespace nsQV
