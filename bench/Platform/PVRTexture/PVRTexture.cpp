// Loading a 512 x 512 RGBA8 PVR image from memory through the PVR layer (header checks, saved
// and restored bindings, upload, filters) against a plain glTexImage2D of the same pixels, and
// an ETC1 image of that size natively and through the software decoder. Each iteration ends with
// glFinish, so the driver's copy is counted on every side.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Host/HeadlessGLView.h"
#include "Platform/PVRTexture/PVRTexture.h"
#include "Platform/PVRTexture/PVRTWriter.h"
#include "bench/support/QvBenchPairs.h"
#include "bench/support/BenchView.h"

using namespace nsQV;

namespace {

constexpr uint32_t kSide = 512;

// Created on the first call and never deleted, so the view outlives every benchmark. Each of them
// calls this before its first GL call. The 64 x 64 size has no bearing on the results, as textures
// are only uploaded and nothing is drawn.
HeadlessGLView& View() {
  static HeadlessGLView* s_pView = [] {
    HeadlessGLView* p = new HeadlessGLView;
    qvbench::CreateBenchView(*p, 64, 64);
    return p;
  }();
  return *s_pView;
}

SRGBAImage Image() {
  SRGBAImage image{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4)};
  // A row is 512 * 4 = 2048 bytes, so i / 2048 is the row number and shifts the pattern by one on
  // each row: row 0 starts with 0 and row 1 with 63488 + 1, which is 1 in a byte.
  for (size_t i = 0; i < image.vPixels.size(); ++i) image.vPixels[i] = uint8_t(i * 31 + i / 2048);
  return image;
}

std::vector<uint8_t> File(uint32_t nPixelType) {
  SPVRWriteOptions options;
  options.nPixelType = nPixelType;
  std::vector<uint8_t> vFile;
  std::string strError;
  WritePVR({Image()}, options, vFile, strError);
  return vFile;
}

// The callers build the file before the call, so encoding is not timed. A result other than 0 is a
// failed load, and the loop must be left after SkipWithError.
void LoadEach(benchmark::State& state, const std::vector<uint8_t>& vFile) {
  for (auto _ : state) {
    GLuint nTexture = 0;
    if (PVRTTextureLoadFromPointer(vFile.data(), uint32_t(vFile.size()), &nTexture) != 0) {
      state.SkipWithError("the image does not load");
      break;
    }
    glFinish();
    // Deleting inside the loop keeps textures from piling up; the plain upload does the same, so
    // both sides pay for it.
    glDeleteTextures(1, &nTexture);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_LoadRGBA8FromMemory(benchmark::State& state) {
  View();
  LoadEach(state, File(OGL_RGBA_8888));
}
BENCHMARK(BM_LoadRGBA8FromMemory)->Unit(benchmark::kMicrosecond);

void BM_PlainTexImage2DBaseline(benchmark::State& state) {
  View();
  const SRGBAImage image = Image();
  for (auto _ : state) {
    GLuint nTexture = 0;
    glGenTextures(1, &nTexture);
    glBindTexture(GL_TEXTURE_2D, nTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.vPixels.data());
    // The default minifying filter uses mipmaps, and with only level 0 uploaded the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    glDeleteTextures(1, &nTexture);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_PlainTexImage2DBaseline)->Unit(benchmark::kMicrosecond);

void BM_LoadETC1Native(benchmark::State& state) {
  View();
  // Drops any override, so that the load follows what the driver itself supports.
  PVRTForgetExtensions();
  LoadEach(state, File(ETC_RGB_4BPP));
}
BENCHMARK(BM_LoadETC1Native)->Unit(benchmark::kMicrosecond);

void BM_LoadETC1Decoded(benchmark::State& state) {
  View();
  // Reporting ETC1 as absent sends the same file through the software decoder. The override
  // outlasts this function unless it is dropped after the loop, and later loads in the process
  // would then be decoded too.
  PVRTOverrideExtension(PVRT_EXT_ETC1, false);
  LoadEach(state, File(ETC_RGB_4BPP));
  PVRTForgetExtensions();
}
BENCHMARK(BM_LoadETC1Decoded)->Unit(benchmark::kMicrosecond);

QV_BENCH_PAIR(BM_LoadRGBA8FromMemory, BM_PlainTexImage2DBaseline);
QV_BENCH_PAIR(BM_LoadETC1Decoded, BM_LoadETC1Native);

}  // namespace
