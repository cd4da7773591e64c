// The shell's per-frame counters for soak runs (--stats): every k-th drawn frame, one CSV row of
// the frame's number, the process's resident memory, the object table's live objects and the
// collector's live references. Each row is flushed as it is written, so that a run that dies
// leaves its curve up to then.
#pragma once

#include <cstdio>
#include <string>

#include "Platform/Host/GLViewHost.h"

namespace nsQV {

// The header row of the file.
constexpr const char* kFrameStatsHeader = "frame,rss_kb,live_objects,gc_refs";

class FrameStats final : public HostFrameObserver {
 public:
  FrameStats() = default;
  ~FrameStats() override;
  FrameStats(const FrameStats&) = delete;
  FrameStats& operator=(const FrameStats&) = delete;

  // Creates the file (replacing one there) and writes the header; false with the reason in
  // strError when it cannot.
  bool Open(const std::string& strPath, int nEvery, std::string& strError);
  // A row on every nEvery-th frame. False, logged, when the row cannot be written.
  bool FrameDrawn(int nFrame) override;

 private:
  std::FILE* m_pFile = nullptr;
  std::string m_strPath;
  int m_nEvery = 1;
};

// The process's resident memory in KiB, from /proc/self/statm; 0 when it cannot be read.
long ReadResidentKiB();

}  // namespace nsQV
