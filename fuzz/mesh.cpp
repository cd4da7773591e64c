// Mesh and mesh-group files through the mesh reader, with a small GL context as the render side,
// as the engine loads them. Any input either fails to read or gives a mesh whose every submesh
// draws inside its buffers (each index names a vertex the buffer holds whole) and whose
// encoding reads again into a mesh writing the same bytes. Released, a mesh leaves no device
// resource waiting for its release.
//
// Input: a selector byte (even: mesh, odd: mesh group), then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ClientEngine/Mesh/Mesh.h"
#include "Core/Base/QvThread.h"
#include "Platform/Host/HeadlessGLView.h"
#include "fuzz/FuzzSupport.h"
#include "tools/MeshShapes.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

HeadlessGLView* s_pView = nullptr;

void StartRenderSide() {
  if (s_pView) return;
  s_pView = new HeadlessGLView();
  QV_ASSERT(s_pView->Create(1, 1));
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
}

void ReleaseAll(Mesh* pMesh) {
  pMesh->Release();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QV_ASSERT(!QvDeviceResource::HasPendingReleaseResource());
}

Bytes Saved(Mesh& mesh, bool bGroup) {
  Bytes file = qvfuzz::Write([&](QvBinWriter& writer) { QV_ASSERT(mesh.Serialize(writer)); });
  file.insert(file.begin(), uint8_t(bGroup));
  return file;
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    StartRenderSide();
    std::vector<Bytes> seeds;
    for (const char* szShape : {"plane", "cube"}) {
      SShape shape;
      QV_ASSERT(MakeShape(szShape, 1.0f, shape));
      Mesh* pMesh = new Mesh();
      QV_ASSERT(FillShapeMesh(*pMesh, shape, {nullptr, nullptr}));
      seeds.push_back(Saved(*pMesh, false));
      MeshGroup* pGroup = new MeshGroup();
      QV_ASSERT(FillShapeMesh(*pGroup, shape, {}));
      pGroup->AddMesh(pMesh);
      seeds.push_back(Saved(*pGroup, true));
      ReleaseAll(pGroup);
      ReleaseAll(pMesh);
    }
    return seeds;
  }();
  return s_seeds;
}

// What a draw of each submesh reads lies inside the buffers, checked from the bytes alone.
void CheckDrawable(Mesh& mesh) {
  const InputLayout* pLayout = mesh.GetInputLayout();
  QV_ASSERT(pLayout && mesh.GetVBO());
  uint32_t nEnd = 0, nStep = 0;
  for (uint32_t i = 0; i < pLayout->GetElementCount(); ++i) {
    const VertexElement& element = pLayout->GetElements()[i];
    nEnd = std::max<uint32_t>(nEnd, element.m_Offset + element.m_Size);
    nStep += element.m_Size;
  }
  const uint32_t nVertexBytes = mesh.GetVBO()->m_Data.GetSize();
  const uint64_t nVertices = nStep && nVertexBytes >= nEnd ? (nVertexBytes - nEnd) / nStep + 1 : 0;
  QvIBO* pIBO = mesh.GetIBO();
  for (SubMesh& sub : mesh.GetSubMeshes()) {
    if (pIBO) {
      QV_ASSERT(uint64_t(sub.m_nIndexOffset) + sub.m_numIndices <= pIBO->m_Data.GetSize() / 2);
      for (uint32_t k = 0; k < sub.m_numIndices; ++k) {
        uint16_t nIndex;
        std::memcpy(&nIndex, pIBO->m_Data.GetData(2 * (sub.m_nIndexOffset + k)), 2);
        QV_ASSERT(nIndex < nVertices);
      }
    } else if (sub.m_numPrimitive != 0) {
      QV_ASSERT(nVertices > 0);
    }
  }
  for (uint32_t i = 0, n = mesh.GetVertexCount(); i < n; ++i) mesh.GetPos(uint16_t(i));
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, StartRenderSide)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool bGroup = data[0] & 1;
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data + 1, size - 1);
  QvBinReader reader(&stream);
  Mesh* pMesh = bGroup ? new MeshGroup() : new Mesh();
  if (pMesh->Serialize(reader)) {
    CheckDrawable(*pMesh);
    if (bGroup)
      for (Mesh* pChild : static_cast<MeshGroup*>(pMesh)->GetMeshes()) CheckDrawable(*pChild);
    Mesh* pReread = bGroup ? new MeshGroup() : new Mesh();
    qvfuzz::CheckReencoding(*pMesh, *pReread);
    ReleaseAll(pReread);
  }
  ReleaseAll(pMesh);
  return 0;
}
