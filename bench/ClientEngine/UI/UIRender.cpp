// A frame of user interface: 500 elements below the root laid out, hit-tested (a press offered
// at the pointer and the deepest element under it picked) and drawn through the renderer, against
// the same quads drawn directly: uploaded into a vertex buffer and drawn run by run with the same
// shader sources and textures in plain GL. Of the 500, the 256 the frame's buffer holds are
// textured in two textures; the rest are textureless hit areas. Each frame ends with glFinish,
// so the GPU's share is counted.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIInput.h"
#include "ClientEngine/UI/UIRender.h"
#include "Core/App/QvInput.h"
#include "Core/IO/QvFileSystem.h"
#include "Platform/Host/HeadlessGLView.h"
#include "bench/support/QvBenchPairs.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

// The count includes the screen element, which leaves 499 cells, numbered from 1.
constexpr int kElements = 500;
constexpr int kDrawn = 256;
constexpr int kWidth = 480;
constexpr int kHeight = 320;

std::string ShaderSource(const char* szName) {
  // What stands before the last "/bench/" in this file's own path is taken as the root of the
  // source tree, so the shaders are read from the samples there.
  const std::string strFile = __FILE__;
  std::ifstream in(strFile.substr(0, strFile.rfind("/bench/")) + "/samples/RunGame/Shaders/GLES/" + szName);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Cell i of a 25 x 20 grid of 19 x 16 pixels, in UI units (y up from the top-left corner).
void CellCorners(int i, Vec2& lo, Vec2& hi) {
  // Cell 27 is column 2, row 1, so x = 38 and y = 16, giving lo (38, -31) and hi (56, -16). Each
  // cell is 18 x 15, which leaves a gap of one unit to the next.
  const float x = float(i % 25) * 19.0f, y = float(i / 25) * 16.0f;
  lo = Vec2(x, -y - 15.0f);
  hi = Vec2(x + 18.0f, -y);
}

struct SScene {
  HeadlessGLView view;
  QvUIElement* pScreen = nullptr;
  TextureBase* aTextures[2] = {nullptr, nullptr};
};

SScene& Scene() {
  // The scene is made once and never destroyed, so its GL view outlives both benchmarks.
  static SScene* s_pScene = [] {
    SScene* p = new SScene;
    qvbench::CreateBenchView(p->view, kWidth, kHeight);
    const std::string strFolder = qvbench::MakeBenchFolder();
    std::filesystem::create_directories(strFolder + "Shaders/GLES");
    // The shader files must be in the folder, and the paths set, before Renderer::Init; a missing
    // g_pUIShader after it ends the process.
    for (const char* szName : {"UI.fsh", "UI.vsh"}) std::ofstream(strFolder + "Shaders/GLES/" + szName) << ShaderSource(szName);
    QvFileSystem::SetResourcePath(strFolder.c_str());
    QvFileSystem::SetShaderPath("Shaders/GLES/");
    Renderer::CreateRenderer();
    DisplayMode mode;
    mode.nWidth = kWidth;
    mode.nHeight = kHeight;
    if (!Renderer::Init(mode) || !g_pUIShader) std::exit(1);
    std::filesystem::remove_all(strFolder);

    for (int t = 0; t < 2; ++t) {
      p->aTextures[t] = ResourceDatabase::CreateTexture(t ? "B" : "A", 1, 1, DEFMT_A8R8G8B8, 0, TT_2D, false);
      p->aTextures[t]->InitRenderResource();
    }
    p->pScreen = new QvUIElement();
    // y grows upwards from the top edge, so the screen reaches from -320 to 0 and encloses the
    // cells, whose y values are negative too.
    p->pScreen->SetVertexPos(Vec2(0, -float(kHeight)), Vec2(float(kWidth), 0));
    GetUIRoot()->Attach(p->pScreen);
    for (int i = 1; i < kElements; ++i) {
      QvUIElement* pCell = new QvUIElement();
      pCell->SetType(EUI_Button);
      Vec2 lo, hi;
      CellCorners(i, lo, hi);
      pCell->SetVertexPos(lo, hi);
      // Cells 1 to 256 get a look and a texture. The other 243 get neither and take part only in
      // layout and hit-testing.
      if (i <= kDrawn) {
        SUIPrimitive look;
        // Bit 0 of the corner number gives u and bit 1 gives v, so the corners run (0,0), (1,0),
        // (0,1), (1,1).
        for (int k = 0; k < 4; ++k) look.AddVertex(k, SUIVertex{Vec2(float(k & 1), float(k >> 1)), 0xFFFFFFFFu});
        pCell->AddPrimitive(look);
        // Odd and even cells take different textures, so cells attached one after the other never
        // share one.
        pCell->AttachTexture(p->aTextures[i & 1]);
      }
      p->pScreen->Attach(pCell);
    }
    return p;
  }();
  return *s_pScene;
}

void BM_UIFrame(benchmark::State& state) {
  Scene();
  MousePos = Vec2(200, 150);
  for (auto _ : state) {
    // The event and the pick run before the frame is issued, and both results are consumed so the
    // calls stay in the measurement.
    benchmark::DoNotOptimize(SendUIEvent(UIMouseLeftPress));
    benchmark::DoNotOptimize(GetFirstReponseUI());
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
    // WaitRenderComplete comes first so that the frame has been handed to GL; glFinish then waits
    // for GL to complete it.
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_UIFrame)->Unit(benchmark::kMicrosecond);

GLuint Compile(GLenum eType, const std::string& strSource) {
  const GLuint n = glCreateShader(eType);
  const char* sz = strSource.c_str();
  // The null length array means the source is read up to its terminating zero. GL copies the text,
  // so strSource may go after the call.
  glShaderSource(n, 1, &sz, nullptr);
  glCompileShader(n);
  return n;
}

// The drawn quads, written once, uploaded and drawn every frame as two runs of one texture each.
void BM_DirectQuadsBaseline(benchmark::State& state) {
  // Called for its GL view, which the plain GL calls below need as a current context.
  Scene();
  // Cells are sorted by parity, matching the texture choice in Scene, into two runs of 128 quads
  // or 512 vertices.
  std::vector<SScreenVertex> vRuns[2];
  for (int i = 1; i <= kDrawn; ++i) {
    Vec2 lo, hi;
    CellCorners(i, lo, hi);
    // The corners go top left, top right, bottom left, bottom right, so the bits of k give
    // matching texture coordinates.
    const float aX[4] = {lo.x, hi.x, lo.x, hi.x}, aY[4] = {hi.y, hi.y, lo.y, lo.y};
    for (int k = 0; k < 4; ++k)
      vRuns[i & 1].push_back({aX[k], aY[k], float(k & 1), float(k >> 1), 0xFFFFFFFFu});
  }
  const GLuint nProgram = glCreateProgram();
  glAttachShader(nProgram, Compile(GL_VERTEX_SHADER, ShaderSource("UI.vsh")));
  glAttachShader(nProgram, Compile(GL_FRAGMENT_SHADER, ShaderSource("UI.fsh")));
  // Locations bound here take effect only at the next link, so these calls must precede
  // glLinkProgram. The vertex pointers below rely on the numbers 0, 1 and 2.
  glBindAttribLocation(nProgram, 0, "Position");
  glBindAttribLocation(nProgram, 1, "UV");
  glBindAttribLocation(nProgram, 2, "Color");
  glLinkProgram(nProgram);
  GLuint aTextures[2];
  glGenTextures(2, aTextures);
  const uint32_t nWhite = 0xFFFFFFFFu;
  for (GLuint nTexture : aTextures) {
    glBindTexture(GL_TEXTURE_2D, nTexture);
    // A 1 x 1 image is its own full mipmap chain, so the texture is complete under GL's default
    // minifying filter with no parameters set.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &nWhite);
  }
  std::vector<uint16_t> vIndices(6 * kDrawn);
  // 256 quads use 1,024 vertices, well within 16-bit indices.
  FillQuadIndices(vIndices.data(), kDrawn);
  GLuint aBuffers[2];
  glGenBuffers(2, aBuffers);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, aBuffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(vIndices.size() * 2), vIndices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, aBuffers[0]);
  // Only reserves the storage; the vertices are written anew in every frame, as that upload is
  // part of the cost compared.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kDrawn * kQuadBytes), nullptr, GL_DYNAMIC_DRAW);
  glUseProgram(nProgram);
  // Uniforms are set on the program in use, so glUseProgram has to come before.
  glUniform4f(glGetUniformLocation(nProgram, "UIResolution"), float(kWidth), float(kHeight), 1.0f / kWidth,
              1.0f / kHeight);
  glUniform1i(glGetUniformLocation(nProgram, "UISampler"), 0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SScreenVertex), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SScreenVertex), reinterpret_cast<void*>(8));
  // A vertex is two floats of position, two of UV at byte 8, and four colour bytes at byte 16.
  // GL_TRUE scales the colour bytes from 0..255 to 0..1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SScreenVertex), reinterpret_cast<void*>(16));
  for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLintptr nOffset = 0;
    GLsizei nFirstQuad = 0;
    for (int r = 0; r < 2; ++r) {
      const GLsizeiptr nBytes = GLsizeiptr(vRuns[r].size() * sizeof(SScreenVertex));
      glBufferSubData(GL_ARRAY_BUFFER, nOffset, nBytes, vRuns[r].data());
      // The runs lie one behind the other in the buffer, so the second starts where the first
      // ends.
      nOffset += nBytes;
    }
    for (int r = 0; r < 2; ++r) {
      const GLsizei nQuads = GLsizei(vRuns[r].size() / 4);
      glBindTexture(GL_TEXTURE_2D, aTextures[r]);
      // A quad has 6 indices of 2 bytes, hence 12 bytes each: the second run starts at quad 128,
      // byte 1,536 of the index buffer.
      glDrawElements(GL_TRIANGLES, 6 * nQuads, GL_UNSIGNED_SHORT, reinterpret_cast<void*>(size_t(nFirstQuad) * 12));
      nFirstQuad += nQuads;
    }
    glFinish();
  }
  // The context is shared with the renderer, so the blending, attribute arrays and bindings set
  // here are undone before leaving.
  glDisable(GL_BLEND);
  for (GLuint a = 0; a < 3; ++a) glDisableVertexAttribArray(a);
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteBuffers(2, aBuffers);
  glDeleteTextures(2, aTextures);
  glDeleteProgram(nProgram);
  // Counts all 500 elements although 256 quads are drawn, so that an item means the same share of
  // a frame as in BM_UIFrame.
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_DirectQuadsBaseline)->Unit(benchmark::kMicrosecond);

QV_BENCH_PAIR(BM_UIFrame, BM_DirectQuadsBaseline);

}  // namespace
