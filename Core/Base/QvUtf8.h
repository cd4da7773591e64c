// UTF-8 to UTF-32 conversion: the reference conversion of the Unicode consortium, taking
// NUL-terminated text and a target room in bytes, and returning its result code.
#pragma once

#include <cstdint>

namespace nsQV {

enum ConversionFlags { strictConversion = 0, lenientConversion = 1 };

enum ConversionResult {
  conversionOK = 0,     // the whole text was converted
  sourceExhausted = 1,  // the text ends inside a sequence
  targetExhausted = 2,  // no room left in the target
  sourceIllegal = 3     // an illegal sequence (or, lenient, a value past U+10FFFF was replaced)
};

// Converts `source` into code points at `target`, whose room `targetBytes` is rounded down to
// whole code points. Stops at the first truncated or illegal sequence.
ConversionResult Pendra_Utf8ToUtf32(const char* source, wchar_t* target, uint32_t targetBytes,
                                    ConversionFlags flags);

// True when the `length` bytes (1 to 4) at `source` form one legal UTF-8 sequence.
bool isLegalUTF8(const unsigned char* source, int length);

}  // namespace nsQV
