// A holder of one reference to a reference-counted object, for scripts: it takes a reference
// when made and gives it back when deleted. A null object is held without a reference.
#pragma once

#include "Core/Base/QvRefObject.h"

namespace nsQV {

class QvAutoRefObject {
 public:
  explicit QvAutoRefObject(QvRefObject* object = nullptr) : _refObj(object) {
    if (_refObj) _refObj->AddRef();
  }
  ~QvAutoRefObject() {
    if (_refObj) _refObj->Release();
  }
  QvAutoRefObject(const QvAutoRefObject&) = delete;
  QvAutoRefObject& operator=(const QvAutoRefObject&) = delete;

  QvRefObject* const _refObj;
};

}  // namespace nsQV
