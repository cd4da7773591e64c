// What the harnesses over the object system share: the live objects, and keeping those alive
// at exit reachable for the leak check.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Core/Object/QvObject.h"

namespace qvfuzz {

inline std::vector<nsQV::QvObject*> LiveObjects() {
  std::vector<nsQV::QvObject*> alive;
  for (uint32_t i = 0; i < nsQV::GetObjectCount(); ++i) {
    if (nsQV::QvObject* object = nsQV::GetObjectByIdx(i)) alive.push_back(object);
  }
  return alive;
}

// The object table's storage goes at exit before the leak check runs: what is alive then stays
// reachable from here. Called at start.
inline void KeepObjectsReachableAtExit() {
  std::atexit([] {
    static auto* s_pAlive = new std::vector<nsQV::QvObject*>;
    *s_pAlive = LiveObjects();
  });
}

}  // namespace qvfuzz
