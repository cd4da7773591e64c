// Vertex layouts, meshes and mesh groups: layouts built element by element, submesh index counts,
// mesh files written and read back through the database, damaged files refused, groups and the
// static mesh components' references.
#include "ClientEngine/Mesh/Mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClientEngine/Mesh/StaticMeshComp.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "support/MeshFiles.h"

using namespace nsQV;

namespace {

// The arguments of one AddElement call. An nOffset of 0 asks for the element to be packed after
// the others; any other value is used as the offset itself.
struct SElement {
  EDataType eType;
  uint8_t nCount;
  EVertexElementUsage eUsage;
  uint8_t nOffset;
};
// The elements to add, then the offsets, sizes and stride expected once all are in. For nNormal
// and nTangent, 0xFF means that the layout has no such element.
struct SLayoutCase {
  const char* szName;
  std::vector<SElement> vAdd;
  std::vector<uint8_t> vOffsets;
  std::vector<uint8_t> vSizes;
  uint32_t nStride;
  uint8_t nPos, nNormal, nTangent;
};
// Google Test finds this by its name and prints the case's name in place of its raw bytes.
void PrintTo(const SLayoutCase& c, std::ostream* os) { *os << c.szName; }

class InputLayoutTest : public testing::TestWithParam<SLayoutCase> {
 protected:
  // The test's own thread plays both the main and the rendering thread.
  void SetUp() override { g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID(); }
};

TEST_P(InputLayoutTest, AddsElements) {
  const SLayoutCase& c = GetParam();
  InputLayout layout;
  for (const SElement& e : c.vAdd) layout.AddElement(e.eType, e.nCount, e.eUsage, e.nOffset, 0);
  ASSERT_EQ(layout.GetElementCount(), c.vOffsets.size());
  for (size_t i = 0; i < c.vOffsets.size(); ++i) {
    EXPECT_EQ(layout.GetElements()[i].m_Offset, c.vOffsets[i]) << i;
    EXPECT_EQ(layout.GetElements()[i].m_Size, c.vSizes[i]) << i;
  }
  EXPECT_EQ(layout.Size(), c.nStride);
  EXPECT_EQ(layout.GetPosOffset(), c.nPos);
  EXPECT_EQ(layout.GetNormalOffset(), c.nNormal);
  EXPECT_EQ(layout.GetTangenOffset(), c.nTangent);
}

// In the first case the 12, 12 and 8 bytes pack to offsets 0, 12 and 24 with a stride of 32. In
// the second the colour repacks all four to 0, 12, 24 and 36 with a stride of 40, while
// GetTangenOffset still answers 40. In the third the unknown type takes no room, so the next
// element also starts at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, InputLayoutTest,
    testing::Values(
        SLayoutCase{"PositionNormalUV",
                    {{DT_FLOAT, 3, DU_POSITION, 0}, {DT_FLOAT, 3, DU_NORMAL, 0}, {DT_FLOAT, 2, DU_TEXCOORD, 0}},
                    {0, 12, 24}, {12, 12, 8}, 32, 0, 12, 0xFF},
        // An explicit offset keeps the others and widens the stride; a later 0 lays all out again,
        // and only the new element's usage field follows.
        SLayoutCase{"ExplicitThenRecomputed",
                    {{DT_FLOAT, 3, DU_POSITION, 0},
                     {DT_FLOAT, 3, DU_NORMAL, 0},
                     {DT_FLOAT, 3, DU_TANGENT, 40},
                     {DT_UBYTE, 4, DU_COLOR, 0}},
                    {0, 12, 24, 36}, {12, 12, 12, 4}, 40, 0, 12, 40},
        SLayoutCase{"UnknownTypeHasNoSize",
                    {{EDataType(8), 3, DU_POSITION, 0}, {DT_SHORT, 2, DU_TEXCOORD, 0}},
                    {0, 0}, {0, 4}, 4, 0, 0xFF, 0xFF}),
    [](const testing::TestParamInfo<SLayoutCase>& info) { return std::string(info.param.szName); });

