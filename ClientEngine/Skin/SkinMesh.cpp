/*
 * Stores skeletons and the bone influences of submeshes, and reads and writes them as one record
 * after the base mesh. Serialize runs the same statements in both directions: a reader first drops
 * the old skin data, then sizes each array from a count checked against the bytes left, while a
 * writer must first pass IsWritable. The order of the record matters, since influences are checked
 * against the bones, and bone groups against the influences and submeshes read before them.
 * LoadSkinMesh puts a cache lookup and the file read around this.
 */
#include "ClientEngine/Skin/SkinMesh.h"

#include <algorithm>

#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

namespace {

// Parent and padding take 4 bytes and the two placements 40 each: 3 floats of translation, 3 of
// scale and 4 of rotation.
constexpr uint32_t kBoneRecordBytes = 84;
// The fixed part of a face group; its bone ids are checked separately once their number is known.
constexpr uint32_t kFaceGroupBytes = 3 * 2;

// A count of elements of that many bytes fits in what the reader has left.
bool Fits(QvSerializer& ar, uint64_t nCount, uint32_t nElementBytes) {
  // The 64-bit product cannot wrap for the counts passed here, so a huge count is refused before
  // anything is allocated for it. A reader that has already failed is refused too, whatever its
  // count.
  return ar.IsWriter() || (!ar.IsFailed() && nCount * nElementBytes <= ar.Remaining());
}

void SerializePlacement(QvSerializer& ar, QuatTransform& tm) {
  ar << tm.trans << tm.scale << tm.rotate;
}

// Field by field, as the 84-byte image lays it out.
void SerializeBoneRecord(QvSerializer& ar, SBoneData& bone) {
  // Written as zero, and dropped when read.
  uint16_t nPadding = 0;
  ar << bone.m_usParentIndex << nPadding;
  SerializePlacement(ar, bone.m_tmInit);
  SerializePlacement(ar, bone.m_tmOffset);
}

}  // namespace

void Skeleton::CreateBoneDatas(uint16_t n) {
  m_BoneDatas.assign(n, SBoneData());
  m_nBoneCount = n;
  m_BoneNames.resize(n);
  m_BoneOffsetMatrices.assign(n, Matrix4::Identity);
}

// The matrices are a cache of m_tmOffset: a later change to the bone data shows in
// GetBoneOffsetMatrix only after another call.
void Skeleton::BuildBoneOffsetMatrices() {
  m_BoneOffsetMatrices.resize(m_nBoneCount);
  for (uint16_t i = 0; i < m_nBoneCount; ++i) m_BoneOffsetMatrices[i] = m_BoneDatas[i].m_tmOffset.ToMatrix4();
}

uint16_t Skeleton::GetBoneRootId() const {
  for (uint16_t i = 0; i < m_nBoneCount; ++i)
    if (m_BoneDatas[i].m_usParentIndex == BONE_INDEX_NONE) return i;
  return BONE_INDEX_NONE;
}

uint16_t Skeleton::GetParentBoneID(uint16_t i) const {
  return i < m_nBoneCount ? m_BoneDatas[i].m_usParentIndex : BONE_INDEX_NONE;
}

uint16_t Skeleton::GetBoneChildrenCount(uint16_t i) const {
  uint16_t n = 0;
  // Passing BONE_INDEX_NONE counts the bones without a parent.
  for (const SBoneData& bone : m_BoneDatas) n += bone.m_usParentIndex == i;
  return n;
}

uint16_t Skeleton::GetChildBoneID(uint16_t i, uint16_t k) const {
  // k drops only on a bone whose parent is i, because && skips the decrement otherwise. With
  // children 3 and 5 and k = 1, bone 3 takes k to 0 and bone 5 is returned; a k past the last
  // child gives BONE_INDEX_NONE.
  for (uint16_t b = 0; b < m_nBoneCount; ++b)
    if (m_BoneDatas[b].m_usParentIndex == i && k-- == 0) return b;
  return BONE_INDEX_NONE;
}

// A linear search; of bones sharing a name, the lowest index wins.
uint16_t Skeleton::GetBoneID(const TName& name) const {
  for (uint16_t i = 0; i < m_nBoneCount; ++i)
    if (m_BoneNames[i] == name) return i;
  return BONE_INDEX_NONE;
}

SkinMesh::~SkinMesh() { FreeSkinData(); }

// Deletes the previous skeleton, so pointers from an earlier GetSkeleton no longer hold.
void SkinMesh::CreateSkeleton(uint16_t n) {
  delete m_pSkeleton;
  m_pSkeleton = new Skeleton();
  m_pSkeleton->CreateBoneDatas(n);
}

