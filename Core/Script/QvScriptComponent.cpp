/*
 * Ties Lua class tables to engine components. RegistScriptClass runs a file and keeps its class
 * table; InitScript copies that table through the Lua-text form into an instance with the class as
 * metatable, and saving and reloading use the same text form. Attaching to an owner links the
 * instance to the owner's script table and queues a "Create" event, which
 * DeferredInvokeScriptComponentCreate delivers later. Classes and instances are held as numbers of
 * registry references, so the order in which they are compared, replaced and released matters
 * throughout. Script methods and hooks run under lua_pcall, and their errors are logged.
 */
#include "Core/Script/QvScriptComponent.h"

#include <cstring>

#include <lua.hpp>

#include "Core/Base/QvAscii.h"
#include "Core/Object/QvClass.h"
#include "Core/Base/QvLog.h"
#include "Core/Script/QvScriptEngine.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

// Each entry owns one registry reference to its class table, taken in RegistScriptClass and
// released in UnRegistScriptClass.
std::map<TName, ScriptClassInfo> g_mScriptClasses;
std::vector<DeferredInvoke> g_lDeferredInvokeComps;

namespace {

lua_State* State() { return g_pScriptEngine ? g_pScriptEngine->Runtime() : nullptr; }

// (table, name as a light userdata): the field as Lua finds it, metamethods included.
int GetFieldOf(lua_State* L) {
  lua_getfield(L, 1, static_cast<const char*>(lua_touserdata(L, 2)));
  return 1;
}

// Pushes t[name] for the table at `index`; an error raised on the way gives nil.
void PushField(lua_State* L, int index, const char* name) {
  lua_pushvalue(L, index);
  lua_pushcfunction(L, GetFieldOf);
  lua_insert(L, -2);
  lua_pushlightuserdata(L, const_cast<char*>(name));
  if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
}

// (instance, method name as a light userdata[, argument]): calls the method with the instance
// (and the argument) and gives nothing back, or false when the instance has no such method.
int CallMethod(lua_State* L) {
  lua_getfield(L, 1, static_cast<const char*>(lua_touserdata(L, 2)));
  if (!lua_isfunction(L, -1)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  // From {instance, name, argument, method} these two steps make {method, instance, argument}, so
  // the argument count is the stack size minus one: 2 here, 1 when no argument was given.
  lua_insert(L, 1);
  lua_remove(L, 3);
  lua_call(L, lua_gettop(L) - 1, 0);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The registry.

bool RegistScriptClass(const TName& name, const char* file) {
  // A known name counts as success without running the file again, which is why ReloadScript
  // unregisters first.
  if (g_mScriptClasses.count(name)) return true;
  lua_State* L = State();
  if (!L || !file || !g_pScriptEngine->do_file(file)) return false;
  PushRawGlobal(L, name.GetString());
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  // The class becomes its own __index, so an instance that has it as metatable finds the methods
  // there. luaL_ref below pops the table.
  lua_pushliteral(L, "__index");
  lua_pushvalue(L, -2);
  lua_rawset(L, -3);
  g_mScriptClasses[name] = ScriptClassInfo{name, TName(file), luaL_ref(L, LUA_REGISTRYINDEX)};
  return true;
}

int GetScriptClass(const TName& name) {
  auto it = g_mScriptClasses.find(name);
  return it == g_mScriptClasses.end() ? InvalidScriptObj : it->second.nRef;
}

TName GetScriptClassFile(const TName& name) {
  auto it = g_mScriptClasses.find(name);
  return it == g_mScriptClasses.end() ? TName::INVALID : it->second.file;
}

TName GetScriptClassName(const char* file) {
  if (!file) return TName::INVALID;
  auto same = [](const char* a, const char* b) {
    for (;; ++a, ++b) {
      unsigned char x = *a == '\\' ? '/' : AsciiToLower(static_cast<unsigned char>(*a));
      unsigned char y = *b == '\\' ? '/' : AsciiToLower(static_cast<unsigned char>(*b));
      if (x != y) return false;
      if (!x) return true;
    }
  };
  for (const auto& entry : g_mScriptClasses) {
    if (entry.second.file.IsValid() && same(entry.second.file.GetString(), file)) return entry.first;
  }
  return TName::INVALID;
}

void UnRegistScriptClass(const TName& name) {
  auto it = g_mScriptClasses.find(name);
  if (it == g_mScriptClasses.end()) return;
  if (lua_State* L = State()) {
    // The old class stays reachable for scripts that still want it.
    std::string global = std::string("unRegister__old_") + name.GetString();
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, global.c_str());
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second.nRef);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, it->second.nRef);
  }
  g_mScriptClasses.erase(it);
}

