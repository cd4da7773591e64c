// meshgen: writes a mesh, or a mesh group, of generated shapes exactly as the engine saves one.
//
//   meshgen out.mesh [--size S] SHAPE[@MATERIAL[,MATERIAL]...]
//   meshgen out.meshgroup --group [--size S] SHAPE[@...] SHAPE[@...]...
//
// SHAPE is cube, sphere or plane (edge or diameter S, default 1). The materials are resource
// ids the submeshes name; a shape's triangles are split evenly into one submesh per material.
// A group's first shape is its own mesh, the others its children.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ClientEngine/Material/Material.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvSerializer.h"
#include "Platform/Host/HeadlessGLView.h"
#include "tools/MeshShapes.h"

using namespace nsQV;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: meshgen out.mesh [--group] [--size S] SHAPE[@MATERIAL[,MATERIAL]...]...\n"
               "       SHAPE: cube, sphere or plane\n");
  return 2;
}

// The material of each id, entered under it so that submeshes name it; none is read.
QvMaterial* NamedMaterial(std::map<std::string, QvMaterial*>& mMaterials, const std::string& strID) {
  QvMaterial*& pMaterial = mMaterials[strID];
  if (!pMaterial) {
    pMaterial = new QvMaterial();
    ResourceDatabase::RegistResource(TName(strID.c_str()), pMaterial);
  }
  return pMaterial;
}

bool BuildMesh(Mesh& mesh, const std::string& strArg, float fSize, std::map<std::string, QvMaterial*>& mMaterials) {
  const size_t nAt = strArg.find('@');
  SShape shape;
  if (!MakeShape(strArg.substr(0, nAt), fSize, shape)) return false;
  std::vector<QvMaterial*> vMaterials;
  for (size_t nFrom = nAt; nFrom != std::string::npos;) {
    const size_t nComma = strArg.find(',', nFrom + 1);
    const std::string strID = strArg.substr(nFrom + 1, nComma == std::string::npos ? nComma : nComma - nFrom - 1);
    if (strID.empty()) return false;
    vMaterials.push_back(NamedMaterial(mMaterials, strID));
    nFrom = nComma;
  }
  return FillShapeMesh(mesh, shape, vMaterials);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const char* szOut = argv[1];
  bool bGroup = false;
  float fSize = 1.0f;
  std::vector<std::string> vShapes;
  for (int i = 2; i < argc; ++i) {
    const std::string strArg = argv[i];
    if (strArg == "--group") {
      bGroup = true;
    } else if (strArg == "--size" && i + 1 < argc) {
      fSize = std::strtof(argv[++i], nullptr);
      if (!(fSize > 0)) return Usage();
    } else {
      vShapes.push_back(strArg);
    }
  }
  if (vShapes.empty() || (!bGroup && vShapes.size() > 1)) return Usage();

  // Meshes are built on GPU buffers: a small context stands in for the render side.
  HeadlessGLView view;
  if (!view.Create(1, 1)) {
    std::fprintf(stderr, "meshgen: no GL context: %s\n", view.GetError().c_str());
    return 1;
  }
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();

  std::map<std::string, QvMaterial*> mMaterials;
  Mesh* pMesh = bGroup ? new MeshGroup() : new Mesh();
  std::vector<Mesh*> vChildren;
  bool bBuilt = BuildMesh(*pMesh, vShapes[0], fSize, mMaterials);
  for (size_t i = 1; bBuilt && i < vShapes.size(); ++i) {
    vChildren.push_back(new Mesh());
    bBuilt = BuildMesh(*vChildren.back(), vShapes[i], fSize, mMaterials);
    static_cast<MeshGroup*>(pMesh)->AddMesh(vChildren.back());
  }
  bool bSaved = false;
  if (bBuilt) {
    QvBinFileWriter writer;
    bSaved = pMesh->Serialize(writer) && writer.Dump(szOut);
  }
  pMesh->Release();
  for (Mesh* pChild : vChildren) pChild->Release();
  ResourceDatabase::ReleaseAllResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  if (!bBuilt) return Usage();
  if (!bSaved) {
    std::fprintf(stderr, "meshgen: cannot write %s\n", szOut);
    return 1;
  }
  return 0;
}