void SkinMesh::CreateInfluneceBoneIndices(uint16_t n) {
  m_nInfluenceBoneCount = n;
  m_pInfluenceBoneIndices.assign(n, BONE_INDEX_NONE);
  m_pSubMeshBoneIndexOffsets.assign(m_nSubMeshCount, 0);
  m_pSubMeshBoneIndexCounts.assign(m_nSubMeshCount, 0);
}

// The range is stored unchecked; GetSubMeshBoneIndexCount cuts it to the influence list when it is
// read.
void SkinMesh::SetSubMeshBoneIndexOffsetBoneCount(uint32_t i, uint16_t nOffset, uint16_t nCount) {
  if (i >= m_pSubMeshBoneIndexOffsets.size()) return;
  m_pSubMeshBoneIndexOffsets[i] = nOffset;
  m_pSubMeshBoneIndexCounts[i] = nCount;
}

const uint16_t* SkinMesh::GetSubMeshBoneIndices(uint32_t i) const {
  if (i >= m_pSubMeshBoneIndexOffsets.size() || m_pSubMeshBoneIndexOffsets[i] >= m_nInfluenceBoneCount) return nullptr;
  return m_pInfluenceBoneIndices.data() + m_pSubMeshBoneIndexOffsets[i];
}

uint16_t SkinMesh::GetSubMeshBoneIndexCount(uint32_t i) const {
  // The null test also guarantees that the offset is below the influence count, so the subtraction
  // below cannot go negative. With 10 influences, offset 8 and count 5, the result is 2.
  if (i >= m_pSubMeshBoneIndexCounts.size() || !GetSubMeshBoneIndices(i)) return 0;
  // A count set past the influence list names only the entries there are.
  return std::min<uint16_t>(m_pSubMeshBoneIndexCounts[i], uint16_t(m_nInfluenceBoneCount - m_pSubMeshBoneIndexOffsets[i]));
}

// Can run repeatedly, as OnRelease and then the destructor may do: the pointer is nulled and the
// lists are emptied.
void SkinMesh::FreeSkinData() {
  m_nInfluenceBoneCount = 0;
  m_pInfluenceBoneIndices.clear();
  m_pSubMeshBoneIndexOffsets.clear();
  m_pSubMeshBoneIndexCounts.clear();
  delete m_pSkeleton;
  m_pSkeleton = nullptr;
  m_pBoneGroups.clear();
}

void SkinMesh::OnRelease() {
  Mesh::OnRelease();
  FreeSkinData();
}

bool SkinMesh::Refuse(const char* szWhat) const {
  WriteLog("ClientError", "Skin mesh [%s]: %s", m_ResourceID.GetString(), szWhat);
  return false;
}

bool SkinMesh::IsWritable() const {
  // The influence ranges are sized when CreateInfluneceBoneIndices runs, so a submesh count
  // changed afterwards is refused here.
  if (!m_pSkeleton || m_pSubMeshBoneIndexOffsets.size() != m_nSubMeshCount) return false;
  if (!m_pBoneGroups.empty() && m_pBoneGroups.size() != m_nSubMeshCount) return false;
  for (const SBoneGroup& group : m_pBoneGroups) {
    if (group.nBoneGroupFaceCount != group.pBoneGroupFaces.size()) return false;
    for (const SBoneGroupFaces& faces : group.pBoneGroupFaces)
      if (faces.nBones != faces.pBoneIDs.size()) return false;
  }
  return true;
}

