// The archive all binary data goes through. One routine serves both directions: a type's
// serialization is a sequence of operator<< calls that writes the values on a writer and fills
// them on a reader, so reader and writer must run the same sequence.
//
// Wire format: little-endian, unaligned, untagged, no padding and no header. bool and unsigned
// char take 1 byte; short 2; int, unsigned int, unsigned long (its low 32 bits) and wchar_t 4;
// long long and double 8; vectors, colours, matrices and quaternions are their floats in order
// (matrices row after row). A text is a u32 byte count and the bytes, a wide string a u32 count
// and 4 bytes per code point, a name its text, a nested block a u32 byte count and the bytes.
//
// The reader never leaves its stream: a read that does not fit yields zeros or empty values,
// moves to the end and sets a failure mark that stays set (IsFailed); every later read yields
// zeros too. Loaders check the mark once at the end instead of after every value.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Core/Base/QvAssert.h"
#include "Core/Math/QvMatrix.h"
#include "Core/Base/QvNameTemplate.h"
#include "Core/IO/QvStream.h"
#include "Core/Base/QvString.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class QvBinWriter;
class QvObject;

class QvSerializer {
 public:
  QvSerializer(const QvSerializer&) = delete;
  QvSerializer& operator=(const QvSerializer&) = delete;
  virtual ~QvSerializer() = 0;

  bool IsWriter() const { return (m_bWriter & 1) != 0; }
  bool IsReader() const { return (m_bWriter & 1) == 0; }
  uint32_t GetCurPos() const { return m_nCurPos; }
  bool IsFailed() const { return m_bFailed; }
  // Bytes between the position and the end of the stream.
  uint32_t Remaining() const;

  QvSerializer& operator<<(QvStringA& v);
  QvSerializer& operator<<(QvStringW& v);
  // operator<< writes the value's low bit; a reader keeps the stored byte's low bit.
  QvSerializer& operator<<(bool& v);
  QvSerializer& operator<<(wchar_t& v) { return Raw(v); }
  QvSerializer& operator<<(unsigned char& v) { return Raw(v); }
  QvSerializer& operator<<(short& v) { return Raw(v); }
  QvSerializer& operator<<(unsigned short& v) { return Raw(v); }
  QvSerializer& operator<<(int& v) { return Raw(v); }
  QvSerializer& operator<<(unsigned int& v) { return Raw(v); }
  QvSerializer& operator<<(long long& v) { return Raw(v); }
  QvSerializer& operator<<(unsigned long long& v) { return Raw(v); }
  QvSerializer& operator<<(unsigned long& v);  // 4 bytes on the wire
  QvSerializer& operator<<(float& v) { return Raw(v); }
  QvSerializer& operator<<(double& v) { return Raw(v); }
  // Stored as its text; reading interns the text, so the name keeps its first-interned spelling.
  QvSerializer& operator<<(TName& v);
  QvSerializer& operator<<(Vec2& v) { return Raw(v); }
  QvSerializer& operator<<(Vec3& v) { return Raw(v); }
  QvSerializer& operator<<(Vec4& v) { return Raw(v); }
  QvSerializer& operator<<(Color& v) { return Raw(v); }
  QvSerializer& operator<<(Matrix3& v) { return Raw(v); }
  QvSerializer& operator<<(Matrix4& v) { return Raw(v); }
  QvSerializer& operator<<(Quat& v) { return Raw(v); }

  // Write-only conveniences taking values; on a reader they do nothing.
  template <class T>
  void Write(T v) {
    if (IsWriter()) *this << v;
  }
  void Write(const char* text);  // up to its NUL; a null text is the empty text
  // A writable buffer is a text too, not a name made from it.
  void Write(char* text) { Write(static_cast<const char*>(text)); }

  // Bulk transfers: count elements back to back, no count stored. A writer's Read and a
  // reader's Write do nothing.
  void Write(const unsigned char* p, uint32_t count) { PutArray(p, count); }
  void Read(unsigned char* p, uint32_t count) { GetArray(p, count); }
  void Write(const bool* p, uint32_t count) { PutArray(p, count); }
  void Read(bool* p, uint32_t count);
  void Write(const int* p, uint32_t count) { PutArray(p, count); }
  void Read(int* p, uint32_t count) { GetArray(p, count); }
  void Write(const unsigned short* p, uint32_t count) { PutArray(p, count); }
  void Read(unsigned short* p, uint32_t count) { GetArray(p, count); }
  void Write(const float* p, uint32_t count) { PutArray(p, count); }
  void Read(float* p, uint32_t count) { GetArray(p, count); }
  void Write(const Vec3* p, uint32_t count) { PutArray(p, count); }
  void Read(Vec3* p, uint32_t count) { GetArray(p, count); }

  // A reader skips count bytes. Landing on or past the end puts it on the last byte, past the
  // end also sets the failure mark; on an empty stream it stays at 0. A writer does nothing.
  void Jump(uint32_t count);

