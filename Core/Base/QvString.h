// The engine's strings: QvStringA holds UTF-8 bytes, QvStringW 32-bit code points. Both are value
// types over the standard strings, with the engine's own rules: sizes and positions are 32-bit
// (NPOS when nothing is found), one-argument Compare is an equality test, SizeOfBytes counts the
// terminator, SubString stops at a NUL, case changes touch ASCII letters only, and a null text is
// the empty text everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace nsQV {

typedef char QvAChar;
typedef wchar_t QvWChar;
typedef uint32_t QvSize;
typedef float t_float;

static_assert(sizeof(QvWChar) == 4, "QvStringW holds one code point per element");

class QvStringA;
class QvStringW;

// The operations both strings share; Self is the string class, so that the chaining operations
// return it.
template <class Char, class Self>
class QvBasicString {
 public:
  typedef std::basic_string<Char> StdString;
  static constexpr QvSize NPOS = 0xFFFFFFFFu;

  QvBasicString() = default;
  QvBasicString(const Char* text) : m_str(Text(text)) {}
  QvBasicString(const Char* text, QvSize length) {  // exactly `length` elements, NULs included
    if (text) m_str.assign(text, length);
  }

  const Char* GetString() const { return m_str.c_str(); }
  QvSize Size() const { return QvSize(m_str.size()); }
  QvSize Length() const { return QvSize(m_str.size()); }
  QvSize SizeOfBytes() const { return QvSize((m_str.size() + 1) * sizeof(Char)); }
  void Resize(QvSize n) { m_str.resize(n); }
  void Resize(QvSize n, Char c) { m_str.resize(n, c); }
  void Clear() { m_str.clear(); }
  bool Empty() const { return m_str.empty(); }

  Self& Append(const Char* text);
  Self& Append(const Self& other);
  Self& Cat(const Char* text) { return Append(text); }

  QvSize Find(Char c, QvSize pos = 0) const { return Out(m_str.find(c, In(pos))); }
  QvSize Find(const Char* text, QvSize pos = 0) const {
    return Out(m_str.find(Text(text), In(pos)));
  }
  QvSize Find(const Self& other, QvSize pos = 0) const {
    return Out(m_str.find(other.m_str, In(pos)));
  }
  QvSize RFind(Char c, QvSize pos = NPOS) const { return Out(m_str.rfind(c, In(pos))); }
  QvSize RFind(const Char* text, QvSize pos = NPOS) const {
    return Out(m_str.rfind(Text(text), In(pos)));
  }
  QvSize FindFirstOf(Char c, QvSize pos = 0) const { return Find(c, pos); }
  QvSize FindFirstOf(const Char* set, QvSize pos = 0) const {
    return Out(m_str.find_first_of(Text(set), In(pos)));
  }
  QvSize FindFirstNotOf(Char c, QvSize pos = 0) const {
    return Out(m_str.find_first_not_of(c, In(pos)));
  }
  QvSize FindFirstNotOf(const Char* set, QvSize pos = 0) const {
    return Out(m_str.find_first_not_of(Text(set), In(pos)));
  }
  QvSize FindLastOf(Char c, QvSize pos = NPOS) const { return RFind(c, pos); }
  QvSize FindLastOf(const Char* set, QvSize pos = NPOS) const {
    return Out(m_str.find_last_of(Text(set), In(pos)));
  }
  QvSize FindLastNotOf(Char c, QvSize pos = NPOS) const {
    return Out(m_str.find_last_not_of(c, In(pos)));
  }
  QvSize FindLastNotOf(const Char* set, QvSize pos = NPOS) const {
    return Out(m_str.find_last_not_of(Text(set), In(pos)));
  }

  // Elements [pos, pos + n), cut at the end and then at the first NUL; throws std::out_of_range
  // when pos is past the end.
  Self SubString(QvSize pos, QvSize n) const;
  Char GetAt(QvSize i) const { return m_str.at(i); }  // throws std::out_of_range

