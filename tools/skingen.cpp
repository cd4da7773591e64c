// skingen: writes the generated skinned bar (two bones, Root and Tip) as a skin mesh file,
// exactly as the engine saves one.
//
//   skingen out.skin [--groups] [--material ID]
//
// The material id (default "Skin.mat") is what the submesh names; no material is read or
// written. With --groups the submesh is drawn as two bone groups.
#include <cstdio>
#include <string>

#include "ClientEngine/Material/Material.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvSerializer.h"
#include "Platform/Host/HeadlessGLView.h"
#include "tools/SkinBar.h"

using namespace nsQV;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: skingen out.skin [--groups] [--material ID]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const char* szOut = argv[1];
  bool bGroups = false;
  std::string strMaterial = "Skin.mat";
  for (int i = 2; i < argc; ++i) {
    const std::string strArg = argv[i];
    if (strArg == "--groups") {
      bGroups = true;
    } else if (strArg == "--material" && i + 1 < argc && argv[i + 1][0] != '\0') {
      strMaterial = argv[++i];
    } else {
      return Usage();
    }
  }

  // Meshes are built on GPU buffers: a small context stands in for the render side.
  HeadlessGLView view;
  if (!view.Create(1, 1)) {
    std::fprintf(stderr, "skingen: no GL context: %s\n", view.GetError().c_str());
    return 1;
  }
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();

  // Entered under the id so that the submesh names it.
  QvMaterial* pMaterial = new QvMaterial();
  ResourceDatabase::RegistResource(TName(strMaterial.c_str()), pMaterial);
  SkinMesh* pMesh = new SkinMesh();
  bool bSaved = false;
  if (FillSkinBar(*pMesh, pMaterial, bGroups)) {
    QvBinFileWriter writer;
    bSaved = pMesh->Serialize(writer) && writer.Dump(szOut);
  }
  pMesh->Release();
  pMaterial->Release();
  ResourceDatabase::ReleaseAllResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  if (!bSaved) {
    std::fprintf(stderr, "skingen: cannot write %s\n", szOut);
    return 1;
  }
  return 0;
}
