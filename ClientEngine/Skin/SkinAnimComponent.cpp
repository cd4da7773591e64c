/*
 * Joins the skeletons of several skinned meshes into one bone array and animates it. Attaching a
 * mesh matches its bones to the array by name and appends those not found, and each SkinObject
 * keeps the map from its own bone order to the shared one. A tick lets the sequence write local
 * placements, then works out world placements from parent to child, which BuildBonePalette turns
 * into matrices for one mesh. Whenever the shared bones change, the sequence's track map must be
 * rebuilt.
 */
#include "ClientEngine/Skin/SkinAnimComponent.h"

#include <vector>

#include "Core/App/QvMainLoop.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

QV_IMPLEMENT_CLASS(SkinAnimComponent)

void SkinAnimComponent::RegisteProperties() {}

// pMesh must not be null. The index array holds no usable values until BuildBones succeeds, and
// its size is read from m_nBoneCount, which must therefore stay declared before it.
SkinObject::SkinObject(SkinMesh* pMesh)
    : m_pSkinMesh(pMesh), m_nBoneCount(pMesh->GetSkeleton() ? pMesh->GetSkeleton()->GetBoneCount() : 0),
      m_pBoneIndices(new uint16_t[m_nBoneCount]) {
  m_pSkinMesh->AddRef();
}

SkinObject::~SkinObject() { m_pSkinMesh->Release(); }

void SkinObject::BuildBonePalette(const Bone* pBones, Matrix4* pOut) const {
  const Skeleton& skeleton = *m_pSkinMesh->GetSkeleton();
  // pOut needs room for m_nBoneCount matrices and follows the mesh's bone order: if mesh bone 2
  // maps to shared bone 5, pOut[2] combines the world placement of bone 5 with offset matrix 2.
  for (uint16_t i = 0; i < m_nBoneCount; ++i)
    Matrix4_Multiply(pBones[m_pBoneIndices[i]].worldTM.ToMatrix4(), skeleton.GetBoneOffsetMatrix(i), pOut[i]);
}

SkinAnimComponent::~SkinAnimComponent() { DetachAll(); }

void SkinAnimComponent::DetachAll() {
  while (SkinObject* pObject = m_pSkinObjects) {
    m_pSkinObjects = pObject->m_pNext;
    delete pObject;
  }
}

bool SkinAnimComponent::BuildBones(SkinObject& o, bool& bAdded) {
  bAdded = false;
  const Skeleton* pSkeleton = o.m_pSkinMesh->GetSkeleton();
  if (!pSkeleton) return true;
  const std::vector<SBoneData>& datas = pSkeleton->GetBoneDatas();
  const std::vector<TName>& names = pSkeleton->GetBoneNames();
  std::vector<uint16_t> map(o.m_nBoneCount, BONE_INDEX_NONE);
  std::vector<uint16_t> queue;
  for (uint16_t i = 0; i < o.m_nBoneCount; ++i) {
    for (uint16_t b = 0; b < m_nBoneCount && map[i] == BONE_INDEX_NONE; ++b)
      if (m_pBones[b].name == names[i]) map[i] = b;
    if (map[i] == BONE_INDEX_NONE) queue.push_back(i);
  }
  // Checked before anything is appended, so a refused mesh leaves the shared bones as they were.
  // The sum is made in size_t, where it cannot wrap as uint16_t could.
  if (size_t(m_nBoneCount) + queue.size() > MAX_BONES) {
    WriteLog("ClientError", "Skin mesh [%s] would give the component more than %u bones",
             o.m_pSkinMesh->GetResourceID().GetString(), unsigned(MAX_BONES));
    return false;
  }
  // Allocated once at full size and not grown, because parent pointers and m_pRootBone point into
  // this array.
  if (!queue.empty() && !m_pBones) m_pBones.reset(new Bone[MAX_BONES]);
  for (uint16_t i : queue) {
    const uint16_t s = m_nBoneCount++;
    Bone& bone = m_pBones[s];
    // The slot may still hold a bone from before a detach reset the count.
    bone = Bone();
    bone.idx = s;
    bone.name = names[i];
    bone.localTM = datas[i].m_tmInit;
    const uint16_t nParent = datas[i].m_usParentIndex;
    if (nParent == BONE_INDEX_NONE) {
      // The first bone without a parent becomes the root and hangs from the component, which is
      // itself a Bone; later ones hang from that root.
      bone.SetParent(m_pRootBone ? m_pRootBone : static_cast<Bone*>(this));
      if (!m_pRootBone) m_pRootBone = &bone;
    } else {
      // Parents come first in a loaded skeleton; one made in code that breaks this hangs here.
      bone.SetParent(nParent < i ? &m_pBones[map[nParent]] : static_cast<Bone*>(this));
    }
    // Recorded at once, so that children later in the queue find their parent's slot.
    map[i] = s;
  }
  std::copy(map.begin(), map.end(), o.m_pBoneIndices.get());
  bAdded = !queue.empty();
  return true;
}

void SkinAnimComponent::RebuildBoneTrackIndices() {
  if (m_pAnimNodeSequence) m_pAnimNodeSequence->BuildBoneTrackIndices(this);
}