  void Lowercase();
  void Uppercase();

  // 1 when the contents equal the other's text up to its first NUL, else 0.
  int Compare(const Self& other) const;
  // Orders elements [pos, pos + n) against the text; throws std::out_of_range past the end.
  int Compare(QvSize pos, QvSize n, const Char* text) const;
  int Compare(QvSize pos, QvSize n, const Self& other) const;
  // 1 when the text up to the first NUL equals `text` ignoring the case of ASCII letters, else 0.
  int CompareNoCase(const Char* text) const;

  Self& Replace(QvSize pos, QvSize n, const Char* text);
  Self& Replace(QvSize pos, QvSize n, const Self& other);

  bool operator==(const Char* text) const { return m_str == Text(text); }
  bool operator==(const Self& other) const { return m_str == other.m_str; }
  // Whole contents, element by element as unsigned values, a prefix first.
  bool operator<(const Self& other) const {
    return Order(m_str.data(), m_str.size(), other.m_str.data(), other.m_str.size()) < 0;
  }

  Self operator+(const Char* text) const;
  Self operator+(const Self& other) const;  // appends the other's text up to its first NUL
  Self operator+(Char c) const;             // a NUL appends nothing

 protected:
  static const Char* Text(const Char* text) {
    static constexpr Char empty[1] = {};
    return text ? text : empty;
  }
  // Positions cross to the standard strings and back with NPOS and npos mapped onto each other.
  static size_t In(QvSize pos) { return pos == NPOS ? StdString::npos : size_t(pos); }
  static QvSize Out(size_t pos) { return pos == StdString::npos ? NPOS : QvSize(pos); }
  // Orders elements [pos, pos + n) against b; throws std::out_of_range when pos is past the end.
  int OrderRange(QvSize pos, QvSize n, const Char* b, size_t nb) const;
  // Orders element runs as unsigned values, a prefix first; wmemcmp would compare signed.
  static int Order(const Char* a, size_t na, const Char* b, size_t nb) {
    const size_t n = na < nb ? na : nb;
    if constexpr (sizeof(Char) == 1) {
      if (int r = std::char_traits<Char>::compare(a, b, n)) return r;  // unsigned for char
    } else {
      typedef std::make_unsigned_t<Char> U;
      for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return U(a[i]) < U(b[i]) ? -1 : 1;
      }
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
  }
  Self& self() { return static_cast<Self&>(*this); }
  const Self& self() const { return static_cast<const Self&>(*this); }

  StdString m_str;
};

class QvStringA : public QvBasicString<QvAChar, QvStringA> {
 public:
  using QvBasicString::QvBasicString;
  QvStringA() = default;
  // UTF-8 from code points up to the first NUL; values that are no code point become U+FFFD.
  explicit QvStringA(const QvWChar* wide);

  QvStringA& operator+=(const QvAChar* text) { return Append(text); }
  QvStringA& operator=(const QvAChar* text) {
    m_str = Text(text);
    return *this;
  }
  void Replace(QvAChar from, QvAChar to);
  using QvBasicString::Replace;

  QvStringW ToStringW() const;
  QvStringA ToStringA() const { return *this; }
};

class QvStringW : public QvBasicString<QvWChar, QvStringW> {
 public:
  using QvBasicString::QvBasicString;
  QvStringW() = default;
  // Decodes UTF-8 up to the first truncated or illegal sequence; the rest is dropped.
  explicit QvStringW(const char* utf8);

  QvWChar& operator[](QvSize i) { return m_str[i]; }
  const QvWChar& operator[](QvSize i) const { return m_str[i]; }

  QvStringW ToStringW() const { return *this; }
  QvStringA ToStringA() const { return QvStringA(GetString()); }
};

typedef QvStringA QvString;

extern template class QvBasicString<QvAChar, QvStringA>;
extern template class QvBasicString<QvWChar, QvStringW>;

}  // namespace nsQV
