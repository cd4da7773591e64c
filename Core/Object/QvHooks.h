// Where the pieces built on the object model plug into it: the reference graph and script
// components. Each owner installs its hooks at object-system start. A hook left null means that
// piece is absent: no object is referenced and no script component starts.
#pragma once

#include <cstdint>

namespace nsQV {

// A script reference: a Lua registry reference standing for a script table; this one is none.
constexpr int InvalidScriptObj = -1;

class QvObject;
class QvComponent;

// Filled by Core/Object/QvGC.cpp while the collector runs.
struct QvCollectorHooks {
  void (*AddSlot)(uint32_t index);    // the object table grew by one slot
  void (*ResetSlot)(uint32_t index);  // a freed slot is taken again
  int32_t (*GetRefCount)(uint32_t index);
  void (*CollectRef)(QvObject* dependent, QvObject* master);
  void (*ReleaseRef)(QvObject* dependent, QvObject* master);
  // The object is one a collection is destroying: it may be gone already, so it is compared,
  // never read, and its holders, all of them going too, release it by address.
  bool (*IsSwept)(const QvObject* object);
};

// Filled by Core/Script, which the object model stands below.
struct QvScriptHooks {
  // Delivers the "Create" events queued since the last frame (QvLuaBridge.cpp).
  void (*DeliverCreateEvents)();
  // Starts a script component's instance of a script class, naming the component after the
  // class; returns the instance reference or InvalidScriptObj (QvLuaBridge.cpp).
  int (*InitScript)(QvComponent* component, const char* scriptClassName);
  // Calls the global script function bound to an object's class with the object; filled by
  // Core/Script/QvScriptEngine.cpp while the script engine exists.
  int (*CallBoundFunction)(const char* name, QvObject* object);
};

extern QvCollectorHooks g_CollectorHooks;
extern QvScriptHooks g_ScriptHooks;

}  // namespace nsQV
