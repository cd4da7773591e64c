// Byte streams: a resizable block addressed by offsets, with no position of its own (the position
// belongs to whoever reads or writes it). Files load into streams and the serializer works on them.
//
// Every block a stream holds comes from std::malloc and goes back through std::free, in both
// stream classes, so a block handed to SetData must come from std::malloc too.
//
// Streams are reference counted only where they are shared. One embedded in another object or
// made on the stack is never released: Release at count 0 would delete it.
#pragma once

#include <cstdint>
#include <cstring>

#include "Core/Base/QvRefObject.h"

namespace nsQV {

class QvIStream : public QvRefObject {
 public:
  QvIStream() = default;
  ~QvIStream() override;

  // The byte at offset, or null when offset is at or past the size (an empty stream gives null
  // even for offset 0).
  uint8_t* GetData(uint32_t offset) { return offset < m_nDataSize ? m_pData + offset : nullptr; }
  const uint8_t* GetData(uint32_t offset) const {
    return offset < m_nDataSize ? m_pData + offset : nullptr;
  }
  uint32_t GetSize() const { return m_nDataSize; }
  bool HasData() const { return m_pData != nullptr && m_nDataSize != 0; }

  // Adopts a malloc'd block; null data or size 0 changes nothing.
  void SetData(uint8_t* data, uint32_t size);

  // Replaces the block by size zeroed bytes (the old contents are dropped) and returns it.
  virtual uint8_t* Resize(uint32_t size) = 0;

  // Size 0: null and no change. Otherwise size bytes copied from source, or zeros without one.
  uint8_t* CreateData(uint32_t size, const void* source);

  // Grows the stream by count bytes and returns the first new one (count 0: null, no change).
  // With keep the old bytes stay; without it the whole block is new. New bytes are zero. The
  // block keeps spare room, so appending value by value costs amortised constant time.
  uint8_t* AppendSize(uint32_t count, bool keep) {
    if (!keep || count == 0 || count > m_nCapacity - m_nDataSize) return Reallocate(count, keep);
    uint8_t* first = m_pData + m_nDataSize;
    std::memset(first, 0, count);
    m_nDataSize += count;
    return first;
  }

  // Copy count bytes out of or into the block at pos; a range that does not fit inside the
  // stream copies nothing and gives false.
  bool Read(void* destination, uint32_t count, uint32_t pos) const;
  bool Write(const void* source, uint32_t count, uint32_t pos);

  // Frees the block: null, size 0.
  void ReleaseData();

 protected:
  uint8_t* NewBlock(uint32_t size);

 private:
  uint8_t* Reallocate(uint32_t count, bool keep);

  uint8_t* m_pData = nullptr;
  uint32_t m_nDataSize = 0;
  uint32_t m_nCapacity = 0;
};

class QvDataBuffer final : public QvIStream {
 public:
  // A size of 0 is a programming error here: use ReleaseData to empty the stream.
  uint8_t* Resize(uint32_t size) override;
};

class QvAlignedBuffer final : public QvIStream {
 public:
  QvAlignedBuffer() = default;
  QvAlignedBuffer(uint32_t size, const void* source) { CreateData(size, source); }
  // Size 0 empties the stream.
  uint8_t* Resize(uint32_t size) override;
};

}  // namespace nsQV
