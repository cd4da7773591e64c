#include "Core/Object/QvComponent.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Core/Object/QvClass.h"
#include "Core/Object/QvHooks.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

// Every attached component, by (name slot << 32 | owner slot): names are unique per owner.
std::map<uint64_t, QvComponent*> g_mComponents;

namespace {
uint64_t s_uAttachSerial = 0;

uint64_t ComponentKey(const TName& name, const QvObject* owner) {
  return uint64_t(name.m_nHashPos) << 32 | owner->GetIndex();
}

void EraseMapEntry(uint64_t key, const QvComponent* component) {
  auto it = g_mComponents.find(key);
  if (it != g_mComponents.end() && it->second == component) g_mComponents.erase(it);
}

// An owner ticks its components: a component attached to itself, or to an owner it owns further
// down, would tick itself until the stack ran out. Such an attachment is refused with a line.
bool WouldTickItself(const QvObject* owner, const QvComponent* component) {
  for (const QvObject* node = owner; node;) {
    if (node == component) {
      WriteLog("CoreError", "Cann't attach component [%s] to [%s]: it would tick itself",
               component->GetName().GetString(), owner->GetName().GetString());
      return true;
    }
    const auto* above = dynamic_cast<const QvComponent*>(node);
    node = above ? above->GetOwner() : nullptr;
  }
  return false;
}
}  // namespace

// Ticks and removals may attach, remove, re-sort or destroy components, and with deferral off
// destroy the component being ticked or its owner. A walk runs over the live list until the
// list first changes; from then on it runs over the list as it was, ticking only entries still
// in the live list as the same attachment (a new component can take a destroyed one's address).
// A walk whose object was destroyed stops without touching it again.
struct QvObject::TickWalk {
  explicit TickWalk(QvObject* object) : outer(object->m_pTickWalk) { object->m_pTickWalk = this; }
  TickWalk* outer;
  bool changed = false;
  bool gone = false;
  std::vector<std::pair<QvComponent*, uint64_t>> saved;
};

QV_IMPLEMENT_CLASS(QvComponent)

void QvComponent::RegisteProperties() {
  StaticGetNativeClass()->AddNativeProperty("Priority", "QvInt", QV_OFFSET(QvComponent, m_nPriority), 1, "Base");
}

QvComponent::QvComponent() { SetFlags(QVOF_IGNORE_GC); }

// Whatever destroys a component, its owner must not keep it.
QvComponent::~QvComponent() { Detach(); }

bool QvComponent::SetOwner(QvObject* owner, int priority) {
  if (m_pOwner || !owner) return false;  // one owner for life; a second would never forget it
  if (WouldTickItself(owner, this)) return false;
  m_pOwner = owner;
  m_nPriority = priority;
  if (owner->AddComponent(this)) return true;
  m_pOwner = nullptr;
  return false;
}

void QvComponent::Detach() {
  if (m_pOwner) {
    m_pOwner->BeforeTickedListChange();
    m_pOwner->m_lTickedComponents.RemoveItem(this);
    m_pOwner->m_lComponents.RemoveItem(this);
    m_pOwner->m_lRegistered.RemoveItem(this);
    m_pOwner = nullptr;
    OnOwnerLeft();
  }
  if (m_bInMap) {
    EraseMapEntry(m_uMapKey, this);
    m_bInMap = false;
  }
}