TEST(InputLayout, RefusesAnElementPast255Bytes) {
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
  InputLayout layout;
  // Four floats are 16 bytes, so fifteen elements fill 240.
  for (int i = 0; i < 15; ++i) layout.AddElement(DT_FLOAT, 4, DU_TEXCOORD, 0, uint8_t(i));
  EXPECT_EQ(layout.Size(), 240u);
  testing::internal::CaptureStdout();
  layout.AddElement(DT_FLOAT, 4, DU_TEXCOORD, 0, 15);
  // Both calls must be refused: the packed one would end at 240 + 16 = 256, and this one at 250 +
  // 8 = 258.
  layout.AddElement(DT_FLOAT, 2, DU_TEXCOORD, 250, 16);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(strOut.find("ClientError"), std::string::npos) << strOut;
  EXPECT_EQ(layout.GetElementCount(), 15u);
  EXPECT_EQ(layout.Size(), 240u);
  // Three floats end at 240 + 12 = 252, within the limit, so the refusals above have not closed
  // the layout.
  layout.AddElement(DT_FLOAT, 3, DU_TEXCOORD, 0, 15);
  EXPECT_EQ(layout.Size(), 252u) << "what fits is still taken";
}

class MeshTest : public RendererFolderTest {
 protected:
  // The caller owns the layout until a ManualCreate succeeds with it.
  static InputLayout* PositionLayout() {
    InputLayout* pLayout = new InputLayout();
    pLayout->AddElement(DT_FLOAT, 3, DU_POSITION, 0);
    return pLayout;
  }
  // A mesh of n positions (x = i) and the given indices.
  static Mesh* Positions(ETopology eTopology, int n, const std::vector<uint16_t>& vIndices, bool bDynamic = false) {
    std::vector<float> vXYZ;
    for (int i = 0; i < n; ++i) vXYZ.insert(vXYZ.end(), {float(i), 0.0f, 0.0f});
    Mesh* pMesh = new Mesh();
    // Both sizes are in bytes: 4 for each float and 2 for each index. An empty index list passes a
    // size of 0, which gives a mesh without an index buffer.
    EXPECT_TRUE(pMesh->ManualCreate(PositionLayout(), eTopology, vXYZ.data(), uint32_t(vXYZ.size() * 4),
                                    vIndices.data(), uint32_t(vIndices.size() * 2), bDynamic));
    return pMesh;
  }
  // The bytes are copied into the string because the writer and its buffer end with this function.
  static std::string Save(Mesh* pMesh) {
    QvBinFileWriter writer;
    EXPECT_TRUE(pMesh->Serialize(writer));
    return std::string(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize());
  }
};

TEST_F(MeshTest, SubMeshIndexCountsFollowTheTopology) {
  const struct {
    ETopology eTopology;
    uint32_t nPerPrimitive;
  } aCases[] = {{PT_POINTS, 1}, {PT_LINES, 2}, {PT_LINE_STRIP, 2}, {PT_TRIANGLES, 3},
                {PT_TRIANGLE_STRIP, 0}, {PT_TRIANGLE_FAN, 0}};
  for (const auto& c : aCases) {
    Mesh* pMesh = Positions(c.eTopology, 4, {});
    pMesh->AddSubMesh(nullptr, 4, 1, 5, 2);
    const SubMesh& sub = *pMesh->GetSubMesh(0);
    EXPECT_EQ(sub.m_numIndices, 5 * c.nPerPrimitive) << int(c.eTopology);
    EXPECT_EQ(sub.m_pMesh, pMesh);
    EXPECT_EQ(sub.m_nVertexOffset, 1u);
    EXPECT_EQ(sub.m_nIndexOffset, 2u);
    EXPECT_EQ(pMesh->GetSubMesh(1), nullptr);
    pMesh->Release();
  }
}

