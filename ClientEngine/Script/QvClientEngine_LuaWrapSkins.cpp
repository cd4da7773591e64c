// Skeletal animations and their playback, skeletons, skinned meshes, their bones and the
// skin-animation components, with the play-state and bone index constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

// Gives Lua scripts skeletal animations, skeletons, skinned meshes and the component that plays
// them. The type macros name the element and vector types that the declared methods pass around. A
// script loads a skin mesh and an animation, attaches the mesh to a SkinAnimComponent, applies the
// animation and steers it through the AnimNodeSequence. Where a script can hand in an object or
// index the engine could not read, a lambda tests it before the real method runs. The guards need
// the opened module, so they follow the declarations.
QV_LUA_TYPE(nsQV::AnimEvent, "nsQV::AnimEvent *|AnimEvent *")
QV_LUA_TYPE(nsQV::BoneAnimTrack, "nsQV::BoneAnimTrack *|BoneAnimTrack *")
QV_LUA_DERIVED_TYPE(nsQV::SkelAnimation, "nsQV::SkelAnimation *|SkelAnimation *", nsQV::QvEngineResource)
QV_LUA_TYPE(nsQV::AnimNodeSequence, "nsQV::AnimNodeSequence *|AnimNodeSequence *")
QV_LUA_TYPE(nsQV::SBoneGroupFaces, "nsQV::SBoneGroupFaces *|SBoneGroupFaces *")
QV_LUA_TYPE(std::vector<nsQV::AnimEvent>, "std::vector< nsQV::AnimEvent > *")
QV_LUA_TYPE(std::vector<nsQV::SBoneData>, "std::vector< nsQV::SBoneData > *")
QV_LUA_TYPE(std::vector<nsQV::SBoneGroupFaces>, "std::vector< nsQV::SBoneGroupFaces > *")
QV_LUA_TYPE(std::vector<uint16_t>, "std::vector< unsigned short > *")

