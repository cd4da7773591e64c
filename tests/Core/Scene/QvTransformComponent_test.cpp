/*
 * Builds small trees of transforms and checks placement, tick order, linking, destruction and the
 * written record. A traced subclass pushes its name on each tick into a trace shared by the tests,
 * and can run one action in the middle of a tick to disturb the tree being walked. A node hangs
 * below another in two ways: through the child list that Attach changes, or as a component of an
 * owner. The tests treat the two apart, because they tick at different moments and are undone by
 * different calls. World placements are those of the last tick, so tests tick before reading them.
 */
#include "Core/Scene/QvTransformComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Core/Math/QvMathArchive.h"
#include "support/MathReference.h"
#include "support/PropertyFixture.h"

using namespace nsQV;
using namespace proptest;
using qvtest::Trace;

// A transform that traces its ticks and can run one action during its next tick.
class TracedTransform : public QvTransformComponent {
  QV_CLASS(TracedTransform, QvTransformComponent)
  void CustomTick() override {
    // The name is logged before the action and before the base tick, so a parent precedes its
    // children and a node that unlinks itself still appears.
    Trace().push_back(GetName().GetString());
    if (auto fn = m_pfnOnTick) {
      // Cleared before the call, so the action runs once even if it causes another tick of this
      // node.
      m_pfnOnTick = nullptr;
      fn(this);
    }
    // The base tick places this node and then ticks the listed children, so the action above
    // changes the list before the walk over this node's own children begins.
    Super::CustomTick();
  }
  // A plain function pointer, so an action cannot capture anything; m_pOther carries its data.
  void (*m_pfnOnTick)(TracedTransform* self) = nullptr;
  QvTransformComponent* m_pOther = nullptr;  // what the action works on
};
QV_IMPLEMENT_CLASS(TracedTransform)
void TracedTransform::RegisteProperties() {}

namespace {

using Names = std::vector<std::string>;

class TransformTest : public PropertyTest {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    // Asks for the native class before any node is created by its class name.
    TracedTransform::StaticGetNativeClass();
    // The trace outlives a single test, so leftovers are dropped here.
    Trace().clear();
  }
  static TracedTransform* New(const char* name) {
    auto* t = static_cast<TracedTransform*>(CreateComponent("TracedTransform"));
    t->SetName(name);
    return t;
  }
  // The nodes of a tree made from {parent, child} links, attached in the order given.
  static std::map<std::string, TracedTransform*> Tree(std::initializer_list<std::pair<const char*, const char*>> links) {
    std::map<std::string, TracedTransform*> nodes;
    auto node = [&](const char* name) {
      // operator[] inserts a null pointer for a new name and the reference fills it in, so a name
      // used in several links makes one node.
      TracedTransform*& t = nodes[name];
      if (!t) t = New(name);
      return t;
    };
    // The order of links matters: a later child goes to the front of its parent's list.
    for (const auto& link : links) node(link.first)->Attach(node(link.second));
    return nodes;
  }
  // P's child list in order, checking that every listed child points back.
  static Names Children(const QvTransformComponent* p) {
    Names names;
    // The bound of 100 ends the walk if the list ever runs in a circle, so the test fails instead
    // of hanging.
    for (const QvTransformComponent* c = p->m_pChildren; c && names.size() < 100; c = c->m_pAdjacent) {
      EXPECT_EQ(c->m_pParent, p) << c->GetName().GetString();
      names.push_back(c->GetName().GetString());
    }
    return names;
  }
  static Names Ticks(QvObject* root) {
    // Cleared first and returned by value, so a result covers one tick and survives the next call.
    Trace().clear();
    root->Tick();
    return Trace();
  }
};

// Brings the quaternion to unit length in double before rounding to float; q must not be zero. For
// {0.3, -0.2, 0.9, 0.4} the squares sum to 1.10. The scale is the same on each axis because Apply
// reads scale.x alone.
QuatTransform Placement(Vec3 t, mathref::Q q, float s) {
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return QuatTransform(t, Quat(float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)), Vec3(s, s, s));
}

