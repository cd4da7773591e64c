/*
 * Moves values between memory and a byte stream, with the same operators for both directions: the
 * writer or reader state decides which way the bytes go. Variable-length data travels as a 32-bit
 * count followed by its elements, and readers must take values in the order they were written. The
 * file classes at the end save or load the whole buffer in one step.
 */
#include "Core/IO/QvSerializer.h"

#include "Core/Base/QvAssert.h"
#include "Core/IO/QvFileSystem.h"

namespace nsQV {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "values are copied as little-endian bytes");
static_assert(sizeof(wchar_t) == 4 && sizeof(long long) == 8 && sizeof(int) == 4, "wire widths");
static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(Vec4) == 16 && sizeof(Color) == 16,
              "vectors travel as their floats");
static_assert(sizeof(Matrix3) == 36 && sizeof(Matrix4) == 64 && sizeof(Quat) == 16,
              "matrices travel as their floats, row after row");

QvSerializer::~QvSerializer() = default;

uint32_t QvSerializer::Remaining() const {
  const uint32_t size = m_pStream->GetSize();
  return m_nCurPos < size ? size - m_nCurPos : 0;
}

void QvSerializer::Grow(uint64_t n) {
  // The position never passes the end unless someone shrank the stream under the writer.
  const uint32_t size = m_pStream->GetSize();
  // With size 10, position 16 and n 4 this grows by 10, to 20, so the write still ends inside the
  // stream.
  const uint64_t grow = m_nCurPos > size ? m_nCurPos + n - size : n;
  QV_ASSERT(size + grow <= UINT32_MAX);
  m_pStream->AppendSize(uint32_t(grow), true);
}

void QvSerializer::Fail() {
  m_bFailed = true;
  // At the end Remaining() is 0, so later non-zero counts are refused too.
  m_nCurPos = m_pStream->GetSize();
}

QvSerializer& QvSerializer::operator<<(QvStringA& v) {
  uint32_t n = v.Size();
  SerializeCount(n, 1);
  if (IsWriter())
    Put(v.GetString(), n);
  else
    v = n != 0 ? QvStringA(Take(n), n) : QvStringA();
  return *this;
}

QvSerializer& QvSerializer::operator<<(QvStringW& v) {
  uint32_t n = v.Size();
  SerializeCount(n, sizeof(QvWChar));
  if (IsWriter()) {
    Put(v.GetString(), uint64_t(n) * sizeof(QvWChar));
    return *this;
  }
  v.Resize(n);
  // SerializeCount has checked that these bytes remain, so the product fits 32 bits.
  if (n != 0) std::memcpy(&v[0], Take(n * sizeof(QvWChar)), n * sizeof(QvWChar));
  return *this;
}

QvSerializer& QvSerializer::operator<<(TName& v) {
  // The const cast selects the free operator below; without it this function would call itself.
  if (IsWriter()) return *this << static_cast<const TName&>(v);
  QvStringA text;
  *this << text;
  v.GenerateHash(text.GetString());
  return *this;
}

QvSerializer& operator<<(QvSerializer& ar, const TName& name) {
  if (ar.IsReader()) QV_ASSERT(false);
  ar.Write(name.GetString());  // a name's text holds no NUL
  return ar;
}

QvSerializer& QvSerializer::operator<<(bool& v) {
  unsigned char byte = 0;
  if (IsWriter()) std::memcpy(&byte, &v, 1);  // the object's byte, which may be other than 0 or 1
  byte &= 1;
  *this << byte;
  v = (byte & 1) != 0;  // the stored byte's low bit: a stored 2 reads as false
  return *this;
}

QvSerializer& QvSerializer::operator<<(unsigned long& v) {
  // Only 32 bits travel: with a 64-bit unsigned long, 4294967301 is stored as 5, and v becomes 5
  // even when writing.
  uint32_t wire = uint32_t(v);
  *this << wire;
  v = wire;
  return *this;
}

// Same layout as a QvStringA, which is how names are read back; null is written as a count of 0.
void QvSerializer::Write(const char* text) {
  if (IsReader()) return;
  uint32_t n = text != nullptr ? uint32_t(std::strlen(text)) : 0;
  *this << n;
  Put(text, n);
}

void QvSerializer::Read(bool* p, uint32_t count) {
  if (IsWriter()) return;
  Get(p, count);
  for (uint32_t i = 0; i < count; ++i) {
    unsigned char byte;
    // Copied out as a byte, because reading a bool that holds anything but 0 or 1 is undefined.
    std::memcpy(&byte, &p[i], 1);
    p[i] = (byte & 1) != 0;
  }
}

void QvSerializer::Jump(uint32_t count) {
  if (IsWriter()) return;
  const uint32_t size = m_pStream->GetSize();
  // Summed in 64 bits so it cannot wrap. With size 10 and position 4, a count of 6 ends at 9
  // without failing; 7 ends at 9 and fails.
  const uint64_t target = uint64_t(m_nCurPos) + count;
  if (target > size) m_bFailed = true;
  if (target < size)
    m_nCurPos = uint32_t(target);
  else if (size != 0)
    m_nCurPos = size - 1;  // the last byte, not the end
}

QvSerializer& QvSerializer::operator<<(QvIStream* stream) {
  QV_ASSERT(stream != nullptr && stream != m_pStream);
  uint32_t n = stream->GetSize();
  *this << n;
  if (IsWriter()) {
    Put(stream->GetData(0), n);
  } else if (n == 0 || !Fits(n)) {
    stream->ReleaseData();
  } else {
    // Resizing the target cannot move the source bytes, since the assertion demands two different
    // streams.
    std::memcpy(stream->Resize(n), m_pStream->GetData(m_nCurPos), n);
    m_nCurPos += n;
  }
  return *this;
}

QvSerializer& QvSerializer::operator<<(QvBinWriter& inner) {
  if (IsWriter()) *this << inner.GetStream();
  return *this;
}

bool QvSerializer::SerializeCount(uint32_t& count, uint32_t elementSize) {
  *this << count;
  // In 32 bits, 0x40000001 elements of 4 bytes would wrap to 4 and pass. The zeroed count keeps
  // callers from reading elements.
  if (IsReader() && uint64_t(count) * elementSize > Remaining()) {
    Fail();
    count = 0;
  }
  return !m_bFailed;
}

bool QvSerializer::ReadEntryBegin(const char*) {
  int marker = 0;
  *this << marker;
  return true;
}

bool QvBinFileWriter::Finish(bool saved) {
  // The save has already run, as the argument; the buffer is emptied even if it failed, so a retry
  // needs the data written again.
  m_Buffer.ReleaseData();
  m_nCurPos = 0;
  return saved;
}

bool QvBinFileWriter::Dump(const char* fileName) { return Finish(QvFileSystem::SaveStreamFile(fileName, &m_Buffer)); }

bool QvBinFileWriter::DumpPrivateData(const char* fileName) {
  return Finish(QvFileSystem::SavePrivateDataFile(fileName, &m_Buffer));
}

bool QvBinFileReader::Start(bool loaded) {
  // A failed load can leave the previous file's bytes in the buffer.
  if (!loaded) m_Buffer.ReleaseData();
  m_nCurPos = 0;
  m_bFailed = false;
  return loaded;
}

bool QvBinFileReader::Load(const char* fileName) { return Start(QvFileSystem::LoadStreamFile(fileName, &m_Buffer)); }

bool QvBinFileReader::LoadPrivateData(const char* fileName) {
  return Start(QvFileSystem::LoadPrivateDataFile(fileName, &m_Buffer));
}

}  // namespace nsQV
