/*
 * Pins down how the growable array, the linked list and the fixed-size block pool behave at their
 * edges. The array and list tests read public fields such as m_uNum, m_uMaxNum and m_pElements
 * directly, so growth and emptying are checked on the storage itself as well as through return
 * values. Broken preconditions are run as death tests that match the text of the failed condition.
 * The pool tests pair HoldFreedBlocks with ReturnHeldBlocks, which are static calls that name no
 * pool.
 */
#include "Core/Base/QvArray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "Core/Base/QvList.h"
#include "Core/Base/QvMemoryPool.h"

using namespace nsQV;

TEST(QvArray, GrowsBy11EighthsPlus16) {
  QvTArray<int> a;
  std::vector<std::pair<uint32_t, uint32_t>> grows;  // (element number, new capacity)
  for (uint32_t i = 0; i < 120; ++i) {
    const uint32_t before = a.m_uMaxNum;
    EXPECT_EQ(a.Add(1), i);
    // An add that outgrows the capacity sets it to n + 3n/8 + 16 in whole numbers, where n is the
    // new element count. For n = 18 that is 18 + 6 + 16 = 40, which lasts until element 41 is
    // added.
    if (a.m_uMaxNum != before) grows.emplace_back(i + 1, a.m_uMaxNum);
  }
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 17}, {18, 40}, {41, 72}, {73, 116}, {117, 176}};
  EXPECT_EQ(grows, expected);

  QvTArray<int> b;
  // Add returns the index of the last element it added, so five elements on an empty array give 4.
  EXPECT_EQ(b.Add(5), 4u);
  EXPECT_EQ(b.m_uMaxNum, 5u + 15 / 8 + 16);
}

TEST(QvArray, AddOfNothingOnEmptyArrayGivesAllOnes) {
  QvTArray<int> a;
  // The result is the count minus one, and 0 - 1 wraps in 32 bits. A caller must not use it as an
  // index.
  EXPECT_EQ(a.Add(0), 0xFFFFFFFFu);
  EXPECT_EQ(a.m_pElements, nullptr);
}

TEST(QvArray, RemoveMovesLaterElementsDownAndKeepsCapacity) {
  struct Case {
    uint32_t index, num;
    std::vector<int> left;
  };
  // The last case has an index equal to the count, which is accepted as long as nothing is
  // removed.
  for (const Case& c : {Case{2, 1, {10, 11}}, Case{0, 1, {11, 12}}, Case{1, 1, {10, 12}}, Case{0, 3, {}},
                        Case{1, 2, {10}}, Case{3, 0, {10, 11, 12}}}) {
    QvTArray<int> a;
    for (int v : {10, 11, 12}) a.AddItem(v);
    const uint32_t capacity = a.m_uMaxNum;
    EXPECT_EQ(a.Remove(c.index, c.num), c.left.size());
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), c.left) << c.index << "," << c.num;
    EXPECT_EQ(a.m_uMaxNum, capacity);
  }
}

TEST(QvArrayDeathTest, RemovePastTheEndStops) {
  QvTArray<int> a;
  a.Add(3);
  EXPECT_DEATH(a.Remove(2, 2), "\\(index \\+ num\\) <= m_uNum");
  // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which is below the count of 3, yet the call still has to
  // stop.
  EXPECT_DEATH(a.Remove(0xFFFFFFFFu, 2), "\\(index \\+ num\\) <= m_uNum");
}

TEST(QvArrayDeathTest, IndexPastTheCountStops) {
  QvTArray<int> a;
  a.Add(2);
  a[1] = 7;
  EXPECT_EQ(a[1], 7);
  EXPECT_DEATH(a[2], "index < m_uNum");
}

TEST(QvArray, EmptyFreesOrKeepsTheStorage) {
  QvTArray<int> a;
  a.Add(20);
  void* storage = a.m_pElements;
  const uint32_t capacity = a.m_uMaxNum;
  // The argument is the capacity to keep: passing the current one leaves the block in place, while
  // 0 further down frees it.
  a.Empty(capacity);
  EXPECT_EQ(a.m_uNum, 0u);
  EXPECT_EQ(a.m_pElements, storage);
  EXPECT_EQ(a.m_uMaxNum, capacity);

  a.Empty(0);
  EXPECT_EQ(a.m_pElements, nullptr);
  EXPECT_EQ(a.m_uMaxNum, 0u);
}