// p -> s (R p) + t in double, the placement applied to a point.
mathref::V3 Apply(const QuatTransform& x, mathref::V3 p) {
  return mathref::Add(mathref::Mul(mathref::Rotate(mathref::Of(x.rotate), p), double(x.scale.x)), mathref::Of(x.trans));
}

TEST_F(TransformTest, WorldPlacementComposesDownTheTreeAndFollowsTheParent) {
  // acos(0) is half of pi, a quarter turn in radians.
  const double quarter = std::acos(0.0);
  struct Case {
    QuatTransform root, mid, leaf;
  } cases[] = {
      {Placement({0, 0, 0}, {0, 0, 0, 1}, 1), Placement({1, 2, 3}, {0, 0, 0, 1}, 1), Placement({-1, 0, 4}, {0, 0, 0, 1}, 1)},
      {Placement({5, 0, 0}, mathref::AxisQuat({0, 1, 0}, quarter), 2), Placement({1, 0, 0}, {0, 0, 0, 1}, 1),
       Placement({0, 1, 0}, mathref::AxisQuat({1, 0, 0}, quarter), 0.5f)},
      {Placement({-3, 7, 1}, {0.3, -0.2, 0.9, 0.4}, 1.5f), Placement({2, -1, 0.5f}, {-0.5, 0.1, 0.2, 0.8}, 3),
       Placement({0.25f, 4, -2}, {0.7, 0.7, -0.1, 0.2}, 0.25f)},
  };
  for (const Case& c : cases) {
    auto n = Tree({{"root", "mid"}, {"mid", "leaf"}});
    TracedTransform *root = n["root"], *mid = n["mid"], *leaf = n["leaf"];
    root->m_tmLocal = c.root;
    mid->m_tmLocal = c.mid;
    leaf->m_tmLocal = c.leaf;
    // The second round repeats the checks after mid has moved, with root and leaf unchanged, so a
    // placement kept from the first tick would show up.
    for (int move = 0; move < 2; ++move) {
      // Just the root is ticked; the other two nodes must be placed by the tick passing down.
      root->Tick();
      for (mathref::V3 p : {mathref::V3{0, 0, 0}, {1, 0, 0}, {0, -2, 3}}) {
        // Innermost first: the leaf's placement, then mid's, then the root's. Mid is read from the
        // live node because it changes between rounds.
        const mathref::V3 expected = Apply(c.root, Apply(mid->m_tmLocal, Apply(c.leaf, p)));
        // TransformCoord overwrites the point it is given, so each point gets its own copy.
        Vec3 got(float(p.x), float(p.y), float(p.z));
        leaf->GetWorldTransform().TransformCoord(got);
        EXPECT_LT(mathref::Dist(expected, got), 1e-4) << move;
        const mathref::V3 viaMatrix = mathref::ApplyPoint(mathref::Of(leaf->GetWorldMatrix()), p);
        EXPECT_LT(mathref::Dist(viaMatrix, got), 1e-4) << move;
      }
      // In the first case mid goes from (1, 2, 3) to (11, -18, 33), so the leaf's origin goes from
      // (0, 2, 7) to (10, -18, 37).
      mid->m_tmLocal.trans = mid->m_tmLocal.trans + Vec3(10, -20, 30);  // the next tick follows it
    }
  }
}

