// What the GL benchmarks start from: a headless ES 2 view made on this thread, which becomes the
// engine's main and rendering thread, and a fresh temporary folder for the files they write. A
// benchmark that cannot have either cannot run, so it ends the program with a line.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Base/QvThread.h"
#include "Platform/Host/HeadlessGLView.h"

namespace qvbench {

inline void CreateBenchView(nsQV::HeadlessGLView& view, int nWidth, int nHeight) {
  setenv("EGL_PLATFORM", "surfaceless", 0);
  if (!view.Create(nWidth, nHeight)) {
    std::fprintf(stderr, "no GL context: %s\n", view.GetError().c_str());
    std::exit(1);
  }
  nsQV::g_nMainThreadID = nsQV::g_nRenderingThreadID = nsQV::OS_GetCurrentThreadID();
}

// The folder's path, ending in "/".
inline std::string MakeBenchFolder() {
  char szFolder[] = "/tmp/qvbench-XXXXXX";
  if (!mkdtemp(szFolder)) {
    std::perror("no temporary folder");
    std::exit(1);
  }
  return std::string(szFolder) + "/";
}

}  // namespace qvbench