TEST(QvArray, ReservedCapacityTakesAppendsWithoutMoving) {
  QvTArray<void*> a;
  // Capacity is reserved by setting the field first and then calling Realloc, which allocates for
  // m_uMaxNum elements while the count stays 0.
  a.m_uMaxNum = 512;
  a.Realloc();
  void* storage = a.m_pElements;
  for (int i = 0; i < 512; ++i) a.AddItem(nullptr);
  EXPECT_EQ(a.m_pElements, storage);
  a.AddItem(nullptr);
  EXPECT_EQ(a.m_uMaxNum, 513u + 3 * 513 / 8 + 16);
}

TEST(QvArray, AddItemOfOwnElementSurvivesGrowth) {
  QvTArray<int> a;
  for (int i = 0; i < 17; ++i) a.AddItem(i);
  ASSERT_EQ(a.m_uMaxNum, 17u);
  // The array is full at 17, so this add must reallocate while its argument still refers to an
  // element in the old block. Reading the argument after the move would read freed memory.
  a.AddItem(a[16]);
  EXPECT_EQ(a[17], 16);
}

TEST(QvArray, CopiesAreIndependent) {
  QvTArray<int> a;
  for (int v : {1, 2, 3}) a.AddItem(v);
  QvTArray<int> b = a;
  b[0] = 9;
  QvTArray<int> c = std::move(b);
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::vector<int>(c.begin(), c.end()), (std::vector<int>{9, 2, 3}));
  a = c;
  EXPECT_EQ(a[0], 9);
}

TEST(QvList, PopsInReverseOrderOfAdding) {
  QvList<int> list;
  EXPECT_EQ(list.AddItem(1), 1u);
  EXPECT_EQ(list.AddItem(2), 2u);
  EXPECT_EQ(list.AddItem(3), 3u);
  EXPECT_EQ(list.Pop(), 3);
  EXPECT_EQ(list.Pop(), 2);
  EXPECT_EQ(list.Pop(), 1);
  EXPECT_EQ(list.Num(), 0u);
  EXPECT_EQ(list.m_pFirst, nullptr);
  EXPECT_EQ(list.m_pLast, nullptr);
  list.AddItem(4);  // usable again after running empty; the destructor frees what is left
  EXPECT_EQ(list.m_pFirst, list.m_pLast);
}

TEST(QvListDeathTest, PopOfEmptyListStops) {
  QvList<int> list;
  EXPECT_DEATH(list.Pop(), "m_uNum > 0");
}

TEST(QvListDeathTest, LoneNodeWithWrongCountStops) {
  QvList<int> list;
  list.AddItem(1);
  list.m_uNum = 2;
  EXPECT_DEATH(list.Pop(), "m_uNum == 1");
  // The death test changed nothing in this process, so the true count is put back before the
  // list's destructor runs.
  list.m_uNum = 1;
}

TEST(QvMemoryPool, HandsOutWritableBlocksOfItsSize) {
  QvMemoryPool pool(48);
  EXPECT_EQ(pool.nSize, 48);
  char* a = static_cast<char*>(pool.malloc());
  char* b = static_cast<char*>(pool.malloc());
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  for (int i = 0; i < 48; ++i) a[i] = b[i] = char(i);
  pool.free(a);
  pool.free(b);
  EXPECT_TRUE(pool.release_memory());
  EXPECT_TRUE(pool.purge_memory());
}

TEST(QvMemoryPool, BlocksFreedDuringAHoldKeepTheirAddressUntilTheOuterHoldEnds) {
  QvMemoryPool pool(48);
  // Holds nest: the first ReturnHeldBlocks ends just the inner one, and block a stays out of
  // circulation until the second.
  QvMemoryPool::HoldFreedBlocks();
  QvMemoryPool::HoldFreedBlocks();
  void* a = pool.malloc();
  pool.free(a);
  QvMemoryPool::ReturnHeldBlocks();
  void* b = pool.malloc();
  EXPECT_NE(a, b);  // a is still held by the outer hold
  pool.free(b);
  QvMemoryPool::ReturnHeldBlocks();  // both go back now; the leak check of the sanitizer build sees it
}

TEST(QvMemoryPoolDeathTest, AHeldBlockReadsAsFreedUnderTheAddressSanitizer) {
#if defined(__SANITIZE_ADDRESS__)
  QvMemoryPool pool(16);
  // The read goes through a volatile pointer so that the compiler cannot drop it.
  EXPECT_DEATH(
      {
        QvMemoryPool::HoldFreedBlocks();
        auto* block = static_cast<volatile char*>(pool.malloc());
        pool.free(const_cast<char*>(block));
        std::printf("%d\n", block[3]);
      },
      "use-after-poison");
#else
  GTEST_SKIP() << "only the sanitizer build can see the read";
#endif
}
