/*
 * Checks the two reference-counting bases, one plain and one for use across threads, by counting
 * destructor runs. The count starts at 0 with the creator as holder, so it is one less than the
 * number of holders, and the Release that finds it at 0 deletes the object. The typed tests run
 * the same checks on both bases; the threaded ones use the second base alone.
 */
#include "Core/Base/QvRefObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace nsQV;

namespace {
template <class Base>
struct Counted : Base {
  // Keeps a reference to the caller's counter, which must outlive the object because the
  // destructor writes to it.
  explicit Counted(int& deletions) : m_deletions(deletions) {}
  ~Counted() override { ++m_deletions; }
  int& m_deletions;
};

template <class T>
class RefCountTest : public testing::Test {};
using RefBases = testing::Types<QvRefObject, QvRefObjectSafeThread>;
TYPED_TEST_SUITE(RefCountTest, RefBases);
}  // namespace

TYPED_TEST(RefCountTest, CreatorsReferenceIsCountZero) {
  int deletions = 0;
  auto* object = new Counted<TypeParam>(deletions);
  EXPECT_EQ(object->GetRefCount(), 0);
  object->Release();
  EXPECT_EQ(deletions, 1);
}

TYPED_TEST(RefCountTest, EveryAddRefIsMatchedByOneRelease) {
  int deletions = 0;
  auto* object = new Counted<TypeParam>(deletions);
  object->AddRef();
  object->AddRef();
  EXPECT_EQ(object->GetRefCount(), 2);
  object->Release();
  object->Release();
  EXPECT_EQ(object->GetRefCount(), 0);
  EXPECT_EQ(deletions, 0);
  object->Release();
  EXPECT_EQ(deletions, 1);
}

TEST(QvRefObject, DecreaseRefNeverDeletesAndABrokenPairingNeverDeletes) {
  int deletions = 0;
  auto* object = new Counted<QvRefObject>(deletions);
  // From 0 the count goes to -1 here and to -2 with the Release, without a delete. Two AddRefs
  // bring it back to 0, and the next Release deletes.
  EXPECT_EQ(object->DecreaseRef(), -1);
  object->Release();
  EXPECT_EQ(object->GetRefCount(), -2);
  EXPECT_EQ(deletions, 0);
  object->AddRef();
  object->AddRef();
  object->Release();  // at 0: the last Release deletes
  EXPECT_EQ(deletions, 1);
}

TEST(QvRefObjectSafeThread, ConcurrentPairsThenOneFinalReleaseDeletesOnce) {
  int deletions = 0;
  auto* object = new Counted<QvRefObjectSafeThread>(deletions);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([object] {
      for (int i = 0; i < 100000; ++i) {
        // The creator's reference is held throughout, so no Release in these pairs can find the
        // count at 0.
        object->AddRef();
        object->Release();
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(object->GetRefCount(), 0);
  EXPECT_EQ(deletions, 0);
  object->Release();
  EXPECT_EQ(deletions, 1);
}

TEST(QvRefObjectSafeThread, ThreadsDroppingTheLastReferencesDeleteExactlyOnce) {
  for (int round = 0; round < 200; ++round) {
    int deletions = 0;
    auto* object = new Counted<QvRefObjectSafeThread>(deletions);
    // The count is 7, and eight Releases race; whichever finds it at 0 must be the single one to
    // delete.
    for (int i = 0; i < 7; ++i) object->AddRef();  // eight holders in all
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back([object] { object->Release(); });
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(deletions, 1);
  }
}
