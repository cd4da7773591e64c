// Script classes and script components. A script file defines a global table; registered under a
// name, it is a script class. A QvScriptComponent holds one instance of a class: a data copy of
// the class table whose metatable is the class, linked to the owner as "gameObject". The instance
// receives "Create" at the next frame, "Tick" with its owner and "Destroy" when it goes, and is
// saved in the component's record as Lua text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Core/Object/QvComponent.h"
#include "Core/Script/QvLuaText.h"

struct lua_State;

namespace nsQV {

struct ScriptClassInfo {
  TName name;
  TName file;
  int nRef = InvalidScriptObj;  // registry reference of the class table
};

// By name slot.
extern std::map<TName, ScriptClassInfo> g_mScriptClasses;

bool RegistScriptClass(const TName& name, const char* file);
int GetScriptClass(const TName& name);
TName GetScriptClassFile(const TName& name);
// The first class whose file is `file`, ignoring ASCII case and taking "\\" for "/".
TName GetScriptClassName(const char* file);
void UnRegistScriptClass(const TName& name);
// Runs the class's file again and rebuilds every live instance; "RestoreField" carries state over.
void ReloadScript(const TName& name);

// Calls the global function `function` with the two referenced tables, the instance first, when
// there is one; `className` names the class in the failure line.
void ProcessObjectTable(int instance, int table, const char* function, const char* className = "");
// Calls the instance's method with the instance (and the value under `argument`, a reference the
// call releases).
void _InvokeEvent(int instance, const char* method, const char* className);
void _InvokeEvent(int instance, const char* method, int argument, const char* className);

// Names of the owner's script components whose instance is not the owner's main script table.
void GenerateExclueTableNameList(QvObject* owner, QvNameList& names);
// The names of the string values of the table on top of the stack.
void GetTableFields(lua_State* L, QvNameList& names);
// The strings of the instance's "UnSerializeFields" table.
void GetTableUnSerializeFields(lua_State* L, int instance, QvNameList& names);

class QvScriptComponent : public QvComponent {
  QV_CLASS(QvScriptComponent, QvComponent)

  QvScriptComponent() = default;
  ~QvScriptComponent() override;

  int InitScript(const TName& className);
  // Makes the table that `text` returns this component's instance; the reference or InvalidScriptObj.
  virtual int Create(const char* text);
  int CreateInstanceFromText(const char* text) { return Create(text); }

  bool SetOwner(QvObject* owner, int priority) override;
  void SetScriptOwner(QvObject* owner);
  void InvokeEvent(const char* method);
  void InvokeEvent(const char* method, int argument);
  void CleanScriptContent();
  // Drops the references without a call, for when the Lua state goes away.
  void ForgetScript();
  int GetScript() const { return m_nScript; }

  void CustomTick() override;
  bool CustomSerialize(QvSerializer& serializer) override;

  // Delivers the queued "Create" events, also those queued while it runs.
  static void DeferredInvokeScriptComponentCreate();

  // The instance as the owner's main table, or inside it under this component's name.
  void LinkWithOwner();
  // What a save leaves out: the instance's "UnSerializeFields" and the owner's other instances.
  QvNameList SaveExclusions() const;

  int m_nScript = InvalidScriptObj;
  int m_nScriptClass = InvalidScriptObj;

 protected:
  // Sets a field the engine keeps in an instance ("gameObject", "stateObject") to an object.
  void SetEngineField(int instance, const char* field, QvObject* object);

 private:
  void ForgetDeferredCreate();
};

struct DeferredInvoke {
  uint32_t uIndex;
  QvScriptComponent* pComponent;  // null once the component is gone
};

extern std::vector<DeferredInvoke> g_lDeferredInvokeComps;

// The script component behind a component, or null.
QvScriptComponent* AsScriptComponent(QvObject* object);

}  // namespace nsQV