namespace nsQV {

// The specialisation for Mesh does not cover classes derived from it; without this one the general
// template would be used for a SkinMesh.
template <>
void QvLuaDestroy<SkinMesh>(void* p) {
  static_cast<SkinMesh*>(p)->Release();
}
// The animation may still be playing in a sequence that holds its own reference, so the script's
// object only releases.
template <>
void QvLuaDestroy<SkelAnimation>(void* p) {
  static_cast<SkelAnimation*>(p)->Release();
}

// Only the release rows are handled here. The Serialize row of SkinMesh is changed in
// GuardQvClientEngineMeshes, so both guards have to run.
void GuardQvClientEngineSkins(lua_State* L) {
  QvLuaGuardRelease<QvEngineResource>(L, "SkinMesh");
  QvLuaGuardRelease<QvEngineResource>(L, "SkelAnimation");
}

namespace {

void DeclareAnimation(QvCoreDecl& d) {
  // Scripts may create events and set their time and function name, then hand them to an animation
  // with AddEvent.
  d.Class<AnimEvent>("AnimEvent")
      .Ctor<>()
      .Method("CallBack", &AnimEvent::CallBack)
      .Attr("m_fTime", &AnimEvent::m_fTime)
      .Attr("m_ScriptFuncName", &AnimEvent::m_ScriptFuncName);
  // The key arrays belong to an animation: a track a script made has none to read.
  d.Class<BoneAnimTrack>("BoneAnimTrack")
      .Ctor<>()
      .Method("Calculate",
              [](const BoneAnimTrack& track, uint32_t k, float fAlpha, Vec3& trans, Vec3& scale, Quat& rotate) {
                // The tests run first and stop the chain, so a track without key arrays returns
                // false and leaves trans, scale and rotate as they were. Otherwise the result is
                // that of Calculate, which writes into the three objects the script passed. The
                // key index k is not checked here.
                return track.pTransKey && track.pRotatekey && track.Calculate(k, fAlpha, trans, scale, rotate);
              })
      .ReadOnlyAttr("pTransKey", &BoneAnimTrack::pTransKey)
      .ReadOnlyAttr("pRotatekey", &BoneAnimTrack::pRotatekey)
      .ReadOnlyAttr("pScaleKey", &BoneAnimTrack::pScaleKey)
      .Attr("nKeys", &BoneAnimTrack::nKeys);
  using SA = SkelAnimation;
  // GetKeyTimes and GetTrackNames have several overloads, and the casts choose the non-const ones.
  // The two CalculateBoneTM forms differ in count: six arguments write translation, scale and
  // rotation apart, four write one Transform.
  d.Class<SkelAnimation>("SkelAnimation")
      .Ctor<>()
      .Method("Create", &SA::Create)
      .Method("GetEvents", &SA::GetEvents)
      .Method("AddEvent", &SA::AddEvent)
      .Method("RemoveEvent", &SA::RemoveEvent)
      .Method("TriggerEvent", &SA::TriggerEvent)
      .Method("GetDuration", &SA::GetDuration)
      .Method("GetKeyCount", &SA::GetKeyCount)
      .Method("GetKeyTimes", static_cast<float* (SA::*)()>(&SA::GetKeyTimes))
      .Method("GetTrackNames", static_cast<std::vector<TName>& (SA::*)()>(&SA::GetTrackNames))
      .Method("CalculateBoneTM",
              static_cast<bool (SA::*)(uint32_t, uint32_t, float, Vec3&, Vec3&, Quat&) const>(&SA::CalculateBoneTM))
      .Method("CalculateBoneTM",
              static_cast<bool (SA::*)(uint32_t, uint32_t, float, Transform&) const>(&SA::CalculateBoneTM))
      .Method("GetTrackCount", &SA::GetTrackCount)
      // A script holds no number by reference: the search starts from the key given, and the
      // blend towards the key found is the result.
      .Method("CalcCurKeyPos",
              [](const SA& animation, float t, uint32_t nKey, bool bForward) {
                // nKey is the lambda's own copy, and the key the search ends on is lost with it. A
                // script that passes 3 still has 3 afterwards, even if the search moved to 5, and
                // gets only the blend.
                return animation.CalcCurKeyPos(t, nKey, bForward);
              })
      .Method("Serialize", &SA::Serialize);
  using AS = AnimNodeSequence;
  // BuildBoneTrackIndices and Update are wrapped so that scripts pass a SkinAnimComponent and get
  // no result back; the other rows bind the methods as they are.
  d.Class<AnimNodeSequence>("AnimNodeSequence")
      .Ctor<>()
      .Method("Apply", &AS::Apply)
      .Method("GetSkelAnimation", &AS::GetSkelAnimation)
      .Method("BuildBoneTrackIndices", [](AS& sequence, SkinAnimComponent* pComponent) {
        sequence.BuildBoneTrackIndices(pComponent);
      })
      .Method("UpdateTime", &AS::UpdateTime)
      .Method("Update", [](AS& sequence, float dt, SkinAnimComponent* pComponent) { sequence.Update(dt, pComponent); })
      .Method("Reset", &AS::Reset)
      .Method("ResetWithoutLoopIdx", &AS::ResetWithoutLoopIdx)
      .Method("GetLoop", &AS::GetLoop)
      .Method("SetLoop", &AS::SetLoop)
      .Method("SetLoopCount", &AS::SetLoopCount)
      .Method("GetLoopCount", &AS::GetLoopCount)
      .Method("SetSpeed", &AS::SetSpeed)
      .Method("GetSpeed", &AS::GetSpeed)
      .Method("SetPlayState", &AS::SetPlayState)
      .Method("GetPlayState", &AS::GetPlayState);
}

void DeclareSkins(QvCoreDecl& d) {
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
  // Pointer and count are separate writable fields and nothing here ties them together, so a
  // script that sets one must set the other to match.
  d.Class<SBoneGroup>("SBoneGroup")
      .Ctor<>()
      .Attr("pBoneGroupFaces", &SBoneGroup::pBoneGroupFaces)
      .Attr("nBoneGroupFaceCount", &SBoneGroup::nBoneGroupFaceCount);
  // The same rule holds for pBoneIDs and nBones.
  d.Class<SBoneGroupFaces>("SBoneGroupFaces")
      .Ctor<>()
      .Attr("pBoneIDs", &SBoneGroupFaces::pBoneIDs)
      .Attr("nBones", &SBoneGroupFaces::nBones)
      .Attr("nIndexOffset", &SBoneGroupFaces::nIndexOffset)
      .Attr("nFaces", &SBoneGroupFaces::nFaces);
  // The casts on GetBoneDatas and GetBoneNames choose the non-const overloads, which refer to the
  // skeleton's own vectors.
  d.Class<Skeleton>("Skeleton")
      .Ctor<>()
      .Method("GetBoneCount", &Skeleton::GetBoneCount)
      .Method("GetBoneRootId", &Skeleton::GetBoneRootId)
      .Method("CreateBoneDatas", &Skeleton::CreateBoneDatas)
      .Method("GetBoneDatas", static_cast<std::vector<SBoneData>& (Skeleton::*)()>(&Skeleton::GetBoneDatas))
      .Method("GetBoneChildrenCount", &Skeleton::GetBoneChildrenCount)
      .Method("GetBoneName", &Skeleton::GetBoneName)
      .Method("GetBoneNames", static_cast<std::vector<TName>& (Skeleton::*)()>(&Skeleton::GetBoneNames))
      .Method("GetBoneOffsetMatrix",
              [](const Skeleton& skeleton, uint16_t i) {
                // An index outside the skeleton gives the identity matrix instead of a read past
                // the bones: with 20 bones, 19 is looked up and 20 is not, and an empty skeleton
                // gives identity for every index. The lambda returns by value, so a script
                // changing the result does not change the skeleton.
                return i < skeleton.GetBoneCount() ? skeleton.GetBoneOffsetMatrix(i) : Matrix4::Identity;
              })
      .Method("GetParentBoneID", &Skeleton::GetParentBoneID)
      .Method("GetBoneID", &Skeleton::GetBoneID)
      .Method("GetChildBoneID", &Skeleton::GetChildBoneID)
      .Method("BuildBoneOffsetMatrices", &Skeleton::BuildBoneOffsetMatrices);
  // Lists only what a skinned mesh adds. CreateInfluneceBoneIndices is spelled as scripts must
  // call it.
  d.Class<SkinMesh>("SkinMesh")
      .Ctor<>()
      .Method("CreateSkeleton", &SkinMesh::CreateSkeleton)
      .Method("GetSkeleton", &SkinMesh::GetSkeleton)
      .Method("GetBoneGroup", &SkinMesh::GetBoneGroup)
      .Method("CreateInfluneceBoneIndices", &SkinMesh::CreateInfluneceBoneIndices)
      .Method("SetSubMeshBoneIndexOffsetBoneCount", &SkinMesh::SetSubMeshBoneIndexOffsetBoneCount)
      .Method("GetSubMeshBoneIndices", &SkinMesh::GetSubMeshBoneIndices)
      .Method("GetSubMeshBoneIndexCount", &SkinMesh::GetSubMeshBoneIndexCount);
  // The constructor takes a reference, so there is no SkinObject without a mesh. The bone indices
  // sit in a smart pointer that Lua cannot hold, so the getter lends the raw pointer: the
  // SkinObject keeps ownership, and the pointer must not be used after it is gone. Material IDs
  // are the one field a script may set.
  d.Class<SkinObject>("SkinObject")
      .Ctor<SkinMesh&>()
      .Method("UpdateBounds", &SkinObject::UpdateBounds)
      .ReadOnlyAttr("m_pSkinMesh", &SkinObject::m_pSkinMesh)
      .ReadOnlyAttr("m_nBoneCount", &SkinObject::m_nBoneCount)
      .Getter("m_pBoneIndices", [](const SkinObject& o) -> const uint16_t* { return o.m_pBoneIndices.get(); })
      .Attr("m_lMaterialIDs", &SkinObject::m_lMaterialIDs)
      .ReadOnlyAttr("m_pNext", &SkinObject::m_pNext)
      .ReadOnlyAttr("m_bounds", &SkinObject::m_bounds);
  using SC = SkinAnimComponent;
  // Both ApplySequence forms take five arguments, and the first decides: a name or a loaded
  // SkelAnimation. No shorter form is declared, so scripts pass all five.
  d.Class<SkinAnimComponent>("SkinAnimComponent")
      .Method("AttachSkinMesh", &SC::AttachSkinMesh)
      .Method("DetachSkinMesh", &SC::DetachSkinMesh)
      .Method("GetSkinObjects", &SC::GetSkinObjects)
      .Method("ApplySequence",
              static_cast<void (SC::*)(const char*, uint32_t, float, float, bool)>(&SC::ApplySequence))
      .Method("ApplySequence",
              static_cast<void (SC::*)(SkelAnimation*, uint32_t, float, float, bool)>(&SC::ApplySequence))
      .Method("Play", &SC::Play)
      .Method("GetBones", &SC::GetBones)
      .Method("GetBone", &SC::GetBone)
      .Method("GetBoneCount", &SC::GetBoneCount)
      .Method("GetAnimNodeSequence", &SC::GetAnimNodeSequence)
      .Method("Update", &SC::Update);
}

}  // namespace

void DeclareQvClientEngineSkins(QvCoreDecl& d) {
  // Both helpers fill the same table as the functions below, which return and accept the classes
  // declared in them.
  DeclareAnimation(d);
  DeclareSkins(d);
  // The database's loads give no reference: the component attaching the mesh, or the sequence
  // playing the animation, takes its own.
  using R = ResourceDatabase;
  // Each load is offered under a short and a prefixed name for the same function. Since no
  // reference is added for the script, calling DestroyMesh on a mesh from LoadSkinMesh would give
  // back a reference that belongs to someone else.
  d.Function("LoadSkinMesh", &R::LoadSkinMesh, "ResourceDatabase::LoadSkinMesh")
      .Function("LoadSequence", &R::LoadSequence, "ResourceDatabase::LoadSequence")
      .Function("ResourceDatabase_LoadSkinMesh", &R::LoadSkinMesh, "ResourceDatabase::LoadSkinMesh")
      .Function("ResourceDatabase_GetSkinMesh", &R::GetSkinMesh, "ResourceDatabase::GetSkinMesh")
      .Function("ResourceDatabase_LoadSequence", &R::LoadSequence, "ResourceDatabase::LoadSequence")
      .Function("ResourceDatabase_GetSequence", &R::GetSequence, "ResourceDatabase::GetSequence");
  DeclareStatics<SkinAnimComponent>(d, "SkinAnimComponent");
  // Passed by symbol, so these follow the enum whatever its order.
  d.Constant("AS_PAUSE", AS_PAUSE).Constant("AS_PLAY", AS_PLAY).Constant("AS_STOP", AS_STOP);
  d.Constant("BONE_INDEX_NONE", BONE_INDEX_NONE);
}

}  // namespace nsQV
