// Skinned meshes and the skin-animation component: skin mesh files written by the engine's own
// writer and read back, damaged files refused, skeletons merged into the component's bones,
// bones posed through the hierarchy, and the component record keeping the attachment order.
#include "ClientEngine/Skin/SkinMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClientEngine/Skin/SkinAnimComponent.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "support/SkinFiles.h"
#include "tools/SkinBar.h"

using namespace nsQV;

namespace {

// The length is passed along with the pointer because the records hold zero bytes, which would end
// a C string early. The result is a copy, so it can be compared or cut after the writer is gone.
std::string Bytes(QvBinFileWriter& writer) {
  return std::string(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize());
}

// A skeleton of the names given, made in code, without vertices; parents by index (-1: root).
SkinMesh* SkeletonMesh(const std::vector<const char*>& vNames, const std::vector<int>& vParents) {
  // The caller owns the mesh and must call Release() on it. Attaching it to a component adds a
  // reference of the component's own, which does not replace that call.
  SkinMesh* pMesh = new SkinMesh();
  pMesh->CreateSkeleton(uint16_t(vNames.size()));
  Skeleton& skeleton = *pMesh->GetSkeleton();
  for (size_t i = 0; i < vNames.size(); ++i) {
    skeleton.GetBoneNames()[i] = TName(vNames[i]);
    // Any negative parent becomes BONE_INDEX_NONE, so one skeleton can have several roots.
    skeleton.GetBoneDatas()[i].m_usParentIndex = vParents[i] < 0 ? BONE_INDEX_NONE : uint16_t(vParents[i]);
    // Each bone gets a different bind x, its index plus one, so a test can tell which bone it
    // reads back: index 1 sits at x = 2.
    skeleton.GetBoneDatas()[i].m_tmInit.Translation(float(i + 1), 0, 0);
  }
  return pMesh;
}

// Builds the bar's file in memory so that each test can write it under its own name, whole or
// damaged. The offset of the skin part is measured rather than fixed, so the byte positions in the
// tests hold even if the mesh record changes length.
class SkinMeshTest : public SkinFolderTest {
 protected:
  // The bar's file, and where its skin part starts (after the mesh record).
  static std::string BarFile(bool bGroups, size_t* pSkinAt = nullptr) {
    if (pSkinAt) {
      SkinMesh* pMesh = new SkinMesh();
      EXPECT_TRUE(FillSkinBar(*pMesh, nullptr, bGroups));
      QvBinFileWriter meshOnly;
      // The qualified call runs the base class's Serialize alone, so the bytes written are exactly
      // what comes before the skin part. A plain call would write the skin part too and give the
      // length of the whole file.
      EXPECT_TRUE(pMesh->Mesh::Serialize(meshOnly));
      *pSkinAt = meshOnly.GetWritedDataSize();
      pMesh->Release();
    }
    return SkinBarFile(nullptr, bGroups);
  }
  static SkinAnimComponent* NewComponent() { return NewSkinAnimComponent(); }
};

TEST_F(SkinMeshTest, FilesRoundTripWithAndWithoutBoneGroups) {
  for (bool bGroups : {false, true}) {
    SCOPED_TRACE(bGroups ? "bone groups" : "none");
    const std::string strID = bGroups ? "Groups.skin" : "Bar.skin";
    size_t nSkinAt = 0;
    const std::string strFile = BarFile(bGroups, &nSkinAt);
    // The bone record is the 84-byte image: parent, 2 padding bytes, then the placements.
    EXPECT_EQ(strFile.size() > nSkinAt + 2 + 2 * 84, true);
    // Skips the 2-byte bone count and the first 84-byte record to reach Tip, whose parent is bone
    // 0. memcpy is used because the offset need not be aligned for the type read.
    uint16_t nParent = 0;
    std::memcpy(&nParent, strFile.data() + nSkinAt + 2 + 84, 2);
    EXPECT_EQ(nParent, 0);
    float fTransX = 0;
    std::memcpy(&fTransX, strFile.data() + nSkinAt + 2 + 84 + 4, 4);
    EXPECT_EQ(fTransX, 1.0f) << "Tip's bind translation follows the padding";
    m_dir.WriteFile(strID, strFile);

    SkinMesh* pRead = ResourceDatabase::LoadSkinMesh(strID.c_str());
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(ResourceDatabase::GetSkinMesh(strID.c_str()), pRead);
    // The lookup by kind must miss even though SkinMesh derives from Mesh and the name is
    // registered.
    EXPECT_EQ(ResourceDatabase::GetMesh(strID.c_str()), nullptr) << "a skin mesh is its own kind";
    const Skeleton& skeleton = *pRead->GetSkeleton();
    ASSERT_EQ(skeleton.GetBoneCount(), 2);
    EXPECT_EQ(skeleton.GetBoneID("Tip"), 1);
    EXPECT_EQ(skeleton.GetBoneRootId(), 0);
    EXPECT_EQ(skeleton.GetParentBoneID(1), 0);
    // The skeleton has two bones, so index 7 here, child 1 and bone 5 below all lie past the end.
    // Such queries answer with BONE_INDEX_NONE or an invalid name instead of reading outside the
    // arrays.
    EXPECT_EQ(skeleton.GetParentBoneID(7), BONE_INDEX_NONE);
    EXPECT_EQ(skeleton.GetBoneChildrenCount(0), 1);
    EXPECT_EQ(skeleton.GetChildBoneID(0, 0), 1);
    EXPECT_EQ(skeleton.GetChildBoneID(0, 1), BONE_INDEX_NONE);
    EXPECT_FALSE(skeleton.GetBoneName(5).IsValid());
    // Root's bind placement is at x = -1, so its inverse moves by +1. Element 3 is the x
    // translation, as the matrices are stored by rows.
    EXPECT_EQ(skeleton.GetBoneOffsetMatrix(0)._v[3], 1.0f) << "offset matrices are built on reading";
    EXPECT_EQ(pRead->GetSubMeshBoneIndexCount(0), 2);
    EXPECT_EQ(pRead->GetSubMeshBoneIndices(0)[1], 1);
    EXPECT_EQ(pRead->GetSubMeshBoneIndices(3), nullptr);
    EXPECT_EQ(pRead->GetBoneGroup() != nullptr, bGroups);
    if (bGroups) {
      // The first face group has 10 triangles of 3 indices each, so the second starts at index 30.
      EXPECT_EQ(pRead->GetBoneGroup()[0].pBoneGroupFaces[1].nIndexOffset, 30);
    }
    QvBinFileWriter again;
    ASSERT_TRUE(pRead->Serialize(again));
    EXPECT_EQ(Bytes(again), strFile) << "written back byte for byte";
  }
}

TEST_F(SkinMeshTest, CountsThatDoNotMatchAreNotWritten) {
  // Each case breaks one count of a mesh that is otherwise sound, so a refusal can only come from
  // that count. The lambdas capture nothing, which lets them convert to plain function pointers.
  struct SCase {
    const char* szName;
    void (*pfnDamage)(SkinMesh&);
  } const kCases[] = {
      {"two bone groups for one submesh", [](SkinMesh& m) { m.GetBoneGroups().resize(2); }},
      {"a face count past its faces", [](SkinMesh& m) { m.GetBoneGroups()[0].nBoneGroupFaceCount = 3; }},
      {"a bone count past its ids", [](SkinMesh& m) { m.GetBoneGroups()[0].pBoneGroupFaces[0].nBones = 3; }},
      {"influences made before the submeshes", [](SkinMesh& m) { m.AddSubMesh(nullptr, 4, 0, 1, 0); }},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.szName);
    SkinMesh* pMesh = new SkinMesh();
    // The bar is made with bone groups because three of the cases change group data, and two of
    // them index the first group directly.
    ASSERT_TRUE(FillSkinBar(*pMesh, nullptr, true));
    c.pfnDamage(*pMesh);
    QvBinFileWriter writer;
    EXPECT_FALSE(pMesh->Serialize(writer));
    pMesh->Release();
  }
}

