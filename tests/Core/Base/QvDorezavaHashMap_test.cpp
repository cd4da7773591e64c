/*
 * Checks the text hashes against fixed values and then the open-addressing table built on them. A
 * text has three hashes: kind 0 modulo the table size picks the slot where probing starts, and
 * kinds 1 and 2 are stored as check values that identify the text in a slot. Find walks forward
 * from the start slot and reports where it ended, and Insert uses that same position. An 8-slot
 * table keeps collisions, wrapping and a full table within easy reach.
 */
#include "Core/Base/QvDorezavaHashMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace nsQV;

namespace {

typedef QvDorezavaHashMap<int*, 8> SmallMap;

// Texts whose index hashes all start their probe on the same slot of an 8-slot table.
std::vector<std::string> TextsStartingAt(QvSize slot, size_t count) {
  // Tries "t0", "t1", "t2" and so on in order, so the same arguments give the same texts on each
  // run, and a longer list begins with the shorter one.
  std::vector<std::string> texts;
  for (int i = 0; texts.size() < count; ++i) {
    std::string text = "t" + std::to_string(i);
    if (SmallMap::HashString(text.c_str(), 0) % 8 == slot) texts.push_back(text);
  }
  return texts;
}

}  // namespace

TEST(DorezavaHash, GoldenValues) {
  EXPECT_EQ(GetCryptTableItem(0), 0x55C636E2u);
  EXPECT_EQ(GetCryptTableItem(1), 0x02BE0170u);
  EXPECT_EQ(GetCryptTableItem(256), 0x76F8C1B1u);
  EXPECT_EQ(GetCryptTableItem(1279), 0x7303286Cu);

  struct Golden {
    const char* text;
    uint32_t kind0, kind1, kind2;
    QvSize startSlot;
  };
  // The start slot is the kind 0 hash modulo 409600: for "QvObject", 0xC9796B3B is 3380177723, and
  // the remainder is 158523. The two spellings of that word share every value because case is
  // folded before hashing. Name order depends on these slots, so a changed hash also changes how
  // names sort.
  const Golden golden[] = {
      {"", 0x7FED7FEDu, 0x7FED7FEDu, 0x7FED7FEDu, 376813},
      {"Dad", 0x9343777Cu, 0xA31764B2u, 0xBCCCB246u, 374652},
      {"QvObject", 0xC9796B3Bu, 0x5BF261ADu, 0x2F4BB34Fu, 158523},
      {"qvobject", 0xC9796B3Bu, 0x5BF261ADu, 0x2F4BB34Fu, 158523},
  };
  typedef QvDorezavaHashMap<int*, 409600> FullSize;
  for (const Golden& g : golden) {
    SCOPED_TRACE(g.text);
    EXPECT_EQ(FullSize::HashString(g.text, 0), g.kind0);
    EXPECT_EQ(FullSize::HashString(g.text, 1), g.kind1);
    EXPECT_EQ(FullSize::HashString(g.text, 2), g.kind2);
    const QvTextHashes all = HashTextForMap(g.text);
    EXPECT_EQ(all.nHash0, g.kind0);
    EXPECT_EQ(all.nHashA, g.kind1);
    EXPECT_EQ(all.nHashB, g.kind2);
    EXPECT_EQ(all.nHash0 % 409600, g.startSlot);
  }
  // A null text is accepted and gives the starting value of the hash.
  EXPECT_EQ(FullSize::HashString(nullptr, 1), 0x7FED7FEDu);
}

TEST(DorezavaHash, BytesAboveAsciiHashUnsignedAndUnfolded) {
  // Signed bytes would index before the crypt table's block; only a-z fold.
  EXPECT_NE(SmallMap::HashString("\xE9", 1), SmallMap::HashString("\xC9", 1));
  EXPECT_EQ(SmallMap::HashString("a\xFF", 2), SmallMap::HashString("A\xFF", 2));
  EXPECT_NE(SmallMap::HashString("\xFF", 0), SmallMap::HashString("\x7F", 0));

  // The one-pass hashes agree with each kind on its own, for every byte.
  for (int c = 1; c < 256; ++c) {
    // The loop starts at 1 because a zero byte would end the text. The byte stands twice so that
    // it is also hashed from a state it has already changed.
    const char text[] = {'q', char(c), char(c), 'Z', 0};
    const QvTextHashes all = HashTextForMap(text);
    ASSERT_EQ(all.nHash0, SmallMap::HashString(text, 0)) << c;
    ASSERT_EQ(all.nHashA, SmallMap::HashString(text, 1)) << c;
    ASSERT_EQ(all.nHashB, SmallMap::HashString(text, 2)) << c;
  }
}

