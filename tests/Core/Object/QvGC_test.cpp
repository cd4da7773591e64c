/*
 * Exercises a collector that counts references between objects and destroys those the root does
 * not reach. Holder plays the referencing object: Hold and Drop pass each reference to CollectRef
 * and ReleaseRef, and its destructor releases what is left, so one destruction can lead to the
 * next. Flags make that destructor create objects or ask for a collection while a sweep is
 * running. The fixture starts the collector and turns deferral off, so a last release destroys at
 * once; tests then compare the printed output, the two record lists and a set of live addresses.
 */
#include "Core/Object/QvGC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Core/Object/QvObject.h"
#include "support/ObjectTestKit.h"

using namespace nsQV;

// An object holding references, released when it is destroyed, as object properties do.
class Holder : public QvObject {
  QV_CLASS(Holder, QvObject)
  ~Holder() override;

  // Holding the same object twice makes two entries and two references, and each needs its own
  // release.
  void Hold(QvObject* dependent) {
    m_held.push_back(dependent);
    CollectRef(dependent, this);
  }
  void Drop(QvObject* dependent) {
    // Takes out one entry, to match the one reference released below. The object must be held:
    // erasing at end() is undefined.
    m_held.erase(std::find(m_held.begin(), m_held.end(), dependent));
    ReleaseRef(dependent, this);
  }

  std::vector<QvObject*> m_held;
  bool m_bRespawn = false;  // its destruction leaves a new unreachable pair behind
  bool m_bTemporary = false;  // its destruction attaches and detaches a new object
  bool m_bCollects = false;   // its destruction asks for a collection and the exit one first
  static const void* s_temporary;
  static std::set<const void*> s_live;  // by address: a gone object is never read
  static bool s_bRespawning;
};

QV_IMPLEMENT_CLASS(Holder)
void Holder::RegisteProperties() {}
std::set<const void*> Holder::s_live;
const void* Holder::s_temporary = nullptr;
bool Holder::s_bRespawning = true;

namespace {
Holder* Make(const char* name) {
  auto* holder = static_cast<Holder*>(CreateObject(Holder::StaticGetNativeClassName()));
  holder->SetName(name);
  Holder::s_live.insert(holder);
  return holder;
}
// Uses the pointer only as a key and does not follow it, so it may be asked about an object that
// is already destroyed.
bool Alive(const Holder* holder) { return Holder::s_live.count(holder) != 0; }
}  // namespace

Holder::~Holder() {
  s_live.erase(this);
  if (m_bCollects) {
    GC();
    ExitGC();
  }
  // One release for each entry still held, duplicates included, so the releases match the
  // references that Hold made.
  for (QvObject* dependent : m_held) ReleaseRef(dependent, this);
  if (m_bTemporary) {
    CreateObject(QvObject::StaticGetNativeClassName());  // another class takes the slot freed last
    Holder* temporary = Make("temporary");
    s_temporary = temporary;
    // The count goes to 1 and back to 0, which must destroy the object at once even though this
    // destructor may itself be running inside a sweep.
    AttachToGCRoot(temporary);
    DetachFromGCRoot(temporary);
  }
  if (m_bRespawn && s_bRespawning) {
    Holder* next = Make("respawned");
    next->m_bRespawn = true;
    next->Hold(Make("held"));
  }
}