TEST_F(MeshTest, ManualCreateNeedsVerticesAndAStride) {
  Mesh* pMesh = new Mesh();
  const float aXYZ[3] = {1, 2, 3};
  InputLayout* pEmpty = new InputLayout();
  // A layout without elements has a stride of 0, from which no vertex count can be worked out.
  EXPECT_FALSE(pMesh->ManualCreate(pEmpty, PT_POINTS, aXYZ, sizeof aXYZ, nullptr, 0, false));
  pEmpty->Release();
  InputLayout* pLayout = PositionLayout();
  // A failed create leaves the layout with the caller: pEmpty is released by hand, and pLayout is
  // used again below. After the create that succeeds, the mesh's Release is enough for both.
  EXPECT_FALSE(pMesh->ManualCreate(pLayout, PT_POINTS, aXYZ, 0, nullptr, 0, false));
  EXPECT_EQ(pMesh->GetVBO(), nullptr);
  EXPECT_EQ(pMesh->GetVertexCount(), 0);
  ASSERT_TRUE(pMesh->ManualCreate(pLayout, PT_POINTS, aXYZ, sizeof aXYZ, nullptr, 0, false));
  // 12 bytes of data over a stride of 12 make one vertex.
  EXPECT_EQ(pMesh->GetVertexCount(), 1);
  EXPECT_EQ(pMesh->GetIBO(), nullptr);
  pMesh->Release();
}

TEST_F(MeshTest, VertexReadersAnswerZeroForWhatIsNotThere) {
  Mesh* pMesh = Positions(PT_POINTS, 3, {});
  EXPECT_EQ(pMesh->GetPos(2), Vec3(2, 0, 0));
  // Three vertices have the indices 0 to 2, so 3 is the first one past the end and must answer
  // zero instead of reading beyond the data.
  EXPECT_EQ(pMesh->GetPos(3), Vec3(0, 0, 0)) << "past the end";
  EXPECT_EQ(pMesh->GetNormal(1), Vec3(0, 0, 0)) << "no normal element";
  EXPECT_EQ(pMesh->GetTangent(1), Vec3(0, 0, 0));
  EXPECT_EQ(pMesh->GetBinormal(1), Vec3(0, 0, 0));
  pMesh->Rotate(Quat::IDENTITY);
  pMesh->Translation(4, 5, 6);
  // The translation lies in elements 3, 7 and 11 of the matrix, the last column of a row-by-row
  // layout.
  EXPECT_EQ(pMesh->GetInitLocal()._v[3], 4.0f);
  EXPECT_EQ(pMesh->GetInitLocal()._v[11], 6.0f);
  pMesh->Release();
}

TEST_F(MeshTest, FilesRoundTripThroughTheDatabase) {
  WriteMaterial("Red.mat", "Solid");
  QvMaterial* pMaterial = ResourceDatabase::LoadMaterial("Red.mat");
  ASSERT_NE(pMaterial, nullptr);
  Mesh* pMesh = Positions(PT_TRIANGLES, 4, {0, 1, 2, 2, 1, 3}, true);
  // Each submesh draws one triangle: the first starts at index 0, the second at index 3 of the
  // six.
  pMesh->AddSubMesh(pMaterial, 4, 0, 1, 0);
  pMesh->AddSubMesh(nullptr, 4, 0, 1, 3);
  pMesh->SetBounds(QvBounds(0, 0, 0, 3, 0, 0));
  pMesh->Translation(1, 2, 3);
  // The bytes are taken before the Release, and the load below then has only the file to work
  // from.
  const std::string strFile = Save(pMesh);
  pMesh->Release();
  m_dir.WriteFile("Quad.mesh", strFile);

  testing::internal::CaptureStdout();
  Mesh* pRead = ResourceDatabase::LoadMesh("Quad.mesh");
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(strOut, "") << "an empty material name loads nothing";
  ASSERT_NE(pRead, nullptr);
  // The second load must return the mesh already in the database, not read the file again.
  EXPECT_EQ(ResourceDatabase::LoadMesh("Quad.mesh"), pRead);
  EXPECT_EQ(ResourceDatabase::GetMesh("Quad.mesh"), pRead);
  EXPECT_EQ(pRead->GetTopology(), PT_TRIANGLES);
  EXPECT_EQ(pRead->GetIndexCount(), 6u);
  EXPECT_EQ(pRead->GetVertexCount(), 4);
  EXPECT_EQ(pRead->GetPos(3), Vec3(3, 0, 0));
  EXPECT_EQ(pRead->GetBounds().GetMaximum(), Vec3(3, 0, 0));
  EXPECT_EQ(pRead->GetInitLocal()._v[7], 2.0f);
  ASSERT_EQ(pRead->GetSubMeshesCount(), 2u);
  EXPECT_EQ(pRead->GetSubMesh(0)->m_pMaterial, pMaterial);
  // The mesh that was written has been released and its reference dropped, so the one left belongs
  // to the mesh that was read; the database adds none.
  EXPECT_EQ(pMaterial->GetRefCount(), 1) << "the submesh's reference";
  EXPECT_EQ(pRead->GetSubMesh(1)->m_pMaterial, nullptr);
  EXPECT_EQ(pRead->GetSubMesh(1)->m_nIndexOffset, 3u);
  EXPECT_EQ(pRead->GetSubMesh(1)->m_pMesh, pRead);
  // The stored dynamic flag reads back but the buffers are static.
  EXPECT_TRUE(pRead->IsDynamic());
  EXPECT_FALSE(pRead->GetVBO()->m_bDynamic);
  EXPECT_FALSE(pRead->GetIBO()->m_bDynamic);
  EXPECT_TRUE(pRead->IsInitialized());
  EXPECT_NE(pRead->GetVBO()->m_nHandle, 0u);
  // Saving what was read catches a field that the checks above do not compare. It also shows why
  // the dynamic flag is kept although the buffers are static: the file must not change.
  EXPECT_EQ(Save(pRead), strFile) << "written back byte for byte";
}

