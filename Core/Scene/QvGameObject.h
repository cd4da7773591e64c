// Game objects: transform components that run a small state machine written in script. Each
// state is a script component named after its script class, attached to the game object, with a
// table of transitions from commands to other states' names. A command picks the next state
// from the current state's table; the old state's instance gets "Exit", the new one "Enter"
// with the command's argument. Only the current state is ticked.
//
// A game object's record holds its local placement and its components, so a loaded game object
// has its states but neither their transitions nor a current state: stored files rely on that.
#pragma once

#include "Core/Base/QvArray.h"
#include "Core/Script/QvScriptComponent.h"
#include "Core/Scene/QvTransformComponent.h"

namespace nsQV {

struct SStateTransition {
  TName nCommand;
  TName nTarget;  // the state it leads to
};

// Never ticked as a component: its game object ticks it while it is the current state.
class QvStateComponent : public QvScriptComponent {
  QV_CLASS(QvStateComponent, QvScriptComponent)

  QvStateComponent() { m_bTickable = false; }
  ~QvStateComponent() override = default;

  // The base's instance, which then also gets "stateObject".
  int Create(const char* text) override;

  // False, with a "CoreError" line, when the command already has a transition.
  bool AddTransition(const TName& command, const TName& target);
  // The target of the command's transition, TName::INVALID when it has none.
  TName HasTransition(const TName& command) const;
  void RemoveTransition(const TName& command);

  QvTArray<SStateTransition> m_vTransitions;  // in order of addition

 private:
  const SStateTransition* FindTransition(const TName& command) const;
};

class QvGameObject : public QvTransformComponent {
  QV_CLASS(QvGameObject, QvTransformComponent)

  QvGameObject() = default;
  ~QvGameObject() override = default;

  void CustomTick() override;  // the transform tick, then the current state's

  // Adds the state of the script class `name`; the first one becomes current and gets "Enter"
  // (with nil) at once, before its "Create" arrives with the next frame. A state already there
  // answers whether it has an instance.
  bool AddState(const TName& name);
  QvStateComponent* FindState(const TName& name) const;
  void RemoveState(const TName& name);  // every component of that name
  bool AddTransition(const TName& command, const TName& state, const TName& target);
  bool ChangeState(const TName& name);  // true, and changes nothing: commands switch states
  QvStateComponent* GetCurState();
  bool IsCurState(const TName& name);
  bool ExecuteCmd(const TName& command) { return ExecuteCmd(command, InvalidScriptObj); }
  // `argument` is a registry reference this call takes over; "Enter" receives its value.
  bool ExecuteCmd(const TName& command, int argument);

  QvStateComponent* m_pCurState = nullptr;

 private:
  void SetCurState(QvStateComponent* state);

  // The current state is checked against this name and identity before each use: a state
  // removed by any path is then dropped without its pointer ever being followed, also when a
  // new state of that name took its memory.
  TName m_CurStateName;
  uint32_t m_uCurStateSlot = INVALID_INDEX;
  uint32_t m_uCurStateSerial = 0;
};

}  // namespace nsQV
