// The UTF-8 decoder against a decoder written from the table of well-formed byte sequences: the
// same result code and code points, nothing written past the room, and the code points encoded
// again give back the bytes they came from.
//
// Input: a flag byte (bit 0: lenient), the room in code points (255: as many as the text has
// bytes), a byte whose low two bits add to the room in bytes (rounded away), then the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Core/Base/QvUtf8.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;

namespace {

// The length of the well-formed sequence at s with n bytes there, or 0 when there is none.
int WellFormedLength(const uint8_t* s, size_t n) {
  struct Row {
    uint8_t leadLow, leadHigh, length, secondLow, secondHigh;
  };
  static const Row kRows[] = {
      {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
      {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
      {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
  };
  for (const Row& row : kRows) {
    if (s[0] < row.leadLow || s[0] > row.leadHigh) continue;
    if (size_t(row.length) > n) return 0;
    if (row.length >= 2 && (s[1] < row.secondLow || s[1] > row.secondHigh)) return 0;
    for (int i = 2; i < row.length; ++i) {
      if (s[i] < 0x80 || s[i] > 0xBF) return 0;
    }
    return row.length;
  }
  return 0;
}

// The length a lead byte announces, well-formed or not.
int AnnouncedLength(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

uint32_t Decode(const uint8_t* s, int length) {
  static const uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t cp = s[0] & kLeadBits[length];
  for (int i = 1; i < length; ++i) cp = cp << 6 | (s[i] & 0x3F);
  return cp;
}

size_t Encode(uint32_t cp, uint8_t* out) {
  if (cp < 0x80) {
    out[0] = uint8_t(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = uint8_t(0xC0 | cp >> 6);
    out[1] = uint8_t(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = uint8_t(0xE0 | cp >> 12);
    out[1] = uint8_t(0x80 | (cp >> 6 & 0x3F));
    out[2] = uint8_t(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = uint8_t(0xF0 | cp >> 18);
  out[1] = uint8_t(0x80 | (cp >> 12 & 0x3F));
  out[2] = uint8_t(0x80 | (cp >> 6 & 0x3F));
  out[3] = uint8_t(0x80 | (cp & 0x3F));
  return 4;
}

const std::vector<qvfuzz::Bytes>& Seeds() {
  static const std::vector<qvfuzz::Bytes> seeds = [] {
    std::vector<qvfuzz::Bytes> all;
    const char* texts[] = {"plain ascii", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xED\xA0\x80 surrogate",
                           "\xF4\x90\x80\x80 past the last", "cut \xE2\x82", "\xC0\xAF overlong",
                           "\xF8\x88\x80\x80\x80 five", "\x80 stray", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"};
    for (const char* text : texts) {
      for (uint8_t room : {uint8_t(255), uint8_t(3)}) {
        qvfuzz::Bytes seed = {0, room, 2};
        seed.insert(seed.end(), text, text + std::strlen(text));
        all.push_back(seed);
        seed[0] = 1;
        all.push_back(seed);
      }
    }
    return all;
  }();
  return seeds;
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, nullptr)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const ConversionFlags flags = (data[0] & 1) ? lenientConversion : strictConversion;
  const uint8_t* text = data + 3;
  const size_t length = strnlen(reinterpret_cast<const char*>(text), size - 3);
  const size_t room = data[1] == 255 ? length : data[1];
  const uint32_t roomBytes = uint32_t(room * sizeof(wchar_t) + (data[2] & 3));

  // The text and the target in blocks of exactly their size.
  std::unique_ptr<char[]> source(new char[length + 1]);
  std::memcpy(source.get(), text, length);
  source[length] = '\0';
  constexpr wchar_t kUntouched = wchar_t(0x7FFFFFFF);
  std::unique_ptr<wchar_t[]> target(new wchar_t[room + 1]);
  for (size_t i = 0; i <= room; ++i) target[i] = kUntouched;

  const ConversionResult result = Pendra_Utf8ToUtf32(source.get(), room ? target.get() : nullptr, roomBytes, flags);

  ConversionResult expected = conversionOK;
  size_t written = 0;
  for (size_t at = 0; at < length;) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source.get()) + at;
    const int announced = AnnouncedLength(s[0]);
    if (size_t(announced) > length - at) {
      expected = sourceExhausted;
      break;
    }
    const int legal = WellFormedLength(s, length - at);
    if (announced <= 4) QV_ASSERT(isLegalUTF8(s, announced) == (legal == announced));
    if (legal != announced) {
      expected = sourceIllegal;
      break;
    }
    if (written == room) {
      expected = targetExhausted;
      break;
    }
    const uint32_t cp = Decode(s, legal);
    QV_ASSERT(uint32_t(target[written]) == cp);
    uint8_t again[4];
    QV_ASSERT(Encode(cp, again) == size_t(legal) && std::memcmp(again, s, size_t(legal)) == 0);
    ++written;
    at += size_t(legal);
  }
  QV_ASSERT(result == expected);
  for (size_t i = written; i <= room; ++i) QV_ASSERT(target[i] == kUntouched);
  return 0;
}
