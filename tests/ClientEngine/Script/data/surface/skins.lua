-- Skeletons, skin meshes, bones and the skin-animation components, with the bone index constant.
return {
  classes = {
    { "Bone", ctor = true, methods = { "SetParent", "GetParentName" },
      attrs = { "idx", "name", "localTM", "worldTM", "pParent" } },
    { "SBoneData", ctor = true, attrs = { "m_usParentIndex", "m_tmInit", "m_tmOffset" } },
    { "Skeleton", ctor = true,
      methods = { "GetBoneCount", "GetBoneRootId", "CreateBoneDatas", "GetBoneChildrenCount", "GetBoneName",
        "GetBoneOffsetMatrix", "GetParentBoneID", "GetBoneID", "GetChildBoneID", "BuildBoneOffsetMatrices" } },
    { "SkinMesh", base = "Mesh", ctor = true,
      methods = { "CreateSkeleton", "GetSkeleton", "CreateInfluneceBoneIndices",
        "SetSubMeshBoneIndexOffsetBoneCount", "GetSubMeshBoneIndexCount" } },
    { "SkinObject", methods = { "UpdateBounds" }, attrs = { "m_pSkinMesh", "m_nBoneCount", "m_pNext", "m_bounds" } },
    { "SkinAnimComponent", base = "QvTransformComponent",
      methods = { "AttachSkinMesh", "DetachSkinMesh", "GetSkinObjects", "ApplySequence", "Play", "GetBones",
        "GetBone", "GetBoneCount", "Update" } },
  },
  functions = { "LoadSkinMesh", "ResourceDatabase_LoadSkinMesh", "ResourceDatabase_GetSkinMesh" },
  reflected = { "SkinAnimComponent" },
  constants = { BONE_INDEX_NONE = 65535 },
}
