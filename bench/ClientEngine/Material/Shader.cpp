// 10,000 draws of a one-pixel triangle with a material's shader: Apply (program, sampler,
// environment and batch parameters, texture), one vec4 set by index, the draw and Cancel,
// against the direct GL calls that do the same work: program, texture, uniform and draw. Each
// run ends with glFinish, so the GPU's share is counted the same on both sides.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "Core/IO/QvFileSystem.h"
#include "Platform/Host/HeadlessGLView.h"
#include "bench/support/QvBenchPairs.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

constexpr int kDraws = 10000;

struct SScene {
  HeadlessGLView view;
  DisplayMode mode;
  std::string strFolder;  // the shader sources, until the program is built
  QvMaterial* pMaterial = nullptr;
  SDrawCall call;
  GLint nTintLocation = -1;
  int nTintIndex = -1;
};

SScene& Scene() {
  static SScene* s_pScene = [] {
    SScene* p = new SScene;
    qvbench::CreateBenchView(p->view, 64, 64);
    if (!RI_Init(p->mode)) std::exit(1);
    p->strFolder = qvbench::MakeBenchFolder();
    std::ofstream(p->strFolder + "Bench.vsh")
        << "attribute vec3 Position; attribute vec2 UV; varying vec2 vUV; uniform mat4 World;\n"
           "void main() { vUV = UV; gl_Position = World * vec4(Position, 1.0); }\n";
    std::ofstream(p->strFolder + "Bench.fsh")
        << "precision mediump float; uniform sampler2D DiffuseMap; uniform vec4 Tint; varying vec2 vUV;\n"
           "void main() { gl_FragColor = texture2D(DiffuseMap, vUV) * Tint; }\n";
    QvFileSystem::SetResourcePath(p->strFolder.c_str());
    Texture2D* pTexture = ResourceDatabase::CreateTexture("White", 4, 4, DEFMT_A8R8G8B8, 0, TT_2D, false);
    pTexture->InitRenderResource();
    p->pMaterial = new QvMaterial("Bench");
    p->pMaterial->m_fsFile = "Bench.fsh";
    p->pMaterial->m_vsFile = "Bench.vsh";
    p->pMaterial->AddTextureParam("DiffuseMap", "White");
    if (!p->pMaterial->Compile()) std::exit(1);
    // The program is built: its sources are no longer needed.
    std::filesystem::remove_all(p->strFolder);
    QvFileSystem::SetResourcePath("");
    Shader* pShader = p->pMaterial->GetShader();
    p->nTintIndex = pShader->GetPSParameterIndex("Tint");
    p->nTintLocation = glGetUniformLocation(pShader->GetShaderReource()->m_shaderObj, "Tint");
    const float v[] = {-0.99f, -0.99f, 0, 0, 0, -0.95f, -0.99f, 0, 1, 0, -0.97f, -0.95f, 0, 0, 1};
    VertexElement aElements[2] = {VertexElement(DT_FLOAT, 3, DU_POSITION, 0),
                                  VertexElement(DT_FLOAT, 2, DU_TEXCOORD, 0)};
    aElements[1].m_Offset = 12;
    p->call.nVertexBuffer = RI_CreateVertexBuffer(v, sizeof(v), false);
    p->call.nInputLayout = RI_CreateInputLayout(aElements, 2);
    p->call.numPrimitive = 1;
    return p;
  }();
  return *s_pScene;
}

const float kTint[4] = {1.0f, 0.5f, 0.25f, 1.0f};

void BM_MaterialApply(benchmark::State& state) {
  SScene& s = Scene();
  Shader* pShader = s.pMaterial->GetShader();
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      pShader->Apply();
      pShader->SetPSParameter(s.nTintIndex, kTint, sizeof kTint);
      RI_DrawBatch(s.call);
      pShader->Cancel();
    }
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MaterialApply)->Unit(benchmark::kMillisecond);

void BM_DirectGLBaseline(benchmark::State& state) {
  SScene& s = Scene();
  const unsigned nProgram = s.pMaterial->GetShader()->GetShaderReource()->m_shaderObj;
  const unsigned nTexture = ResourceDatabase::GetTexture("White")->GetHandle();
  const GLint nWorld = glGetUniformLocation(nProgram, "World");
  const float aIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  RI_DrawBatch(s.call);  // points the attributes once, as the back end leaves them
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      glUseProgram(nProgram);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, nTexture);
      glUniformMatrix4fv(nWorld, 1, GL_FALSE, aIdentity);
      glUniform4fv(s.nTintLocation, 1, kTint);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glFinish();
  }
  RI_Init(s.mode);  // the calls above moved GL state behind the back end's caches
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DirectGLBaseline)->Unit(benchmark::kMillisecond);

QV_BENCH_PAIR(BM_MaterialApply, BM_DirectGLBaseline);

}  // namespace
