// Reading a mesh file of 10,000 vertices (32 bytes each, no indices) into a mesh, GPU buffer
// included, against a plain copy of its vertex bytes, and against that copy plus the raw
// glBufferData upload the mesh's buffer makes.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core/Base/QvThread.h"
#include "Core/IO/QvSerializer.h"
#include "Platform/Host/HeadlessGLView.h"
#include "tools/MeshShapes.h"
#include "bench/support/QvBenchPairs.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

// Builds one mesh in memory, writes it to a byte buffer, then times reading it back against two
// hand-written floors. Scene makes the GL view, the vertices and the file bytes on first use, and
// the three benchmarks share them unchanged. The read takes the file bytes and the other two take
// the vertices, so all of them report their speed over the same 320,000 vertex bytes.
constexpr int kVertices = 10000;

struct SScene {
  HeadlessGLView view;
  QvAlignedBuffer file;  // the mesh file's bytes
  std::vector<SShapeVertex> vVertices;
};

// Built on the first call and kept until the process ends, as the pointer is never deleted. The
// plain copy makes no GL call of its own but still comes here for its vertices.
SScene& Scene() {
  static SScene* s_pScene = [] {
    SScene* p = new SScene;
    qvbench::CreateBenchView(p->view, 16, 16);
    for (int i = 0; i < kVertices; ++i) p->vVertices.push_back({Vec3(float(i), 0, 0), Vec3(0, 0, 1), 0, 0});
    InputLayout* pLayout = new InputLayout();
    // The elements must follow the order of SShapeVertex: 3 + 3 + 2 floats make its 32 bytes.
    pLayout->AddElement(DT_FLOAT, 3, DU_POSITION, 0);
    pLayout->AddElement(DT_FLOAT, 3, DU_NORMAL, 0);
    pLayout->AddElement(DT_FLOAT, 2, DU_TEXCOORD, 0);
    Mesh* pMesh = new Mesh();
    pMesh->ManualCreate(pLayout, PT_POINTS, p->vVertices.data(), uint32_t(kVertices * sizeof(SShapeVertex)),
                        nullptr, 0, false);
    pMesh->AddSubMesh(nullptr, kVertices, 0, kVertices, 0);
    QvBinWriter writer(&p->file);
    if (!pMesh->Serialize(writer)) std::exit(1);
    pMesh->Release();
    return p;
  }();
  return *s_pScene;
}

// Called inside the timed loop after the mesh's Release, so this clean-up counts towards the
// read's figure.
void Collect() {
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
}

void BM_ReadMesh(benchmark::State& state) {
  SScene& s = Scene();
  for (auto _ : state) {
    QvBinReader reader(&s.file);
    Mesh* pMesh = new Mesh();
    if (!pMesh->Serialize(reader)) state.SkipWithError("the mesh did not read");
    benchmark::DoNotOptimize(pMesh->GetVBO());
    pMesh->Release();
    Collect();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kVertices * sizeof(SShapeVertex)));
}
BENCHMARK(BM_ReadMesh)->Unit(benchmark::kMicrosecond);

void BM_CopyVertexBytes(benchmark::State& state) {
  SScene& s = Scene();
  const size_t nBytes = kVertices * sizeof(SShapeVertex);
  for (auto _ : state) {
    void* pCopy = std::malloc(nBytes);
    std::memcpy(pCopy, s.vVertices.data(), nBytes);
    // Nothing reads the copy, so without this the compiler could drop it.
    benchmark::DoNotOptimize(pCopy);
    std::free(pCopy);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(nBytes));
}
BENCHMARK(BM_CopyVertexBytes)->Unit(benchmark::kMicrosecond);

void BM_CopyAndUploadVertexBytes(benchmark::State& state) {
  SScene& s = Scene();
  const size_t nBytes = kVertices * sizeof(SShapeVertex);
  for (auto _ : state) {
    void* pCopy = std::malloc(nBytes);
    std::memcpy(pCopy, s.vVertices.data(), nBytes);
    // A new buffer in each pass, so its creation and deletion are timed along with the upload.
    GLuint nBuffer = 0;
    glGenBuffers(1, &nBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(nBytes), pCopy, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &nBuffer);
    std::free(pCopy);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(nBytes));
}
BENCHMARK(BM_CopyAndUploadVertexBytes)->Unit(benchmark::kMicrosecond);

QV_BENCH_PAIR(BM_ReadMesh, BM_CopyAndUploadVertexBytes);
QV_BENCH_PAIR(BM_ReadMesh, BM_CopyVertexBytes);

}  // namespace
