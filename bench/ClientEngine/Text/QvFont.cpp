// A frame of text: 1,000 strings of 32 characters queued, laid out, uploaded and drawn over the
// default view through the renderer, with its glyphs already in the cache, against the physical
// floor of rasterising them (FreeType rendering the same 32,000 glyphs into bitmaps) and against
// a plain loop that copies the same 32,000 cached quads into a vertex block. Each frame ends
// with glFinish, so the GPU's share is counted.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Text/QvFont.h"
#include "ClientEngine/Text/ScreenQuads.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/IO/QvFileSystem.h"
#include "Platform/Host/HeadlessGLView.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

constexpr int kStrings = 1000;
constexpr int kChars = 32;
constexpr int kSize = 16;
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// String i: 32 printable ASCII characters, a different run for each string.
std::string Text(int i) {
  std::string s(kChars, ' ');
  for (int k = 0; k < kChars; ++k) s[size_t(k)] = char(33 + (i * 7 + k) % 94);
  return s;
}

struct SScene {
  HeadlessGLView view;
  QvFont* pFont = nullptr;
  std::vector<std::string> vTexts;
};

SScene& Scene() {
  static SScene* s_pScene = [] {
    SScene* p = new SScene;
    qvbench::CreateBenchView(p->view, 480, 320);
    const std::string strFolder = qvbench::MakeBenchFolder();
    const std::string strFile = __FILE__;
    const std::string strShaders = strFile.substr(0, strFile.rfind("/bench/")) + "/samples/RunGame/Shaders/GLES/";
    std::filesystem::create_directories(strFolder + "Shaders/GLES");
    std::filesystem::create_directories(strFolder + "Fonts");
    for (const char* szName : {"Font.fsh", "Font.vsh"})
      std::ofstream(strFolder + "Shaders/GLES/" + szName) << ReadFile(strShaders + szName);
    std::ofstream(strFolder + "Fonts/DejaVuSans.ttf", std::ios::binary) << ReadFile(kFontPath);
    QvFileSystem::SetResourcePath(strFolder.c_str());
    QvFileSystem::SetShaderPath("Shaders/GLES/");
    Renderer::CreateRenderer();
    DisplayMode mode;
    mode.nWidth = 480;
    mode.nHeight = 320;
    if (!Renderer::Init(mode) || !g_pFontShader) std::exit(1);
    p->pFont = QvFont::LoadFont("DejaVuSans.ttf");
    if (!p->pFont) std::exit(1);
    std::filesystem::remove_all(strFolder);
    for (int i = 0; i < kStrings; ++i) p->vTexts.push_back(Text(i));
    return p;
  }();
  return *s_pScene;
}

void PrintAll(SScene& s) {
  for (int i = 0; i < kStrings; ++i) s.pFont->PrintTextA(s.vTexts[size_t(i)].c_str(), kSize, (i % 4) * 120, (i / 4) % 320, Color::White);
}

void BM_TextFrame(benchmark::State& state) {
  SScene& s = Scene();
  PrintAll(s);  // the glyphs go into the cache once
  Renderer::IssueRendering();
  Renderer::WaitRenderComplete();
  for (auto _ : state) {
    PrintAll(s);
    Renderer::IssueRendering();
    Renderer::WaitRenderComplete();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kStrings * kChars);
}
BENCHMARK(BM_TextFrame)->Unit(benchmark::kMillisecond);

// The rasterising floor: FreeType renders each of the frame's glyphs into its own bitmap.
void BM_FreeTypeRenderBaseline(benchmark::State& state) {
  const std::string strBytes = ReadFile(kFontPath);
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 ||
      FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(strBytes.data()), FT_Long(strBytes.size()), 0, &face) != 0)
    std::exit(1);
  FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, kSize * 64, 0, 0};
  FT_Request_Size(face, &request);
  std::vector<std::string> vTexts;
  for (int i = 0; i < kStrings; ++i) vTexts.push_back(Text(i));
  for (auto _ : state) {
    unsigned nSum = 0;
    for (const std::string& text : vTexts)
      for (char c : text) {
        FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER);
        nSum += face->glyph->bitmap.rows;
      }
    benchmark::DoNotOptimize(nSum);
  }
  FT_Done_FreeType(library);
  state.SetItemsProcessed(state.iterations() * kStrings * kChars);
}
BENCHMARK(BM_FreeTypeRenderBaseline)->Unit(benchmark::kMillisecond);

// The copying floor: each character's quad, made once, copied from a flat table into a block.
void BM_CachedQuadCopyBaseline(benchmark::State& state) {
  std::vector<SScreenVertex> vTable(4 * 128);
  for (size_t i = 0; i < vTable.size(); ++i) vTable[i] = {float(i), float(i), 0.5f, 0.5f, 0xFFFFFFFFu};
  std::vector<std::string> vTexts;
  for (int i = 0; i < kStrings; ++i) vTexts.push_back(Text(i));
  std::vector<SScreenVertex> vOut(4 * size_t(kStrings) * kChars);
  for (auto _ : state) {
    SScreenVertex* pOut = vOut.data();
    for (const std::string& text : vTexts)
      for (char c : text) {
        std::memcpy(pOut, &vTable[4 * size_t(c)], kQuadBytes);
        pOut += 4;
      }
    benchmark::DoNotOptimize(vOut.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kStrings * kChars);
}
BENCHMARK(BM_CachedQuadCopyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
