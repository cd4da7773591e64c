// Frame time of the sample game, headless on llvmpipe at 480 x 320 and 1280 x 720 pixels, beside
// the same frames of an engine whose view draws nothing (no start-up script: the clear, the
// bloom-less present and the engine's own frame work), and beside the sample's frames with the
// draw calls taken out: this program defines glDrawElements and glDrawArrays itself, so the
// engine linked into it calls these, which pass on to the GL library's only when drawing is on.
// That last run is the engine's own share of a frame (its work, the uploads and the state
// changes), the difference to the full frame the GL's drawing. A frame is one main-loop call and
// a glFinish, so that the GL work counts in the frame it was asked for. The engine starts once
// per process, so every measurement runs in a child process of its own; each reports the median
// and the 99th percentile of its frames.
#include <benchmark/benchmark.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClientEngine/QvClientEngine.h"
#include "Core/App/QvInput.h"
#include "Core/App/QvMainLoop.h"
#include "Core/IO/QvFileSystem.h"
#include "Platform/Host/HeadlessGLView.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

// Whether the draw calls reach the GL (a child of the no-draw run turns it off).
bool s_bDraw = true;

template <class Fn>
Fn NextDefinition(const char* szName) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, szName));
}

}  // namespace

extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  static const auto s_pfnDraw = NextDefinition<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
  if (s_bDraw) s_pfnDraw(mode, count, type, indices);
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto s_pfnDraw = NextDefinition<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  if (s_bDraw) s_pfnDraw(mode, first, count);
}

namespace {

constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 20;

// The child: the engine on a drawable of that size, over the sample bundle, with the sample's
// start-up script or none. Writes the frame times in seconds to nOut; the exit status says
// whether it got that far.
[[noreturn]] void TimeFrames(int nWidth, int nHeight, bool bSample, bool bDraw, int nOut) {
  s_bDraw = bDraw;
  const int nNull = open("/dev/null", O_WRONLY);
  if (nNull >= 0) dup2(nNull, STDOUT_FILENO);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  HeadlessGLView view;
  if (!view.Create(nWidth, nHeight) || !view.MakeCurrent() || chdir(QV_SAMPLE_BUNDLE) != 0) _exit(1);
  view.SetReadBack(false);
  view.BindDrawable();
  char szDocuments[] = "/tmp/qv-bench-docs-XXXXXX";
  if (!mkdtemp(szDocuments)) _exit(1);
  QvFileSystem::SetShaderPath("Shaders/GLES/");
  QvFileSystem::SetResourcePath("RunGame/");
  QvFileSystem::SetPrivateDataPath((std::string(szDocuments) + "/").c_str());
  SInitParam param;
  param.InitSriptFile = TName(bSample ? "Src/InitScript.lua" : "Src/NoSuchScript.lua");
  param.RendererMode.nWidth = static_cast<uint32_t>(nWidth);
  param.RendererMode.nHeight = static_cast<uint32_t>(nHeight);
  SetMainLoopCallback(&ClientMainLoop);
  if (!InitClientEngine(param)) _exit(1);
  SetFrameRate(0);

  std::vector<double> vTimes;
  vTimes.reserve(kFrames);
  for (int i = 0; i < kWarmUpFrames + kFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    view.BindDrawable();
    MainLoop();
    glFinish();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (i >= kWarmUpFrames) vTimes.push_back(took.count());
  }
  UnitClientEngine();
  rmdir(szDocuments);
  const size_t nBytes = vTimes.size() * sizeof(double);
  const bool bWritten = write(nOut, vTimes.data(), nBytes) == static_cast<ssize_t>(nBytes);
  _exit(bWritten ? 0 : 1);
}

// The frame times of one child's run; empty when it failed.
std::vector<double> RunChild(int nWidth, int nHeight, bool bSample, bool bDraw) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    TimeFrames(nWidth, nHeight, bSample, bDraw, fds[1]);
  }
  close(fds[1]);
  std::vector<double> vTimes(kFrames);
  size_t nRead = 0;
  char* p = reinterpret_cast<char*>(vTimes.data());
  const size_t nBytes = vTimes.size() * sizeof(double);
  while (nRead < nBytes) {
    const ssize_t n = read(fds[0], p + nRead, nBytes - nRead);
    if (n <= 0) break;
    nRead += static_cast<size_t>(n);
  }
  close(fds[0]);
  int nStatus = 0;
  if (pid < 0 || waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0 ||
      nRead != nBytes)
    return {};
  return vTimes;
}

void Frames(benchmark::State& state, bool bSample, bool bDraw = true) {
  const int nWidth = static_cast<int>(state.range(0)), nHeight = static_cast<int>(state.range(1));
  const std::vector<double> vTimes = RunChild(nWidth, nHeight, bSample, bDraw);
  if (vTimes.empty()) {
    state.SkipWithError("the engine did not start on the headless view");
    return;
  }
  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(vTimes[i++ % vTimes.size()]);
  std::vector<double> vSorted = vTimes;
  std::sort(vSorted.begin(), vSorted.end());
  state.counters["median_ms"] = vSorted[vSorted.size() / 2] * 1e3;
  state.counters["p99_ms"] = vSorted[vSorted.size() * 99 / 100] * 1e3;
}

void BM_SampleGameFrame(benchmark::State& state) { Frames(state, true); }
void BM_EmptyViewFrame(benchmark::State& state) { Frames(state, false); }
void BM_SampleGameFrameNoDraw(benchmark::State& state) { Frames(state, true, false); }

BENCHMARK(BM_SampleGameFrame)->Args({480, 320})->Args({1280, 720})->Iterations(kFrames)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyViewFrame)->Args({480, 320})->Args({1280, 720})->Iterations(kFrames)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleGameFrameNoDraw)->Args({480, 320})->Args({1280, 720})->Iterations(kFrames)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
QV_BENCH_PAIR(BM_SampleGameFrame, BM_EmptyViewFrame);
QV_BENCH_PAIR(BM_SampleGameFrameNoDraw, BM_SampleGameFrame);

}  // namespace