TEST(DorezavaHashMap, CollidingTextsFillConsecutiveSlotsAndWrap) {
  SmallMap map;
  EXPECT_EQ(map.m_nTableSize, 8u);
  const std::vector<std::string> texts = TextsStartingAt(5, 8);
  int values[8];
  for (int i = 0; i < 8; ++i) {
    // 99 lies outside the table, so a Find that fails to set the position is noticed.
    QvSize pos = 99;
    EXPECT_EQ(map.Find(texts[i].c_str(), pos), nullptr);
    // With start slot 5 the eight texts land in slots 5, 6, 7, 0, 1, 2, 3 and 4.
    EXPECT_EQ(pos, QvSize((5 + i) % 8)) << "a miss reports the first free slot";
    ASSERT_TRUE(map.Insert(texts[i].c_str(), &values[i]));
    EXPECT_EQ(map.Find(pos), &values[i]) << "Insert lands where Find pointed";
  }
  for (int i = 0; i < 8; ++i) {
    QvSize pos = 99;
    EXPECT_EQ(map.Find(texts[i].c_str(), pos), &values[i]);
    EXPECT_EQ(pos, QvSize((5 + i) % 8));
  }

  // Full: an absent text ends on its start slot, and Insert fails without touching a slot.
  const std::string absent = TextsStartingAt(2, 9).back();
  QvSize pos = 99;
  EXPECT_EQ(map.Find(absent.c_str(), pos), nullptr);
  EXPECT_EQ(pos, 2u);
  // The raw bytes of the eight slots are compared, so even a partly written slot would show.
  std::vector<unsigned char> before(sizeof(SmallMap::Slot) * 8);
  std::memcpy(before.data(), map.m_pSlots, before.size());
  int extra = 0;
  EXPECT_FALSE(map.Insert(absent.c_str(), &extra));
  EXPECT_EQ(std::memcmp(before.data(), map.m_pSlots, before.size()), 0);
}

TEST(DorezavaHashMap, ASlotSharingOneCheckHashIsPassed) {
  // Found by a birthday search: each pair shares one check hash and the start slot mod 8.
  struct Pair {
    const char* first;
    const char* second;
    unsigned long sharedKind;
  };
  const Pair pairs[] = {{"n84911", "n249320", 1}, {"n27617", "n284410", 2}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.first);
    // Kinds 1 and 2 add up to 3, so this yields the kind in which the two texts differ.
    const unsigned long other = 3 - p.sharedKind;
    // These asserts confirm that the pair really collides as claimed; after a change to the hash
    // the rest of the test would prove nothing.
    ASSERT_EQ(SmallMap::HashString(p.first, p.sharedKind), SmallMap::HashString(p.second, p.sharedKind));
    ASSERT_NE(SmallMap::HashString(p.first, other), SmallMap::HashString(p.second, other));
    const QvSize start = SmallMap::HashString(p.first, 0) % 8;
    ASSERT_EQ(SmallMap::HashString(p.second, 0) % 8, start);

    SmallMap map;
    int a = 1, b = 2;
    ASSERT_TRUE(map.Insert(p.first, &a));
    QvSize pos = 99;
    // The slot holding the first text matches in one check hash but not in the other. A Find that
    // compared just one of them would return &a here instead of moving on to the next slot.
    EXPECT_EQ(map.Find(p.second, pos), nullptr);
    EXPECT_EQ(pos, (start + 1) % 8);
    ASSERT_TRUE(map.Insert(p.second, &b));
    EXPECT_EQ(map.Find(p.first, pos), &a);
    EXPECT_EQ(pos, start);
    EXPECT_EQ(map.Find(p.second, pos), &b);
    EXPECT_EQ(pos, (start + 1) % 8);
  }
}

TEST(DorezavaHashMapDeathTest, SlotIndexPastTheTableStops) {
  SmallMap map;
  // Slot 7 is the last valid index; it is empty and gives null, while 8 must stop.
  EXPECT_EQ(map.Find(QvSize(7)), nullptr);
  EXPECT_DEATH(map.Find(QvSize(8)), "nHashPos < m_nTableSize");
}
