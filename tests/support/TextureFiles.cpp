/*
 * Makes solid-colour images, packs them into PVR bytes and writes those to the test folder, from
 * which the resource database can load them. The shader texts draw such a texture on a quad. The
 * fixture points the file system at the folder once the back end is up.
 */
#include "TextureFiles.h"

#include <gtest/gtest.h>

#include "ClientEngine/Resource/ResourceDatabase.h"
#include "Core/IO/QvFileSystem.h"

namespace qvtest {

using namespace nsQV;

// Pixels are four bytes each in r, g, b, a order, so a 2x2 image holds 16 bytes.
SRGBAImage SolidImage(uint32_t nWidth, uint32_t nHeight, RGBA color) {
  SRGBAImage image{nWidth, nHeight, {}};
  for (uint32_t i = 0; i < nWidth * nHeight; ++i)
    image.vPixels.insert(image.vPixels.end(), {color.r, color.g, color.b, color.a});
  return image;
}

// A failed write marks the test as failed but does not stop it; the caller still gets whatever
// bytes there are.
std::vector<uint8_t> PVRFile(const std::vector<SRGBAImage>& vFaces, const SPVRWriteOptions& options) {
  std::vector<uint8_t> vFile;
  std::string strError;
  EXPECT_TRUE(WritePVR(vFaces, options, vFile, strError)) << strError;
  return vFile;
}

void WriteBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& vBytes) {
  dir.WriteFile(name, std::string(vBytes.begin(), vBytes.end()));
}

// Faces keep the order of the colours given.
std::vector<SRGBAImage> CubeFaces(uint32_t nSize, const RGBA (&aColors)[6]) {
  std::vector<SRGBAImage> vFaces;
  for (const RGBA& c : aColors) vFaces.push_back(SolidImage(nSize, nSize, c));
  return vFaces;
}

const char* const kQuadVS =
    "attribute vec2 Position; attribute vec2 UV; varying vec2 vUV;\n"
    "void main() { vUV = UV; gl_Position = vec4(Position, 0.0, 1.0); }\n";
const char* const kQuadFS =
    "precision mediump float; uniform sampler2D Tex; varying vec2 vUV;\n"
    "void main() { gl_FragColor = texture2D(Tex, vUV); }\n";
// Every pixel samples the one direction in uDir, so a draw shows a single point of the cube.
const char* const kCubeFS =
    "precision mediump float; uniform samplerCube Tex; uniform vec3 uDir;\n"
    "void main() { gl_FragColor = textureCube(Tex, uDir); }\n";

void ResourceFolderTest::SetUp() {
  BackEndTest::SetUp();
  QvFileSystem::SetResourcePath(m_dir.Path().c_str());
}

void ResourceFolderTest::TearDown() {
  // Resources are released while the back end is still up, before the base fixture takes it down.
  ResourceDatabase::ReleaseAllResources();
  QvFileSystem::SetResourcePath("");
  BackEndTest::TearDown();
}

}  // namespace qvtest
