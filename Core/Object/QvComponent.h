// QvComponent: a reflected object attached to one owner under a name unique for that owner. The
// owner destroys it with itself and ticks it, when it is tick-enabled, before its own tick in
// order of descending priority (ties in order of attachment).
#pragma once

#include <cstdint>

#include "Core/Object/QvObject.h"

namespace nsQV {

class QvComponent : public QvObject {
  QV_CLASS(QvComponent, QvObject)

  QvComponent();
  ~QvComponent() override;

  // Registers the component with its owner; false when it already has one or the name is taken.
  virtual bool SetOwner(QvObject* owner, int priority);

  QvObject* GetOwner() const { return m_pOwner; }
  // Told when the component has left its owner, which may go before the component does.
  virtual void OnOwnerLeft() {}
  int Priority() const { return m_nPriority; }
  void SetPriority(int priority) { m_nPriority = priority; }
  bool IsTickable() const { return m_bTickable; }

  bool m_bTickable = true;
  QvObject* m_pOwner = nullptr;
  int m_nPriority = 0;

 private:
  friend class QvObject;
  void Detach();  // out of the owner's lists and the component map

  uint64_t m_uMapKey = 0;  // the key it was registered under: a rename cannot strand it
  bool m_bInMap = false;
  uint64_t m_uAttachSerial = 0;  // tells a component from a new one at a reused address
};

// A new, unattached component of the class, named after the class; null for other classes.
QvComponent* CreateComponent(const TName& className);

}  // namespace nsQV