TEST_F(TransformTest, ChildOfAScaledQuarterTurnLiesAtTheRotatedScaledOffset) {
  TracedTransform* parent = New("parent");
  TracedTransform* child = New("child");
  parent->Attach(child);
  parent->m_tmLocal = Placement({4, 5, 6}, mathref::AxisQuat({0, 1, 0}, std::acos(0.0)), 2);
  child->m_tmLocal.Translation(1, 0, 0);
  parent->Tick();
  // The child's offset (1, 0, 0) is doubled by the parent's scale before it is turned.
  const mathref::V3 offset = mathref::Rotate(mathref::Of(parent->m_tmLocal.rotate), {2, 0, 0});
  EXPECT_LT(mathref::Dist(mathref::Add({4, 5, 6}, offset), child->GetWorldTransform().trans), 1e-5);
  // A quarter turn about y takes (2, 0, 0) to (0, 0, -2), so the child lies at (4, 5, 4). The
  // written-out numbers fix the direction of the turn independently of the reference code.
  EXPECT_LT(mathref::Dist({4, 5, 4}, child->GetWorldTransform().trans), 1e-5);
  EXPECT_EQ(child->GetWorldTransform().scale, Vec3(2, 2, 2));
}

TEST_F(TransformTest, ChildrenAreListedAndTickedNewestFirstDepthFirst) {
  auto n = Tree({{"p", "a"}, {"p", "b"}, {"a", "a1"}, {"a", "a2"}});
  TracedTransform* p = n["p"];
  EXPECT_EQ(Children(p), (Names{"b", "a"}));
  // Each child's whole subtree is finished before its next sibling starts: a, then a2 and a1,
  // after b.
  EXPECT_EQ(Ticks(p), (Names{"p", "b", "a", "a2", "a1"}));
}

TEST_F(TransformTest, TicksThatUnlinkOrDestroyOtherChildrenSkipThem) {
  // Destroyed nodes must be gone at once here; a walk that had saved its next pointer beforehand
  // would then follow it to a dead node.
  EnableDeferredDestroyObject(false);
  // The children are listed as c, b, a, so c acts first and "next" is b. In "move next" b goes
  // under its own follower a and ticks there, after a. In "attach new" d enters at the front,
  // which the walk has already passed, so it waits for the next tick. "clear parent" leaves
  // nothing to walk on to.
  struct Case {
    const char* name;
    void (*action)(TracedTransform*);
    Names ticks;
  } cases[] = {
      {"detach self", [](TracedTransform* t) { t->m_pParent->Detach(t); }, {"p", "c", "b", "a"}},
      {"detach next", [](TracedTransform* t) { t->m_pParent->Detach(t->m_pOther); }, {"p", "c", "a"}},
      {"destroy next", [](TracedTransform* t) { ActrualDestroyObject(t->m_pOther); }, {"p", "c", "a"}},
      {"move next", [](TracedTransform* t) { t->m_pOther->AttachTo(t->m_pOther->m_pAdjacent); }, {"p", "c", "a", "b"}},
      {"attach new", [](TracedTransform* t) { t->m_pParent->Attach(New("d")); }, {"p", "c", "b", "a"}},
      {"clear parent", [](TracedTransform* t) { t->m_pParent->ClearRelation(); }, {"p", "c"}},
  };
  for (const Case& c : cases) {
    auto n = Tree({{"p", "a"}, {"p", "b"}, {"p", "c"}});
    TracedTransform* p = n["p"];
    n["c"]->m_pOther = n["b"];
    n["c"]->m_pfnOnTick = c.action;
    EXPECT_EQ(Ticks(p), c.ticks) << c.name;
    // The action has been used up, so this tick runs undisturbed. It shows that the list still
    // ends and holds no node twice.
    const Names again = Ticks(p);
    for (const std::string& name : again) {
      EXPECT_EQ(std::count(again.begin(), again.end(), name), 1) << c.name;
    }
  }
}

