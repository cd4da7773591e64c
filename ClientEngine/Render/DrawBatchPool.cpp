/*
 * Pool managers enter a shared list on construction and leave it on destruction;
 * RecycleDrawBatches walks that list.
 */
#include "ClientEngine/Render/DrawBatchPool.h"

#include <algorithm>
#include <vector>

#include "ClientEngine/Render/RenderCommands.h"

namespace nsQV {

namespace {

std::vector<DrawBatchPoolManagerBase*>& LivePools() {
  // A function-local static is built on first use, so a manager with static storage can register
  // whatever the initialization order.
  static std::vector<DrawBatchPoolManagerBase*> s_pools;
  return s_pools;
}

}  // namespace

DrawBatchPoolManagerBase::DrawBatchPoolManagerBase() { LivePools().push_back(this); }

DrawBatchPoolManagerBase::~DrawBatchPoolManagerBase() {
  std::vector<DrawBatchPoolManagerBase*>& pools = LivePools();
  pools.erase(std::remove(pools.begin(), pools.end(), this), pools.end());
}

void RecycleDrawBatches() {
  QV_CHECK_RENDERING_THREAD();
  for (DrawBatchPoolManagerBase* pPool : LivePools()) pPool->Recycle();
}

}  // namespace nsQV
