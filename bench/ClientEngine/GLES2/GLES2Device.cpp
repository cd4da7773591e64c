// 10,000 draws of a one-pixel batch through the back end, with its binding caches, against the
// GL calls an application makes for the same draws directly (the physical limit), and against
// a loop that re-specifies every binding and attribute pointer per draw. Each run ends with
// glFinish, so the GPU's share is counted the same on every side. Also: a 76-bone palette upload
// through the back end's staging against one direct glUniformMatrix4fv.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "Platform/Host/HeadlessGLView.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

constexpr int kDraws = 10000;

// 36-byte vertices: position, texture coordinate and colour, as a mesh has.
struct SVertex {
  float aPosition[3];
  float aUV[2];
  float aColor[4];
};

struct SScene {
  HeadlessGLView view;
  DisplayMode mode;
  unsigned nProgram = 0;
  int nBonesLocation = -1;
  SDrawCall aCalls[2];
};

SScene& Scene() {
  static SScene* s_pScene = [] {
    SScene* p = new SScene;
    qvbench::CreateBenchView(p->view, 64, 64);
    if (!RI_Init(p->mode)) std::exit(1);
    SProgramReflection reflection;
    p->nProgram = BuildShader(
        "attribute vec3 Position; attribute vec2 UV; attribute vec4 Color; varying vec4 vColor;\n"
        "uniform mat4 BoneMatrices[76];\n"
        "void main() { vColor = Color + vec4(UV, 0.0, 0.0);\n"
        "  gl_Position = BoneMatrices[int(Position.z)] * vec4(Position, 1.0); }\n",
        "precision mediump float; varying vec4 vColor; void main() { gl_FragColor = vColor; }\n",
        reflection);
    p->nBonesLocation = glGetUniformLocation(p->nProgram, "BoneMatrices");
    // A triangle over the centre of pixel (0, 0) of the 64 x 64 view, and one of pixel (1, 0).
    for (int i = 0; i < 2; ++i) {
      float x = -1.0f + (2.0f * i + 0.5f) / 64.0f, y = -1.0f + 0.5f / 64.0f, d = 0.75f / 64.0f;
      const SVertex v[3] = {{{x - d, y - d, 0}, {0, 0}, {1, 0, 0, 1}},
                            {{x + d, y - d, 0}, {1, 0}, {1, 0, 0, 1}},
                            {{x, y + d, 0}, {0, 1}, {1, 0, 0, 1}}};
      VertexElement aElements[3] = {VertexElement(DT_FLOAT, 3, DU_POSITION, 0),
                                    VertexElement(DT_FLOAT, 2, DU_TEXCOORD, 0),
                                    VertexElement(DT_FLOAT, 4, DU_COLOR, 0)};
      aElements[1].m_Offset = 12;
      aElements[2].m_Offset = 20;
      SDrawCall& call = p->aCalls[i];
      call.nVertexBuffer = RI_CreateVertexBuffer(v, sizeof(v), false);
      call.nInputLayout = RI_CreateInputLayout(aElements, 3);
      call.numPrimitive = 1;
    }
    std::vector<float> vIdentity(76 * 16, 0.0f);
    for (int m = 0; m < 76; ++m)
      for (int d = 0; d < 4; ++d) vIdentity[m * 16 + d * 5] = 1.0f;
    RI_SetShaderObject(p->nProgram);
    RI_SetShaderParameter(GL_FLOAT_MAT4, p->nBonesLocation, true, 76 * 64,
                          reinterpret_cast<const unsigned char*>(vIdentity.data()));
    return p;
  }();
  return *s_pScene;
}

// Direct GL: what the back end's caches leave to do is exactly this state, set up once.
void PointAttributes(unsigned nBuffer) {
  glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
  glEnableVertexAttribArray(DU_POSITION);
  glEnableVertexAttribArray(DU_TEXCOORD);
  glEnableVertexAttribArray(DU_COLOR);
  glVertexAttribPointer(DU_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(SVertex), (void*)0);
  glVertexAttribPointer(DU_TEXCOORD, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), (void*)12);
  glVertexAttribPointer(DU_COLOR, 4, GL_FLOAT, GL_TRUE, sizeof(SVertex), (void*)20);
}

