// The bridge between the reflected object model and the Lua state: it starts and stops the script
// side of the core, hands engine objects to scripts typed by their native class, makes dynamic
// properties of script-defined classes plain fields of engine objects, sends fields nothing
// defines to the object's main script table, and gives scripts a small API to declare classes,
// properties and functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include <lua.hpp>

#include "Core/Object/QvClass.h"

namespace nsQV {

class QvPropertyList;
class QvComponent;

// Property type name -> (getter, setter) of the field accessors; one row per type with a field form.
extern std::map<TName, std::pair<lua_CFunction, lua_CFunction>> g_mLuaAccessor;

// Puts the accessors of dynamic properties and functions into the class metatables.
class QvLuaClassInfoResponsor : public QvIClassInfoResponsor {
 public:
  explicit QvLuaClassInfoResponsor(lua_State* L) : m_pState(L) {}
  void OnAddProperty(QvClass* pClass, const TName& name, const TName& typeName, uint32_t count, const TName& group,
                     uint32_t flags) override;
  void OnAddFunction(QvClass* pClass, const TName& name) override;

 private:
  // Into the metatable of "QvObject" and into that of the class's first native ancestor.
  void Publish(QvClass* pClass, const char* name, lua_CFunction get, lua_CFunction set);

  lua_State* m_pState;
};

// The loader of the core script module, run by InitPortLuaSystem once the state exists.
void SetCoreScriptModule(lua_CFunction open);

// False when the script engine could not start; the script side then stays absent.
bool InitPortLuaSystem();
void UnitPortLuaSystem();
// Gives each named native class the binding type of its name ("_p_nsQV__" + name) from the
// modules loaded into L, so that PushObject hands its objects to scripts as that type. Names
// without a class or a type are skipped.
void BindNativeClassTypes(lua_State* L, const char* const* names, size_t count);

// The object as a userdata typed by its native class (or the nearest ancestor with a binding
// type), not owned by the script; nil for null.
void PushObject(lua_State* L, QvObject* object);

// The fields nothing else defines, on the calling state: userdata at 1, key at 2 (value at 3).
int GetLuaTableProperty(lua_State* L);
void SetLuaTableProperty(lua_State* L);

// Field accessors; the property name is the key being read or written (g_cur_var).
int Object_Int_get(lua_State* L);
int Object_Int_set(lua_State* L);
int Object_Name_get(lua_State* L);
int Object_Name_set(lua_State* L);
int Object_Object_get(lua_State* L);
int Object_Object_set(lua_State* L);
int Object_Function_get(lua_State* L);

// The script API.
QvClass* CreateClassObject(const char* className, const char* parentName);
QvClass* GetClass(const char* name);
QvObject* GetObject(const char* name);
bool AddClassDynamicProperty(const char* className, const char* name, const char* typeName, uint32_t count,
                             const char* group, uint32_t flags);
bool AddClassDynamicComponent(const char* className, const char* name, const char* componentClassName,
                              const char* group, uint32_t flags, int priority);
bool AddClassDynamicPropertyList(const char* className, const char* name, const char* elementTypeName,
                                 uint32_t count, const char* group, uint32_t flags);
bool AddClassDynamicFunction(const char* className, const char* name);
bool OverWriteNativeFunction(const char* className, int flag, const char* functionName);
QvProperty* FindProperty(QvClass* pClass, const char* name);
QvPropertyList* GetPropertyList(QvObject* object, const char* name);
QvComponent* FindComponent(QvObject* object, const char* name);

}  // namespace nsQV
