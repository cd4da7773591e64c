/*
 * Runs the script-written state machine of a game object. AddState creates and attaches a state,
 * AddTransition fills that state's table, and ExecuteCmd looks a command up in the current state's
 * table and moves to the target. Scripts run inside the events and may remove states or the game
 * object itself, so the current state is reached through GetCurState, which verifies it, and
 * looked up afresh after an event.
 */
#include "Core/Scene/QvGameObject.h"

#include <lua.hpp>

#include "Core/Object/QvClass.h"
#include "Core/Base/QvLog.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

namespace {
// Frees the registry reference of a command that reached no state; without a Lua state there is
// nothing to free.
void ReleaseArgument(int argument) {
  if (lua_State* L = g_pScriptEngine ? g_pScriptEngine->Runtime() : nullptr) {
    luaL_unref(L, LUA_REGISTRYINDEX, argument);
  }
}
}  // namespace

QV_IMPLEMENT_CLASS(QvStateComponent)

void QvStateComponent::RegisteProperties() {}

int QvStateComponent::Create(const char* text) {
  const int instance = QvScriptComponent::Create(text);
  // Only a successfully created instance gets the back reference to its component.
  if (m_nScript != InvalidScriptObj) SetEngineField(m_nScript, "stateObject", this);
  return instance;
}

const SStateTransition* QvStateComponent::FindTransition(const TName& command) const {
  for (const SStateTransition& transition : m_vTransitions) {
    if (transition.nCommand == command) return &transition;
  }
  return nullptr;
}

bool QvStateComponent::AddTransition(const TName& command, const TName& target) {
  // One target per command: a second transition for the same command is refused and the first one
  // stays.
  if (FindTransition(command)) {
    WriteLog("CoreError",
             "Failed to add transition, command name is [%s], transition state name is [%s], because has the same "
             "command name!!!",
             command.GetString(), target.GetString());
    return false;
  }
  m_vTransitions.AddItem(SStateTransition{command, target});
  return true;
}

TName QvStateComponent::HasTransition(const TName& command) const {
  const SStateTransition* transition = FindTransition(command);
  return transition ? transition->nTarget : TName::INVALID;
}

void QvStateComponent::RemoveTransition(const TName& command) {
  if (const SStateTransition* transition = FindTransition(command)) {
    // The distance from the array's start is the index: a match on the third entry gives 2.
    m_vTransitions.Remove(uint32_t(transition - m_vTransitions.Data()));
  }
}

QV_IMPLEMENT_CLASS(QvGameObject)

void QvGameObject::RegisteProperties() {}

// Stores the pointer together with the name, slot and serial that GetCurState later compares, so
// the four must change together. Null resets them all.
void QvGameObject::SetCurState(QvStateComponent* state) {
  m_pCurState = state;
  m_CurStateName = state ? state->GetName() : TName::INVALID;
  m_uCurStateSlot = state ? state->GetIndex() : INVALID_INDEX;
  m_uCurStateSerial = state ? state->GetSerial() : 0;
}

QvStateComponent* QvGameObject::GetCurState() {
  if (!m_pCurState) return nullptr;
  // Found under its name, the pointer is a live component, whose identity can be read.
  const QvComponent* found = FindComponent(m_CurStateName);
  // The pointer comparison comes first: a missing component gives null, which differs from
  // m_pCurState, so the identity checks never follow a null or stale pointer.
  if (found != m_pCurState || found->GetIndex() != m_uCurStateSlot || found->GetSerial() != m_uCurStateSerial) {
    SetCurState(nullptr);
  }
  return m_pCurState;
}

bool QvGameObject::IsCurState(const TName& name) {
  const QvStateComponent* state = GetCurState();
  return state && state->GetName() == name;
}

QvStateComponent* QvGameObject::FindState(const TName& name) const {
  QvComponent* component = FindComponent(name);
  // The name may belong to a component of another class; the class check makes the cast below
  // valid.
  if (!component || !component->GetNativeClass()->Is(QvStateComponent::StaticGetNativeClass())) return nullptr;
  return static_cast<QvStateComponent*>(component);
}

bool QvGameObject::AddState(const TName& name) {
  // An existing state is neither created again nor entered.
  if (const QvStateComponent* state = FindState(name)) return state->GetScript() != InvalidScriptObj;
  auto* state = static_cast<QvStateComponent*>(CreateComponent(QvStateComponent::StaticGetNativeClassName()));
  if (!state) return false;
  if (state->InitScript(name) == InvalidScriptObj) {
    // Not attached yet, so it has no owner to clean it up and is destroyed here.
    DestroyObject(state);
    return false;
  }
  // A component of another kind may hold the name; the failed attach destroys the state.
  if (!AddObjectComponent(state)) return false;
  if (!GetCurState()) {
    // Made current before the event, so a script that asks during "Enter" already finds this
    // state.
    SetCurState(state);
    state->InvokeEvent("Enter", InvalidScriptObj);
  }
  return true;
}

void QvGameObject::RemoveState(const TName& name) {
  // Compares the remembered name, without following the pointer, and lets go of the state before
  // it is removed.
  if (m_pCurState && m_CurStateName == name) SetCurState(nullptr);
  RemoveObjectComponent(name);
}

bool QvGameObject::AddTransition(const TName& command, const TName& state, const TName& target) {
  QvStateComponent* from = FindState(state);
  return from && from->AddTransition(command, target);
}

bool QvGameObject::ChangeState(const TName&) { return true; }

bool QvGameObject::ExecuteCmd(const TName& command, int argument) {
  QvStateComponent* current = GetCurState();
  const TName target = current ? current->HasTransition(command) : TName::INVALID;
  // Covers a missing current state, an unknown command and a target that is not attached. The
  // current state stays and gets no "Exit", but the argument was handed over and is released.
  if (!target.IsValid() || !FindState(target)) {
    ReleaseArgument(argument);
    return false;
  }
  // Read before the event, because this object's members may be gone afterwards.
  const uint32_t slot = GetIndex();
  current->InvokeEvent("Exit");
  // "Exit" may have removed the target, or destroyed this game object at once.
  if (GFindObjByIndex(slot) != this) {
    ReleaseArgument(argument);
    return false;
  }
  QvStateComponent* next = FindState(target);
  // When "Exit" removed the target, next is null and the game object is left without a current
  // state.
  SetCurState(next);
  if (!next) {
    ReleaseArgument(argument);
    return false;
  }
  // On this path the argument goes on to the event, so it is not released here.
  next->InvokeEvent("Enter", argument);
  return true;
}

void QvGameObject::CustomTick() {
  Super::CustomTick();
  // Fetched after the base tick, which also ticks the children and may have led to the state's
  // removal.
  if (QvStateComponent* state = GetCurState()) state->Tick();
}

}  // namespace nsQV