  // Nested block. A writer writes the stream's size and its bytes; a reader refills the given
  // stream with the stored bytes (an empty block, or one that does not fit, empties it).
  QvSerializer& operator<<(QvIStream* stream);
  // The inner writer's whole stream as a nested block, so the inner writer should have started
  // on an empty stream. Writers only: nested blocks are read in place.
  QvSerializer& operator<<(QvBinWriter& inner);

  // A u32 element count that a reader checks against the bytes left: a count that cannot fit,
  // elementSize bytes per element, sets the failure mark and becomes 0. False once failed.
  bool SerializeCount(uint32_t& count, uint32_t elementSize);

  // Object records (QvPropertyVersion.cpp): DumpObject writes one and returns true; LoadObject
  // reads one into a new object, null for an empty record or a failure.
  bool DumpObject(QvObject* object);
  QvObject* LoadObject();

  // One 32-bit marker before an entry (0 on a writer, discarded by a reader); the entry name is
  // not stored.
  bool ReadEntryBegin(const char* entryName);

 protected:
  QvSerializer(QvIStream* stream, bool writer) : m_bWriter(writer ? 1 : 0), m_pStream(stream) {
    QV_ASSERT(stream != nullptr);
  }

  uint8_t m_bWriter;
  bool m_bFailed = false;
  QvIStream* m_pStream;
  uint32_t m_nCurPos = 0;

 private:
  template <class T>
  QvSerializer& Raw(T& v) {
    static_assert(std::is_trivially_copyable<T>::value, "raw values are copied as bytes");
    if (IsWriter())
      Put(&v, sizeof v);
    else
      Get(&v, sizeof v);
    return *this;
  }
  template <class T>
  void PutArray(const T* p, uint32_t count) {
    if (IsWriter()) Put(p, uint64_t(count) * sizeof(T));
  }
  template <class T>
  void GetArray(T* p, uint32_t count) {
    if (IsReader()) Get(p, uint64_t(count) * sizeof(T));
  }

  void Put(const void* bytes, uint64_t n) {
    if (n == 0) return;
    const uint32_t size = m_pStream->GetSize();
    if (m_nCurPos + n >= size) {
      if (m_nCurPos == size && n <= UINT32_MAX)
        m_pStream->AppendSize(uint32_t(n), true);
      else
        Grow(n);
    }
    std::memcpy(m_pStream->GetData(m_nCurPos), bytes, n);
    m_nCurPos += n;
  }
  void Get(void* bytes, uint64_t n) {
    if (n == 0) return;
    if (Fits(n)) {
      std::memcpy(bytes, m_pStream->GetData(m_nCurPos), n);
      m_nCurPos += n;
    } else {
      std::memset(bytes, 0, n);
    }
  }
  // True when n more bytes are there to read; otherwise fails the reader.
  bool Fits(uint64_t n) {
    if (!m_bFailed && m_nCurPos + n <= m_pStream->GetSize()) return true;
    Fail();
    return false;
  }
  void Grow(uint64_t n);
  void Fail();
  // The address of the next n bytes, which a count check has found to be there.
  const char* Take(uint32_t n) {
    const char* at = reinterpret_cast<const char*>(m_pStream->GetData(m_nCurPos));
    m_nCurPos += n;
    return at;
  }
};

// Writes a name that cannot be modified: writers only.
QvSerializer& operator<<(QvSerializer& ar, const TName& name);

class QvBinWriter : public QvSerializer {
 public:
  // Writes from position 0: over a stream that already holds bytes it overwrites them, and the
  // first value that reaches the end appends its whole size.
  explicit QvBinWriter(QvIStream* stream) : QvSerializer(stream, true) {}
  ~QvBinWriter() override = default;

  uint32_t GetWritedDataSize() const { return m_nCurPos; }
  const uint8_t* GetWritedData() const { return m_pStream->GetData(0); }
  QvIStream* GetStream() const { return m_pStream; }
};

class QvBinReader : public QvSerializer {
 public:
  explicit QvBinReader(QvIStream* stream) : QvSerializer(stream, false) {}
  ~QvBinReader() override = default;
};

// A writer over a stream of its own, saved to a file by Dump.
class QvBinFileWriter : public QvBinWriter {
 public:
  QvBinFileWriter() : QvBinWriter(&m_Buffer) {}

  // Saves under the resource (or private data) path, then empties the writer whatever the
  // result; an empty writer saves an empty file and gives false.
  bool Dump(const char* fileName);
  bool DumpPrivateData(const char* fileName);

 private:
  bool Finish(bool saved);
  QvAlignedBuffer m_Buffer;
};

// A reader over a stream of its own, filled from a file by Load.
class QvBinFileReader : public QvBinReader {
 public:
  QvBinFileReader() : QvBinReader(&m_Buffer) {}

  // Loads under the resource (or private data) path and reads from byte 0 with a clear failure
  // mark. A failed load leaves the reader empty, never holding the previous file.
  bool Load(const char* fileName);
  bool LoadPrivateData(const char* fileName);
  QvAlignedBuffer* GetRawData() { return &m_Buffer; }

 private:
  bool Start(bool loaded);
  QvAlignedBuffer m_Buffer;
};

}  // namespace nsQV
