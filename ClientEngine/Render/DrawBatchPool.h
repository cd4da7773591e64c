// Per-frame pools of draw batches: chains of chunks of N batches, each batch constructed once
// when its chunk is made. Taking a batch bumps a count; the end of a rendered frame puts every
// count back to 0. Batches are never constructed again, so a taken batch keeps the field values
// of its previous use until its taker overwrites them.
#pragma once

#include <cstdint>

namespace nsQV {

template <class T>
struct TDrawBatchPool {
  explicit TDrawBatchPool(uint32_t nCount) : m_nCount(nCount), m_pBatches(new T[nCount]) {}
  ~TDrawBatchPool() { delete[] m_pBatches; }
  TDrawBatchPool(const TDrawBatchPool&) = delete;
  TDrawBatchPool& operator=(const TDrawBatchPool&) = delete;

  uint32_t m_nCount;
  T* m_pBatches;
  uint32_t m_nUsed = 0;
  TDrawBatchPool* m_pNext = nullptr;
};

// Every live pool manager, so that the end of a frame can recycle them all.
class DrawBatchPoolManagerBase {
 public:
  virtual void Recycle() = 0;

 protected:
  DrawBatchPoolManagerBase();
  virtual ~DrawBatchPoolManagerBase();
};

// Every pool back to empty (render side).
void RecycleDrawBatches();

template <class T, uint32_t N>
class TDrawBatchPoolManager final : public DrawBatchPoolManagerBase {
 public:
  TDrawBatchPoolManager() : m_pFirst(new TDrawBatchPool<T>(N)), m_pCurrent(m_pFirst) {}
  ~TDrawBatchPoolManager() override {
    for (TDrawBatchPool<T>* p = m_pFirst; p;) {
      TDrawBatchPool<T>* pNext = p->m_pNext;
      delete p;
      p = pNext;
    }
  }
  TDrawBatchPoolManager(const TDrawBatchPoolManager&) = delete;
  TDrawBatchPoolManager& operator=(const TDrawBatchPoolManager&) = delete;

  T* Require() {
    if (m_pCurrent->m_nUsed == m_pCurrent->m_nCount) {
      TDrawBatchPool<T>* p = m_pCurrent->m_pNext;
      while (p && p->m_nUsed == p->m_nCount) p = p->m_pNext;
      if (!p) {
        // A new chunk goes to the head of the chain.
        p = new TDrawBatchPool<T>(N);
        p->m_pNext = m_pFirst;
        m_pFirst = p;
      }
      m_pCurrent = p;
    }
    return &m_pCurrent->m_pBatches[m_pCurrent->m_nUsed++];
  }

  void Recycle() override {
    for (TDrawBatchPool<T>* p = m_pFirst; p; p = p->m_pNext) p->m_nUsed = 0;
    m_pCurrent = m_pFirst;
  }

  uint32_t GetChunkCount() const {
    uint32_t n = 0;
    for (const TDrawBatchPool<T>* p = m_pFirst; p; p = p->m_pNext) ++n;
    return n;
  }

 private:
  TDrawBatchPool<T>* m_pFirst;
  TDrawBatchPool<T>* m_pCurrent;
};

}  // namespace nsQV
