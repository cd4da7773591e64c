#include "Core/Scene/QvTransformComponent.h"

#include <vector>

#include "Core/Object/QvClass.h"
#include "Core/Math/QvMathArchive.h"

namespace nsQV {

namespace {
// A walk over one parent's children in progress. A tick may detach or destroy the child that
// is to come next; Detach then moves the walk on, so no walk reaches an unlinked child.
struct ChildWalk {
  QvTransformComponent* next;
  ChildWalk* outer;
};
ChildWalk* s_pChildWalks = nullptr;  // the innermost walk; walks nest as the tree is ticked
}  // namespace

QV_IMPLEMENT_CLASS(QvTransformComponent)

void QvTransformComponent::RegisteProperties() {}

QvTransformComponent* QvTransformComponent::GetParent() const {
  // An owner link is good while the owner keeps this component; past that it may be freed.
  return m_bOwnerLink && m_pOwner != m_pParent ? nullptr : m_pParent;
}

void QvTransformComponent::OnOwnerLeft() {
  if (!m_bOwnerLink) return;
  m_pParent = nullptr;
  m_bOwnerLink = false;
}

void QvTransformComponent::UpdateWorldTransform() {
  if (const QvTransformComponent* parent = GetParent()) {
    Multiply(m_tmWorld, m_tmLocal, parent->m_tmWorld);
  } else {
    m_tmWorld = m_tmLocal;
  }
  m_matWorld = m_tmWorld.ToMatrix4();
}

void QvTransformComponent::CustomTick() {
  UpdateWorldTransform();
  if (!m_pChildren) return;
  ChildWalk walk{m_pChildren, s_pChildWalks};
  s_pChildWalks = &walk;
  while (QvTransformComponent* child = walk.next) {
    walk.next = child->m_pAdjacent;
    child->Tick();
  }
  s_pChildWalks = walk.outer;
}

bool QvTransformComponent::HasChild(const QvTransformComponent* child, bool) const {
  // A listed component's m_pParent is its list's owner, so climbing the list links from the
  // child meets this component exactly when the child lies in this subtree.
  for (const QvTransformComponent* node = child; node && !node->m_bOwnerLink; node = node->m_pParent) {
    if (node->m_pParent == this) return true;
  }
  return false;
}

bool QvTransformComponent::IsTickedBy(const QvObject* node) const {
  // Two walks by turns: up from this component through whatever ticks an object (its owner, and
  // for a listed transform its list parent), and down from the node through what it ticks (the
  // components it owns, and for a transform its list). The first to finish answers, so a fresh
  // child costs a step however deep its new parent lies. Owners that own each other elsewhere
  // must not hang the climb, hence the bound.
  enum class Walk { kGoing, kFound, kNotFound };
  std::vector<const QvTransformComponent*> pending;  // list parents still to climb
  const QvObject* at = this;
  const QvComponent* component = this;
  const QvTransformComponent* transform = this;
  auto climb = [&] {
    if (at == node) return Walk::kFound;
    const QvTransformComponent* parent = transform && !transform->m_bOwnerLink ? transform->m_pParent : nullptr;
    const QvObject* owner = component ? component->m_pOwner : nullptr;
    if (owner) {
      if (parent) pending.push_back(parent);
      if (transform && transform->m_bOwnerLink) {
        transform = transform->m_pParent;  // the owner itself
        component = transform;
      } else {
        component = dynamic_cast<const QvComponent*>(owner);
        transform = component ? dynamic_cast<const QvTransformComponent*>(owner) : nullptr;
      }
      at = owner;
      return Walk::kGoing;
    }
    if (!parent) {
      if (pending.empty()) return Walk::kNotFound;
      parent = pending.back();
      pending.pop_back();
    }
    at = component = transform = parent;
    return Walk::kGoing;
  };
  const QvObject* start = node;  // kept off the heap: a fresh node is all there is to search
  std::vector<const QvObject*> below;
  auto search = [&] {
    const QvObject* next = start;
    if (next) {
      start = nullptr;
    } else if (below.empty()) {
      return Walk::kNotFound;
    } else {
      next = below.back();
      below.pop_back();
    }
    if (next == this) return Walk::kFound;
    for (const QvComponent* owned : next->GetRegisteredComponents()) below.push_back(owned);
    if (const auto* list = dynamic_cast<const QvTransformComponent*>(next)) {
      for (const QvTransformComponent* child = list->m_pChildren; child; child = child->m_pAdjacent) below.push_back(child);
    }
    return Walk::kGoing;
  };
  for (uint32_t steps = 2 * GetObjectCount() + 2; steps > 0; --steps) {
    Walk walk = climb();
    if (walk == Walk::kGoing) walk = search();
    if (walk != Walk::kGoing) return walk == Walk::kFound;
  }
  return false;
}

void QvTransformComponent::LeaveList() {
  if (m_pParent && !m_bOwnerLink) m_pParent->Detach(this);
}

void QvTransformComponent::Attach(QvTransformComponent* child) {
  if (!child || HasChild(child, false) || IsTickedBy(child)) return;
  child->LeaveList();
  child->m_pAdjacent = m_pChildren;
  child->m_pParent = this;
  child->m_bOwnerLink = false;
  m_pChildren = child;
}

void QvTransformComponent::Detach(QvTransformComponent* child) {
  if (!child || child->m_pParent != this || child->m_bOwnerLink) return;
  QvTransformComponent* previous = nullptr;
  QvTransformComponent* pCurChild = m_pChildren;
  while (pCurChild && pCurChild != child) {
    previous = pCurChild;
    pCurChild = pCurChild->m_pAdjacent;
  }
  QV_ASSERT(pCurChild == child);  // a child pointing here must be in the list
  for (ChildWalk* walk = s_pChildWalks; walk; walk = walk->outer) {
    if (walk->next == child) walk->next = child->m_pAdjacent;
  }
  (previous ? previous->m_pAdjacent : m_pChildren) = child->m_pAdjacent;
  child->m_pParent = nullptr;
  child->m_pAdjacent = nullptr;
}

void QvTransformComponent::AttachTo(QvTransformComponent* parent) {
  // Checked before leaving the old parent, so a refused move leaves the component in place.
  if (!parent || parent == GetParent() || parent->IsTickedBy(this)) return;
  LeaveList();
  parent->Attach(this);
}

void QvTransformComponent::DetachFrom(QvTransformComponent* parent) {
  if (parent) parent->Detach(this);
}

void QvTransformComponent::ClearRelation() {
  LeaveList();
  while (m_pChildren) Detach(m_pChildren);
}

void QvTransformComponent::OnDestroy() {
  ClearRelation();
  Super::OnDestroy();
}

bool QvTransformComponent::CustomSerialize(QvSerializer& serializer) {
  serializer << m_tmLocal;
  return true;
}

bool QvTransformComponent::SetOwner(QvObject* owner, int priority) {
  if (!Super::SetOwner(owner, priority)) return false;
  if (owner->GetNativeClass()->Is(StaticGetNativeClass())) {
    LeaveList();  // a list would keep pointing at it after the owner link replaced its parent
    m_pParent = static_cast<QvTransformComponent*>(owner);
    m_bOwnerLink = true;
  } else if (m_bOwnerLink) {  // the link to a former owner, which may be gone by now
    m_pParent = nullptr;
    m_bOwnerLink = false;
  }
  return true;
}

}  // namespace nsQV
