#include "Core/Base/QvDorezavaHashMap.h"

#include "Core/Base/QvAscii.h"

namespace nsQV {

namespace {

// Zero-initialised before any code runs, so hashing is safe during static initialisation.
uint32_t s_ulCryptTable[0x500];
bool s_bCryptTableInited = false;

// Per raw byte: the crypt words of its upper-case form for kinds 0, 1 and 2, and that form, side
// by side, so that a step of the three hashes reads one 16-byte entry and folds nothing.
struct StepWords {
  uint32_t word0, wordA, wordB, folded;
};
StepWords s_stepWords[0x100];

constexpr uint32_t kSecondSeed = 0xEEEEEEEEu;

inline void HashStep(uint32_t& h1, uint32_t& h2, uint32_t word, uint32_t c) {
  h1 = word ^ (h1 + h2);
  h2 = c + h1 + h2 + (h2 << 5) + 3;
}

inline void EnsureCryptTable() {
  if (!s_bCryptTableInited) PrepareCryptTable();
}

}  // namespace

void PrepareCryptTable() {
  if (s_bCryptTableInited) return;
  uint32_t seed = 0x00100001;
  for (uint32_t i = 0; i < 0x100; ++i) {
    for (uint32_t k = 0; k < 5; ++k) {
      seed = (seed * 125 + 3) % 0x2AAAAB;
      const uint32_t high = (seed & 0xFFFF) << 16;
      seed = (seed * 125 + 3) % 0x2AAAAB;
      const uint32_t low = seed & 0xFFFF;
      s_ulCryptTable[i + 0x100 * k] = high | low;
    }
  }
  for (uint32_t c = 0; c < 0x100; ++c) {
    const uint32_t u = AsciiToUpper(c);
    s_stepWords[c] = {s_ulCryptTable[u], s_ulCryptTable[0x100 + u], s_ulCryptTable[0x200 + u], u};
  }
  s_bCryptTableInited = true;
}

uint32_t GetCryptTableItem(uint32_t index) {
  EnsureCryptTable();
  QV_ASSERT(index < 0x500);
  return s_ulCryptTable[index];
}

uint32_t HashTextOfKind(const char* text, unsigned long kind) {
  EnsureCryptTable();
  QV_ASSERT(kind < 5);
  const uint32_t* words = s_ulCryptTable + 0x100 * kind;
  uint32_t h1 = kEmptyTextHash, h2 = kSecondSeed;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    const uint32_t c = AsciiToUpper(*p);
    HashStep(h1, h2, words[c], c);
  }
  return h1;
}

QvTextHashes HashTextForMap(const char* text) {
  EnsureCryptTable();
  uint32_t a1 = kEmptyTextHash, a2 = kSecondSeed;
  uint32_t b1 = kEmptyTextHash, b2 = kSecondSeed;
  uint32_t c1 = kEmptyTextHash, c2 = kSecondSeed;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    const StepWords& w = s_stepWords[*p];
    HashStep(a1, a2, w.word0, w.folded);
    HashStep(b1, b2, w.wordA, w.folded);
    HashStep(c1, c2, w.wordB, w.folded);
  }
  return QvTextHashes{a1, b1, c1};
}

}  // namespace nsQV