// Calls an optional global hook with the two tables: when no such function exists, nothing happens
// and nothing is logged.
void ProcessObjectTable(int instance, int table, const char* function, const char* className) {
  lua_State* L = State();
  if (!L) return;
  PushRawGlobal(L, function);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, instance);
  lua_rawgeti(L, LUA_REGISTRYINDEX, table);
  if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
    WriteLog("CoreError", "Invoke lua class [%s] function [%s] Failed! %s", className, function, LuaErrorText(L));
    lua_pop(L, 1);
  }
}

namespace {

// The method call of both _InvokeEvent forms; `argument` is pushed when it is not LUA_NOREF.
void Invoke(lua_State* L, int instance, const char* method, int argument, const char* className) {
  lua_pushcfunction(L, CallMethod);
  lua_rawgeti(L, LUA_REGISTRYINDEX, instance);
  const bool isTable = lua_istable(L, -1);
  lua_pushlightuserdata(L, const_cast<char*>(method));
  int nargs = 2;
  if (argument != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, argument);
    nargs = 3;
  }
  // Drops the function with its arguments and leaves the false that CallMethod would give, so both
  // cases end in the same log line.
  if (!isTable) {
    lua_pop(L, nargs + 1);
    lua_pushboolean(L, 0);
  } else if (lua_pcall(L, nargs, 1, 0) != LUA_OK) {
    WriteLog("CoreError", "Invoke lua class [%s] function [%s] Failed! %s", className, method, LuaErrorText(L));
    lua_pop(L, 1);
    return;
  }
  // CallMethod discards the method's own results, so a method that returns false is not mistaken
  // for a missing one.
  if (lua_isboolean(L, -1))
    WriteLog("CoreError", "Invoke lua class [%s] function [%s] Failed, because this isn't function!!!", className,
             method);
  lua_pop(L, 1);
}

}  // namespace

void _InvokeEvent(int instance, const char* method, const char* className) {
  lua_State* L = State();
  if (L && instance != InvalidScriptObj) Invoke(L, instance, method, LUA_NOREF, className);
}

void _InvokeEvent(int instance, const char* method, int argument, const char* className) {
  lua_State* L = State();
  if (!L) return;
  if (instance != InvalidScriptObj) Invoke(L, instance, method, argument, className);
  // This form takes over the reference in `argument` and releases it even when the instance is
  // invalid and no method is called, so the caller must not release it again.
  luaL_unref(L, LUA_REGISTRYINDEX, argument);
}

// LinkWithOwner hangs the other script components' tables into the owner's main instance under
// their names. Saving that instance has to leave them out, or each would be written again as a
// nested table.
void GenerateExclueTableNameList(QvObject* owner, QvNameList& names) {
  if (!owner) return;
  for (QvComponent* component : owner->GetComponents()) {
    QvScriptComponent* script = AsScriptComponent(component);
    if (script && script->GetScript() != owner->GetScript()) names.push_back(script->GetName());
  }
}

// The names are the values of the list, not its keys: {"hp", "target"} gives two names. Values
// that are not strings are passed over.
void GetTableFields(lua_State* L, QvNameList& names) {
  if (!lua_istable(L, -1)) return;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    if (lua_type(L, -1) == LUA_TSTRING) names.push_back(TName(lua_tostring(L, -1)));
    lua_pop(L, 1);
  }
}

