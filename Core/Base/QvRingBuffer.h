// The byte ring through which one writer thread hands variable-size commands to one reader
// thread, without locks. The writer builds each command in place inside a reserved block; the
// reader uses it where it lies. A ring may hand committed blocks over in batches: each hand-over
// moves the write position's cache line from one processor to the other, so one per batch costs
// less than one per block.
#pragma once

#include <atomic>
#include <cstdint>

namespace nsQV {

class QvRingBuffer {
 public:
  // The writer's transaction: reserves a block of the request rounded up to the alignment,
  // shorter at the ring's end (the caller then fills it with a command the reader skips and asks
  // again, from the ring's start). Waits while the block would cover unread data, having handed
  // the reader everything committed so far. The destructor commits.
  class AllocationContext {
   public:
    AllocationContext(QvRingBuffer& RingBuffer, unsigned int nBytes);
    ~AllocationContext() { Commit(); }
    AllocationContext(const AllocationContext&) = delete;
    AllocationContext& operator=(const AllocationContext&) = delete;

    void* GetAllocation() const { return m_pBlockStart; }
    unsigned int GetAllocatedSize() const { return unsigned(m_pBlockEnd - m_pBlockStart); }
    // Ends the transaction; the block goes to the reader at once, or with its batch. A second
    // call does nothing.
    void Commit();

   private:
    QvRingBuffer& RingBuffer;
    uint8_t* m_pBlockStart;
    uint8_t* m_pBlockEnd;
  };

  // Both the block and the alignment are rounded up to powers of two; the first nSize bytes, cut
  // to a whole number of alignment steps, are the data area. Commits are handed to the reader
  // once nBatchBytes have gathered since the last hand-over (0: every commit at once), and by
  // Publish.
  QvRingBuffer(unsigned int nSize, unsigned int nAlignment, unsigned int nBatchBytes = 0);
  ~QvRingBuffer();
  QvRingBuffer(const QvRingBuffer&) = delete;
  QvRingBuffer& operator=(const QvRingBuffer&) = delete;

  // Writer side: hands the reader every block committed so far.
  void Publish();

  // The next contiguous readable stretch; false when there is none.
  bool BeginRead(void*& pData, unsigned int& nSize);
  // Advances past nBytes rounded up to the alignment.
  void FinishRead(unsigned int nBytes);

  unsigned int GetBufferSize() const { return unsigned(m_pDataEnd - m_pData); }
  unsigned int GetAllocationSize() const { return m_nAllocationSize; }
  unsigned int GetAlignment() const { return m_nAlignment; }

 private:
  // In 64 bits: a request near 4 GiB must not wrap round to a small block.
  uint64_t AlignUp(unsigned int nBytes) const {
    return (uint64_t(nBytes) + m_nAlignment - 1) & ~uint64_t(m_nAlignment - 1);
  }

  // Fixed at construction, read by both sides.
  uint8_t* m_pData;
  uint8_t* m_pDataEnd;
  unsigned int m_nAlignment;
  unsigned int m_nAllocationSize;
  unsigned int m_nBatchBytes;
  // The writer's own line, which the reader never touches.
  alignas(64) uint8_t* m_pCommitted;  // the end of the last committed block
  uint8_t* m_pPublished;              // the write position the reader was last handed
  unsigned int m_nUnpublished = 0;    // bytes committed since
  bool bIsWriting = false;
  uint8_t* m_pReadPosSeen;  // the writer's last look at the read position
  // Each position is published with release order after the bytes it hands over and read with
  // acquire order, each on a line of its own: the other side's polling costs the owner nothing
  // until it publishes.
  alignas(64) std::atomic<uint8_t*> m_pWritePos;
  alignas(64) std::atomic<uint8_t*> m_pReadPos;
};

}  // namespace nsQV
