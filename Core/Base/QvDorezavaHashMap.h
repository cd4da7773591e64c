// The name table's hash map: a fixed number of slots, linear probing, and the MPQ string hash
// with its crypt table. A slot is identified by two 32-bit check hashes of the text; the text
// itself is never compared, so the map stores no keys.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "Core/Base/QvAssert.h"
#include "Core/Base/QvString.h"

namespace nsQV {

// Fills the 1,280-word crypt table once; later calls do nothing.
void PrepareCryptTable();
uint32_t GetCryptTableItem(uint32_t index);

// The hash of every kind starts from this value, so it is also the hash of the empty text.
constexpr uint32_t kEmptyTextHash = 0x7FED7FEDu;

// The three hashes the map needs of a text, computed in one pass: kind 0 picks the start slot,
// kinds 1 and 2 identify the slot's text. ASCII letters are folded to upper case; a null text
// hashes as the empty text.
struct QvTextHashes {
  uint32_t nHash0;
  uint32_t nHashA;
  uint32_t nHashB;
};
QvTextHashes HashTextForMap(const char* text);
uint32_t HashTextOfKind(const char* text, unsigned long kind);

template <class Value, QvSize TableSize>
class QvDorezavaHashMap {
  static_assert(std::is_pointer<Value>::value, "zero-filled slots must read as no value");
  static_assert(TableSize > 0, "a table needs a slot");

 public:
  struct Slot {
    unsigned char bExists;  // bit 0: taken
    uint32_t nHashA;
    uint32_t nHashB;
    Value pValue;
  };

  QvDorezavaHashMap()
      : m_nTableSize(TableSize),
        m_pSlots(static_cast<Slot*>(std::calloc(TableSize, sizeof(Slot)))) {  // zeroed lazily
    QV_ASSERT(m_pSlots);
    PrepareCryptTable();
  }
  ~QvDorezavaHashMap() { std::free(m_pSlots); }
  QvDorezavaHashMap(const QvDorezavaHashMap&) = delete;
  QvDorezavaHashMap& operator=(const QvDorezavaHashMap&) = delete;

  static uint32_t HashString(const char* text, unsigned long kind) {
    return HashTextOfKind(text, kind);
  }

  // The value stored for the text, or null. `pos` receives the slot found or, on a miss, the
  // first free slot of the text's probe sequence (the start slot when the table is full).
  Value Find(const char* text, QvSize& pos) const { return Find(HashTextForMap(text), pos); }
  Value Find(const QvTextHashes& hashes, QvSize& pos) const {
    const QvSize start = hashes.nHash0 % TableSize;
    QvSize i = start;
    do {
      const Slot& slot = m_pSlots[i];
      if (!(slot.bExists & 1)) break;
      if (slot.nHashA == hashes.nHashA && slot.nHashB == hashes.nHashB) {
        pos = i;
        return slot.pValue;
      }
      i = Next(i);
    } while (i != start);
    pos = i;
    return nullptr;
  }

  // Stores the value in the first free slot of the text's probe sequence; false when full.
  bool Insert(const char* text, Value value) { return Insert(HashTextForMap(text), value); }
  bool Insert(const QvTextHashes& hashes, Value value) {
    const QvSize start = hashes.nHash0 % TableSize;
    QvSize i = start;
    do {
      Slot& slot = m_pSlots[i];
      if (!(slot.bExists & 1)) {
        slot.bExists = 1;
        slot.nHashA = hashes.nHashA;
        slot.nHashB = hashes.nHashB;
        slot.pValue = value;
        return true;
      }
      i = Next(i);
    } while (i != start);
    return false;
  }

  Value Find(QvSize nHashPos) const {
    QV_ASSERT(nHashPos < m_nTableSize);
    return m_pSlots[nHashPos].pValue;
  }

  QvSize m_nTableSize;
  Slot* m_pSlots;

 private:
  static QvSize Next(QvSize i) { return i + 1 == TableSize ? 0 : i + 1; }
};

}  // namespace nsQV
