/*
 * Owns one heap block per stream and replaces, grows, copies or frees it. Replacement goes through
 * NewBlock, which makes size and capacity equal; growth that keeps the old bytes goes through
 * Reallocate, which may leave spare capacity. Either can move the block, so addresses taken
 * earlier must be fetched again.
 */
#include "Core/IO/QvStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Core/Base/QvAssert.h"

namespace nsQV {

QvIStream::~QvIStream() { std::free(m_pData); }

void QvIStream::SetData(uint8_t* data, uint32_t size) {
  if (data == nullptr || size == 0) return;
  std::free(m_pData);
  m_pData = data;
  m_nDataSize = m_nCapacity = size;
}

uint8_t* QvIStream::NewBlock(uint32_t size) {
  uint8_t* block = static_cast<uint8_t*>(std::calloc(size, 1));
  QV_ASSERT(block != nullptr);
  std::free(m_pData);
  m_pData = block;
  m_nDataSize = m_nCapacity = size;
  return block;
}

uint8_t* QvIStream::CreateData(uint32_t size, const void* source) {
  if (size == 0) return nullptr;
  // NewBlock frees the old block before the copy, so source must not point into this stream.
  uint8_t* block = NewBlock(size);
  if (source != nullptr) std::memcpy(block, source, size);
  return block;
}

// AppendSize when the block has no room to spare, or its contents go.
uint8_t* QvIStream::Reallocate(uint32_t count, bool keep) {
  if (count == 0) return nullptr;
  const uint64_t newSize = uint64_t(m_nDataSize) + count;
  QV_ASSERT(newSize <= UINT32_MAX);
  const uint32_t oldSize = m_nDataSize;
  if (!keep) {
    NewBlock(uint32_t(newSize));
    return m_pData + oldSize;
  }
  // Appending 4 bytes to a full 64-byte block gives size 68 and capacity 128. The cap below keeps
  // the doubled value from wrapping in 32 bits.
  const uint64_t doubled = std::max<uint64_t>({newSize, uint64_t(m_nCapacity) * 2, 64});
  const uint32_t capacity = uint32_t(std::min<uint64_t>(doubled, UINT32_MAX));
  uint8_t* block = static_cast<uint8_t*>(std::realloc(m_pData, capacity));
  QV_ASSERT(block != nullptr);
  m_pData = block;
  m_nCapacity = capacity;
  // Only the new bytes are cleared; AppendSize clears spare room when it hands it out.
  std::memset(m_pData + oldSize, 0, count);
  m_nDataSize = uint32_t(newSize);
  return m_pData + oldSize;
}

bool QvIStream::Read(void* destination, uint32_t count, uint32_t pos) const {
  // The sum is 64-bit so that a pos near the 32-bit limit cannot wrap into range.
  if (uint64_t(pos) + count > m_nDataSize) return false;
  if (count != 0) std::memcpy(destination, m_pData + pos, count);
  return true;
}

bool QvIStream::Write(const void* source, uint32_t count, uint32_t pos) {
  if (uint64_t(pos) + count > m_nDataSize) return false;
  if (count != 0) std::memcpy(m_pData + pos, source, count);
  return true;
}

void QvIStream::ReleaseData() {
  std::free(m_pData);
  m_pData = nullptr;
  m_nDataSize = m_nCapacity = 0;
}

uint8_t* QvDataBuffer::Resize(uint32_t nNewSize) {
  QV_ASSERT(nNewSize != 0);
  return NewBlock(nNewSize);
}

uint8_t* QvAlignedBuffer::Resize(uint32_t size) {
  if (size == 0) {
    ReleaseData();
    return nullptr;
  }
  return NewBlock(size);
}

}  // namespace nsQV
