/*
 * Registers the object-valued descriptor classes and declares the fields of two of them as native
 * properties, so that descriptors are themselves described by descriptors.
 */
#include "Core/QvObjectProperty.h"

#include "Core/QvClass.h"

namespace nsQV {

QV_IMPLEMENT_CLASS(QvObjectProperty)
QV_IMPLEMENT_CLASS(QvComponentProperty)
QV_IMPLEMENT_CLASS(QvListProperty)

void QvObjectProperty::RegisteProperties() {}

void QvComponentProperty::RegisteProperties() {
  QvClass* pClass = StaticGetNativeClass();
  // The offset is the field's place inside the descriptor; PropertyElementAddress adds it to the
  // object's address.
  pClass->AddNativeProperty("CompTypeName", "QvName", QV_OFFSET(QvComponentProperty, m_nCompTypeName), 1, "Base");
  pClass->AddNativeProperty("Priority", "QvInt", QV_OFFSET(QvComponentProperty, m_nPriority), 1, "Base");
}

void QvListProperty::RegisteProperties() {
  StaticGetNativeClass()->AddNativeProperty("PropType", "QvObject", QV_OFFSET(QvListProperty, m_pPropType), 1, "Base");
}

QvListProperty::~QvListProperty() { DestroyObject(m_pPropType); }

}  // namespace nsQV
