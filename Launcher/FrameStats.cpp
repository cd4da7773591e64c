/*
 * Appends one CSV row of memory and object counts for each sampled frame to a file held open for
 * the whole run. Open has to succeed before FrameDrawn writes anything, and the destructor closes
 * the file. A write that fails makes FrameDrawn return false, which the frame pump takes as a
 * reason to end the run.
 */
#include "Launcher/FrameStats.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Core/Object/QvGC.h"
#include "Core/Object/QvObject.h"
#include "Platform/Host/PlatformLog.h"

namespace nsQV {

FrameStats::~FrameStats() {
  if (m_pFile) std::fclose(m_pFile);
}

bool FrameStats::Open(const std::string& strPath, int nEvery, std::string& strError) {
  // Zero or a negative interval becomes 1, which also keeps the modulo in FrameDrawn from dividing
  // by zero.
  m_strPath = strPath;
  m_nEvery = nEvery > 0 ? nEvery : 1;
  m_pFile = std::fopen(strPath.c_str(), "w");
  if (!m_pFile || std::fprintf(m_pFile, "%s\n", kFrameStatsHeader) < 0 || std::fflush(m_pFile) != 0) {
    strError = "cannot write the stats file " + strPath + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool FrameStats::FrameDrawn(int nFrame) {
  // With nEvery at 10, frames 10, 20 and 30 get rows; a skipped frame counts as success.
  if (!m_pFile || nFrame % m_nEvery != 0) return true;
  if (std::fprintf(m_pFile, "%d,%ld,%u,%u\n", nFrame, ReadResidentKiB(), GetLiveObjectCount(), GetLiveRefCount()) <
          0 ||
      std::fflush(m_pFile) != 0) {
    PlatformLog("Cannot write the stats file %s at frame %d: %s", m_strPath.c_str(), nFrame, std::strerror(errno));
    return false;
  }
  return true;
}

long ReadResidentKiB() {
  std::FILE* pFile = std::fopen("/proc/self/statm", "r");
  if (!pFile) return 0;
  long nPages = 0, nResident = 0;
  const bool bRead = std::fscanf(pFile, "%ld %ld", &nPages, &nResident) == 2;
  std::fclose(pFile);
  // The kernel counts in pages: 500 resident pages of 4096 bytes give 500 * 4 = 2000 KiB.
  return bRead ? nResident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

}  // namespace nsQV