TEST_F(MeshTest, NoIndexBytesNoIndexBuffer) {
  Mesh* pMesh = Positions(PT_LINES, 4, {});
  pMesh->AddSubMesh(nullptr, 4, 0, 2, 0);
  m_dir.WriteFile("Lines.mesh", Save(pMesh));
  pMesh->Release();
  Mesh* pRead = ResourceDatabase::LoadMesh("Lines.mesh");
  ASSERT_NE(pRead, nullptr);
  EXPECT_EQ(pRead->GetIBO(), nullptr);
  // Two lines of two points each: the count follows the topology even when there is no index
  // buffer.
  EXPECT_EQ(pRead->GetSubMesh(0)->m_numIndices, 4u);
}

// Byte offsets in the file of a cube of one submesh without a material.
constexpr size_t kElementCountAt = 24;
// The count, 8 and 3 bytes before it follow the sums here: the element count at 24 takes 4, then 4
// and 3 more, then three elements of 12 bytes, which puts the submesh count at 71.
constexpr size_t kSubMeshCountAt = 24 + 4 + 4 + 3 + 3 * 12;
constexpr size_t kSubMeshAt = kSubMeshCountAt + 4;
// The one submesh takes 24 bytes from 75 on; with the fixed fields after it the vertex size is at
// 176.
constexpr size_t kVertexSizeAt = kSubMeshAt + 24 + 64 + 4 + 1 + 8;
// The vertex and index sizes take 8 bytes and the 24 vertices of 32 bytes take 768, so the indices
// start at 176 + 8 + 768 = 952.
constexpr size_t kIndicesAt = kVertexSizeAt + 8 + 24 * 32;

// Copies byte by byte because the offsets are not aligned; the submesh count, for one, is at 71.
// The string must already reach nAt + 4, as nothing is grown here.
void PutU32(std::string& s, size_t nAt, uint32_t n) { std::memcpy(&s[nAt], &n, 4); }

// Apply is a plain function pointer, so the lambdas in the table cannot capture anything.
struct SDamage {
  const char* szName;
  void (*Apply)(std::string& s);
};
void PrintTo(const SDamage& d, std::ostream* os) { *os << d.szName; }

// MeshTest is already a test fixture, so the parameter comes in through WithParamInterface and not
// TestWithParam, which would bring a second Test base.
class DamagedMeshTest : public MeshTest, public testing::WithParamInterface<SDamage> {};

