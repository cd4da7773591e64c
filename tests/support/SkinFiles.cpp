/*
 * Builds a skin mesh in memory, serializes it to bytes, and can put those bytes in the test folder
 * to be loaded back by id. The object system is started after the base fixture, and the component
 * class is touched before a component is created by name.
 */
#include "SkinFiles.h"

#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "tools/SkinBar.h"

namespace qvtest {

using namespace nsQV;

void SkinFolderTest::SetUp() {
  RendererFolderTest::SetUp();
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  EnableDeferredDestroyObject(false);
  SkinAnimComponent::StaticGetNativeClass();
}

std::string SkinFolderTest::SkinBarFile(QvMaterial* pMaterial, bool bBoneGroups) {
  SkinMesh* pMesh = new SkinMesh();
  EXPECT_TRUE(FillSkinBar(*pMesh, pMaterial, bBoneGroups));
  QvBinFileWriter writer;
  EXPECT_TRUE(pMesh->Serialize(writer));
  // The bytes are already in the writer, so the mesh can go before the string is built.
  pMesh->Release();
  return std::string(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize());
}

SkinMesh* SkinFolderTest::LoadSkinBar(const std::string& strID, QvMaterial* pMaterial, bool bBoneGroups) {
  m_dir.WriteFile(strID, SkinBarFile(pMaterial, bBoneGroups));
  return ResourceDatabase::LoadSkinMesh(strID.c_str());
}

SkinAnimComponent* SkinFolderTest::NewSkinAnimComponent() {
  return static_cast<SkinAnimComponent*>(CreateComponent("SkinAnimComponent"));
}

}  // namespace qvtest