TEST_F(TransformTest, AttachMovesAChildRefusesCyclesAndDetachUnlinks) {
  auto n = Tree({{"root", "p"}, {"root", "q"}, {"p", "a"}, {"p", "b"}, {"a", "g"}});
  TracedTransform *root = n["root"], *p = n["p"], *q = n["q"], *a = n["a"], *b = n["b"], *grandchild = n["g"];

  // A node deeper in the subtree is not lifted up: g stays under a, and p's own list is unchanged.
  p->Attach(grandchild);  // already in the subtree
  EXPECT_EQ(Children(p), (Names{"b", "a"}));
  EXPECT_TRUE(p->HasChild(grandchild, false));
  EXPECT_TRUE(root->HasChild(grandchild, true));
  EXPECT_FALSE(q->HasChild(grandchild, true));
  // A node does not count as its own child.
  EXPECT_FALSE(grandchild->HasChild(grandchild, true));

  q->Attach(b);  // re-parenting leaves the old list whole
  EXPECT_EQ(Children(p), (Names{"a"}));
  EXPECT_EQ(Children(q), (Names{"b"}));
  // AttachTo is the same move seen from the child. a leaves p, goes to the front of q's list and
  // brings g along.
  a->AttachTo(q);
  EXPECT_EQ(Children(p), Names{});
  EXPECT_EQ(Children(q), (Names{"a", "b"}));
  EXPECT_EQ(Children(a), (Names{"g"}));

  // Each would make the tree tick in a circle; the refused move leaves everything in place.
  for (auto refused : {+[](TracedTransform*, TracedTransform* g) { g->Attach(g); },
                       +[](TracedTransform* r, TracedTransform* g) { g->Attach(r); },
                       +[](TracedTransform* r, TracedTransform* g) { g->m_pParent->Attach(r); },
                       +[](TracedTransform* r, TracedTransform* g) { r->AttachTo(g); }}) {
    // The leading + turns each lambda into a plain function pointer, giving the list one element
    // type. The four cases are a node under itself, the root under its grandchild's child from
    // either side, and the root under a deeper parent.
    refused(root, grandchild);
    EXPECT_EQ(root->m_pParent, nullptr);
    EXPECT_EQ(Children(root), (Names{"q", "p"}));
    EXPECT_EQ(Children(a), (Names{"g"}));
    EXPECT_EQ(Ticks(root), (Names{"root", "q", "a", "g", "b", "p"}));
  }

  // These four calls change nothing: g hangs under a and not directly under q, and null is
  // accepted and ignored.
  q->Detach(grandchild);  // not a direct child
  q->Detach(nullptr);
  root->Attach(nullptr);
  root->AttachTo(nullptr);
  EXPECT_EQ(Children(a), (Names{"g"}));
  grandchild->DetachFrom(a);
  EXPECT_EQ(grandchild->m_pParent, nullptr);
  EXPECT_EQ(grandchild->m_pAdjacent, nullptr);
  EXPECT_EQ(Children(a), Names{});
  // Works in both directions: q leaves root's list, and its children a and b lose their parent.
  q->ClearRelation();
  EXPECT_EQ(Children(root), (Names{"p"}));
  EXPECT_EQ(Children(q), Names{});
  EXPECT_EQ(a->m_pParent, nullptr);
  EXPECT_EQ(b->m_pParent, nullptr);
}

