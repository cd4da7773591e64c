// Skeletons, skinned meshes, their bones and the skin-animation components, with the bone
// index constant.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

template <>
void QvLuaDestroy<SkinMesh>(void* p) {
  static_cast<SkinMesh*>(p)->Release();
}

void GuardQvClientEngineSkins(lua_State* L) { QvLuaGuardRelease<QvEngineResource>(L, "SkinMesh"); }

void DeclareQvClientEngineSkins(QvCoreDecl& d) {
  d.Class<Bone>("Bone")
      .Ctor<>()
      .Method("SetParent", &Bone::SetParent)
      .Method("GetParentName", &Bone::GetParentName)
      .Attr("idx", &Bone::idx)
      .Attr("name", &Bone::name)
      .Attr("localTM", &Bone::localTM)
      .Attr("worldTM", &Bone::worldTM)
      .Attr("pParent", &Bone::pParent);
  d.Class<SBoneData>("SBoneData")
      .Ctor<>()
      .Attr("m_usParentIndex", &SBoneData::m_usParentIndex)
      .Attr("m_tmInit", &SBoneData::m_tmInit)
      .Attr("m_tmOffset", &SBoneData::m_tmOffset);
  d.Class<Skeleton>("Skeleton")
      .Ctor<>()
      .Method("GetBoneCount", &Skeleton::GetBoneCount)
      .Method("GetBoneRootId", &Skeleton::GetBoneRootId)
      .Method("CreateBoneDatas", &Skeleton::CreateBoneDatas)
      .Method("GetBoneChildrenCount", &Skeleton::GetBoneChildrenCount)
      .Method("GetBoneName", &Skeleton::GetBoneName)
      .Method("GetBoneOffsetMatrix",
              [](const Skeleton& skeleton, uint16_t i) {
                return i < skeleton.GetBoneCount() ? skeleton.GetBoneOffsetMatrix(i) : Matrix4::Identity;
              })
      .Method("GetParentBoneID", &Skeleton::GetParentBoneID)
      .Method("GetBoneID", &Skeleton::GetBoneID)
      .Method("GetChildBoneID", &Skeleton::GetChildBoneID)
      .Method("BuildBoneOffsetMatrices", &Skeleton::BuildBoneOffsetMatrices);
  d.Class<SkinMesh>("SkinMesh")
      .Ctor<>()
      .Method("CreateSkeleton", &SkinMesh::CreateSkeleton)
      .Method("GetSkeleton", &SkinMesh::GetSkeleton)
      .Method("CreateInfluneceBoneIndices", &SkinMesh::CreateInfluneceBoneIndices)
      .Method("SetSubMeshBoneIndexOffsetBoneCount", &SkinMesh::SetSubMeshBoneIndexOffsetBoneCount)
      .Method("GetSubMeshBoneIndexCount", &SkinMesh::GetSubMeshBoneIndexCount);
  d.Class<SkinObject>("SkinObject")
      .Method("UpdateBounds", &SkinObject::UpdateBounds)
      .ReadOnlyAttr("m_pSkinMesh", &SkinObject::m_pSkinMesh)
      .ReadOnlyAttr("m_nBoneCount", &SkinObject::m_nBoneCount)
      .ReadOnlyAttr("m_pNext", &SkinObject::m_pNext)
      .ReadOnlyAttr("m_bounds", &SkinObject::m_bounds);
  using SC = SkinAnimComponent;
  d.Class<SkinAnimComponent>("SkinAnimComponent")
      .Method("AttachSkinMesh", &SC::AttachSkinMesh)
      .Method("DetachSkinMesh", &SC::DetachSkinMesh)
      .Method("GetSkinObjects", &SC::GetSkinObjects)
      .Method("ApplySequence",
              static_cast<void (SC::*)(const char*, uint32_t, float, float, bool)>(&SC::ApplySequence))
      .Method("Play", &SC::Play)
      .Method("GetBones", &SC::GetBones)
      .Method("GetBone", &SC::GetBone)
      .Method("GetBoneCount", &SC::GetBoneCount)
      .Method("Update", &SC::Update);

  // The database's loads give no reference: the component attaching the mesh takes its own.
  using R = ResourceDatabase;
  d.Function("LoadSkinMesh", &R::LoadSkinMesh, "ResourceDatabase::LoadSkinMesh")
      .Function("ResourceDatabase_LoadSkinMesh", &R::LoadSkinMesh, "ResourceDatabase::LoadSkinMesh")
      .Function("ResourceDatabase_GetSkinMesh", &R::GetSkinMesh, "ResourceDatabase::GetSkinMesh");
  DeclareStatics<SkinAnimComponent>(d, "SkinAnimComponent");
  d.Constant("BONE_INDEX_NONE", BONE_INDEX_NONE);
}

}  // namespace nsQV
