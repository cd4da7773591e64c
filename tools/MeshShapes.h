// Generated shapes as engine meshes: position, normal and texture coordinate per vertex (32
// bytes), indexed triangles, centred on the origin. The triangles are split evenly, in order,
// into one submesh per material given. Shared by the mesh writer and the tests' fixtures.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "ClientEngine/Mesh/Mesh.h"

namespace nsQV {

struct SShapeVertex {
  Vec3 pos;
  Vec3 normal;
  float u, v;
};

struct SShape {
  std::vector<SShapeVertex> vVertices;
  std::vector<uint16_t> vIndices;
};

// A cube of edge fSize, four vertices per face so that each face has its own normal.
inline SShape MakeCube(float fSize) {
  SShape shape;
  const float h = fSize * 0.5f;
  const Vec3 aNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : aNormals) {
    // Two axes across the face with a x b = n (b = n x a), so that the quad winds counter-clockwise
    // seen from outside.
    const Vec3 a = std::fabs(n.y) > 0.5f ? Vec3(n.y, 0, 0) : Vec3(-n.z, 0, n.x);
    const Vec3 b(n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x);
    const uint16_t nFirst = uint16_t(shape.vVertices.size());
    const float aCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : aCorners)
      shape.vVertices.push_back({(n + a * c[0] + b * c[1]) * h, n, (c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
    for (int k : {0, 1, 2, 0, 2, 3}) shape.vIndices.push_back(uint16_t(nFirst + k));
  }
  return shape;
}

// A square of edge fSize in the xy plane, facing +z.
inline SShape MakePlane(float fSize) {
  SShape shape;
  const float h = fSize * 0.5f;
  shape.vVertices = {{{-h, -h, 0}, {0, 0, 1}, 0, 0},
                     {{h, -h, 0}, {0, 0, 1}, 1, 0},
                     {{h, h, 0}, {0, 0, 1}, 1, 1},
                     {{-h, h, 0}, {0, 0, 1}, 0, 1}};
  shape.vIndices = {0, 1, 2, 0, 2, 3};
  return shape;
}

// A sphere of diameter fSize: 16 slices around y, 8 stacks from pole to pole.
inline SShape MakeSphere(float fSize) {
  SShape shape;
  const int nSlices = 16, nStacks = 8;
  const float r = fSize * 0.5f;
  const float kPi = 3.14159265f;
  for (int i = 0; i <= nStacks; ++i) {
    const float phi = kPi * float(i) / float(nStacks);
    for (int j = 0; j <= nSlices; ++j) {
      const float theta = 2.0f * kPi * float(j) / float(nSlices);
      const Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
      shape.vVertices.push_back({n * r, n, float(j) / float(nSlices), 1.0f - float(i) / float(nStacks)});
    }
  }
  for (int i = 0; i < nStacks; ++i) {
    for (int j = 0; j < nSlices; ++j) {
      const uint16_t a = uint16_t(i * (nSlices + 1) + j), b = uint16_t(a + nSlices + 1);
      for (uint16_t k : {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)}) shape.vIndices.push_back(k);
    }
  }
  return shape;
}

// The shape of that name ("cube", "sphere", "plane"); false for any other.
inline bool MakeShape(const std::string& strName, float fSize, SShape& shape) {
  if (strName == "cube") shape = MakeCube(fSize);
  else if (strName == "sphere") shape = MakeSphere(fSize);
  else if (strName == "plane") shape = MakePlane(fSize);
  else return false;
  return true;
}

// Fills mesh from the shape (main thread, with the render side running): its buffers, bounds and
// one submesh per material, null materials included.
inline bool FillShapeMesh(Mesh& mesh, const SShape& shape, const std::vector<QvMaterial*>& vMaterials) {
  InputLayout* pLayout = new InputLayout();
  pLayout->AddElement(DT_FLOAT, 3, DU_POSITION, 0);
  pLayout->AddElement(DT_FLOAT, 3, DU_NORMAL, 0);
  pLayout->AddElement(DT_FLOAT, 2, DU_TEXCOORD, 0);
  if (!mesh.ManualCreate(pLayout, PT_TRIANGLES, shape.vVertices.data(),
                         uint32_t(shape.vVertices.size() * sizeof(SShapeVertex)), shape.vIndices.data(),
                         uint32_t(shape.vIndices.size() * sizeof(uint16_t)), false)) {
    pLayout->Release();
    return false;
  }
  QvBounds bounds;
  bounds.BuildFromVertex(shape.vVertices.data(), int(shape.vVertices.size()), int(sizeof(SShapeVertex)));
  mesh.SetBounds(bounds);
  const uint32_t nTriangles = uint32_t(shape.vIndices.size() / 3);
  const uint32_t nParts = vMaterials.empty() ? 1 : uint32_t(vMaterials.size());
  for (uint32_t i = 0; i < nParts; ++i) {
    const uint32_t nFirst = nTriangles * i / nParts, nEnd = nTriangles * (i + 1) / nParts;
    mesh.AddSubMesh(vMaterials.empty() ? nullptr : vMaterials[i], uint32_t(shape.vVertices.size()), 0,
                    nEnd - nFirst, nFirst * 3);
  }
  return true;
}

}  // namespace nsQV