namespace {
// Compared character by character, so both times have to print as 0.
const char kQuietRun[] =
    "--------------- GC Compare time: 0----------------\n--------------- GC time: 0----------------\n";

class GCTest : public qvtest::ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    Holder::StaticGetNativeClass();
    ASSERT_TRUE(InitGC());
    // With deferral off, a release that brings a count to zero destroys before it returns, which
    // lets tests check Alive on the next line.
    EnableDeferredDestroyObject(false);
  }
  void TearDown() override {
    // A test may have shut the collector down itself, which leaves GGCRoot null.
    if (GGCRoot) Exit();
    Holder::s_bRespawning = false;
    // With empty lists the destructors release nothing, so the base teardown can destroy these
    // objects in whatever order it likes.
    for (const void* live : Holder::s_live)  // what is left goes regardless of what it holds
      static_cast<Holder*>(const_cast<void*>(live))->m_held.clear();
    ObjectTest::TearDown();
    Holder::s_live.clear();
  }
  // Runs a collection and gives what it printed.
  std::string Collect(bool& result) {
    testing::internal::CaptureStdout();
    result = GC();
    return testing::internal::GetCapturedStdout();
  }
  bool Collect() {
    bool result;
    Collect(result);
    return result;
  }
  std::string Exit() {
    testing::internal::CaptureStdout();
    ExitGC();
    return testing::internal::GetCapturedStdout();
  }
  // Builds the first line a collection prints: the references and the releases on record when it
  // starts, before they are matched against each other.
  static std::string Begin(uint32_t refs, uint32_t unrefs) {
    return "--------------- GC Begin, RefList Count : " + std::to_string(refs) +
           " UnRefList Count:" + std::to_string(unrefs) + "\n";
  }
};
}  // namespace

TEST_F(GCTest, TheRootIsAnUnregisteredObjectTheCollectorIgnores) {
  ASSERT_NE(GGCRoot, nullptr);
  EXPECT_STREQ(GGCRoot->GetName().GetString(), "GCRoot");
  EXPECT_TRUE(GGCRoot->CheckFlags(QVOF_IGNORE_GC));
  EXPECT_FALSE(GGCRoot->CheckFlags(QVOF_GC));
  EXPECT_EQ(FindObject("GCRoot"), nullptr);
}

TEST_F(GCTest, DetachingTheLastReferenceDestroysAtOnceOrAtTheNextFrame) {
  Holder* now = Make("now");
  AttachToGCRoot(now);
  // The count is looked up by slot index, so it has to be read while the object still has its
  // slot.
  EXPECT_EQ(*GetObjRefCount(now->GetIndex()), 1);
  DetachFromGCRoot(now);
  EXPECT_FALSE(Alive(now));

  EnableDeferredDestroyObject(true);
  Holder* later = Make("later");
  AttachToGCRoot(later);
  DetachFromGCRoot(later);
  EXPECT_TRUE(Alive(later));
  DestroyPendingObjects();
  EXPECT_FALSE(Alive(later));
  // Two attaches and two detaches are on record. The counts alone decided both destructions; the
  // records wait for a collection to cancel them.
  EXPECT_EQ(GetRefListCount(), 2u);
  EXPECT_EQ(GetUnRefListCount(), 2u);
}

TEST_F(GCTest, AnObjectLivesUntilItsLastReferenceGoes) {
  Holder* a = Make("a");
  Holder* b = Make("b");
  a->Hold(b);
  AttachToGCRoot(b);
  // b has two references, from a and from the root; dropping one leaves 1, so it lives until the
  // detach below.
  a->Drop(b);
  EXPECT_TRUE(Alive(b));
  DetachFromGCRoot(b);
  EXPECT_FALSE(Alive(b));
}

TEST_F(GCTest, ACollectionOverAReachedRootDestroysNothing) {
  Holder* dad = Make("Dad");
  AttachToGCRoot(dad);
  bool result = false;
  EXPECT_EQ(Collect(result), Begin(1, 0) + kQuietRun);
  EXPECT_TRUE(result);
  EXPECT_TRUE(Alive(dad));
}