void Finish(benchmark::State& state) {
  glFinish();
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_BackEnd_SameBatch(benchmark::State& state) {
  SScene& s = Scene();
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      RI_SetShaderObject(s.nProgram);
      RI_DrawBatch(s.aCalls[0]);
    }
    glFinish();
  }
  Finish(state);
}
BENCHMARK(BM_BackEnd_SameBatch)->Unit(benchmark::kMillisecond);

void BM_DirectGL_SameBatch(benchmark::State& state) {
  SScene& s = Scene();
  RI_Init(s.mode);  // the direct calls below move GL state behind the back end's caches
  glUseProgram(s.nProgram);
  PointAttributes(s.aCalls[0].nVertexBuffer);
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
  }
  RI_Init(s.mode);
  Finish(state);
}
BENCHMARK(BM_DirectGL_SameBatch)->Unit(benchmark::kMillisecond);

void BM_UncachedGL_SameBatch(benchmark::State& state) {
  SScene& s = Scene();
  RI_Init(s.mode);
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      glUseProgram(s.nProgram);
      PointAttributes(s.aCalls[0].nVertexBuffer);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glFinish();
  }
  RI_Init(s.mode);
  Finish(state);
}
BENCHMARK(BM_UncachedGL_SameBatch)->Unit(benchmark::kMillisecond);

// Two batches in turn: every draw changes the vertex buffer, so the pointers must follow.
void BM_BackEnd_AlternatingBatches(benchmark::State& state) {
  SScene& s = Scene();
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      RI_SetShaderObject(s.nProgram);
      RI_DrawBatch(s.aCalls[i & 1]);
    }
    glFinish();
  }
  Finish(state);
}
BENCHMARK(BM_BackEnd_AlternatingBatches)->Unit(benchmark::kMillisecond);

void BM_DirectGL_AlternatingBatches(benchmark::State& state) {
  SScene& s = Scene();
  RI_Init(s.mode);
  glUseProgram(s.nProgram);
  glEnableVertexAttribArray(DU_POSITION);
  glEnableVertexAttribArray(DU_TEXCOORD);
  glEnableVertexAttribArray(DU_COLOR);
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      glBindBuffer(GL_ARRAY_BUFFER, s.aCalls[i & 1].nVertexBuffer);
      glVertexAttribPointer(DU_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(SVertex), (void*)0);
      glVertexAttribPointer(DU_TEXCOORD, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), (void*)12);
      glVertexAttribPointer(DU_COLOR, 4, GL_FLOAT, GL_TRUE, sizeof(SVertex), (void*)20);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glFinish();
  }
  RI_Init(s.mode);
  Finish(state);
}
BENCHMARK(BM_DirectGL_AlternatingBatches)->Unit(benchmark::kMillisecond);

void BM_BackEnd_BonePalette(benchmark::State& state) {
  SScene& s = Scene();
  std::vector<float> vBones(76 * 16, 0.5f);
  RI_SetShaderObject(s.nProgram);
  for (auto _ : state) {
    RI_SetShaderParameter(GL_FLOAT_MAT4, s.nBonesLocation, true, 76 * 64,
                          reinterpret_cast<const unsigned char*>(vBones.data()));
  }
  state.SetBytesProcessed(state.iterations() * 76 * 64);
}
BENCHMARK(BM_BackEnd_BonePalette);

void BM_DirectGL_BonePalette(benchmark::State& state) {
  SScene& s = Scene();
  std::vector<float> vBones(76 * 16, 0.5f);
  RI_SetShaderObject(s.nProgram);
  for (auto _ : state) glUniformMatrix4fv(s.nBonesLocation, 76, GL_FALSE, vBones.data());
  state.SetBytesProcessed(state.iterations() * 76 * 64);
}
BENCHMARK(BM_DirectGL_BonePalette);

}  // namespace

QV_BENCH_PAIR(BM_BackEnd_SameBatch, BM_DirectGL_SameBatch);
QV_BENCH_PAIR(BM_BackEnd_SameBatch, BM_UncachedGL_SameBatch);
QV_BENCH_PAIR(BM_BackEnd_AlternatingBatches, BM_DirectGL_AlternatingBatches);
QV_BENCH_PAIR(BM_BackEnd_BonePalette, BM_DirectGL_BonePalette);