TEST_P(DamagedMeshTest, IsRefusedWithALine) {
  std::string strFile = qvtest::ShapeMeshFile("cube", {""});
  // The cube's 36 indices of 2 bytes are the last 72 bytes, 1024 in all. Checking this before the
  // damage shows that the offsets above still match the file layout.
  ASSERT_EQ(strFile.size(), kIndicesAt + 72);
  GetParam().Apply(strFile);
  m_dir.WriteFile("Bad.mesh", strFile);
  testing::internal::CaptureStdout();
  Mesh* pMesh = ResourceDatabase::LoadMesh("Bad.mesh");
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(pMesh, nullptr);
  EXPECT_NE(strOut.find("ClientError"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("Faild to load mesh [Bad.mesh]"), std::string::npos) << strOut;
  // A refused mesh must leave no entry, neither its own nor one for something loaded on the way.
  EXPECT_TRUE(g_mResources.empty());
}

// The first six cases cut the file and the others change a number in it. 0x10000000 submeshes of
// 24 bytes would need 6 GiB, a product that no longer fits 32 bits. Byte 10 of the indices is the
// low byte of the sixth, and 24 is one past the last vertex, 23. An index offset of 1 makes the 36
// indices end at 37.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedMeshTest,
    testing::Values(
        SDamage{"Empty", [](std::string& s) { s.clear(); }},
        SDamage{"InTheBounds", [](std::string& s) { s.resize(10); }},
        SDamage{"InTheElements", [](std::string& s) { s.resize(kElementCountAt + 20); }},
        SDamage{"InTheSubMeshes", [](std::string& s) { s.resize(kSubMeshAt + 10); }},
        SDamage{"InTheVertices", [](std::string& s) { s.resize(kIndicesAt - 1); }},
        SDamage{"InTheIndices", [](std::string& s) { s.resize(s.size() - 1); }},
        SDamage{"NegativeElementCount", [](std::string& s) { PutU32(s, kElementCountAt, 0xFFFFFFFFu); }},
        SDamage{"HugeSubMeshCount", [](std::string& s) { PutU32(s, kSubMeshCountAt, 0x10000000u); }},
        SDamage{"GigabyteVertices", [](std::string& s) { PutU32(s, kVertexSizeAt, 0x40000000u); }},
        SDamage{"GigabyteIndices", [](std::string& s) { PutU32(s, kVertexSizeAt + 4, 0x40000000u); }},
        SDamage{"IndexPastTheVertices", [](std::string& s) { s[kIndicesAt + 10] = 24; }},
        SDamage{"SubMeshPastTheIndices", [](std::string& s) { PutU32(s, kSubMeshAt + 16, 37); }},
        SDamage{"SubMeshIndexOffsetPastTheIndices", [](std::string& s) { PutU32(s, kSubMeshAt + 12, 1); }},
        SDamage{"NonIndexedPastTheVertices",
                [](std::string& s) {
                  // Without index bytes the submesh draws 12 triangles, 36 vertices, of 24.
                  PutU32(s, kVertexSizeAt + 4, 0);
                  // The file is cut to match the index size of 0, so its length is consistent and
                  // only the check of the draw range is left to refuse it.
                  s.resize(kIndicesAt);
                }}),
    [](const testing::TestParamInfo<SDamage>& info) { return std::string(info.param.szName); });