TEST_F(GCTest, AnUnreferencedMasterAndItsDependentGoInOneCollectionAndTheNextSettles) {
  Holder* master = Make("master");
  Holder* dependent = Make("dependent");
  master->Hold(dependent);
  bool result = true;
  // Only master to dependent is on record. Nothing references master, so it is destroyed, and its
  // destructor's release takes dependent to zero within the same collection.
  EXPECT_EQ(Collect(result), Begin(1, 0) + kQuietRun);
  // False tells that objects destroyed by this collection released references of their own, so
  // another run is needed to settle the lists.
  EXPECT_FALSE(result);
  EXPECT_FALSE(Alive(master));
  EXPECT_FALSE(Alive(dependent));
  // The one release comes from master's destructor. It cancels the one reference, which leaves the
  // list empty and the result true.
  EXPECT_EQ(Collect(result), Begin(1, 1) + kQuietRun);
  EXPECT_TRUE(result);
  EXPECT_EQ(GetRefListCount(), 0u);
}

TEST_F(GCTest, AnObjectHeldByNothingIsCollectedUnlessTheCollectorIgnoresIt) {
  Holder* loose = Make("loose");
  Holder* plain = Make("plain");
  plain->SetFlags(QvOF_UNKNOWN);
  // True although loose was destroyed: it held nothing, so its end added no releases to settle.
  EXPECT_TRUE(Collect());
  EXPECT_FALSE(Alive(loose));
  EXPECT_TRUE(Alive(plain));
}

TEST_F(GCTest, ReleasingAnIgnoredDependentDestroysItWithoutARecord) {
  Holder* owner = Make("owner");
  Holder* component = Make("component");
  component->SetFlags(QVOF_IGNORE_GC);
  CollectRef(component, owner);
  // References to an ignored object are not recorded, so there is nothing a release could cancel,
  // and it destroys the object directly.
  EXPECT_EQ(GetRefListCount(), 0u);
  ReleaseRef(component, owner);
  EXPECT_FALSE(Alive(component));
  EXPECT_EQ(GetUnRefListCount(), 0u);
}

TEST_F(GCTest, IgnoredMastersHoldFromTheRoot) {
  Holder* list = Make("list");
  // Set before Hold, because the record is written there: for an ignored master it names the root
  // instead.
  list->SetFlags(QVOF_IGNORE_GC);
  Holder* item = Make("item");
  list->Hold(item);
  ASSERT_EQ(GetRefListCount(), 1u);
  EXPECT_EQ(GRefList[0].uMasterIndex, GGCRoot->GetIndex());
  // item survives although nothing references list, because its record starts at the root.
  EXPECT_TRUE(Collect());
  EXPECT_TRUE(Alive(item));
}

TEST_F(GCTest, AShareddependentOfTwoRootObjectsSurvivesWithEverySibling) {
  Holder* m1 = Make("m1");
  Holder* m2 = Make("m2");
  Holder* e = Make("e");
  Holder* d = Make("d");
  AttachToGCRoot(m1);
  m1->Hold(e);
  m1->Hold(d);
  // m2 becomes a master on record before the root refers to it. The records read root-m1, m1-e,
  // m1-d, m2-d, root-m2, so marking must not depend on a master being reached before its own
  // records come up.
  m2->Hold(d);
  AttachToGCRoot(m2);
  EXPECT_TRUE(Collect());
  EXPECT_TRUE(Alive(m1) && Alive(m2) && Alive(d) && Alive(e));
  // m1 falls to zero and its destructor releases e and d. e had one reference and goes; d had two
  // and lives on with the one from m2.
  DetachFromGCRoot(m1);
  EXPECT_FALSE(Alive(m1));
  EXPECT_FALSE(Alive(e));
  EXPECT_TRUE(Alive(d));
}

TEST_F(GCTest, ObjectsHeldByAnObjectTheCollectorNeverDestroysSurvive) {
  Holder* keeper = Make("keeper");
  keeper->SetFlags(QvOF_UNKNOWN);
  Holder* kept = Make("kept");
  // Nothing references keeper, yet the collector will not destroy it, so what it holds has to
  // count as reachable.
  keeper->Hold(kept);
  EXPECT_TRUE(Collect());
  EXPECT_TRUE(Alive(kept));
}

