// The descriptors whose values are objects: references to other objects, components created for
// and attached to their owner, and property lists. The class registry declares them; their value
// operations come with the reference-counted object values.
#pragma once

#include "Core/QvProperty.h"

namespace nsQV {

class QvObjectProperty : public QvProperty {
  QV_CLASS(QvObjectProperty, QvProperty)
  QvObjectProperty() { m_nSize = sizeof(void*); }
};

class QvComponentProperty : public QvObjectProperty {
  QV_CLASS(QvComponentProperty, QvObjectProperty)

  TName m_nCompTypeName;  // the class of the component made for each owner
  int m_nPriority = 0;
};

class QvListProperty : public QvObjectProperty {
  QV_CLASS(QvListProperty, QvObjectProperty)
  ~QvListProperty() override;

  QvProperty* m_pPropType = nullptr;  // the element descriptor, owned
};

}  // namespace nsQV
