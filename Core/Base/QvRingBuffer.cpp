#include "Core/Base/QvRingBuffer.h"

#include <new>
#include <thread>

#include "Core/Base/QvAssert.h"
#include "Core/Math/QvMath.h"

namespace nsQV {

namespace {
// The block is aligned to at least a cache line, so commands built in it are never split oddly.
std::align_val_t BlockAlignment(unsigned int nAlignment) {
  return std::align_val_t(nAlignment > 64 ? nAlignment : 64);
}
}  // namespace

QvRingBuffer::QvRingBuffer(unsigned int nSize, unsigned int nAlignment, unsigned int nBatchBytes)
    : m_nAlignment(MakePower2(nAlignment)), m_nAllocationSize(MakePower2(nSize)), m_nBatchBytes(nBatchBytes) {
  m_pData = static_cast<uint8_t*>(::operator new(m_nAllocationSize, BlockAlignment(m_nAlignment)));
  // A data area of whole steps: a shorter last step would let the reader step past the end.
  m_pDataEnd = m_pData + (nSize & ~(m_nAlignment - 1));
  m_pWritePos.store(m_pData, std::memory_order_relaxed);
  m_pReadPos.store(m_pData, std::memory_order_relaxed);
  m_pCommitted = m_pPublished = m_pReadPosSeen = m_pData;
}

QvRingBuffer::~QvRingBuffer() { ::operator delete(m_pData, BlockAlignment(m_nAlignment)); }

QvRingBuffer::AllocationContext::AllocationContext(QvRingBuffer& RingBuffer, unsigned int nBytes)
    : RingBuffer(RingBuffer) {
  QV_ASSERT(!RingBuffer.bIsWriting);
  RingBuffer.bIsWriting = true;

  uint64_t AlignedAllocationSize = RingBuffer.AlignUp(nBytes);
  unsigned int BufferSize = RingBuffer.GetBufferSize();
  QV_ASSERT(AlignedAllocationSize < BufferSize);

  uint8_t* write = RingBuffer.m_pCommitted;
  m_pBlockStart = write == RingBuffer.m_pDataEnd ? RingBuffer.m_pData : write;
  m_pBlockEnd = m_pBlockStart + AlignedAllocationSize;
  if (m_pBlockEnd > RingBuffer.m_pDataEnd) m_pBlockEnd = RingBuffer.m_pDataEnd;

  // Inclusive at both ends: a block ending exactly at the read position would make the write
  // position equal to it, and a full ring would then read as empty. The reader only moves on
  // towards the write position, so a block clear of an older read position is clear of the
  // current one, and the writer looks at the reader's line only when the old one is in the way.
  // The reader can only free what it has been handed, so it gets everything first.
  auto inTheWay = [&](uint8_t* read) { return read != write && read >= m_pBlockStart && read <= m_pBlockEnd; };
  while (inTheWay(RingBuffer.m_pReadPosSeen)) {
    RingBuffer.Publish();
    RingBuffer.m_pReadPosSeen = RingBuffer.m_pReadPos.load(std::memory_order_acquire);
    if (inTheWay(RingBuffer.m_pReadPosSeen)) std::this_thread::yield();
  }
}

void QvRingBuffer::AllocationContext::Commit() {
  if (!m_pBlockStart) return;
  RingBuffer.m_pCommitted = m_pBlockEnd;
  RingBuffer.m_nUnpublished += GetAllocatedSize();
  RingBuffer.bIsWriting = false;
  m_pBlockStart = m_pBlockEnd = nullptr;
  if (RingBuffer.m_nUnpublished >= RingBuffer.m_nBatchBytes) RingBuffer.Publish();
}

void QvRingBuffer::Publish() {
  m_nUnpublished = 0;
  if (m_pPublished == m_pCommitted) return;
  m_pPublished = m_pCommitted;
  m_pWritePos.store(m_pCommitted, std::memory_order_release);
}

bool QvRingBuffer::BeginRead(void*& pData, unsigned int& nSize) {
  uint8_t* write = m_pWritePos.load(std::memory_order_acquire);
  uint8_t* read = m_pReadPos.load(std::memory_order_relaxed);
  uint8_t* stretchEnd = write;
  if (write < read) {
    if (read == m_pDataEnd) {
      read = m_pData;
      m_pReadPos.store(read, std::memory_order_release);
    } else {
      stretchEnd = m_pDataEnd;
    }
  }
  if (read >= stretchEnd) return false;
  pData = read;
  nSize = unsigned(stretchEnd - read);
  return true;
}

void QvRingBuffer::FinishRead(unsigned int nBytes) {
  uint8_t* read = m_pReadPos.load(std::memory_order_relaxed);
  m_pReadPos.store(read + AlignUp(nBytes), std::memory_order_release);
}

}  // namespace nsQV