TEST_F(SkinMeshTest, DamagedFilesGiveALineAndNoMesh) {
  // Both variants share this offset, since it is measured on the mesh record in front of the skin
  // part and the bone groups come after it.
  size_t nAt = 0;
  const std::string strPlain = BarFile(false, &nAt);
  const std::string strGroups = BarFile(true);
  // After the mesh record: B, two bones, "Root" and "Tip", N at +185, the indices, offsets and
  // counts, G at +195, then the group's F, its first face group and its two ids at +209.
  struct SCase {
    // Also the text looked for in the output, so rewording a message in the loader means changing
    // it here.
    const char* szName;  // the reason the line gives
    bool bGroups;
    size_t nOffset;  // from the skin part
    int nBytes;      // 2 or 4; 0 cuts the file there
    int32_t nValue;
  } const kCases[] = {
      {"a bone comes before its parent", false, 2, 2, 1},
      {"an influence bone lies past the skeleton", false, 189, 2, 2},
      {"a submesh's bones reach past the influence list", false, 193, 2, 3},
      {"its bone groups do not match its submeshes", false, 195, 4, 2},
      {"cut short in its bones", false, 100, 0, 0},
      {"cut short in its influences", false, 188, 0, 0},
      {"a bone group names a bone its submesh does not have", true, 211, 2, 2},
      {"a bone group's faces lie outside its submesh", true, 207, 2, 25},
      {"cut short in its bone groups", true, 205, 0, 0},
  };
  // Every case starts from a fresh copy of the good file. Offsets count from the skin part: +189
  // is the second influence index, and writing 2 there names a third bone in a skeleton of two. A
  // cut at +188 leaves one byte of the first index.
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.szName);
    std::string strFile = c.bGroups ? strGroups : strPlain;
    if (c.nBytes == 0) strFile.resize(nAt + c.nOffset);
    else std::memcpy(&strFile[nAt + c.nOffset], &c.nValue, size_t(c.nBytes));
    m_dir.WriteFile("Damaged.skin", strFile);
    testing::internal::CaptureStdout();
    SkinMesh* pMesh = ResourceDatabase::LoadSkinMesh("Damaged.skin");
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pMesh, nullptr);
    // A refused mesh must not stay registered, or a later lookup would hand out a half-read one.
    EXPECT_EQ(ResourceDatabase::GetSkinMesh("Damaged.skin"), nullptr);
    EXPECT_NE(strOut.find(std::string("[ClientError] Skin mesh [Damaged.skin]: ") + c.szName), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("Faild to load skin mesh [Damaged.skin]"), std::string::npos) << strOut;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(ResourceDatabase::LoadSkinMesh("Missing.skin"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Faild to load skin mesh [Missing.skin]"), std::string::npos);
}

TEST_F(SkinMeshTest, SkeletonsMergeByName) {
  EXPECT_EQ(SkinAnimComponent::StaticGetNativeClass()->GetParent(), QvTransformComponent::StaticGetNativeClass());
  SkinAnimComponent* pComp = NewComponent();
  SkinMesh* pBody = SkeletonMesh({"Hips", "Spine", "Head"}, {-1, 0, 1});
  // The same names in another order and with other parents: the bones are matched by name alone,
  // and the hierarchy already in the component wins.
  SkinMesh* pHead = SkeletonMesh({"Head", "Spine"}, {-1, -1});
  SkinMesh* pProp = SkeletonMesh({"Prop", "Handle"}, {-1, 0});
  pComp->AttachSkinMesh(pBody);
  ASSERT_EQ(pComp->GetBoneCount(), 3);
  Bone* pBones = pComp->GetBones();
  EXPECT_EQ(pBones[0].pParent, static_cast<Bone*>(pComp)) << "the first root hangs under the component";
  EXPECT_EQ(pBones[2].pParent, &pBones[1]);
  EXPECT_EQ(pBones[2].idx, 2);
  pComp->AttachSkinMesh(pHead);
  EXPECT_EQ(pComp->GetBoneCount(), 3) << "shared names add no bones";
  // The newest attachment is at the head of the list, so this is pHead. Its map goes from the
  // mesh's bone to the component's: Head is 0 in the mesh and 2 in the component, Spine is 1 in
  // both.
  EXPECT_EQ(pComp->GetSkinObjects()->m_pBoneIndices[0], 2);
  EXPECT_EQ(pComp->GetSkinObjects()->m_pBoneIndices[1], 1);
  pComp->AttachSkinMesh(pHead);
  // A second node for pHead would show up here in place of pBody.
  EXPECT_EQ(pComp->GetSkinObjects()->m_pNext->m_pSkinMesh, pBody) << "attached once";
  pComp->AttachSkinMesh(pProp);
  ASSERT_EQ(pComp->GetBoneCount(), 5);
  EXPECT_EQ(pComp->GetBone("Prop")->pParent, &pBones[0]) << "a second root hangs under the first root bone";
  EXPECT_EQ(pComp->GetBone("Handle")->GetParentName(), TName("Prop"));
  EXPECT_EQ(pComp->GetBone("Nothing"), nullptr);
  // The component's reference. A mesh attached nowhere counts 0 and is still alive until its
  // creator calls Release().
  EXPECT_EQ(pBody->GetRefCount(), 1);

  // Detaching rebuilds from the list head (Prop, Head, Body) at the bind placements.
  pComp->GetBone("Spine")->localTM.Translation(9, 9, 9);
  pComp->DetachSkinMesh(pHead);
  EXPECT_EQ(pHead->GetRefCount(), 0);
  // Still five bones, because pBody also has Head and Spine. Prop now leads the list, so it
  // becomes the first root and Hips goes under it.
  ASSERT_EQ(pComp->GetBoneCount(), 5);
  EXPECT_EQ(pBones[0].name, TName("Prop"));
  EXPECT_EQ(pBones[0].pParent, static_cast<Bone*>(pComp));
  EXPECT_EQ(pComp->GetBone("Hips")->pParent, &pBones[0]);
  EXPECT_EQ(pComp->GetBone("Spine")->localTM.trans, Vec3(2, 0, 0));
  EXPECT_EQ(pComp->GetBones(), pBones) << "bones keep their place";
  pHead->Release();

  // Bones past 256 are refused and leave the component as it was.
  std::vector<std::string> vNames;
  std::vector<const char*> vText;
  for (int i = 0; i < 252; ++i) vNames.push_back("Bone" + std::to_string(i));
  // A separate loop, because vText keeps pointers into the strings of vNames. Taking them while
  // that vector still grows would leave them dangling once it reallocates.
  for (const std::string& s : vNames) vText.push_back(s.c_str());
  SkinMesh* pBig = SkeletonMesh(vText, std::vector<int>(vText.size(), -1));
  testing::internal::CaptureStdout();
  // None of the 252 names is in the component yet, so the total would be 5 + 252 = 257, one too
  // many.
  pComp->AttachSkinMesh(pBig);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ClientError"), std::string::npos);
  EXPECT_EQ(pComp->GetBoneCount(), 5);
  EXPECT_EQ(pComp->GetSkinObjects()->m_pSkinMesh, pProp);
  EXPECT_EQ(pBig->GetRefCount(), 0);
  // One name fewer gives 5 + 251 = 256, exactly the limit, which must be accepted.
  vText.pop_back();
  pBig->Release();
  SkinMesh* pFits = SkeletonMesh(vText, std::vector<int>(vText.size(), -1));
  pComp->AttachSkinMesh(pFits);
  EXPECT_EQ(pComp->GetBoneCount(), 256);
  // Destroyed before the counts are checked, as this is what drops the component's references.
  // pHead and pBig are already released and must not be in the loop below.
  DestroyObject(pComp);
  for (SkinMesh* p : {pBody, pProp, pFits}) {
    EXPECT_EQ(p->GetRefCount(), 0) << "the component released it";
    p->Release();
  }
}

TEST_F(SkinMeshTest, BonesChainFromTheComponentsPlacement) {
  SkinAnimComponent* pComp = NewComponent();
  SkinMesh* pMesh = SkeletonMesh({"A", "B", "C"}, {-1, 0, 1});
  pComp->AttachSkinMesh(pMesh);
  // Translation, rotation and uneven-looking steps down the chain all take part: a scale other
  // than 1 and a rotation make a wrong multiplication order give a different result.
  pComp->m_tmLocal = QuatTransform(Vec3(0, 5, 0), Quat(Vec3(0, 0, 1), 45.0f), Vec3(2, 2, 2));
  pComp->GetBone("B")->localTM.rotate = Quat(0, 0, 0.70710678f, 0.70710678f);
  // The world transforms are brought up to date here, so both placements have to be set first.
  pComp->Tick();
  const Bone* pBones = pComp->GetBones();
  EXPECT_EQ(static_cast<Bone*>(pComp)->worldTM, pComp->GetWorldTransform());
  // The first bone's parent is the component itself, so the loop also checks the link from the
  // component to the skeleton. Exact equality works because the same Multiply is applied to the
  // same inputs.
  for (int i = 0; i < 3; ++i) {
    QuatTransform expected;
    Multiply(expected, pBones[i].localTM, pBones[i].pParent->worldTM);
    EXPECT_EQ(pBones[i].worldTM, expected) << i;
  }
  // Guards against a chain whose bones all ended up in one place.
  EXPECT_NE(pBones[2].worldTM.trans, pBones[1].worldTM.trans);
  DestroyObject(pComp);
  pMesh->Release();
}

TEST_F(SkinMeshTest, TheRecordKeepsTheAttachmentOrder) {
  // Two skeletons of different roots: the order decides which root comes first.
  for (const char* szID : {"A.skin", "B.skin"}) {
    SkinMesh* pMesh = new SkinMesh();
    ASSERT_TRUE(FillSkinBar(*pMesh, nullptr, false));
    // Only the root is renamed, so the two skeletons share Tip but not their first bone. Attached
    // A then B, bone 0 is "A.skin".
    pMesh->GetSkeleton()->GetBoneNames()[0] = TName(szID);
    QvBinFileWriter writer;
    ASSERT_TRUE(pMesh->Serialize(writer));
    m_dir.WriteFile(szID, Bytes(writer));
    pMesh->Release();
  }
  SkinAnimComponent* pSaved = NewComponent();
  // Meshes loaded by name belong to the resource database, so this test does not release them as
  // it does those it creates.
  pSaved->AttachSkinMesh(ResourceDatabase::LoadSkinMesh("A.skin"));
  pSaved->AttachSkinMesh(ResourceDatabase::LoadSkinMesh("B.skin"));
  // The cast picks the overload that takes an animation rather than a name.
  pSaved->ApplySequence(static_cast<SkelAnimation*>(nullptr), 0, 0, 1, true);
  EXPECT_EQ(pSaved->GetAnimNodeSequence(), nullptr) << "no animation, no sequence";
  QvBinFileWriter writer;
  ASSERT_TRUE(pSaved->CustomSerialize(writer));
  m_dir.WriteFile("Comp.rec", Bytes(writer));

  SkinAnimComponent* pRead = NewComponent();
  QvBinFileReader reader;
  ASSERT_TRUE(reader.Load("Comp.rec"));
  ASSERT_TRUE(pRead->CustomSerialize(reader));
  ASSERT_NE(pRead->GetSkinObjects(), nullptr);
  // The list runs from newest to oldest, so B leads although A was attached first. Reading must
  // attach the oldest first: going by list order would reverse the list and make "B.skin" bone 0.
  EXPECT_EQ(pRead->GetSkinObjects()->m_pSkinMesh->GetResourceID(), TName("B.skin"));
  EXPECT_EQ(pRead->GetSkinObjects()->m_pNext->m_pSkinMesh->GetResourceID(), TName("A.skin"));
  EXPECT_EQ(pRead->GetBones()[0].name, pSaved->GetBones()[0].name) << "the same root first";

  // A damaged record fails without a crash.
  std::string strCut = Bytes(writer).substr(0, 6);
  m_dir.WriteFile("Cut.rec", strCut);
  ASSERT_TRUE(reader.Load("Cut.rec"));
  // The component read into already has attachments, so this also covers a failed read over
  // existing state, and it must still be fit to destroy.
  EXPECT_FALSE(pRead->CustomSerialize(reader));
  DestroyObject(pSaved);
  DestroyObject(pRead);
}

}  // namespace