void SkinAnimComponent::AttachSkinMesh(SkinMesh* pMesh) {
  if (!pMesh) return;
  for (SkinObject* p = m_pSkinObjects; p; p = p->m_pNext)
    if (p->m_pSkinMesh == pMesh) return;
  SkinObject* pObject = new SkinObject(pMesh);
  bool bAdded = false;
  if (!BuildBones(*pObject, bAdded)) {
    delete pObject;
    return;
  }
  pObject->m_pNext = m_pSkinObjects;
  m_pSkinObjects = pObject;
  if (bAdded) RebuildBoneTrackIndices();
}

void SkinAnimComponent::DetachSkinMesh(SkinMesh* pMesh) {
  SkinObject** ppLink = &m_pSkinObjects;
  while (*ppLink && (*ppLink)->m_pSkinMesh != pMesh) ppLink = &(*ppLink)->m_pNext;
  if (!*ppLink) return;
  SkinObject* pObject = *ppLink;
  *ppLink = pObject->m_pNext;
  delete pObject;
  // A bone may serve several meshes, so none is removed singly: the count goes to 0 and the
  // remaining meshes add theirs again, starting from the initial pose.
  m_nBoneCount = 0;
  m_pRootBone = nullptr;
  bool bAdded = false;
  // A subset of bones that fitted before fits again.
  for (SkinObject* p = m_pSkinObjects; p; p = p->m_pNext) BuildBones(*p, bAdded);
  // Needed even when the count is unchanged. If hip and then arm were added by separate meshes,
  // rebuilding from the newest mesh gives arm, hip, and the size test in Update would not notice.
  RebuildBoneTrackIndices();
}

void SkinAnimComponent::ApplySequence(SkelAnimation* pAnimation, uint32_t nLoopCount, float fStartTime,
                                      float fSpeed, bool bForward) {
  // A failed load arrives here as null and leaves the current sequence playing.
  if (!pAnimation) return;
  // A new sequence is stopped: it poses the bones at the start time but does not advance until
  // Play is called.
  if (!m_pAnimNodeSequence) m_pAnimNodeSequence.reset(new AnimNodeSequence());
  if (m_pAnimNodeSequence->Apply(pAnimation, nLoopCount, fStartTime, fSpeed, bForward)) RebuildBoneTrackIndices();
}

void SkinAnimComponent::ApplySequence(const char* szAnimationID, uint32_t nLoopCount, float fStartTime,
                                      float fSpeed, bool bForward) {
  ApplySequence(ResourceDatabase::LoadSequence(TName(szAnimationID ? szAnimationID : "")), nLoopCount,
                fStartTime, fSpeed, bForward);
}

void SkinAnimComponent::Play(EPlayState eState) {
  if (m_pAnimNodeSequence) m_pAnimNodeSequence->SetPlayState(eState);
}

// The pointer should not be kept across a detach or a load, since the slot may then be given to
// another bone.
Bone* SkinAnimComponent::GetBone(const TName& name) {
  for (uint16_t i = 0; i < m_nBoneCount; ++i)
    if (m_pBones[i].name == name) return &m_pBones[i];
  return nullptr;
}

void SkinAnimComponent::Update(float dt) {
  // Event callbacks run inside and may attach, detach or apply: the bones are read afterwards.
  if (m_pAnimNodeSequence) m_pAnimNodeSequence->Update(dt, this);
  // Must come before the loop, as the root bone reads the component's worldTM as its parent's.
  worldTM = m_tmWorld;
  // One pass is enough because BuildBones puts a parent at a lower index than its children.
  for (uint16_t i = 0; i < m_nBoneCount; ++i) {
    Bone& bone = m_pBones[i];
    Multiply(bone.worldTM, bone.localTM, bone.pParent->worldTM);
  }
}

void SkinAnimComponent::CustomTick() {
  QvTransformComponent::CustomTick();
  for (SkinObject* p = m_pSkinObjects; p; p = p->m_pNext) p->UpdateBounds(m_matWorld);
  Update(float(GetFrameTime()));
}

bool SkinAnimComponent::CustomSerialize(QvSerializer& ar) {
  std::vector<TName> ids;
  for (SkinObject* p = m_pSkinObjects; p; p = p->m_pNext) ids.push_back(p->m_pSkinMesh->GetResourceID());
  int32_t nMeshes = int32_t(ids.size());
  ar << nMeshes;
  if (ar.IsReader()) {
    // A name takes at least its 4-byte length.
    if (nMeshes < 0 || uint64_t(nMeshes) * 4 > ar.Remaining()) return false;
    ids.resize(size_t(nMeshes));
  }
  for (TName& id : ids) ar << id;
  bool bHasSequence = m_pAnimNodeSequence != nullptr;
  ar << bHasSequence;
  // Tested before the teardown below, so a mesh list cut short leaves the component unchanged.
  if (ar.IsFailed()) return false;
  if (ar.IsWriter()) return !bHasSequence || m_pAnimNodeSequence->Serialize(ar);

  DetachAll();
  m_nBoneCount = 0;
  m_pRootBone = nullptr;
  m_pAnimNodeSequence.reset();
  // The list head was written first; attaching pushes at the head.
  for (size_t i = ids.size(); i-- > 0;)
    if (SkinMesh* pMesh = ResourceDatabase::LoadSkinMesh(ids[i])) AttachSkinMesh(pMesh);
  if (!bHasSequence) return true;
  m_pAnimNodeSequence.reset(new AnimNodeSequence());
  if (!m_pAnimNodeSequence->Serialize(ar)) return false;
  RebuildBoneTrackIndices();
  return true;
}

}  // namespace nsQV
