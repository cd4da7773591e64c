// The scene component that animates skinned meshes: it merges the skeletons of its attached
// meshes by bone name into one bone array, drives the bones with one animation sequence and
// keeps each mesh's world bounds. It draws nothing itself: RenderView::Draw builds the palettes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ClientEngine/Skin/AnimNodeSequence.h"
#include "ClientEngine/Skin/SkinMesh.h"
#include "Core/Math/QvBounds.h"
#include "Core/Scene/QvTransformComponent.h"

namespace nsQV {

struct Bone {
  // Null leaves the parent as it is.
  void SetParent(Bone* p) {
    if (p) pParent = p;
  }
  // The empty name for a bone without a parent.
  TName GetParentName() const { return pParent ? pParent->name : TName(); }

  uint16_t idx = BONE_INDEX_NONE;
  TName name;
  QuatTransform localTM;
  QuatTransform worldTM;
  Bone* pParent = nullptr;
};

// One attached mesh, holding a reference on it.
struct SkinObject {
  explicit SkinObject(SkinMesh* pMesh);
  explicit SkinObject(SkinMesh& mesh) : SkinObject(&mesh) {}  // a script's: never without a mesh
  ~SkinObject();
  SkinObject(const SkinObject&) = delete;
  SkinObject& operator=(const SkinObject&) = delete;

  void UpdateBounds(const Matrix4& mat) { m_pSkinMesh->GetBounds().Update(m_bounds, mat); }
  // Entry i of pOut (one per skeleton bone): the world matrix of the component bone skeleton
  // bone i maps to, applied after the bone's offset matrix.
  void BuildBonePalette(const Bone* pBones, Matrix4* pOut) const;

  SkinMesh* m_pSkinMesh;
  uint16_t m_nBoneCount;
  // For each skeleton bone, the component bone it maps to.
  std::unique_ptr<uint16_t[]> m_pBoneIndices;
  std::vector<TName> m_lMaterialIDs;  // scripts may keep material ids here; the engine reads none
  SkinObject* m_pNext = nullptr;
  QvBounds m_bounds;
  bool m_bUndrawableLogged = false;  // too many bones to draw, said once
};

class SkinAnimComponent : public QvTransformComponent, public Bone, public AnimSequenceOwner {
  QV_CLASS(SkinAnimComponent, QvTransformComponent)
  static constexpr uint16_t MAX_BONES = 256;

  SkinAnimComponent() = default;
  ~SkinAnimComponent() override;

  // Nothing for null or a mesh already attached. Refused, with a "ClientError" line and the
  // component unchanged, when its new bones would pass MAX_BONES.
  void AttachSkinMesh(SkinMesh* pMesh);
  // Rebuilds every bone from the remaining meshes, newest first, at its bind placement.
  void DetachSkinMesh(SkinMesh* pMesh);
  void ApplySequence(SkelAnimation* pAnimation, uint32_t nLoopCount, float fStartTime, float fSpeed,
                     bool bForward);
  void ApplySequence(const char* szAnimationID, uint32_t nLoopCount, float fStartTime, float fSpeed,
                     bool bForward);
  void Play(EPlayState eState);

  Bone* GetBone(const TName& name);
  // The array keeps its place for the component's life, so handed-out bones stay valid.
  Bone* GetBones() { return m_pBones.get(); }
  uint16_t GetBoneCount() const override { return m_nBoneCount; }
  const TName& GetBoneName(uint16_t i) const override { return m_pBones[i].name; }
  QuatTransform& GetBoneLocalTM(uint16_t i) override { return m_pBones[i].localTM; }
  SkinObject* GetSkinObjects() const { return m_pSkinObjects; }
  AnimNodeSequence* GetAnimNodeSequence() const { return m_pAnimNodeSequence.get(); }

  // Poses and advances the sequence, then the world placement of every bone.
  void Update(float dt);
  // Placement and children, then the mesh bounds, then Update by the frame time.
  void CustomTick() override;
  // The attached mesh ids and the sequence; the placement is not part of the record. Reading
  // attaches the ids last to first, so that a save and load keep the attachment order.
  bool CustomSerialize(QvSerializer& ar) override;

 private:
  // Merges o's skeleton into the bones and stores o's map. False, with nothing changed, when
  // the bones would pass MAX_BONES; bAdded says whether bones were added.
  bool BuildBones(SkinObject& o, bool& bAdded);
  void RebuildBoneTrackIndices();
  void DetachAll();

  std::unique_ptr<Bone[]> m_pBones;
  Bone* m_pRootBone = nullptr;
  uint16_t m_nBoneCount = 0;
  SkinObject* m_pSkinObjects = nullptr;
  std::unique_ptr<AnimNodeSequence> m_pAnimNodeSequence;
};

}  // namespace nsQV
