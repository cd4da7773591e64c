/*
 * Passes blocks between the pools and the heap, counting the bytes held. A freed block is deleted
 * at once, or, while a hold is open, poisoned and listed until the outermost hold ends. The hold
 * depth, the list and the byte counts are shared by all pools and have no lock.
 */
#include "Core/Base/QvMemoryPool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "Core/Base/QvAssert.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

namespace {
int s_holds = 0;
std::vector<std::pair<void*, size_t>> s_heldBlocks;

constexpr std::ptrdiff_t kTrimBelowPeak = std::ptrdiff_t(64) << 20;
std::ptrdiff_t s_nHeld = 0;
std::ptrdiff_t s_nPeak = 0;  // since the heap last gave pages back

// A held block is gone for its owner: the address sanitizer reports any read of it as it would
// for a freed one.
void Poison([[maybe_unused]] void* block, [[maybe_unused]] size_t size, [[maybe_unused]] bool poison) {
#if defined(__SANITIZE_ADDRESS__)
  if (poison)
    ASAN_POISON_MEMORY_REGION(block, size);
  else
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}
}  // namespace

void* QvMemoryPool::malloc() {
  if (nSize < 0) {
    WriteLog("CoreError", "Memory pool block size %d refused", nSize);
    return nullptr;
  }
  void* block = ::operator new(static_cast<size_t>(nSize));
  NoteHeld(nSize);
  return block;
}

void QvMemoryPool::free(void* block) {
  if (block == nullptr) return;
  if (s_holds == 0) {
    ::operator delete(block);
    NoteHeld(-std::ptrdiff_t(nSize));
    return;
  }
  // The size is kept with the block because pools of different block sizes share this list. Its
  // bytes still count as held until the block is really deleted.
  s_heldBlocks.emplace_back(block, static_cast<size_t>(nSize));
  Poison(block, static_cast<size_t>(nSize), true);
}

void QvMemoryPool::HoldFreedBlocks() { ++s_holds; }

void QvMemoryPool::ReturnHeldBlocks() {
  QV_ASSERT(s_holds > 0);
  if (--s_holds > 0) return;
  for (const auto& [block, size] : s_heldBlocks) {
    // The poison must come off first, since the heap may reuse this memory for another owner.
    Poison(block, size, false);
    ::operator delete(block);
    NoteHeld(-std::ptrdiff_t(size));
  }
  s_heldBlocks.clear();
}

void QvMemoryPool::NoteHeld(std::ptrdiff_t change) {
  s_nHeld += change;
  if (s_nHeld > s_nPeak) {
    s_nPeak = s_nHeld;
    return;
  }
  // With a peak of 200 MiB, the heap is trimmed once the total falls to 136 MiB. That becomes the
  // new peak, so without growth the next trim comes at 72 MiB.
  if (s_nPeak - s_nHeld < kTrimBelowPeak) return;
  s_nPeak = s_nHeld;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace nsQV