// The checks below run while writing as well, and a refusal partway leaves the earlier bytes
// already written.
bool SkinMesh::Serialize(QvSerializer& ar) {
  if (ar.IsReader()) FreeSkinData();
  if (!Mesh::Serialize(ar)) return false;
  if (ar.IsWriter() && !IsWritable()) return false;

  uint16_t nBones = ar.IsWriter() ? m_pSkeleton->GetBoneCount() : 0;
  ar << nBones;
  if (!Fits(ar, nBones, kBoneRecordBytes)) return Refuse("cut short in its bones");
  if (ar.IsReader()) CreateSkeleton(nBones);
  std::vector<SBoneData>& bones = m_pSkeleton->GetBoneDatas();
  for (uint16_t i = 0; i < nBones; ++i) {
    SerializeBoneRecord(ar, bones[i]);
    // Merging and posing walk bones in order and need each parent done first.
    if (bones[i].m_usParentIndex != BONE_INDEX_NONE && bones[i].m_usParentIndex >= i)
      return Refuse("a bone comes before its parent");
  }
  // Names have no size check of their own; a reader that fails in them is caught by the next Fits.
  for (TName& name : m_pSkeleton->GetBoneNames()) ar << name;

  uint16_t nInfluences = m_nInfluenceBoneCount;
  ar << nInfluences;
  // Covers the indices and both per-submesh lists, all 2 bytes an entry: 10 influences and 3
  // submeshes need 16 entries, 32 bytes.
  if (!Fits(ar, uint64_t(nInfluences) + 2ull * m_nSubMeshCount, 2)) return Refuse("cut short in its influences");
  if (ar.IsReader()) CreateInfluneceBoneIndices(nInfluences);
  for (uint16_t& nIndex : m_pInfluenceBoneIndices) {
    ar << nIndex;
    if (nIndex >= nBones) return Refuse("an influence bone lies past the skeleton");
  }
  for (uint16_t& nOffset : m_pSubMeshBoneIndexOffsets) ar << nOffset;
  for (uint16_t& nCount : m_pSubMeshBoneIndexCounts) ar << nCount;
  for (uint32_t i = 0; i < m_nSubMeshCount; ++i)
    if (uint32_t(m_pSubMeshBoneIndexOffsets[i]) + m_pSubMeshBoneIndexCounts[i] > nInfluences)
      return Refuse("a submesh's bones reach past the influence list");

  int32_t nGroups = m_pBoneGroups.empty() ? 0 : int32_t(m_nSubMeshCount);
  ar << nGroups;
  if (ar.IsFailed()) return Refuse("cut short");
  // The unsigned cast turns a negative count into a very large one, so it fails the comparison
  // instead of reaching the resize.
  if (nGroups != 0 && uint32_t(nGroups) != m_nSubMeshCount) return Refuse("its bone groups do not match its submeshes");
  m_pSkeleton->BuildBoneOffsetMatrices();
  if (ar.IsReader()) m_pBoneGroups.resize(uint32_t(nGroups));
  for (uint32_t g = 0; g < uint32_t(nGroups); ++g) {
    SBoneGroup& group = m_pBoneGroups[g];
    ar << group.nBoneGroupFaceCount;
    if (!Fits(ar, group.nBoneGroupFaceCount, kFaceGroupBytes)) return Refuse("cut short in its bone groups");
    if (ar.IsReader()) group.pBoneGroupFaces.resize(group.nBoneGroupFaceCount);
    const SubMesh& sub = m_pSubMeshes[g];
    for (SBoneGroupFaces& faces : group.pBoneGroupFaces) {
      ar << faces.nBones << faces.nIndexOffset << faces.nFaces;
      if (!Fits(ar, faces.nBones, 2)) return Refuse("cut short in its bone groups");
      if (ar.IsReader()) faces.pBoneIDs.resize(faces.nBones);
      for (uint16_t& nID : faces.pBoneIDs) {
        ar << nID;
        // These ids are positions in the submesh's influence list, not skeleton bones; Gather
        // resolves them through that list.
        if (nID >= GetSubMeshBoneIndexCount(g)) return Refuse("a bone group names a bone its submesh does not have");
      }
      // For a submesh at index 300 with 90 indices, a group at 360 may hold 10 faces, ending at
      // 390; an 11th would end at 393 and be refused. The 64-bit sums cannot wrap.
      if (uint64_t(faces.nIndexOffset) + 3ull * faces.nFaces > uint64_t(sub.m_nIndexOffset) + sub.m_numIndices ||
          faces.nIndexOffset < sub.m_nIndexOffset)
        return Refuse("a bone group's faces lie outside its submesh");
    }
  }
  return !ar.IsFailed() || Refuse("cut short");
}

// The cast relies on the lookup by RT_SKIN, the type each SkinMesh passes to its base.
SkinMesh* ResourceDatabase::GetSkinMesh(const TName& id) { return static_cast<SkinMesh*>(FindResource(id, RT_SKIN)); }

SkinMesh* ResourceDatabase::LoadSkinMesh(const TName& id) {
  if (SkinMesh* pCached = GetSkinMesh(id)) return pCached;
  QvBinFileReader reader;
  SkinMesh* pMesh = reader.Load(id.GetString()) ? new SkinMesh() : nullptr;
  // Entered before reading, so that the lines of a damaged record name it.
  if (pMesh) RegistResource(id, pMesh);
  // A file that cannot be read and a record that is refused both end here with null; a refused
  // record may already have logged its own reason.
  if (!pMesh || !pMesh->Serialize(reader)) {
    WriteLog("ClientError", "Faild to load skin mesh [%s]", id.GetString());
    if (pMesh) pMesh->Release();
    return nullptr;
  }
  return pMesh;
}

}  // namespace nsQV
