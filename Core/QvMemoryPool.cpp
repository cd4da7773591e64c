#include "Core/QvMemoryPool.h"

#include <cstddef>
#include <new>

#include "Core/QvAssert.h"

namespace nsQV {

void* QvMemoryPool::malloc() {
  QV_ASSERT(nSize >= 0);
  return ::operator new(static_cast<size_t>(nSize));
}

void QvMemoryPool::free(void* block) { ::operator delete(block); }

}  // namespace nsQV