TEST_F(GCTest, UnreachableCyclesWithASharedDependentGoInEverySlotOrder) {
  int order[] = {0, 1, 2};
  do {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    Holder* made[3];
    // Filling the array in permuted order varies which slots the three roles get.
    for (int i : order) made[i] = Make("cycle");
    Holder *a = made[0], *b = made[1], *c = made[2];
    a->Hold(b);
    b->Hold(a);
    a->Hold(c);
    b->Hold(c);
    // a and b hold each other and c is held twice, so no count ever falls to zero by itself. Only
    // the lack of a path from the root shows that all three can go.
    EXPECT_FALSE(Collect());
    EXPECT_FALSE(Alive(a) || Alive(b) || Alive(c));
    EXPECT_TRUE(Collect());
    EXPECT_EQ(GetRefListCount(), 0u);
  } while (std::next_permutation(order, order + 3));
}

TEST_F(GCTest, AnObjectMadeAndLetGoDuringASweepIsDestroyedAtOnce) {
  Holder* first = Make("first");  // destroyed first, as a master nothing references
  Holder* second = Make("second");
  first->Hold(second);
  second->m_bTemporary = true;
  // first is destroyed, its release destroys second, and the destructor of second then makes and
  // lets go of temporary, all within this one call.
  EXPECT_FALSE(Collect());
  EXPECT_FALSE(Alive(first) || Alive(second));
  ASSERT_NE(Holder::s_temporary, nullptr);
  // The address was stored while the object lived and is only compared here, as the object itself
  // is gone.
  EXPECT_EQ(Holder::s_live.count(Holder::s_temporary), 0u);
  EXPECT_TRUE(Collect());  // the plain object made beside it goes now, releasing nothing
  EXPECT_EQ(GetRefListCount(), 0u);
}

