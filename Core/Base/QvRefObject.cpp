/*
 * Gives back one reference, deleting the object when the count is already 0, in plain and atomic
 * forms.
 */
#include "Core/Base/QvRefObject.h"

namespace nsQV {

void QvRefObject::Release() {
  if (m_nRefCount == 0) {
    delete this;
    return;
  }
  --m_nRefCount;
}

void QvRefObjectSafeThread::Release() {
  int32_t count = m_nRefCount.load(std::memory_order_seq_cst);
  for (;;) {
    if (count == 0) {
      delete this;
      return;
    }
    // A failed exchange reloads count, so the new value is tested for 0 again.
    if (m_nRefCount.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst)) return;
  }
}

}  // namespace nsQV