void GetTableUnSerializeFields(lua_State* L, int instance, QvNameList& names) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, instance);
  if (lua_istable(L, -1)) {
    // Looked up through the metatable, so a list in the class table serves its instances.
    PushField(L, -1, "UnSerializeFields");
    GetTableFields(L, names);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

QvScriptComponent* AsScriptComponent(QvObject* object) {
  if (!object || !object->GetNativeClass()->Is(QvScriptComponent::StaticGetNativeClass())) return nullptr;
  return static_cast<QvScriptComponent*>(object);
}

// ---------------------------------------------------------------------------------------------
// The component.

QV_IMPLEMENT_CLASS(QvScriptComponent)

void QvScriptComponent::RegisteProperties() {}

QvScriptComponent::~QvScriptComponent() {
  // The queue holds a bare pointer to this component, so its records are blanked before the memory
  // goes.
  ForgetDeferredCreate();
  CleanScriptContent();
}

int QvScriptComponent::InitScript(const TName& className) {
  lua_State* L = State();
  const int classRef = GetScriptClass(className);
  if (!L || classRef == InvalidScriptObj) return InvalidScriptObj;
  m_nScriptClass = classRef;
  SetName(className);
  lua_rawgeti(L, LUA_REGISTRYINDEX, classRef);
  // Going through text gives the instance its own nested tables, so changing one does not change
  // the class. Functions are left out of the text and reach the instance through the metatable.
  std::string text = SerializeTableText(L, -1, NullExcludeTableNames);
  lua_pop(L, 1);
  Create(text.c_str());
  return m_nScript;
}

int QvScriptComponent::Create(const char* text) {
  lua_State* L = State();
  // By name every time: a reference kept from before an unregistration may name another table.
  m_nScriptClass = GetScriptClass(GetName());
  if (!L || !text || m_nScriptClass == InvalidScriptObj) return InvalidScriptObj;
  std::string error;
  if (!LoadLuaText(L, text, std::strlen(text), GetName().GetString(), error)) {
    WriteLog("CoreError", "Create new table object failed!!![%s]", error.c_str());
    return InvalidScriptObj;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_nScriptClass);
  lua_setmetatable(L, -2);
  // The old reference is released last. Released earlier, its number could be handed out again by
  // luaL_ref, and the comparison with the owner's m_nScriptObj would no longer tell the two
  // instances apart.
  const int previous = m_nScript;
  m_nScript = luaL_ref(L, LUA_REGISTRYINDEX);
  if (m_pOwner) SetEngineField(m_nScript, "gameObject", m_pOwner);
  if (previous != InvalidScriptObj) {
    // The replaced instance gets no event; the owner now sees the new one.
    if (m_pOwner && m_pOwner->m_nScriptObj == previous) m_pOwner->m_nScriptObj = InvalidScriptObj;
    if (m_pOwner) LinkWithOwner();
    luaL_unref(L, LUA_REGISTRYINDEX, previous);
  }
  ProcessObjectTable(m_nScript, m_nScriptClass, "SetDefaultField", GetName().GetString());
  return m_nScript;
}

void QvScriptComponent::SetEngineField(int instance, const char* field, QvObject* object) {
  lua_State* L = State();
  if (!L) return;
  // Raw: a class's __newindex would run, and could raise, outside any protected call.
  lua_rawgeti(L, LUA_REGISTRYINDEX, instance);
  lua_pushstring(L, field);
  PushScriptObject(L, object);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

bool QvScriptComponent::SetOwner(QvObject* owner, int priority) {
  if (!QvComponent::SetOwner(owner, priority)) return false;
  SetScriptOwner(owner);
  return true;
}

// Expects the component to be attached already, since LinkWithOwner reads m_pOwner and not
// `owner`. The "Create" event waits for the next deferred pass.
void QvScriptComponent::SetScriptOwner(QvObject* owner) {
  lua_State* L = State();
  if (!L || m_nScript == InvalidScriptObj || !owner) return;
  SetEngineField(m_nScript, "gameObject", owner);
  LinkWithOwner();
  g_lDeferredInvokeComps.push_back(DeferredInvoke{m_uIndex, this});
}

void QvScriptComponent::LinkWithOwner() {
  lua_State* L = State();
  QvObject* owner = m_pOwner;
  if (!L || !owner || m_nScript == InvalidScriptObj) return;
  // The first instance linked becomes the owner's main one, and later ones become fields of its
  // table: after Door, then Lamp, the owner refers to Door's table and that table holds Lamp's
  // under "Lamp". The owner borrows the reference number; the component releases it.
  if (owner->m_nScriptObj == InvalidScriptObj) {
    owner->m_nScriptObj = m_nScript;
  } else if (owner->m_nScriptObj != m_nScript) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, owner->m_nScriptObj);
    if (lua_istable(L, -1)) {
      lua_pushstring(L, GetName().GetString());
      lua_rawgeti(L, LUA_REGISTRYINDEX, m_nScript);
      lua_rawset(L, -3);
    }
    lua_pop(L, 1);
  }
}

