#include "Core/Base/QvUtf8.h"

#include <cstring>

namespace nsQV {

namespace {

// Trailing bytes announced by a lead byte; 4 and 5 are never legal but keep the sequence length.
int TrailingBytes(unsigned char lead) {
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

// What the accumulated bytes of a sequence carry besides its code point, by trailing count.
constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                  0x03C82080u, 0xFA082080u, 0x82082080u};

constexpr uint32_t kMaxLegal = 0x10FFFF;
constexpr uint32_t kReplacement = 0xFFFD;

inline bool LegalSequence(const unsigned char* source, int length) {
  if (length < 1 || length > 4) return false;
  const unsigned char lead = source[0];
  for (int i = 2; i < length; ++i) {
    if (source[i] < 0x80 || source[i] > 0xBF) return false;
  }
  if (length >= 2) {
    // The second byte is a continuation byte for every lead, also after 0xED and 0xF4: the
    // bare upper bounds for those two would let an ASCII byte into a code point.
    const unsigned char second = source[1];
    if (second < 0x80 || second > 0xBF) return false;
    if (lead == 0xE0 && second < 0xA0) return false;
    if (lead == 0xED && second > 0x9F) return false;
    if (lead == 0xF0 && second < 0x90) return false;
    if (lead == 0xF4 && second > 0x8F) return false;
  }
  return !(lead >= 0x80 && lead < 0xC2) && lead <= 0xF4;
}

}  // namespace

bool isLegalUTF8(const unsigned char* source, int length) { return LegalSequence(source, length); }

ConversionResult Pendra_Utf8ToUtf32(const char* source, wchar_t* target, uint32_t targetBytes,
                                    ConversionFlags flags) {
  const unsigned char* src = reinterpret_cast<const unsigned char*>(source ? source : "");
  const unsigned char* const srcEnd = src + std::strlen(reinterpret_cast<const char*>(src));
  wchar_t* const targetEnd = target + targetBytes / sizeof(wchar_t);
  ConversionResult result = conversionOK;
  while (src < srcEnd) {
    if (*src < 0x80) {  // the common case, with the same outcome as the general steps
      if (target >= targetEnd) return targetExhausted;
      *target++ = wchar_t(*src++);
      continue;
    }
    const int trailing = TrailingBytes(*src);
    if (trailing >= srcEnd - src) return sourceExhausted;
    if (!LegalSequence(src, trailing + 1)) return sourceIllegal;
    uint32_t ch = 0;
    for (int i = 0; i < trailing; ++i) ch = (ch + *src++) << 6;
    ch += *src++;
    ch -= kOffsets[trailing];
    if (target >= targetEnd) return targetExhausted;
    if (ch <= kMaxLegal) {
      if (ch >= 0xD800 && ch <= 0xDFFF) {
        if (flags == strictConversion) return sourceIllegal;
        ch = kReplacement;
      }
    } else {
      result = sourceIllegal;
      ch = kReplacement;
    }
    *target++ = static_cast<wchar_t>(ch);
  }
  return result;
}

}  // namespace nsQV
