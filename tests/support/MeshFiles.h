// Mesh tests: mesh files of generated shapes written by the engine's own writer, materials of a
// solid or lit shader, and a fixture with the renderer started on the GL view over a fresh
// resource folder.
#pragma once

#include <string>
#include <vector>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Mesh/Mesh.h"
#include "GLTest.h"
#include "TempDir.h"

namespace qvtest {

// The bytes of a mesh file of the shape ("cube", "sphere", "plane"); one submesh per material
// id (resource ids of material files, or "" for none). Main thread, render side running.
std::string ShapeMeshFile(const char* szShape, const std::vector<std::string>& vMaterials, float fSize = 1.0f);

// "Solid" draws "uColor"; "Lit" draws "LightColor" times "LightIntensity" times the light on the
// normal. Both place by "WVPMat" and read "Position" (and "Normal").
extern const char* const kSolidMeshVS;
extern const char* const kSolidMeshFS;
extern const char* const kLitMeshVS;
extern const char* const kLitMeshFS;

// The renderer started on the GL view, the resource folder a new temporary folder with the two
// shader pairs under "Shaders/GLES/"; everything is released and checked at the end.
class RendererFolderTest : public GLStateTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A material file of the pair ("Solid" or "Lit"), depth-tested, or blending by source alpha
  // (and not depth-tested) when asked.
  void WriteMaterial(const std::string& strID, const char* szPair, bool bBlend = false);
  void WriteMesh(const std::string& strID, const char* szShape, const std::vector<std::string>& vMaterials,
                 float fSize = 1.0f);

  TempDir m_dir;
};

}  // namespace qvtest

using qvtest::RendererFolderTest;