void QvScriptComponent::InvokeEvent(const char* method) { _InvokeEvent(m_nScript, method, GetName().GetString()); }

void QvScriptComponent::InvokeEvent(const char* method, int argument) {
  _InvokeEvent(m_nScript, method, argument, GetName().GetString());
}

void QvScriptComponent::CleanScriptContent() {
  if (m_nScript == InvalidScriptObj) return;
  const int instance = m_nScript;
  // Cleared before the event, so a "Destroy" handler that leads back here finds nothing left to
  // clean and the reference is released once. The local copy serves the event, the comparison and
  // the release.
  m_nScript = InvalidScriptObj;
  _InvokeEvent(instance, "Destroy", GetName().GetString());
  if (m_pOwner && m_pOwner->m_nScriptObj == instance) m_pOwner->m_nScriptObj = InvalidScriptObj;
  if (lua_State* L = State()) luaL_unref(L, LUA_REGISTRYINDEX, instance);
}

// Unlike CleanScriptContent, this sends no event and releases no reference, so in a state that
// lives on the table would stay referenced.
void QvScriptComponent::ForgetScript() {
  if (m_pOwner && m_pOwner->m_nScriptObj == m_nScript) m_pOwner->m_nScriptObj = InvalidScriptObj;
  m_nScript = InvalidScriptObj;
  m_nScriptClass = InvalidScriptObj;
}

void QvScriptComponent::CustomTick() { InvokeEvent("Tick"); }

QvNameList QvScriptComponent::SaveExclusions() const {
  QvNameList names;
  if (lua_State* L = State()) GetTableUnSerializeFields(L, m_nScript, names);
  GenerateExclueTableNameList(m_pOwner, names);
  return names;
}

bool QvScriptComponent::CustomSerialize(QvSerializer& serializer) {
  lua_State* L = State();
  if (serializer.IsWriter()) {
    std::string text;
    if (L && m_nScript != InvalidScriptObj) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, m_nScript);
      if (lua_istable(L, -1)) text = SerializeTableText(L, -1, SaveExclusions());
      lua_pop(L, 1);
    }
    // Without an instance the record still holds a text, the empty one, which reads as a failure.
    QvStringA saved(text.data(), QvSize(text.size()));
    serializer << saved;
    return !text.empty();
  }
  QvStringA saved;
  serializer << saved;
  // Create finds the class by the component's name, so the name has to be in place before this
  // runs.
  if (saved.Length() == 0 || Create(saved.GetString()) == InvalidScriptObj) return false;
  ProcessObjectTable(m_nScript, m_nScriptClass, "ProcessSubTable", GetName().GetString());
  return true;
}

void QvScriptComponent::ForgetDeferredCreate() {
  // Records are blanked, not erased, because a delivery pass may be walking the vector by index.
  for (DeferredInvoke& record : g_lDeferredInvokeComps) {
    if (record.pComponent == this) record.pComponent = nullptr;
  }
}

