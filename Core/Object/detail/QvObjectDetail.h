// Small questions the object model's own files ask of any object.
#pragma once

#include "Core/Object/QvClass.h"

namespace nsQV {

// The class an object's values are laid out by: its bound script class, else its native class.
inline QvClass* LookupClass(const QvObject* object) {
  return object->GetClass() ? object->GetClass() : object->GetNativeClass();
}

inline bool IsClassObject(const QvObject* object) {
  return object->GetNativeClass() == QvClass::StaticGetNativeClass();
}

}  // namespace nsQV
