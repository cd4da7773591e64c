/*
 * Hands out nSize-byte blocks from the global heap and, while a hold is open, queues freed blocks
 * until the last hold ends.
 */
#include "Core/QvMemoryPool.h"

#include <cstddef>
#include <new>
#include <vector>

#include "Core/QvAssert.h"

namespace nsQV {

namespace {
int g_holds = 0;
std::vector<void*> g_heldBlocks;
}  // namespace

void* QvMemoryPool::malloc() {
  QV_ASSERT(nSize >= 0);
  return ::operator new(static_cast<size_t>(nSize));
}

void QvMemoryPool::free(void* block) {
  if (g_holds > 0 && block != nullptr)
    g_heldBlocks.push_back(block);
  else
    ::operator delete(block);
}

void QvMemoryPool::HoldFreedBlocks() { ++g_holds; }

void QvMemoryPool::ReturnHeldBlocks() {
  QV_ASSERT(g_holds > 0);
  // Holds nest: with two open, the first return only lowers the count to 1 and releases nothing.
  if (--g_holds > 0) return;
  for (void* block : g_heldBlocks) ::operator delete(block);
  g_heldBlocks.clear();
}

}  // namespace nsQV