TEST_F(MeshTest, GroupsOwnTheChildrenTheyRead) {
  WriteMaterial("Red.mat", "Solid");
  Mesh* pChildA = Positions(PT_POINTS, 2, {});
  pChildA->AddSubMesh(ResourceDatabase::LoadMaterial("Red.mat"), 2, 0, 2, 0);
  Mesh* pChildB = Positions(PT_POINTS, 3, {});
  MeshGroup* pGroup = new MeshGroup();
  const float aXYZ[3] = {0, 0, 0};
  ASSERT_TRUE(pGroup->ManualCreate(PositionLayout(), PT_POINTS, aXYZ, sizeof aXYZ, nullptr, 0, false));
  pGroup->AddMesh(pChildA);
  pGroup->AddMesh(pChildB);
  // Adding the same child again must change nothing, or it would be written to the file twice.
  pGroup->AddMesh(pChildA);
  ASSERT_EQ(pGroup->GetMeshes().size(), 2u) << "a child is added once";
  QvBinFileWriter writer;
  ASSERT_TRUE(pGroup->Serialize(writer));
  ASSERT_TRUE(writer.Dump("Two.meshgroup"));
  pGroup->Release();
  EXPECT_EQ(pChildA->GetVBO(), nullptr) << "emptied with the group, the object left to its caller";
  // AddMesh does not take over the caller's reference, so both children are still released here,
  // after the group.
  pChildA->Release();
  pChildB->Release();

  QvMaterial* pMaterial = ResourceDatabase::GetMaterial("Red.mat");
  ASSERT_NE(pMaterial, nullptr);
  // Counted with the material already present, so the one new entry below can only be the group
  // itself.
  const size_t nEntries = g_mResources.size();
  MeshGroup* pRead = ResourceDatabase::LoadMeshGroup("Two.meshgroup");
  ASSERT_NE(pRead, nullptr);
  EXPECT_EQ(g_mResources.size(), nEntries + 1) << "children are not entered";
  EXPECT_EQ(ResourceDatabase::LoadMeshGroup("Two.meshgroup"), pRead);
  // A group is also found as a mesh, under the same name.
  EXPECT_EQ(ResourceDatabase::GetMesh("Two.meshgroup"), pRead);
  ASSERT_EQ(pRead->GetMeshes().size(), 2u);
  EXPECT_EQ(pRead->GetMeshes()[0]->GetVertexCount(), 2);
  EXPECT_EQ(pRead->GetMeshes()[1]->GetVertexCount(), 3);
  EXPECT_TRUE(pRead->GetMeshes()[1]->IsInitialized());
  EXPECT_EQ(pRead->GetMeshes()[0]->GetSubMesh(0)->m_pMaterial, pMaterial);
  // The writing child's reference went with it, so this one belongs to the submesh of the child
  // that was read.
  EXPECT_EQ(pMaterial->GetRefCount(), 1);
  // The children go with the group: their material is free again (and the sanitizer sees no leak).
  pRead->Release();
  EXPECT_EQ(pMaterial->GetRefCount(), 0);
  EXPECT_EQ(ResourceDatabase::LoadMesh("Missing.mesh"), nullptr);
}

TEST_F(MeshTest, ComponentsHoldOneReference) {
  QvObject::GInitArrays();
  // The class objects have to exist before CreateComponent can find a class by its name.
  QvClass::InitMetaClassObject();
  // With deferral off, the component is gone when DestroyObject returns, which the last count in
  // this test relies on.
  EnableDeferredDestroyObject(false);
  ASSERT_NE(StaticMeshComp::StaticGetNativeClass(), nullptr);
  EXPECT_EQ(StaticMeshComp::StaticGetNativeClass()->GetParent(), QvTransformComponent::StaticGetNativeClass());
  WriteMesh("Cube.mesh", "cube", {""});
  StaticMeshComp* pComp = static_cast<StaticMeshComp*>(CreateComponent("StaticMeshComp"));
  ASSERT_NE(pComp, nullptr);
  testing::internal::CaptureStdout();
  // A failed Create leaves the component without a mesh, and it can be used again for the next
  // Create.
  EXPECT_FALSE(pComp->Create("Missing.mesh"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Faild to load mesh [Missing.mesh]"), std::string::npos);
  EXPECT_EQ(pComp->GetMesh(), nullptr);
  ASSERT_TRUE(pComp->Create("Cube.mesh"));
  Mesh* pMesh = pComp->GetMesh();
  EXPECT_EQ(pMesh->GetRefCount(), 1);
  // Creating from the same file meets the same mesh, so a reference that was not dropped would
  // show here as a count of 2.
  ASSERT_TRUE(pComp->Create("Cube.mesh"));
  EXPECT_EQ(pMesh->GetRefCount(), 1) << "the next Create drops the one held";
  DestroyObject(pComp);
  EXPECT_EQ(pMesh->GetRefCount(), 0);
}

}  // namespace
