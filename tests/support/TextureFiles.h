// PVR files for tests, made by the project's own writer.
#pragma once

#include <string>
#include <vector>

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

}  // namespace qvtest
