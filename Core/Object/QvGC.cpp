#include "Core/Object/QvGC.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Base/QvAssert.h"
#include "Core/Object/QvHooks.h"
#include "Core/Base/QvLog.h"
#include "Core/Base/QvMemoryPool.h"
#include "Core/Object/QvObject.h"

namespace nsQV {

QvTArray<QvGCItem> GRefList;
QvTArray<QvGCItem> GUnRefList;
QvObject* GGCRoot = nullptr;

namespace {
QvTArray<int32_t> g_objRefCounts;
QvTArray<uint32_t> g_indexObjIndex;

constexpr uint32_t kMark = 0x80000000u;
constexpr int kMaxExitCollections = 1000;

// While a collection destroys what it found unreachable, the doomed objects are known by
// address: a release of one never reads it (it may be gone already) and never destroys it (the
// sweep does). Freed objects keep their memory until the sweep ends, so no new object takes a
// doomed address; a new object that takes a doomed slot is not doomed.
struct Sweep {
  bool active = false;
  std::unordered_map<const QvObject*, uint32_t> doomed;  // address -> slot
  std::vector<uint8_t> slotTaken;                        // per doomed-time slot
} s_sweep;

// Destructions caused by releases are queued while one runs and then run one after another, so
// letting go of a long chain of holders does not nest a destruction per link. A queued slot that
// a new object takes meanwhile is left alone.
struct Cascade {
  bool draining = false;
  std::vector<std::pair<QvObject*, uint32_t>> queue;
  std::unordered_set<uint32_t> reused;
} s_cascade;

// The collector's own assertions name the condition its callers know.
void Require(bool ok, const char* condition, const char* function) {
  if (!ok) AssertFailed(condition, function, __FILE__, __LINE__);
}

QvObject* ObjectAt(uint32_t index) { return index < GetObjectCount() ? GetObjectByIdx(index) : nullptr; }

bool IsCollectable(uint32_t index) {
  const QvObject* object = ObjectAt(index);
  return object != nullptr && object->CheckFlags(QVOF_GC);
}

uint32_t MasterIndex(QvObject* master) {
  return (master->CheckFlags(QVOF_IGNORE_GC) ? GGCRoot : master)->GetIndex();
}

void NoteNewOccupant(uint32_t index) {
  if (s_cascade.draining) s_cascade.reused.insert(index);
  if (s_sweep.active && index < s_sweep.slotTaken.size()) s_sweep.slotTaken[index] = 1;
}

void OnSlotAdded(uint32_t index) {
  AddObjectIndex(index);
  AddObjRefCount(0);
  NoteNewOccupant(index);
}

void OnSlotReused(uint32_t index) {
  ResetObjRefCount(index);
  NoteNewOccupant(index);
}

int32_t OnGetRefCount(uint32_t index) { return index < g_objRefCounts.Num() ? g_objRefCounts[index] : 0; }

bool OnIsSwept(const QvObject* object) { return s_sweep.active && s_sweep.doomed.count(object) != 0; }

// Destroys an object a release let go of (DestroyObject still decides whether and when).
void DestroyReleased(QvObject* object) {
  const uint32_t slot = object->GetIndex();
  if (s_cascade.draining) {
    s_cascade.reused.erase(slot);
    s_cascade.queue.emplace_back(object, slot);
    return;
  }
  s_cascade.draining = true;
  DestroyObject(object);
  while (!s_cascade.queue.empty()) {
    const auto [next, at] = s_cascade.queue.back();
    s_cascade.queue.pop_back();
    if (s_cascade.reused.count(at) == 0 && ObjectAt(at) == next) DestroyObject(next);
  }
  s_cascade.reused.clear();
  s_cascade.draining = false;
}

// A collection asked for while one destroys what it found (from a destructor) would sweep the
// same objects again and end the outer sweep's bookkeeping early.
bool Sweeping(const char* function) {
  if (!s_sweep.active) return false;
  WriteLog("CoreError", "%s asked for during a collection: ignored", function);
  return true;
}

bool HasRoot(const QvObject* dependent) {
  if (GGCRoot) return true;
  WriteLog("CoreError", "No GC root: the reference to [%s] is ignored", dependent->GetName().GetString());
  return false;
}

// Release counts per (master, dependent) pair in one open-addressed block: a collection cancels
// tens of thousands of releases, and a node per pair would cost more than the matching.
class PairCounts {
 public:
  explicit PairCounts(uint32_t pairs) {
    uint32_t capacity = 16;
    while (capacity < pairs * 2u) capacity *= 2;
    m_slots.assign(capacity, {kEmpty, 0});
    m_mask = capacity - 1;
  }
  static uint64_t Key(const QvGCItem& item) { return uint64_t(item.uMasterIndex) << 32 | item.uDependentIndex; }
  // The pair's count, made 0 when absent and `insert` is set; null when absent otherwise.
  uint32_t* Find(uint64_t key, bool insert) {
    for (uint32_t at = Hash(key);; at = (at + 1) & m_mask) {
      Slot& slot = m_slots[at];
      if (slot.key == key) return &slot.count;
      if (slot.key != kEmpty) continue;
      if (!insert) return nullptr;
      slot.key = key;
      return &slot.count;
    }
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t(0);  // no slot index is 0xFFFFFFFF
  struct Slot {
    uint64_t key;
    uint32_t count;
  };
  uint32_t Hash(uint64_t key) const { return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask; }
  std::vector<Slot> m_slots;
  uint32_t m_mask = 0;
};

// A release without a reference (a script that released more than it collected) is dropped,
// and the count it took is given back so the dependent's count matches its references again.
void GiveBackUnmatched(PairCounts& pending) {
  uint32_t dropped = 0;
  for (const QvGCItem& item : GUnRefList) {
    uint32_t* count = pending.Find(PairCounts::Key(item), false);
    if (*count == 0) continue;
    --*count;
    ++dropped;
    if (item.uDependentIndex < g_objRefCounts.Num()) ++g_objRefCounts[item.uDependentIndex];
  }
  WriteLog("CoreError", "GC: %u releases without a reference ignored", dropped);
}

// Cancels each release against the first reference with the same master and dependent that an
// earlier release has not cancelled: the first k records of a pair go for its k releases, which
// keeps the list's order. Returns the number of releases matched.
uint32_t CancelReleases() {
  if (GUnRefList.Num() == 0) return 0;
  PairCounts pending(GUnRefList.Num());
  for (const QvGCItem& item : GUnRefList) ++*pending.Find(PairCounts::Key(item), true);
  uint32_t matched = 0, kept = 0;
  for (uint32_t i = 0; i < GRefList.Num(); ++i) {
    const QvGCItem item = GRefList[i];
    uint32_t* count = pending.Find(PairCounts::Key(item), false);
    if (count != nullptr && *count != 0) {
      --*count;
      ++matched;
      continue;
    }
    GRefList[kept++] = item;
  }
  GRefList.Remove(kept, GRefList.Num() - kept);
  if (matched != GUnRefList.Num()) GiveBackUnmatched(pending);
  return matched;
}

// Marks every slot reached from the root or from a master the collector never destroys, over
// the references as edges, without recursion.
void Mark() {
  const uint32_t slots = g_indexObjIndex.Num();
  std::vector<uint32_t> first(size_t(slots) + 1, 0), edges;
  auto inside = [slots](const QvGCItem& item) { return item.uMasterIndex < slots && item.uDependentIndex < slots; };
  for (const QvGCItem& item : GRefList)
    if (inside(item)) ++first[item.uMasterIndex + 1];
  for (uint32_t k = 0; k < slots; ++k) first[k + 1] += first[k];
  edges.resize(first[slots]);
  std::vector<uint32_t> cursor(first.begin(), first.end() - 1);
  for (const QvGCItem& item : GRefList)
    if (inside(item)) edges[cursor[item.uMasterIndex]++] = item.uDependentIndex;

  std::vector<uint32_t> stack;
  auto marked = [](uint32_t k) { return (g_indexObjIndex[k] & kMark) != 0; };
  auto walk = [&](uint32_t from) {
    g_indexObjIndex[from] |= kMark;
    stack.push_back(from);
    while (!stack.empty()) {
      const uint32_t k = stack.back();
      stack.pop_back();
      for (uint32_t e = first[k]; e < first[k + 1]; ++e) {
        if (marked(edges[e])) continue;
        g_indexObjIndex[edges[e]] |= kMark;
        stack.push_back(edges[e]);
      }
    }
  };
  if (GGCRoot && GGCRoot->GetIndex() < slots) walk(GGCRoot->GetIndex());  // none before start, after exit
  for (const QvGCItem& item : GRefList) {
    if (!inside(item) || marked(item.uMasterIndex)) continue;
    const QvObject* master = ObjectAt(item.uMasterIndex);
    if (master != nullptr && !master->CheckFlags(QVOF_GC)) walk(item.uMasterIndex);
  }
}

// The unmarked collectable slots in destruction order: first the masters nothing references,
// in the order they first appear as masters, then the rest in slot order.
std::vector<uint32_t> DoomedSlots() {
  const uint32_t slots = g_indexObjIndex.Num();
  std::vector<uint8_t> referenced(slots, 0), queued(slots, 0);
  std::vector<uint32_t> order;
  auto doomed = [&](uint32_t k) {
    return k < slots && !queued[k] && (g_indexObjIndex[k] & kMark) == 0 && IsCollectable(k);
  };
  for (const QvGCItem& item : GRefList)
    if (item.uDependentIndex < slots) referenced[item.uDependentIndex] = 1;
  for (const QvGCItem& item : GRefList) {
    const uint32_t idx = item.uMasterIndex;
    if (!doomed(idx) || referenced[idx]) continue;
    Require(g_objRefCounts[idx] == 0, "GetObjRefCount(idx)==0", "GC");
    queued[idx] = 1;
    order.push_back(idx);
  }
  for (uint32_t k = 0; k < slots; ++k) {
    if (!doomed(k)) continue;
    queued[k] = 1;
    order.push_back(k);
  }
  return order;
}

// Destroys the doomed objects whatever their counts: what still counts them is doomed too.
void DestroyDoomed(const std::vector<uint32_t>& order) {
  QvMemoryPool::HoldFreedBlocks();
  s_sweep.active = true;
  s_sweep.slotTaken.assign(g_indexObjIndex.Num(), 0);
  s_sweep.doomed.reserve(order.size());
  for (uint32_t k : order) s_sweep.doomed.emplace(GetObjectByIdx(k), k);
  for (uint32_t k : order) {
    QvObject* object = ObjectAt(k);
    if (s_sweep.slotTaken[k] || object == nullptr) continue;  // gone already, or a new object's slot
    ActrualDestroyObject(object);
  }
  s_sweep.active = false;
  s_sweep.doomed.clear();
  s_sweep.slotTaken.clear();
  QvMemoryPool::ReturnHeldBlocks();
}
}  // namespace

bool InitGC() {
  Require(!GGCRoot, "!GGCRoot", "InitGC");
  GRefList.Reserve(PRESET_ARRAY_LENGTH);
  GUnRefList.Reserve(PRESET_ARRAY_LENGTH);
  g_objRefCounts.Reserve(PRESET_ARRAY_LENGTH);
  g_indexObjIndex.Reserve(PRESET_ARRAY_LENGTH);
  g_CollectorHooks = {OnSlotAdded, OnSlotReused, OnGetRefCount, CollectRef, ReleaseRef, OnIsSwept};
  // Slots made before the collector started (class objects, descriptors) begin uncounted.
  while (g_indexObjIndex.Num() < GetObjectCount()) AddObjectIndex(g_indexObjIndex.Num());
  while (g_objRefCounts.Num() < GetObjectCount()) AddObjRefCount(0);
  GGCRoot = CreateObject(QvObject::StaticGetNativeClassName());
  if (GGCRoot) {
    GGCRoot->SetFlags(QVOF_IGNORE_GC);
    GGCRoot->SetName("GCRoot");
  }
  return GGCRoot != nullptr;
}

void CollectRef(QvObject* dependent, QvObject* master) {
  Require(dependent && master, "dependent && master", "CollectRef");
  if (dependent->CheckFlags(QVOF_IGNORE_GC) || !HasRoot(dependent)) return;
  IncreaseRefCount(dependent->GetIndex());
  GRefList.AddItem({MasterIndex(master), dependent->GetIndex()});
}

void ReleaseRef(QvObject* dependent, QvObject* master) {
  Require(dependent && master, "dependent && master", "ReleaseRef");
  if (s_sweep.active) {
    auto it = s_sweep.doomed.find(dependent);
    if (it != s_sweep.doomed.end()) {
      const uint32_t slot = it->second;
      if (!s_sweep.slotTaken[slot]) DecreaseRefCount(slot);
      GUnRefList.AddItem({MasterIndex(master), slot});
      return;
    }
  }
  if (dependent->CheckFlags(QVOF_IGNORE_GC)) {
    DestroyReleased(dependent);
    return;
  }
  if (!HasRoot(dependent)) return;
  const uint32_t index = dependent->GetIndex();
  GUnRefList.AddItem({MasterIndex(master), index});
  if (DecreaseRefCount(index) == 0) DestroyReleased(dependent);
}

void AttachToGCRoot(QvObject* object) {
  if (HasRoot(object)) CollectRef(object, GGCRoot);
}
void DetachFromGCRoot(QvObject* object) {
  if (HasRoot(object)) ReleaseRef(object, GGCRoot);
}

bool GC() {
  if (Sweeping("GC")) return true;  // it released nothing
  const bool deferred = IsDeferredDestroyObject();
  EnableDeferredDestroyObject(false);
  std::printf("--------------- GC Begin, RefList Count : %u UnRefList Count:%u\n", GRefList.Num(), GUnRefList.Num());
  std::fflush(stdout);

  QvProfilerTimer timer;
  timer.BeginProfile();
  CancelReleases();
  std::printf("--------------- GC Compare time: %g----------------\n", timer.EndProfile());
  GUnRefList.Empty(GUnRefList.m_uMaxNum);

  timer.BeginProfile();
  Mark();
  DestroyDoomed(DoomedSlots());
  for (uint32_t& word : g_indexObjIndex) word &= ~kMark;
  std::printf("--------------- GC time: %g----------------\n", timer.EndProfile());
  std::fflush(stdout);

  EnableDeferredDestroyObject(deferred);
  return GUnRefList.Num() == 0;
}

void ExitGC() {
  if (!GGCRoot || Sweeping("ExitGC")) return;
  const bool deferred = IsDeferredDestroyObject();
  EnableDeferredDestroyObject(false);
  DestroyPendingObjects();
  GC();
  // What the root holds goes in two rounds: first the objects no cell holds, so that their
  // components let go of what they hold as they are destroyed; then the rest, which is held from
  // the root through masters the collector ignores. Records of objects gone meanwhile are passed.
  const uint32_t root = GGCRoot->GetIndex();
  std::vector<uint32_t> held;
  for (uint32_t i = 0; i < GRefList.Num(); ++i) {
    const QvGCItem item = GRefList[i];
    QvObject* dependent = ObjectAt(item.uDependentIndex);
    if (item.uMasterIndex != root || dependent == nullptr) continue;
    if (dependent->IsHeldByCells()) {
      held.push_back(item.uDependentIndex);
    } else {
      ReleaseRef(dependent, GGCRoot);
    }
  }
  for (uint32_t slot : held) {
    if (QvObject* dependent = ObjectAt(slot)) ReleaseRef(dependent, GGCRoot);
  }
  int rounds = 0;
  while (!GC()) {
    if (++rounds == kMaxExitCollections) {
      WriteLog("CoreError", "GC still releasing after %d collections at exit", rounds);
      break;
    }
  }
  DestroyObject(GGCRoot);
  GGCRoot = nullptr;

  int live = 0, leaked = 0;
  for (uint32_t k = 0; k < GetObjectCount(); ++k) {
    const QvObject* object = GetObjectByIdx(k);
    if (object == nullptr) continue;
    ++live;
    if (object->CheckFlags(QVOF_GC)) ++leaked;
  }
  WriteLog("CoreInfo", "Sum Obj count:= %d leak object:= %d", live, leaked);

  g_CollectorHooks = {};
  GRefList.Empty(0);
  GUnRefList.Empty(0);
  g_objRefCounts.Empty(0);
  g_indexObjIndex.Empty(0);
  EnableDeferredDestroyObject(deferred);
}

void AddObjectIndex(uint32_t index) { g_indexObjIndex.AddItem(index); }
void AddObjRefCount(int32_t count) { g_objRefCounts.AddItem(count); }
void ResetObjRefCount(uint32_t index) { g_objRefCounts[index] = 0; }
int32_t* GetObjRefCount(uint32_t index) { return &g_objRefCounts[index]; }
int32_t IncreaseRefCount(uint32_t index) { return ++g_objRefCounts[index]; }
int32_t DecreaseRefCount(uint32_t index) { return --g_objRefCounts[index]; }
uint32_t* GetIndexOfObjIdx(uint32_t index) { return &g_indexObjIndex[index]; }
void RemoveObjectIndex(uint32_t index) {
  Require(index < g_indexObjIndex.Num(), "index < m_uNum", "RemoveObjectIndex");
  g_indexObjIndex.Remove(index);
}
void RemoveObjRefCount(uint32_t index) {
  Require(index < g_objRefCounts.Num(), "index < m_uNum", "RemoveObjRefCount");
  g_objRefCounts.Remove(index);
}
uint32_t GetRefListCount() { return GRefList.Num(); }
uint32_t GetUnRefListCount() { return GUnRefList.Num(); }
uint32_t GetLiveRefCount() { return GRefList.Num() - GUnRefList.Num(); }

}  // namespace nsQV
