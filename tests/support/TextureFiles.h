// Texture tests: PVR files made by the project's own writer, shaders that show a texture, and a
// fixture with a fresh resource folder.
#pragma once

#include <string>
#include <vector>

#include "BackEndTest.h"
#include "GLTest.h"
#include "Platform/PVRTexture/PVRTWriter.h"
#include "TempDir.h"

namespace qvtest {

nsQV::SRGBAImage SolidImage(uint32_t nWidth, uint32_t nHeight, RGBA color);

// The whole file of the faces; fails the test when the writer refuses them.
std::vector<uint8_t> PVRFile(const std::vector<nsQV::SRGBAImage>& vFaces,
                             const nsQV::SPVRWriteOptions& options = nsQV::SPVRWriteOptions());

void WriteBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& vBytes);

// Six faces of one colour each, +X to -Z.
std::vector<nsQV::SRGBAImage> CubeFaces(uint32_t nSize, const RGBA (&aColors)[6]);

// "Position" (xy) and "UV" of RI_DrawQuad; the fragment shaders sample "Tex", the cube one in
// the direction "uDir".
extern const char* const kQuadVS;
extern const char* const kQuadFS;
extern const char* const kCubeFS;

// The back end on the GL view, with the resource folder a new temporary folder; every resource
// left in the database is released at the end.
class ResourceFolderTest : public BackEndTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempDir m_dir;
};

}  // namespace qvtest

using qvtest::ResourceFolderTest;
