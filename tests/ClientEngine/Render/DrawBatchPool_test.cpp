/*
 * Checks that a draw batch pool hands out distinct objects, grows by whole chunks and reuses them
 * after a recycle. The constructor count shows when a chunk is built, and nField marks batches
 * used before.
 */
#include "ClientEngine/Render/DrawBatchPool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Core/Base/QvThread.h"

namespace {

using namespace nsQV;

int g_nConstructed = 0;

struct FakeBatch {
  FakeBatch() { ++g_nConstructed; }
  int nField = 0;
};

TEST(DrawBatchPoolTest, GrowsByChunksAndReusesThemEveryFrame) {
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
  TDrawBatchPoolManager<FakeBatch, 32> pool;
  EXPECT_EQ(g_nConstructed, 32);
  std::set<FakeBatch*> frame1;
  // One more than a chunk holds: the 33rd call adds a second chunk, so 64 are constructed.
  for (int i = 0; i < 33; ++i) {
    FakeBatch* p = pool.Require();
    p->nField = i + 1;
    frame1.insert(p);
  }
  EXPECT_EQ(frame1.size(), 33u);
  EXPECT_EQ(pool.GetChunkCount(), 2u);
  EXPECT_EQ(g_nConstructed, 64);

  RecycleDrawBatches();
  std::set<FakeBatch*> frame2;
  std::vector<int> stale;
  for (int i = 0; i < 64; ++i) {
    FakeBatch* p = pool.Require();
    frame2.insert(p);
    stale.push_back(p->nField);
  }
  // Every batch of the first frame comes back, not constructed again, still holding its fields.
  for (FakeBatch* p : frame1) EXPECT_EQ(frame2.count(p), 1u);
  EXPECT_EQ(pool.GetChunkCount(), 2u);
  EXPECT_EQ(g_nConstructed, 64);
  // Values 1 to 33 survive the recycle; the other 31 batches still hold 0.
  EXPECT_EQ(std::count_if(stale.begin(), stale.end(), [](int n) { return n != 0; }), 33);
  pool.Require();
  EXPECT_EQ(pool.GetChunkCount(), 3u);
}

}  // namespace
