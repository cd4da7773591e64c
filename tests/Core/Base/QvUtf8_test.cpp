/*
 * Checks the UTF-8 decoder and its legality test against an independent reading of the encoding
 * rules. A table of byte strings fixes the result code in both conversion modes and the code
 * points that QvStringW keeps. The legality test is then compared with WellFormed over all
 * sequences of up to three bytes and over a boundary sample of four-byte ones.
 */
#include "Core/Base/QvUtf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/QvString.h"

using namespace nsQV;

namespace {

// RFC 3629 well-formedness of one complete sequence, written from the encoding rules rather
// than from the lead-byte table the decoder uses.
bool WellFormed(const unsigned char* b, int n) {
  // Indexed by sequence length; entry 0 is a filler. For length 2, masking with 0xE0 must leave
  // 0xC0, the pattern 110xxxxx.
  static const unsigned char leadMask[5] = {0, 0x80, 0xE0, 0xF0, 0xF8};
  static const unsigned char leadBits[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  // The smallest code point that needs each length, which rejects overlong forms: C0 AF decodes to
  // 0x2F, below 0x80.
  static const uint32_t shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if ((b[0] & leadMask[n]) != leadBits[n]) return false;
  uint32_t cp = b[0] & uint8_t(~leadMask[n]);
  for (int i = 1; i < n; ++i) {
    if ((b[i] & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b[i] & 0x3F);
  }
  return cp >= shortest[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// The sequence length the decoder asks the legality test about for a lead byte.
int AnnouncedLength(unsigned char lead) {
  // A stray continuation byte such as 0x80 counts as length 1, so the legality test gets to refuse
  // it.
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 5;
}

struct DecodeCase {
  std::string bytes;
  ConversionResult code;
  std::vector<uint32_t> points;  // what QvStringW keeps
};

}  // namespace

TEST(Utf8, DecoderResultCodesAndWideContents) {
  // Some literals are split because a hex escape would otherwise swallow a following letter that
  // is a hex digit, such as the b after \xAF.
  const DecodeCase cases[] = {
      {"ab\xC3", sourceExhausted, {'a', 'b'}},
      {"a\xC0\xAF" "b", sourceIllegal, {'a'}},
      {"\xED\xA0\x80", sourceIllegal, {}},
      {"\xF0\x9F\x98\x80", conversionOK, {0x1F600}},
      {"\xF4\x90\x80\x80", sourceIllegal, {}},
      {"\x80", sourceIllegal, {}},
      {"\xE2\x82", sourceExhausted, {}},
      {"\xC3" "b", sourceIllegal, {}},
      {"\xF8\x88\x80\x80\x80", sourceIllegal, {}},
      {"\xED" "A\x80", sourceIllegal, {}},  // an ASCII byte is never part of a sequence
      {"\xF4" "A\x80\x80", sourceIllegal, {}},
      {"x\xC3\xA9\xE2\x82\xAC", conversionOK, {'x', 0xE9, 0x20AC}},
      {"", conversionOK, {}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    for (ConversionFlags mode : {strictConversion, lenientConversion}) {
      // A sequence never yields more code points than it has bytes, so this always has room. The
      // room is passed in bytes, four for each wchar_t.
      std::vector<wchar_t> out(c.bytes.size() + 1, 0);
      const uint32_t room = uint32_t(out.size() * 4);
      EXPECT_EQ(Pendra_Utf8ToUtf32(c.bytes.c_str(), out.data(), room, mode), c.code);
    }
    // The string keeps what was decoded before the error: "ab" followed by a lone C3 gives two
    // characters.
    QvStringW w(c.bytes.c_str());
    ASSERT_EQ(w.Size(), c.points.size());
    for (QvSize i = 0; i < w.Size(); ++i) EXPECT_EQ(uint32_t(w[i]), c.points[i]);
  }
}

TEST(Utf8, TargetRoomIsRoundedDownToWholeCodePoints) {
  wchar_t out[3] = {0, 0, 0};
  // Seven bytes hold one whole four-byte code point, so only x is written; twelve hold all three.
  EXPECT_EQ(Pendra_Utf8ToUtf32("xyz", out, 7, strictConversion), targetExhausted);
  EXPECT_EQ(out[0], L'x');
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(Pendra_Utf8ToUtf32("xyz", out, 12, strictConversion), conversionOK);
}

TEST(Utf8, LegalityMatchesRfc3629ForEveryShortSequence) {
  unsigned char b[4];
  for (uint32_t v = 0; v < (1u << 24); ++v) {
    b[0] = uint8_t(v >> 16);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v);
    const int n = AnnouncedLength(b[0]);
    // Shorter sequences are tested once, when their unused low bytes are zero. For length 2 that
    // means the lowest 8 bits of v.
    if (n > 3 || (n < 3 && (v & ((1u << (8 * (3 - n))) - 1)) != 0)) continue;
    ASSERT_EQ(isLegalUTF8(b, n), WellFormed(b, n)) << std::hex << (v >> (8 * (3 - n)));
  }
  // The values on either side of both ends of the continuation range 0x80 to 0xBF.
  const unsigned char tails[] = {0x7F, 0x80, 0xBF, 0xC0};
  for (int lead = 0xF0; lead < 0xF8; ++lead) {
    for (int second = 0; second < 256; ++second) {
      for (unsigned char third : tails) {
        for (unsigned char fourth : tails) {
          const unsigned char s[4] = {uint8_t(lead), uint8_t(second), third, fourth};
          ASSERT_EQ(isLegalUTF8(s, 4), WellFormed(s, 4)) << lead << ' ' << second;
        }
      }
    }
  }
  EXPECT_FALSE(isLegalUTF8(b, 0));
  EXPECT_FALSE(isLegalUTF8(reinterpret_cast<const unsigned char*>("\xF8\x88\x80\x80\x80"), 5));
}