// Components a component property attached, and queued ones, go with their owner at once:
// none may outlive it still pointing at it.
namespace {
// Components a dying owner let go of nest: each destroys the next inside its own destruction.
// Past a depth the next ones wait in a queue, which the outermost level empties one after
// another, so a deep nesting costs no stack. They are detached by then: nothing reaches them
// through their former owner, and one destroyed meanwhile is known by its serial.
struct DetachedDestruction {
  static constexpr int kMaxDepth = 64;
  int depth = 0;
  struct Queued {
    QvComponent* component;
    uint32_t slot;
    uint32_t serial;
  };
  std::vector<Queued> queue;
} s_detached;

void DestroyDetached(QvComponent* component) {
  if (s_detached.depth >= DetachedDestruction::kMaxDepth) {
    s_detached.queue.push_back({component, component->GetIndex(), component->GetSerial()});
    return;
  }
  ++s_detached.depth;
  ActrualDestroyObject(component);
  if (s_detached.depth == 1) {
    while (!s_detached.queue.empty()) {
      const DetachedDestruction::Queued next = s_detached.queue.back();
      s_detached.queue.pop_back();
      if (next.slot < GetObjectCount() && GetObjectByIdx(next.slot) == next.component &&
          next.component->GetSerial() == next.serial)
        ActrualDestroyObject(next.component);
    }
  }
  --s_detached.depth;
}
}  // namespace

void QvObject::DestroyRemainingComponents() {
  while (m_lRegistered.Num() > 0) {
    QvComponent* component = m_lRegistered[m_lRegistered.Num() - 1];
    component->Detach();
    DestroyDetached(component);
  }
}

QvComponent* CreateComponent(const TName& className) {
  QvObject* object = CreateObject(className);
  if (!object) return nullptr;
  if (!object->GetNativeClass()->Is(QvComponent::StaticGetNativeClassName())) {
    ActrualDestroyObject(object);
    return nullptr;
  }
  object->SetName(className);
  return static_cast<QvComponent*>(object);
}

bool QvObject::AddComponent(QvComponent* component) {
  if (!component) return false;
  const uint64_t key = ComponentKey(component->GetName(), this);
  auto it = g_mComponents.find(key);
  if (it != g_mComponents.end()) {
    WriteLog("CoreError", "The same name [%s] Component has exist!!!", it->second->GetName().GetString());
    return false;
  }
  g_mComponents.emplace(key, component);
  component->m_uMapKey = key;
  component->m_bInMap = true;
  component->m_uAttachSerial = ++s_uAttachSerial;
  m_lRegistered.AddItem(component);
  if (component->m_bTickable) {
    BeforeTickedListChange();
    m_lTickedComponents.AddItem(component);
  }
  return true;
}

QvComponent* QvObject::AddObjectComponent(QvComponent* component) {
  if (!component) return nullptr;
  if (component->m_pOwner) return component->m_pOwner == this ? component : nullptr;
  // Refused before SetOwner: a failed attachment destroys the component, and with it, in a
  // cycle, this owner.
  if (WouldTickItself(this, component)) return nullptr;
  if (!component->SetOwner(this, component->m_nPriority)) {
    DestroyObject(component);
    return nullptr;
  }
  m_lComponents.AddItem(component);
  SortComponent();
  return component;
}

QvComponent* QvObject::AddObjectComponent(const TName& className, int priority) {
  QvComponent* component = CreateComponent(className);
  if (!component) return nullptr;
  component->m_nPriority = priority;
  return AddObjectComponent(component);
}

QvComponent* QvObject::FindComponent(const TName& name) const {
  auto it = g_mComponents.find(ComponentKey(name, this));
  return it == g_mComponents.end() ? nullptr : it->second;
}

// Components go one at a time, each taken from the live list: destroying one may destroy
// another at once, so a list taken beforehand could hold freed components. It may destroy this
// object too, which ends the removal.
void QvObject::RemoveObjectComponent(const TName& name) {
  TickWalk walk(this);
  BeforeTickedListChange();
  for (uint32_t i = m_lTickedComponents.Num(); i-- > 0;) {
    if (m_lTickedComponents[i]->GetName() == name) m_lTickedComponents.Remove(i);
  }
  for (;;) {
    auto it = std::find_if(m_lComponents.begin(), m_lComponents.end(),
                           [&](const QvComponent* component) { return component->GetName() == name; });
    if (it == m_lComponents.end()) break;
    QvComponent* component = *it;
    component->Detach();
    DestroyObject(component);
    if (walk.gone) return;
  }
  RemoveComponent(this, name);
  SortComponent();
  m_pTickWalk = walk.outer;
}