TEST_F(TransformTest, OwnerLinkFollowsTheOwnerWithoutJoiningItsList) {
  TracedTransform* owner = New("owner");
  TracedTransform* listParent = New("list");
  TracedTransform* t = New("t");
  listParent->Attach(t);
  // Becoming a component replaces the list link by an owner link: GetParent answers owner, while
  // neither list holds t.
  ASSERT_EQ(owner->AddObjectComponent(t), t);
  EXPECT_EQ(t->GetParent(), owner);
  EXPECT_EQ(Children(listParent), Names{});  // it left the list it was in
  EXPECT_EQ(Children(owner), Names{});
  // HasChild follows child lists, and an owner link is not in one.
  EXPECT_FALSE(owner->HasChild(t, false));

  // Ticked as a component, before the owner's own tick: it sees the owner's last placement.
  owner->m_tmLocal.Translation(1, 0, 0);
  t->m_tmLocal.Translation(0, 1, 0);
  // Components tick first, so t is placed while the owner's world placement is still the identity:
  // (0, 1, 0). One tick later it sees the owner's (1, 0, 0) and lies at (1, 1, 0).
  EXPECT_EQ(Ticks(owner), (Names{"t", "owner"}));
  EXPECT_EQ(t->GetWorldTransform().trans, Vec3(0, 1, 0));
  owner->Tick();
  EXPECT_EQ(t->GetWorldTransform().trans, Vec3(1, 1, 0));

  // The relation calls work on list links. An owner link passes through all three unchanged.
  t->AttachTo(owner);  // already its parent
  t->ClearRelation();
  t->DetachFrom(owner);
  EXPECT_EQ(t->GetParent(), owner);
  // Refused as a cycle: owner ticks t as its component, and t would tick owner as its child.
  t->Attach(owner);  // the owner ticks t
  EXPECT_EQ(owner->m_pParent, nullptr);

  // Through an owner that is no transform, too.
  QvComponent* middle = owner->AddObjectComponent("TestComp", 0);
  TracedTransform* deep = New("deep");
  ASSERT_EQ(middle->AddObjectComponent(deep), deep);
  EXPECT_EQ(deep->GetParent(), nullptr);
  // deep has no parent transform, yet the attach is refused, because the owners above it lead
  // through "TestComp" to owner.
  deep->Attach(owner);
  EXPECT_EQ(Children(deep), Names{});

  owner->Attach(t);  // the subtree search does not see an owner link: t joins the list
  EXPECT_EQ(Children(owner), (Names{"t"}));
  // t now ticks twice, first as a component and again from the child list after the owner itself.
  // deep comes before "tick:TestComp" because components tick ahead of the object that holds them.
  EXPECT_EQ(Ticks(owner), (Names{"t", "deep", "tick:TestComp", "owner", "t"}));
}

TEST_F(TransformTest, DestroyingUnlinksAndLeavesChildrenAlive) {
  EnableDeferredDestroyObject(false);
  auto n = Tree({{"root", "p"}, {"p", "a"}, {"p", "b"}, {"a", "g"}});
  TracedTransform *root = n["root"], *p = n["p"], *a = n["a"];
  ActrualDestroyObject(n["b"]);
  EXPECT_EQ(Children(p), (Names{"a"}));
  // Destroying a middle node takes it out of root's list and frees its child a from both links;
  // a's own subtree stays whole.
  ActrualDestroyObject(p);
  EXPECT_EQ(Children(root), Names{});
  EXPECT_EQ(a->m_pParent, nullptr);
  EXPECT_EQ(a->m_pAdjacent, nullptr);
  EXPECT_EQ(Children(a), (Names{"g"}));
  EXPECT_EQ(Ticks(a), (Names{"a", "g"}));
}

TEST_F(TransformTest, OwnerLinkLapsesWhenTheComponentLeavesItsOwner) {
  EnableDeferredDestroyObject(true);
  TracedTransform* owner = New("owner");
  TracedTransform* t = New("t");
  owner->AddObjectComponent(t);
  owner->RemoveObjectComponent("t");  // queued, no longer the owner's
  // The link must end on removal and not on destruction, since t still exists and can outlive the
  // owner.
  EXPECT_EQ(t->GetParent(), nullptr);
  EXPECT_EQ(t->m_pParent, nullptr);  // scripts read the member itself
  ActrualDestroyObject(owner);  // at once, while t waits
  // A pointer kept to the owner would lead to a destroyed object here. With no parent and an
  // untouched local placement, the result is the identity.
  t->Tick();
  EXPECT_EQ(t->GetWorldTransform(), QuatTransform::Identity);
  // Taken while t is alive; once the queue is emptied t may not be read, but its slot can still be
  // asked for.
  const uint32_t slot = t->GetIndex();
  DestroyPendingObjects();
  EXPECT_EQ(GetObjectByIdx(slot), nullptr);
}