TEST_F(GCTest, ACollectionAskedForDuringASweepIsRefused) {
  Holder* master = Make("master");
  Holder* dependent = Make("dependent");
  master->Hold(dependent);
  // Nothing references master, so the sweep destroys it, and its destructor makes both calls while
  // that sweep is still at work. Each is refused with a log line, and the root must outlast the
  // refused ExitGC.
  master->m_bCollects = true;
  bool result = true;
  const std::string out = Collect(result);
  EXPECT_FALSE(result);
  EXPECT_FALSE(Alive(master) || Alive(dependent));
  EXPECT_NE(out.find("[CoreError] GC asked for during a collection: ignored\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[CoreError] ExitGC asked for during a collection: ignored\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("GC Begin"), out.rfind("GC Begin"));  // one collection ran
  EXPECT_NE(GGCRoot, nullptr);
  EXPECT_TRUE(Collect());
}

TEST_F(GCTest, LongChainsAreMarkedAndReleasedWithoutRecursion) {
  constexpr int kLength = 200000;
  Holder* head = Make("head");
  AttachToGCRoot(head);
  Holder* tail = head;
  for (int i = 0; i < kLength; ++i) {
    Holder* next = Make("link");
    tail->Hold(next);
    tail = next;
  }
  // The root reaches the last link only through all those before it. Marking by nested calls would
  // go 200,000 levels deep and could exhaust the stack.
  EXPECT_TRUE(Collect());
  EXPECT_EQ(Holder::s_live.size(), size_t(kLength) + 1);
  // Sets off the whole chain: head's destructor releases the next link, whose destructor releases
  // the one after it, and so on until none is left.
  DetachFromGCRoot(head);
  EXPECT_EQ(Holder::s_live.size(), 0u);
}

TEST_F(GCTest, AnUnreachableLongChainIsCollectedInOneSweep) {
  constexpr int kLength = 200000;
  Holder* tail = Make("head");
  for (int i = 0; i < kLength; ++i) {
    Holder* next = Make("link");
    tail->Hold(next);
    tail = next;
  }
  // Nothing here is attached to the root, so one sweep has to take all 200,001 objects, the first
  // one and its links.
  EXPECT_FALSE(Collect());
  EXPECT_FALSE(Alive(tail));
  EXPECT_EQ(Holder::s_live.size(), 0u);
  EXPECT_TRUE(Collect());
}

TEST_F(GCTest, ReleasesCancelTheFirstMatchingReferenceAndKeepTheOrder) {
  Holder* x = Make("x");
  Holder* a = Make("a");
  AttachToGCRoot(x);
  AttachToGCRoot(a);
  x->Hold(a);
  AttachToGCRoot(a);
  DetachFromGCRoot(a);
  // The records are root-x, root-a, x-a, root-a and one release of root-a. Cancelling the first
  // match leaves root-x, x-a, root-a; cancelling the last would leave root-x, root-a, x-a, which
  // the checks below tell apart.
  EXPECT_TRUE(Collect());
  const uint32_t root = GGCRoot->GetIndex();
  ASSERT_EQ(GetRefListCount(), 3u);
  EXPECT_EQ(GRefList[0].uMasterIndex, root);
  EXPECT_EQ(GRefList[0].uDependentIndex, x->GetIndex());
  EXPECT_EQ(GRefList[1].uMasterIndex, x->GetIndex());
  EXPECT_EQ(GRefList[2].uMasterIndex, root);
  EXPECT_EQ(GRefList[2].uDependentIndex, a->GetIndex());
}

TEST_F(GCTest, FiftyThousandReleasesCancelAgainstTheirReferences) {
  constexpr uint32_t kCount = 50000;
  Holder* owner = Make("owner");
  AttachToGCRoot(owner);
  std::vector<Holder*> items;
  for (uint32_t i = 0; i < kCount; ++i) {
    items.push_back(Make("item"));
    owner->Hold(items.back());
    owner->Hold(items.back());
  }
  for (Holder* item : items) owner->Drop(item);
  bool result = false;
  // 50,000 items held twice plus the root's reference to owner make 100,001 references against
  // 50,000 releases. Scanning the list for each release would take billions of comparisons.
  EXPECT_EQ(Collect(result), Begin(2 * kCount + 1, kCount) + kQuietRun);
  EXPECT_TRUE(result);
  // Each item keeps one of its two references, so 50,000 of them and the one to owner remain.
  EXPECT_EQ(GetRefListCount(), kCount + 1);
  EXPECT_TRUE(std::all_of(items.begin(), items.end(), Alive));
}

TEST_F(GCTest, ExitCollectsEverythingTheRootHeldAndReportsNoLeak) {
  Holder* dad = Make("Dad");
  AttachToGCRoot(dad);
  dad->Hold(Make("child"));
  const std::string out = Exit();
  EXPECT_EQ(Holder::s_live.size(), 0u);
  EXPECT_EQ(GGCRoot, nullptr);
  const std::string leakLine = "[CoreInfo] Sum Obj count:= " + std::to_string(GetLiveObjectCount()) + " leak object:= 0\n";
  EXPECT_NE(out.find(leakLine), std::string::npos) << out;
  // The leak line has to be the last thing printed: its last occurrence ends exactly where the
  // output does.
  EXPECT_EQ(out.rfind(leakLine), out.size() - leakLine.size());
}

TEST_F(GCTest, ExitCountsCollectableObjectsStillAliveAsLeaks) {
  Holder* keeper = Make("keeper");
  keeper->SetFlags(QvOF_UNKNOWN);
  keeper->Hold(Make("kept"));
  const std::string out = Exit();
  // Only kept is counted. keeper is still alive as well, but it is not an object the collector may
  // destroy.
  EXPECT_NE(out.find(" leak object:= 1\n"), std::string::npos) << out;
}

TEST_F(GCTest, ExitSkipsRootRecordsWhoseObjectIsGone) {
  Holder* changed = Make("changed");
  AttachToGCRoot(changed);
  changed->SetFlags(QVOF_IGNORE_GC);  // as a script may do: its release now destroys it alone
  // The reference was recorded while the object was still collectable. The release now destroys it
  // without a record of its own, so root-changed stays in the list and names an empty slot, which
  // the exit must pass over.
  DetachFromGCRoot(changed);
  EXPECT_FALSE(Alive(changed));
  EXPECT_NE(Exit().find("leak object:= 0"), std::string::npos);
}

TEST_F(GCTest, ExitStopsCollectingAfterAThousandRounds) {
  Holder* spawner = Make("spawner");
  spawner->m_bRespawn = true;
  spawner->Hold(Make("held"));
  const std::string out = Exit();
  EXPECT_NE(out.find("[CoreError] GC still releasing after 1000 collections at exit\n"), std::string::npos);
  EXPECT_NE(out.find(" leak object:= 2\n"), std::string::npos);
}

TEST_F(GCTest, WithoutARootReferencesAreRefusedWithALogLine) {
  Exit();
  Holder* a = Make("a");
  Holder* b = Make("b");
  testing::internal::CaptureStdout();
  CollectRef(b, a);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[CoreError] No GC root: the reference to [b] is ignored\n");
  EXPECT_EQ(GetRefListCount(), 0u);
  EXPECT_TRUE(Alive(b));

  bool result = false;  // a script may still ask for a collection: there is nothing to collect
  EXPECT_EQ(Collect(result), Begin(0, 0) + kQuietRun);
  EXPECT_TRUE(result);
  // With a root in place, a collection would destroy both, as nothing references them.
  EXPECT_TRUE(Alive(a) && Alive(b));
}

TEST_F(GCTest, SlotFunctionsRefuseIndicesPastTheirArrays) {
  const uint32_t past = GetObjectCount() + 5;
  // The second argument is a pattern looked for in what the dying child process prints, here the
  // text of the failed condition.
  EXPECT_DEATH(GetObjRefCount(past), "index < m_uNum");
  EXPECT_DEATH(GetIndexOfObjIdx(past), "index < m_uNum");
  EXPECT_DEATH(RemoveObjRefCount(past), "index < m_uNum");
  EXPECT_EQ(*GetIndexOfObjIdx(GGCRoot->GetIndex()), GGCRoot->GetIndex());
}

TEST_F(GCTest, ASecondStartAndNullReferencesStopTheProgram) {
  // Each statement runs in a child process, so the collector started for this test is still intact
  // for the next check.
  EXPECT_DEATH(InitGC(), "!GGCRoot");
  EXPECT_DEATH(CollectRef(nullptr, GGCRoot), "dependent && master");
  EXPECT_DEATH(ReleaseRef(GGCRoot, nullptr), "dependent && master");
}

TEST_F(GCTest, AReleaseWithoutAReferenceIsDroppedAndItsCountGivenBack) {
  Holder* never = Make("never held");
  Holder* master = Make("master");
  Holder* held = Make("held");
  AttachToGCRoot(master);
  CollectRef(held, master);
  CollectRef(held, master);
  DetachFromGCRoot(never);  // releases with no reference to cancel
  ReleaseRef(held, GGCRoot);
  // Two references from master minus the root's unmatched release: the count drops at once, before
  // a collection finds that the release has no partner.
  EXPECT_EQ(*GetObjRefCount(held->GetIndex()), 1);
  ::testing::internal::CaptureStdout();
  GC();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[CoreError] GC: 2 releases without a reference ignored"), std::string::npos) << out;
  EXPECT_EQ(GetUnRefListCount(), 0u);
  // Its one release was unmatched and nothing ever held it, so the same collection destroys it as
  // unreferenced.
  EXPECT_FALSE(Alive(never));
  ASSERT_TRUE(Alive(held));
  // Dropping the unmatched release gives its count back, from 1 to 2, in line with the two
  // references still on record. Left at 1, the first real release would destroy an object that is
  // still held.
  EXPECT_EQ(*GetObjRefCount(held->GetIndex()), 2);
}
