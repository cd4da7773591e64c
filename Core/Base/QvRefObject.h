// Intrusive reference counts. A count of 0 is not "unowned": it stands for the creator's implicit
// reference, so a creator that never calls AddRef frees its object with one Release, and every
// AddRef is matched by one Release.
#pragma once

#include <atomic>
#include <cstdint>

namespace nsQV {

class QvRefObject {
 public:
  QvRefObject() = default;
  QvRefObject(const QvRefObject&) = delete;
  QvRefObject& operator=(const QvRefObject&) = delete;
  virtual ~QvRefObject() = default;

  // At 0 the object deletes itself; otherwise the count drops by one. Subclasses that override
  // this end by calling the base form.
  virtual void Release();

  void AddRef() { ++m_nRefCount; }
  // Drops one count and never deletes: a broken pairing can leave the count negative, after
  // which Release only keeps counting down.
  int32_t DecreaseRef() { return --m_nRefCount; }
  int32_t GetRefCount() const { return m_nRefCount; }

 private:
  int32_t m_nRefCount = 0;
};

// The same contract with an atomic count, for objects shared between threads.
class QvRefObjectSafeThread {
 public:
  QvRefObjectSafeThread() = default;
  QvRefObjectSafeThread(const QvRefObjectSafeThread&) = delete;
  QvRefObjectSafeThread& operator=(const QvRefObjectSafeThread&) = delete;
  virtual ~QvRefObjectSafeThread() = default;

  // The test for 0 and the decrement are one atomic step, so two threads dropping the last two
  // references can neither both delete nor both miss the deletion.
  virtual void Release();

  void AddRef() { m_nRefCount.fetch_add(1, std::memory_order_seq_cst); }
  int32_t GetRefCount() const { return m_nRefCount.load(std::memory_order_seq_cst); }

 private:
  std::atomic<int32_t> m_nRefCount{0};
};

}  // namespace nsQV
