// Skin tests: the renderer started over a fresh resource folder (see MeshFiles.h) with the object
// system up for skin-animation components, and skin mesh files of the generated bar written by
// the engine's own writer.
#pragma once

#include <string>

#include "ClientEngine/Skin/SkinAnimComponent.h"
#include "MeshFiles.h"

namespace qvtest {

class SkinFolderTest : public RendererFolderTest {
 protected:
  void SetUp() override;

  // The bar's file bytes (main thread, render side running), its submesh naming the material.
  static std::string SkinBarFile(nsQV::QvMaterial* pMaterial, bool bBoneGroups);
  // The bar's file under the id, then loaded through the database.
  nsQV::SkinMesh* LoadSkinBar(const std::string& strID, nsQV::QvMaterial* pMaterial, bool bBoneGroups);
  static nsQV::SkinAnimComponent* NewSkinAnimComponent();
};

}  // namespace qvtest

using qvtest::SkinFolderTest;