void QvObject::RemoveComponent(QvObject* object, const TName& name) { g_mComponents.erase(ComponentKey(name, object)); }

void QvObject::RemoveAllComponent() {
  if (m_lComponents.Num() == 0 && m_lTickedComponents.Num() == 0) return;
  TickWalk walk(this);
  BeforeTickedListChange();
  m_lTickedComponents.Empty(m_lTickedComponents.m_uMaxNum);
  while (m_lComponents.Num() > 0) {
    QvComponent* component = m_lComponents[0];
    component->Detach();  // it must not reach back into this object
    // A dying owner takes its components with it at once, queued or not.
    if (m_bDestroying) {
      DestroyDetached(component);
    } else {
      DestroyObject(component);
    }
    if (walk.gone) return;
  }
  m_pTickWalk = walk.outer;
}

void QvObject::SortComponent() {
  if (m_lTickedComponents.Num() < 2) return;
  BeforeTickedListChange();
  std::stable_sort(m_lTickedComponents.begin(), m_lTickedComponents.end(),
                   [](const QvComponent* a, const QvComponent* b) { return a->m_nPriority > b->m_nPriority; });
}

void QvObject::InitNativeComponents() {
  for (QvProperty* pProp : GetNativeClass()->m_lNativeCompProps) {
    QV_ASSERT(pProp->m_nDim == 1);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(this) + pProp->m_nOffset) = pProp->CreatePropertyValue(this);
  }
}

void QvObject::InitNativeLists() {
  for (QvProperty* prop : GetNativeClass()->m_lListProps) {
    *reinterpret_cast<void**>(reinterpret_cast<char*>(this) + prop->m_nOffset) = prop->CreatePropertyValue(this);
  }
}


void QvObject::BeforeTickedListChange() {
  for (TickWalk* walk = m_pTickWalk; walk && !walk->changed; walk = walk->outer) {
    walk->changed = true;
    walk->saved.reserve(m_lTickedComponents.Num());
    for (QvComponent* component : m_lTickedComponents) walk->saved.emplace_back(component, component->m_uAttachSerial);
  }
}

void QvObject::EndTickWalks() {
  for (TickWalk* walk = m_pTickWalk; walk; walk = walk->outer) walk->gone = true;
  m_pTickWalk = nullptr;
}

void QvObject::TickAll() {
  TickWalk walk(this);
  WalkTickedComponents(walk);
  if (!walk.gone) CustomTick();
  if (!walk.gone) CallBackScriptFunc(SFF_TICK);
  if (!walk.gone) m_pTickWalk = walk.outer;
}

void QvObject::TickComponents() {
  if (m_lTickedComponents.Num() == 0) return;  // most components have none: touch nothing more
  TickWalk walk(this);
  WalkTickedComponents(walk);
  if (!walk.gone) m_pTickWalk = walk.outer;
}

void QvObject::WalkTickedComponents(TickWalk& walk) {
  for (uint32_t i = 0; !walk.gone; ++i) {
    QvComponent* component;
    if (!walk.changed) {
      if (i >= m_lTickedComponents.Num()) break;
      component = m_lTickedComponents.Data()[i];
    } else {
      if (i >= walk.saved.size()) break;
      component = walk.saved[i].first;
      if (!m_lTickedComponents.Contains(component) || component->m_uAttachSerial != walk.saved[i].second) continue;
    }
    component->Tick();
  }
}

void QvObject::CallBackScriptFunc(int flag) {
  if (!m_pClass) return;
  const char* function = m_pClass->GetBindScriptFunction(flag);
  if (function && g_ScriptHooks.CallBoundFunction) g_ScriptHooks.CallBoundFunction(function, this);
}

}  // namespace nsQV
