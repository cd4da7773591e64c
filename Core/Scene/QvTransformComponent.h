// QvTransformComponent: a component with a place in the scene. Its local placement is relative
// to its parent; each tick derives its world placement from the parent's and then ticks its
// transform children, the most recently attached first, so a tree updates parent before child.
//
// Children form a singly linked list from m_pChildren through each child's m_pAdjacent, newest
// first, and every listed child's m_pParent points back. A component added to an owner that is
// itself a transform takes the owner as parent without joining its list: it follows the owner's
// placement but is ticked as the owner's component. The links own nothing.
#pragma once

#include "Core/Object/QvComponent.h"
#include "Core/Math/QvTransform.h"

namespace nsQV {

class QvTransformComponent : public QvComponent {
  QV_CLASS(QvTransformComponent, QvComponent)

  QvTransformComponent() = default;
  ~QvTransformComponent() override = default;

  void CustomTick() override;  // world placement, then the children
  void OnDestroy() override;   // unlinks from parent and children; the children survive
  bool CustomSerialize(QvSerializer& serializer) override;  // the local placement only
  bool SetOwner(QvObject* owner, int priority) override;
  void OnOwnerLeft() override;  // an owner link lapses: m_pParent no longer leads to the owner

  // Prepends child to the children, first taking it out of another list. Nothing when the child
  // is null, already lies in this subtree, or already ticks this component (itself, an ancestor
  // or an owner further up): attached, it would be ticked in a circle.
  void Attach(QvTransformComponent* child);
  void Detach(QvTransformComponent* child);  // nothing unless child is a direct child
  void AttachTo(QvTransformComponent* parent);
  void DetachFrom(QvTransformComponent* parent);
  // Searches the whole subtree whatever the flag.
  bool HasChild(const QvTransformComponent* child, bool recursive) const;
  // Out of the parent's list, and every child out of this one; an owner link stays.
  void ClearRelation();

  QvTransformComponent* GetParent() const;
  const QuatTransform& GetWorldTransform() const { return m_tmWorld; }
  const Matrix4& GetWorldMatrix() const { return m_matWorld; }
  void UpdateWorldTransform();

  QuatTransform m_tmLocal;
  QuatTransform m_tmWorld;
  Matrix4 m_matWorld = Matrix4::Identity;
  QvTransformComponent* m_pParent = nullptr;
  QvTransformComponent* m_pChildren = nullptr;
  QvTransformComponent* m_pAdjacent = nullptr;

 private:
  bool IsTickedBy(const QvObject* node) const;
  void LeaveList();

  // m_pParent came from SetOwner: this component is not in the parent's list, and the link
  // lapses when the component leaves its owner.
  bool m_bOwnerLink = false;
};

}  // namespace nsQV