TEST_F(TransformTest, AnOwnerLinkEndsWhenTheComponentJoinsAnOwnerThatIsNoTransform) {
  EnableDeferredDestroyObject(true);
  auto n = Tree({{"root", "owner"}});
  TracedTransform *root = n["root"], *owner = n["owner"];
  TracedTransform* t = New("t");
  owner->AddObjectComponent(t);
  owner->RemoveObjectComponent("t");  // queued: it may still be given to another owner
  QvObject* plain = CreateObject("QvObject");
  // Being queued does not stop t from joining a new owner, and the link to the old one has to be
  // gone afterwards.
  ASSERT_EQ(plain->AddObjectComponent(t), t);
  EXPECT_EQ(t->GetParent(), nullptr);
  // Nothing above t ticks it but plain: the root may go under it.
  t->Attach(root);
  // root has owner in its list. With the old owner link still in place, root would lead to t, and
  // the attach would have been refused as a cycle.
  EXPECT_EQ(root->GetParent(), t);
  EXPECT_EQ(Children(t), (Names{"root"}));
  ActrualDestroyObject(owner);  // at once: nothing may still lead to it
  EXPECT_EQ(Ticks(plain), (Names{"t", "root"}));
  DestroyPendingObjects();
}

TEST_F(TransformTest, RecordHoldsTheLocalPlacementOnly) {
  TracedTransform* parent = New("parent");
  QvTransformComponent* t = static_cast<QvTransformComponent*>(CreateComponent("QvTransformComponent"));
  t->SetName("Arm");
  t->SetPriority(3);
  parent->Attach(t);
  // Three different scale values and mixed signs make a swapped or dropped component visible in
  // the bytes.
  t->m_tmLocal = QuatTransform(Vec3(1, -2, 3.5f), Quat(0.5f, -0.5f, 0.5f, 0.5f), Vec3(2, 3, 4));
  parent->m_tmLocal.Translation(9, 9, 9);
  // Gives t a world placement that differs from its local one, so a record holding the wrong one
  // would not match.
  parent->Tick();

  const auto bytes = Write([&](QvSerializer& w) { w.DumpObject(t); });
  // 12 bytes of translation, 16 of rotation and 12 of scale make 40. They are copied raw, because
  // the record must hold the floats bit for bit.
  std::vector<uint8_t> placement(40);
  std::memcpy(placement.data(), &t->m_tmLocal.trans, 12);
  std::memcpy(placement.data() + 12, &t->m_tmLocal.rotate, 16);
  std::memcpy(placement.data() + 28, &t->m_tmLocal.scale, 12);
  EXPECT_EQ(bytes, Cat({Text("QvTransformComponent"), U32(0), U32(0xFFFFFFFF), U32(3), Text("Arm"), U32(0), placement}));

  QvBinReader reader(Stream(bytes));
  QvObject* read = reader.LoadObject();
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetNativeClass(), QvTransformComponent::StaticGetNativeClass());
  auto* copy = static_cast<QvTransformComponent*>(read);
  EXPECT_EQ(reader.GetCurPos(), bytes.size());
  EXPECT_EQ(std::memcmp(&copy->m_tmLocal, &t->m_tmLocal, sizeof(QuatTransform)), 0);
  // The copy has not been ticked and has no parent, so its world placement is still the starting
  // value.
  EXPECT_EQ(copy->GetWorldTransform(), QuatTransform::Identity);
  EXPECT_EQ(copy->GetWorldMatrix(), Matrix4::Identity);
  EXPECT_EQ(copy->GetParent(), nullptr);
  EXPECT_EQ(copy->Priority(), 3);

  // The placement is the last 40 bytes, so one cut drops its final byte and the other leaves just
  // its first. Loading must give null both times, not a half-filled component.
  for (size_t cut : {bytes.size() - 1, bytes.size() - 39}) {
    QvBinReader truncated(Stream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)));
    EXPECT_EQ(truncated.LoadObject(), nullptr) << cut;
  }
}

}  // namespace
