/*
 * Implements the narrow and wide strings over one shared template, plus the conversions between
 * UTF-8 and wide text. Case handling touches ASCII letters only, so other characters pass through
 * unchanged. The whole-text comparisons answer 1 for equal and 0 for different, while the ranged
 * ones return an ordering, so their results must not be mixed up.
 */
#include "Core/Base/QvString.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "Core/Base/QvAscii.h"
#include "Core/Base/QvUtf8.h"

namespace nsQV {

namespace {

template <class Char>
Char FoldCase(Char c) {
  // Going through the unsigned type keeps bytes from 0x80 up as 128 to 255, outside the letter
  // range, where a signed char would be negative.
  typedef std::make_unsigned_t<Char> U;
  return Char(AsciiToLower(U(c)));
}

// Appends one code point as one to four bytes. Surrogates and values above 0x10FFFF cannot be
// encoded in UTF-8, so U+FFFD takes their place.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    // For 0xE9 the top bits give 0xC3 and the low six give 0xA9.
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For 0x20AC the three bytes are 0xE2, 0x82 and 0xAC.
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

template <class Char, class Self>
Self& QvBasicString<Char, Self>::Append(const Char* text) {
  m_str.append(Text(text));
  return self();
}

template <class Char, class Self>
Self& QvBasicString<Char, Self>::Append(const Self& other) {
  m_str.append(other.m_str);
  return self();
}

// A position equal to the length gives an empty string; one beyond it makes substr throw
// std::out_of_range.
template <class Char, class Self>
Self QvBasicString<Char, Self>::SubString(QvSize pos, QvSize n) const {
  StdString part = m_str.substr(pos, In(n));
  return Self(part.c_str());
}

template <class Char, class Self>
void QvBasicString<Char, Self>::Lowercase() {
  typedef std::make_unsigned_t<Char> U;
  for (Char& c : m_str) c = Char(AsciiToLower(U(c)));
}

template <class Char, class Self>
void QvBasicString<Char, Self>::Uppercase() {
  typedef std::make_unsigned_t<Char> U;
  for (Char& c : m_str) c = Char(AsciiToUpper(U(c)));
}

template <class Char, class Self>
int QvBasicString<Char, Self>::Compare(const Self& other) const {
  return m_str == other.GetString() ? 1 : 0;
}

template <class Char, class Self>
int QvBasicString<Char, Self>::Compare(QvSize pos, QvSize n, const Char* text) const {
  const Char* t = Text(text);
  return OrderRange(pos, n, t, std::char_traits<Char>::length(t));
}

template <class Char, class Self>
int QvBasicString<Char, Self>::Compare(QvSize pos, QvSize n, const Self& other) const {
  return OrderRange(pos, n, other.m_str.data(), other.m_str.size());
}

template <class Char, class Self>
int QvBasicString<Char, Self>::OrderRange(QvSize pos, QvSize n, const Char* b, size_t nb) const {
  // Must come before the subtraction below, which would wrap round for a position past the end.
  // With 5 characters, position 3 and a count of 10, the range compared is 2 characters long.
  if (pos > m_str.size()) throw std::out_of_range("QvString: position past the end");
  return Order(m_str.data() + pos, std::min(In(n), m_str.size() - pos), b, nb);
}

template <class Char, class Self>
int QvBasicString<Char, Self>::CompareNoCase(const Char* text) const {
  const Char* a = m_str.c_str();
  const Char* b = Text(text);
  for (;; ++a, ++b) {
    if (FoldCase(*a) != FoldCase(*b)) return 0;
    // Testing one side for the end is enough: had only one text ended, the line above would have
    // returned 0, as for "Ab" and "abc" at index 2.
    if (*a == 0) return 1;
  }
}

template <class Char, class Self>
Self& QvBasicString<Char, Self>::Replace(QvSize pos, QvSize n, const Char* text) {
  m_str.replace(pos, In(n), Text(text));
  return self();
}

template <class Char, class Self>
Self& QvBasicString<Char, Self>::Replace(QvSize pos, QvSize n, const Self& other) {
  m_str.replace(pos, In(n), other.m_str);
  return self();
}

template <class Char, class Self>
Self QvBasicString<Char, Self>::operator+(const Char* text) const {
  Self sum(self());
  sum.m_str.append(Text(text));
  return sum;
}

template <class Char, class Self>
Self QvBasicString<Char, Self>::operator+(const Self& other) const {
  return *this + other.GetString();
}

template <class Char, class Self>
Self QvBasicString<Char, Self>::operator+(Char c) const {
  Self sum(self());
  // A zero character adds nothing; stored, it would end the text early for readers of the C
  // string.
  if (c) sum.m_str.push_back(c);
  return sum;
}

// The member bodies are defined here, so both string types are instantiated here for the code that
// links to them.
template class QvBasicString<QvAChar, QvStringA>;
template class QvBasicString<QvWChar, QvStringW>;

// Takes each wide character as a whole code point and stops at the first zero; null leaves the
// string empty.
QvStringA::QvStringA(const QvWChar* wide) {
  if (!wide) return;
  for (const QvWChar* w = wide; *w; ++w) AppendUtf8(m_str, uint32_t(*w));
}

void QvStringA::Replace(QvAChar from, QvAChar to) {
  std::replace(m_str.begin(), m_str.end(), from, to);
}

QvStringW QvStringA::ToStringW() const { return QvStringW(GetString()); }

QvStringW::QvStringW(const char* utf8) {
  const size_t n = std::strlen(utf8 ? utf8 : "");
  // Covers null as well as empty input, so the decoder below gets a real pointer.
  if (n == 0) return;
  // One code point per byte at most, so the room always suffices; the zero fill marks where
  // decoding stopped.
  m_str.assign(n + 1, 0);
  Pendra_Utf8ToUtf32(utf8, &m_str[0], QvSize((n + 1) * sizeof(QvWChar)), lenientConversion);
  // The two bytes of 0xE9 in UTF-8 get room for three characters; one is written, and the length
  // found is 1.
  m_str.resize(std::char_traits<QvWChar>::length(m_str.c_str()));
}

}  // namespace nsQV