void QvScriptComponent::DeferredInvokeScriptComponentCreate() {
  // A "Create" handler may call this again: the pass in progress delivers what it appends.
  static bool s_bDelivering = false;
  if (s_bDelivering) return;
  s_bDelivering = true;
  // The size is read anew each round, so records added by a handler are delivered in this pass.
  for (size_t i = 0; i < g_lDeferredInvokeComps.size(); ++i) {
    // A copy, since a handler that adds a record can make the vector move its elements.
    const DeferredInvoke record = g_lDeferredInvokeComps[i];
    if (record.pComponent && QvObject::GFindObjByIndex(record.uIndex) == record.pComponent)
      record.pComponent->InvokeEvent("Create");
  }
  g_lDeferredInvokeComps.clear();
  s_bDelivering = false;
}

// ---------------------------------------------------------------------------------------------
// Reloading.

void ReloadScript(const TName& name) {
  lua_State* L = State();
  if (!L || !g_mScriptClasses.count(name)) return;
  const TName file = GetScriptClassFile(name);
  // Saved copies take the new class; should the file fail now, the old one still gives them "Destroy".
  lua_rawgeti(L, LUA_REGISTRYINDEX, GetScriptClass(name));
  // A reference of its own, because UnRegistScriptClass releases the one kept in the registry
  // entry.
  const int oldClass = luaL_ref(L, LUA_REGISTRYINDEX);
  UnRegistScriptClass(name);
  RegistScriptClass(name, file.GetString());
  const int savedClass = GetScriptClass(name) != InvalidScriptObj ? GetScriptClass(name) : oldClass;

  // Events below may create and destroy components: work on a snapshot, checked slot by slot.
  std::vector<DeferredInvoke> components;
  QvObjectIterator it(QvScriptComponent::StaticGetNativeClassName(), false);
  for (it.Begin(); !it.IsEnd(); ++it) {
    if ((*it)->GetName() == name) components.push_back({(*it)->GetIndex(), static_cast<QvScriptComponent*>(*it)});
  }
  for (const DeferredInvoke& entry : components) {
    if (QvObject::GFindObjByIndex(entry.uIndex) != entry.pComponent) continue;
    QvScriptComponent* component = entry.pComponent;
    // Stays invalid if the instance cannot be read back; the component is still rebuilt, from the
    // class's values alone.
    int saved = InvalidScriptObj;
    if (component->GetScript() != InvalidScriptObj) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, component->GetScript());
      std::string text = SerializeTableText(L, -1, component->SaveExclusions());
      lua_pop(L, 1);
      std::string error;
      if (LoadLuaText(L, text.data(), text.size(), name.GetString(), error)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, savedClass);
        lua_setmetatable(L, -2);
        saved = luaL_ref(L, LUA_REGISTRYINDEX);
      }
    }
    // Done before InitScript, which returns m_nScript: an old instance left there would look like
    // success after a failed Create.
    component->CleanScriptContent();
    const int instance = component->InitScript(name);
    if (instance == InvalidScriptObj) {
      WriteLog("CoreError", "Failed to Reload Script [%s]", name.GetString());
    } else {
      component->SetScriptOwner(component->GetOwner());
      ProcessObjectTable(instance, saved, "RestoreField", name.GetString());
    }
    // The saved copy has a class as metatable and gets a "Destroy" of its own, besides the one
    // CleanScriptContent sent to the old instance.
    _InvokeEvent(saved, "Destroy", name.GetString());
    luaL_unref(L, LUA_REGISTRYINDEX, saved);
    QvObject* owner = component->GetOwner();
    // When this component's table is the owner's main one, the links to the other scripts were in
    // the old table and were left out of the saved copy, so the others link themselves again.
    if (instance == InvalidScriptObj || !owner || owner->GetScript() != instance) continue;
    for (QvComponent* other : owner->GetComponents()) {
      QvScriptComponent* script = AsScriptComponent(other);
      if (script && script != component) script->LinkWithOwner();
    }
  }
  luaL_unref(L, LUA_REGISTRYINDEX, oldClass);
}

}  // namespace nsQV
