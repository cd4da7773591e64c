// A frame of N static meshes over 4 materials: each mesh handed to the default view (culled,
// one command and batch per submesh, grouped by shader, drawn by the view's frame), against the
// same draws issued straight through the back end, already grouped, without a view. Both sides
// clear the drawable and end with glFinish, so the GPU's share counts the same. Beside them the
// culling of a mesh (its box through the world matrix, then the frustum) against a bare sphere
// test, and the translucent sort of 1,000 batches.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "Platform/Host/HeadlessGLView.h"
#include "tools/MeshShapes.h"
#include "bench/support/QvBenchPairs.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

constexpr int kMaterials = 4;

struct SScene {
  HeadlessGLView view;
  Mesh* apMeshes[kMaterials] = {};
  std::vector<QuatTransform> vPlaces;
  RenderView* pView = nullptr;
};

SScene& Scene() {
  static SScene* s_pScene = [] {
    SScene* p = new SScene;
    qvbench::CreateBenchView(p->view, 160, 120);
    const std::string strFolder = qvbench::MakeBenchFolder();
    std::filesystem::create_directories(strFolder + "Shaders/GLES");
    std::ofstream(strFolder + "Shaders/GLES/Bench.vsh")
        << "attribute vec3 Position; uniform mat4 WVPMat;\n"
           "void main() { gl_Position = WVPMat * vec4(Position, 1.0); }\n";
    std::ofstream(strFolder + "Shaders/GLES/Bench.fsh")
        << "precision mediump float; uniform vec3 EyePos;\n"
           "void main() { gl_FragColor = vec4(fract(EyePos), 1.0); }\n";
    QvFileSystem::SetResourcePath(strFolder.c_str());
    QvFileSystem::SetShaderPath("Shaders/GLES/");
    Renderer::CreateRenderer();
    DisplayMode mode;
    if (!Renderer::Init(mode)) std::exit(1);
    p->pView = Renderer::GetDefaultRenderView();
    for (int i = 0; i < kMaterials; ++i) {
      const std::string strMaterial = "M" + std::to_string(i) + ".mat";
      QvMaterial* pMaterial = new QvMaterial(strMaterial.c_str());
      pMaterial->m_fsFile = "Bench.fsh";
      pMaterial->m_vsFile = "Bench.vsh";
      pMaterial->m_dDepthStencil.DepthEnable = true;
      ResourceDatabase::SaveMaterial(pMaterial, strMaterial.c_str());
      pMaterial->Release();
      QvMaterial* pLoaded = ResourceDatabase::LoadMaterial(strMaterial.c_str());
      Mesh* pMesh = new Mesh();
      if (!pLoaded || !FillShapeMesh(*pMesh, MakeCube(0.02f), {pLoaded})) std::exit(1);
      p->apMeshes[i] = pMesh;
    }
    std::filesystem::remove_all(strFolder);
    Matrix4 matView, matProj, matViewProj;
    BuildViewMatrixRH(matView, Vec3(0, 0, 3), Vec3(0, 0, 0), Vec3(0, 1, 0));
    BuildPerspProjMatrixFovRH(matProj, 0.1f, 100.0f, 1.0f, 160.0f / 120.0f);
    Matrix4_Multiply(matProj, matView, matViewProj);
    p->pView->AttachCameraData(Vec3(0, 0, 3), matViewProj, matView, matProj);
    // The view's matrices are the frame globals of the direct draws as well.
    g_matWiewProj = matViewProj;
    srand(7);
    for (int i = 0; i < 10000; ++i) {
      const Vec3 t(float(rand() % 1000) * 0.0016f - 0.8f, float(rand() % 1000) * 0.0012f - 0.6f,
                   float(rand() % 1000) * 0.002f - 1.0f);
      p->vPlaces.emplace_back(t, Quat::IDENTITY, Vec3(1, 1, 1));
    }
    return p;
  }();
  return *s_pScene;
}

