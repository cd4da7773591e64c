/*
 * Produces mesh and material files through the engine's own serializers and runs a renderer over
 * the temporary folder that receives them. SetUp lays out the folder and shaders before it starts
 * the renderer, and TearDown stops the renderer before it clears the paths. The Write helpers put
 * files into that folder under the id a test will load them by. The resource paths and the main
 * thread id are global state, so they affect more than the fixture object.
 */
#include "MeshFiles.h"

#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/Renderer.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "tools/MeshShapes.h"

namespace qvtest {

using namespace nsQV;

const char* const kSolidMeshVS =
    "attribute vec3 Position; uniform mat4 WVPMat;\n"
    "void main() { gl_Position = WVPMat * vec4(Position, 1.0); }\n";
const char* const kSolidMeshFS =
    "precision mediump float; uniform vec4 uColor;\n"
    "void main() { gl_FragColor = uColor; }\n";
const char* const kLitMeshVS =
    "attribute vec3 Position; attribute vec3 Normal;\n"
    "uniform mat4 WVPMat; uniform mat4 World;\n"
    "uniform vec3 LightDir; uniform vec4 LightColor; uniform float LightIntensity;\n"
    "varying vec3 vColor;\n"
    "void main() {\n"
    "  vec3 n = normalize((World * vec4(Normal, 0.0)).xyz);\n"
    "  vColor = LightColor.rgb * LightIntensity * max(dot(n, -normalize(LightDir)), 0.0);\n"
    "  gl_Position = WVPMat * vec4(Position, 1.0);\n"
    "}\n";
const char* const kLitMeshFS =
    "precision mediump float; varying vec3 vColor;\n"
    "void main() { gl_FragColor = vec4(vColor, 1.0); }\n";

std::string ShapeMeshFile(const char* szShape, const std::vector<std::string>& vMaterials, float fSize) {
  SShape shape;
  EXPECT_TRUE(MakeShape(szShape, fSize, shape));
  // Stand-ins entered under the ids, so that the submeshes name them; no file is read.
  std::vector<QvMaterial*> vHeld;
  // An empty id keeps its place as a null entry, so the list handed to FillShapeMesh stays in step
  // with vMaterials.
  for (const std::string& strID : vMaterials) {
    if (strID.empty()) {
      vHeld.push_back(nullptr);
      continue;
    }
    QvMaterial* pMaterial = new QvMaterial();
    ResourceDatabase::RegistResource(TName(strID.c_str()), pMaterial);
    vHeld.push_back(pMaterial);
  }
  Mesh* pMesh = new Mesh();
  EXPECT_TRUE(FillShapeMesh(*pMesh, shape, vHeld));
  QvBinFileWriter writer;
  EXPECT_TRUE(pMesh->Serialize(writer));
  // The length is passed explicitly because binary data may hold zero bytes, and the copy lets the
  // result outlive the writer.
  std::string strBytes(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize());
  pMesh->Release();
  for (QvMaterial* pMaterial : vHeld)
    if (pMaterial) pMaterial->Release();
  return strBytes;
}

void RendererFolderTest::SetUp() {
  GLStateTest::SetUp();
  // The thread running the test takes the role of the engine's main thread.
  g_nMainThreadID = OS_GetCurrentThreadID();
  QvFileSystem::SetResourcePath(m_dir.Path().c_str());
  m_dir.MakeDir("Shaders/GLES/");
  QvFileSystem::SetShaderPath("Shaders/GLES/");
  m_dir.WriteFile("Shaders/GLES/Solid.vsh", kSolidMeshVS);
  m_dir.WriteFile("Shaders/GLES/Solid.fsh", kSolidMeshFS);
  m_dir.WriteFile("Shaders/GLES/Lit.vsh", kLitMeshVS);
  m_dir.WriteFile("Shaders/GLES/Lit.fsh", kLitMeshFS);
  Renderer::CreateRenderer();
  DisplayMode mode;
  // A failure here makes GoogleTest skip the test body, but TearDown still runs.
  ASSERT_TRUE(Renderer::Init(mode));
}

void RendererFolderTest::TearDown() {
  // Stopping releases the database and stops the program when anything is left in it.
  Renderer::DestoryRenderer();
  // The paths are static, so the next test would otherwise start with this test's folder.
  QvFileSystem::SetShaderPath(nullptr);
  QvFileSystem::SetResourcePath("");
  m_pView->BindDrawable();
  GLStateTest::TearDown();
}

// The pair is a bare name: "Lit" becomes "Lit.fsh" and "Lit.vsh", the names SetUp wrote under the
// shader path.
void RendererFolderTest::WriteMaterial(const std::string& strID, const char* szPair, bool bBlend) {
  QvMaterial* pMaterial = new QvMaterial(strID.c_str());
  pMaterial->m_fsFile = (std::string(szPair) + ".fsh").c_str();
  pMaterial->m_vsFile = (std::string(szPair) + ".vsh").c_str();
  pMaterial->m_dDepthStencil.DepthEnable = !bBlend;
  if (bBlend) {
    pMaterial->m_dBlend.BlendEnable[0] = true;
    // Weighs the new colour by its alpha and the old by the rest: at alpha 0.25, a quarter of the
    // new and three quarters of the old.
    pMaterial->m_dBlend.SrcBlend = BLEND_SRCALPHA;
    pMaterial->m_dBlend.DestBlend = BLEND_INVSRCALPHA;
  }
  EXPECT_TRUE(ResourceDatabase::SaveMaterial(pMaterial, strID.c_str()));
  pMaterial->Release();
}

void RendererFolderTest::WriteMesh(const std::string& strID, const char* szShape,
                                   const std::vector<std::string>& vMaterials, float fSize) {
  m_dir.WriteFile(strID, ShapeMeshFile(szShape, vMaterials, fSize));
}

}  // namespace qvtest