void BM_RenderViewFrame(benchmark::State& state) {
  SScene& s = Scene();
  const int n = int(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) s.pView->DrawMesh(s.apMeshes[i % kMaterials], s.vPlaces[size_t(i)]);
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RenderViewFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor: the drawable cleared, then per material its shader applied once, each of its
// meshes placed and drawn through RI_DrawBatch, the shader cancelled.
void BM_DirectBackEndFrame(benchmark::State& state) {
  SScene& s = Scene();
  const int n = int(state.range(0));
  SDrawCall aCalls[kMaterials];
  Shader* apShaders[kMaterials];
  for (int m = 0; m < kMaterials; ++m) {
    const Mesh& mesh = *s.apMeshes[m];
    const SubMesh& sub = *s.apMeshes[m]->GetSubMesh(0);
    aCalls[m].nVertexBuffer = mesh.GetVBO()->m_nHandle;
    aCalls[m].nIndexBuffer = mesh.GetIBO()->m_nHandle;
    aCalls[m].nInputLayout = mesh.GetInputLayout()->GetHandle();
    aCalls[m].numIndices = sub.m_numIndices;
    aCalls[m].numPrimitive = sub.m_numPrimitive;
    apShaders[m] = sub.m_pMaterial->GetShader();
  }
  for (auto _ : state) {
    RI_SetViewPort(0, 0, 160, 120);
    RI_Clear(CF_COLOR | CF_DEPTH);
    for (int m = 0; m < kMaterials; ++m) {
      apShaders[m]->ApplyNoBatchParameters();
      for (int i = m; i < n; i += kMaterials) {
        g_matWorld = s.vPlaces[size_t(i)].ToMatrix4();
        apShaders[m]->CommitBatchParameters();
        RI_DrawBatch(aCalls[m]);
      }
      apShaders[m]->Cancel();
    }
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DirectBackEndFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What DrawMesh does before it builds a command: the world box of the mesh, then the frustum.
void BM_CullMeshBounds(benchmark::State& state) {
  SScene& s = Scene();
  const QvBounds& bounds = s.apMeshes[0]->GetBounds();
  const Frustum& frustum = s.pView->GetFrustum();
  size_t i = 0;
  for (auto _ : state) {
    const QuatTransform& tm = s.vPlaces[i++ % s.vPlaces.size()];
    benchmark::DoNotOptimize(bounds.Update(tm.ToMatrix4()).FrustumCull(frustum));
  }
}
BENCHMARK(BM_CullMeshBounds);

// The floor: the placed centre against the six planes with the local radius.
void BM_CullBareSphere(benchmark::State& state) {
  SScene& s = Scene();
  const float fRadius = s.apMeshes[0]->GetBounds().GetRadius();
  const Frustum& frustum = s.pView->GetFrustum();
  size_t i = 0;
  for (auto _ : state) {
    const Vec3& c = s.vPlaces[i++ % s.vPlaces.size()].trans;
    bool bOut = false;
    for (int p = 0; p < Frustum::PLANE_COUNT; ++p) bOut |= frustum.GetPlane(p).Distance(c) < -fRadius;
    benchmark::DoNotOptimize(bOut);
  }
}
BENCHMARK(BM_CullBareSphere);

// The translucent pass's sort: 1,000 batches by their key, the comparator the view uses.
void BM_SortTranslucent(benchmark::State& state) {
  std::vector<TranslucentDrawBatch> vSource(1000);
  srand(11);
  for (TranslucentDrawBatch& item : vSource) item.fDistFromCamera = float(rand() % 100000) * 0.01f;
  std::vector<TranslucentDrawBatch> vItems;
  for (auto _ : state) {
    vItems = vSource;
    std::sort(vItems.begin(), vItems.end(), [](const TranslucentDrawBatch& a, const TranslucentDrawBatch& b) {
      return a.fDistFromCamera < b.fDistFromCamera;
    });
    benchmark::DoNotOptimize(vItems.data());
  }
}
BENCHMARK(BM_SortTranslucent)->Unit(benchmark::kMicrosecond);

// The floor of the sort: the same copy without sorting.
void BM_CopyTranslucent(benchmark::State& state) {
  std::vector<TranslucentDrawBatch> vSource(1000);
  std::vector<TranslucentDrawBatch> vItems;
  for (auto _ : state) {
    vItems = vSource;
    benchmark::DoNotOptimize(vItems.data());
  }
}
BENCHMARK(BM_CopyTranslucent)->Unit(benchmark::kMicrosecond);

QV_BENCH_PAIR(BM_RenderViewFrame, BM_DirectBackEndFrame);
QV_BENCH_PAIR(BM_CullMeshBounds, BM_CullBareSphere);
QV_BENCH_PAIR(BM_SortTranslucent, BM_CopyTranslucent);

}  // namespace
