/*
 * Connects engine objects to Lua: scripts read and write object properties as plain fields, and
 * native code reaches scripts through installed hooks. InitPortLuaSystem starts the engine, fills
 * the accessor table and ties native classes to their binding types. From then on, each property
 * reported to the responsor puts an accessor pair on the metatables its objects may carry. An
 * accessor is shared by all properties of one type, so it takes the field's name from g_cur_var
 * and checks the object's own descriptor before touching the value. The fallbacks use the object's
 * main script table instead, and UnitPortLuaSystem undoes the setup before the Lua state goes.
 */
#include "Core/Script/QvLuaBridge.h"

#include <string>

#include "Core/Object/QvComponent.h"
#include "Core/Object/QvHooks.h"
#include "Core/Base/QvLog.h"
#include "Core/Script/QvLuaBind.h"
#include "Core/Script/QvLuaRuntime.h"
#include "Core/Script/QvLuaText.h"
#include "Core/Script/QvScriptComponent.h"
#include "Core/Script/QvScriptEngine.h"
#include "Core/Object/QvValueProperty.h"

namespace nsQV {

// Getter and setter by property type name, filled in InitPortLuaSystem. OnAddProperty chooses what
// to publish from it and OwnAccessor chooses where to redirect, so both agree on a type. A type
// with no row here gets no accessor.
std::map<TName, std::pair<lua_CFunction, lua_CFunction>> g_mLuaAccessor;

namespace {

// Has to be set through SetCoreScriptModule before InitPortLuaSystem runs, which reads it once;
// null skips the core module.
lua_CFunction s_pfnOpenCore = nullptr;

// The native classes that scripts see under a binding type of their own.
const char* const kBoundClasses[] = {
    "QvObject",        "QvClass",         "QvProperty",          "QvObjectProperty",   "QvListProperty",
    "QvComponentProperty", "QvIntProperty", "QvUIntProperty",   "QvUInt64Property",   "QvBoolProperty",
    "QvNameProperty",  "QvFloatProperty", "QvPropertyList",      "QvObjects",          "QvInts",
    "QvUInts",         "QvUInt64s",       "QvBools",             "QvNames",            "QvFloats",
    "QvComponent",     "QvTransformComponent", "QvGameObject",   "QvStateComponent",   "QvScriptComponent",
    "QvByteProperty",  "QvBytes",         "QvVec3Property",      "QvVec3s",            "QvFunctionProperty",
    "QvFunctions"};

// The class's custom data slot holds its binding type, put there by BindNativeClassTypes. Null
// means the class has none of its own, and callers then climb to a parent.
swig_type_info* BindingType(const QvClass* pClass) {
  return pClass ? static_cast<swig_type_info*>(pClass->GetCustomData()) : nullptr;
}

// Null until BindNativeClassTypes has handled QvObject, which is why the argument checks test it
// before converting.
swig_type_info* ObjectType() { return BindingType(QvObject::StaticGetNativeClass()); }

// One C function serves many fields, so the field's name can't be part of the accessor and is read
// from g_cur_var. The result is never null and can go straight into TName or a format.
const char* PropertyName() { return g_cur_var ? g_cur_var : ""; }

// Argument 1 of an accessor as an object. On failure the message is on top and false returned.
bool ObjectArg(lua_State* L, const char* accessor, int nargs, QvObject*& out) {
  // Doesn't raise the error itself: the caller passes the message on top of the stack to
  // lua_error. On success the stack is unchanged, so a caller can hand the same arguments to
  // another accessor. Nil gets past the first kind check, so callers must reckon with a null
  // object.
  const int argc = lua_gettop(L);
  // The count must match exactly, so the range in the text has equal ends: a getter called with
  // two arguments reports "expected 1..1 args, got 2".
  if (argc != nargs) {
    lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", accessor, nargs, nargs, argc);
    return false;
  }
  // A value that is no userdata at all is reported under the field's name; a userdata of the wrong
  // type, caught below, is reported under the accessor's name.
  if (!lua_isuserdata(L, 1) && !lua_isnil(L, 1)) {
    lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", PropertyName(), 1, "nsQV::QvObject *",
                    SWIG_Lua_typename(L, 1));
    return false;
  }
  swig_type_info* type = ObjectType();
  void* ptr = nullptr;
  if (!type || SWIG_Lua_ConvertPtr(L, 1, &ptr, type, 0) != 0) {
    lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", accessor, 1,
                    type ? type->str : "nsQV::QvObject *", SWIG_Lua_typename(L, 1));
    return false;
  }
  out = static_cast<QvObject*>(ptr);
  return true;
}

// The object at argument 1 when it is an engine object, for the fallbacks.
QvObject* FallbackObject(lua_State* L) {
  swig_type_info* type = ObjectType();
  void* ptr = nullptr;
  // Stricter than ObjectArg: lua_type tells full userdata from light userdata, so light userdata
  // and nil both give null here. Nothing is pushed on failure, as a fallback stays silent where an
  // accessor would raise.
  if (!type || lua_type(L, 1) != LUA_TUSERDATA || SWIG_Lua_ConvertPtr(L, 1, &ptr, type, 0) != 0) return nullptr;
  return static_cast<QvObject*>(ptr);
}

// Pushes the object's main script table and returns true, or pushes nothing.
bool PushMainTable(lua_State* L, const QvObject* object) {
  // The script is held as a registry reference, so InvalidScriptObj has to be ruled out before the
  // lookup. A slot holding something other than a table is popped again, which keeps the promise
  // that false leaves the stack as it was.
  if (!object || object->GetScript() == InvalidScriptObj) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, object->GetScript());
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// Installed in g_ScriptHooks so that object code can start a script without knowing Lua. A
// component that is not a script component yields InvalidScriptObj, the same value PushMainTable
// reads as "no script".
int InitScriptHook(QvComponent* component, const char* className) {
  QvScriptComponent* script = AsScriptComponent(component);
  return script ? script->InitScript(TName(className)) : InvalidScriptObj;
}

}  // namespace

void QvLuaClassInfoResponsor::Publish(QvClass* pClass, const char* name, lua_CFunction get, lua_CFunction set) {
  // The metatable the class's objects are pushed with: that of the nearest native class with a
  // binding type, as PushObject picks it.
  QvClass* native = pClass->GetNativeAncestor();
  while (native && !BindingType(native)) native = native->GetParent();
  QvClass* root = QvObject::StaticGetNativeClass();
  // Both metatables matter: PushObject gives an object the nearest bound type, while
  // Object_Object_get pushes its value as a plain QvObject, whose fields are found through the
  // root. The second entry is null when the nearest bound class is the root itself, so nothing is
  // added twice, and also when no ancestor is bound.
  QvClass* targets[] = {root, native != root ? native : nullptr};
  for (QvClass* target : targets) {
    if (!target) continue;
    // Pushes one value whether or not it is a table, so the pop below is unconditional.
    SWIG_Lua_get_class_metatable(m_pState, target->GetName().GetString());
    if (lua_istable(m_pState, -1)) SWIG_Lua_add_class_variable(m_pState, name, get, set);
    lua_pop(m_pState, 1);
  }
}

void QvLuaClassInfoResponsor::OnAddProperty(QvClass* pClass, const TName& name, const TName& typeName, uint32_t,
                                            const TName&, uint32_t) {
  // The lookup is by the declared type name, so a property of a type without a row is passed over
  // silently.
  auto row = g_mLuaAccessor.find(typeName);
  if (row != g_mLuaAccessor.end()) Publish(pClass, name.GetString(), row->second.first, row->second.second);
}

void QvLuaClassInfoResponsor::OnAddFunction(QvClass* pClass, const TName& name) {
  // A dynamic function has no stored value to assign, hence the null setter; the getter finds the
  // global by the field's own name.
  Publish(pClass, name.GetString(), Object_Function_get, nullptr);
}

void SetCoreScriptModule(lua_CFunction open) { s_pfnOpenCore = open; }

// The order matters. The core module must be open before BindNativeClassTypes, which searches the
// loaded module for types, and the accessor table must be filled before the responsor that reads
// it is installed. If Init fails, nothing has been hooked up.
bool InitPortLuaSystem() {
  QvIScriptEngine* engine = QvIScriptEngine::CreateScriptEngine();
  if (!engine->Init()) return false;
  lua_State* L = engine->Runtime();
  CaptureStringFormat(L);
  if (s_pfnOpenCore) {
    // A module loader leaves its tables on the stack; restoring the old top drops them whatever
    // their number.
    const int top = lua_gettop(L);
    s_pfnOpenCore(L);
    lua_settop(L, top);
  }
  g_mLuaAccessor[TName("int")] = {Object_Int_get, Object_Int_set};
  // The setter is the one for names because a "function" property stores the name of a global.
  // Assigning "OnHit" stores that name, and reading the field back gives the global function
  // OnHit.
  g_mLuaAccessor[TName("function")] = {Object_Function_get, Object_Name_set};
  g_mLuaAccessor[TName("name")] = {Object_Name_get, Object_Name_set};
  g_mLuaAccessor[TName("object")] = {Object_Object_get, Object_Object_set};
  QvClass::SetClassInfoResponsor(new QvLuaClassInfoResponsor(L));

  // Called for its effect, ahead of the binding below, which looks classes up by name.
  QvScriptComponent::StaticGetNativeClass();
  BindNativeClassTypes(L, kBoundClasses, sizeof kBoundClasses / sizeof kBoundClasses[0]);
  SetScriptObjectPusher(PushObject);
  SWIG_Lua_SetFieldFallbacks(GetLuaTableProperty, SetLuaTableProperty);
  g_ScriptHooks.InitScript = InitScriptHook;
  g_ScriptHooks.DeliverCreateEvents = &QvScriptComponent::DeferredInvokeScriptComponentCreate;
  return true;
}

// Needs the binding module loaded in L and does nothing without it. A class is matched to its type
// by the mangled pointer name: "QvObject" becomes "_p_nsQV__QvObject". A name with no class, a
// class that is not native or a missing type is skipped, and its objects are then pushed under a
// bound parent.
void BindNativeClassTypes(lua_State* L, const char* const* names, size_t count) {
  swig_module_info* module = SWIG_Lua_GetModule(L);
  if (!module) return;
  for (size_t i = 0; i < count; ++i) {
    QvClass* pClass = FindClass(TName(names[i]));
    const std::string mangled = std::string("_p_nsQV__") + names[i];
    swig_type_info* type = SWIG_MangledTypeQueryModule(module, module, mangled.c_str());
    if (pClass && pClass->IsNative() && type) pClass->SetCustomData(type);
  }
}

// Hooks, fallbacks and the pusher are cleared first, so native code stops calling into Lua before
// the state is torn down.
void UnitPortLuaSystem() {
  QvClass::SetClassInfoResponsor(nullptr);
  g_ScriptHooks.InitScript = nullptr;
  g_ScriptHooks.DeliverCreateEvents = nullptr;
  SWIG_Lua_SetFieldFallbacks(nullptr, nullptr);
  SetScriptObjectPusher(nullptr);
  // Class references, instances and queued events die with the state.
  g_mScriptClasses.clear();
  g_lDeferredInvokeComps.clear();
  // Components outlive the Lua state, so each has to drop its references while they still mean
  // something; afterwards they would be stale registry numbers.
  QvObjectIterator it(QvScriptComponent::StaticGetNativeClassName(), false);
  for (it.Begin(); !it.IsEnd(); ++it) static_cast<QvScriptComponent*>(*it)->ForgetScript();
  QvIScriptEngine::DestroyScriptEngine();
  // Stays after the engine's destruction, because closing a Lua state runs the finalizers of its
  // remaining userdata.
  SWIG_Lua_FreeRecordPool();
}

// Starts at the object's native class and climbs to the first one with a binding type, so a class
// without its own is seen by scripts as its nearest bound parent. The final 0 leaves ownership
// with the engine: collecting the userdata doesn't delete the object. Null, or no bound ancestor,
// gives nil.
void PushObject(lua_State* L, QvObject* object) {
  for (QvClass* c = object ? object->GetNativeClass() : nullptr; c; c = c->GetParent()) {
    if (swig_type_info* type = BindingType(c)) {
      SWIG_Lua_NewPointerObj(L, object, type, 0);
      return;
    }
  }
  lua_pushnil(L);
}

// Returning 0 says there was no script table, while 1 says the table was asked, even if the answer
// is nil. lua_gettable honours metamethods, so values the table inherits are found too. The table
// stays beneath the result, which does no harm as one value is counted from the top.
int GetLuaTableProperty(lua_State* L) {
  if (!PushMainTable(L, FallbackObject(L))) return 0;
  lua_pushvalue(L, 2);
  lua_gettable(L, -2);
  return 1;
}

// Key and value are copied above the table, which puts the table at -3; lua_settable takes the two
// copies and the last pop takes the table. Without a script table the write is dropped with no
// error.
void SetLuaTableProperty(lua_State* L) {
  if (!PushMainTable(L, FallbackObject(L))) return;
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_settable(L, -3);
  lua_pop(L, 1);
}

namespace {
// The value at argument 2 failed the setter's kind check.
int ValueKindError(lua_State* L, const char* expected) {
  lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", PropertyName(), 2, expected,
                  SWIG_Lua_typename(L, 2));
  return lua_error(L);
}

// Classes over one native class share its metatable, where the last class to declare a field
// name left the accessors of its type: the object's own descriptor of that name decides. Returns
// the accessor of the descriptor's type when it is another than `self`, else null.
lua_CFunction OwnAccessor(QvObject* object, bool getter, lua_CFunction self) {
  // Say classes A and B share a native class, A declares hp as "int" and B later declares hp as
  // "name". The metatable then holds the name accessors, so reading hp on an A enters
  // Object_Name_get; the descriptor found here is an int property and Object_Int_get is returned.
  // That one repeats the check, finds itself and gets null, so redirection ends after one step.
  if (!object) return nullptr;
  const QvClass* pClass = object->GetClass() ? object->GetClass() : object->GetNativeClass();
  bool native;
  const QvProperty* prop = pClass->FindAnyProperty(TName(PropertyName()), native);
  if (!prop) return nullptr;
  const QvClass* kind = prop->GetNativeClass();
  // The first match wins. A property of any other kind leaves the type null, and the accessor that
  // was called carries on with its own conversion.
  const char* type = prop->HoldsObjects()                                          ? "object"
                     : kind->Is(QvFunctionProperty::StaticGetNativeClassName()) ? "function"
                     : kind->Is(QvNameProperty::StaticGetNativeClassName())     ? "name"
                     : kind->Is(QvIntProperty::StaticGetNativeClassName())      ? "int"
                                                                                : nullptr;
  auto row = type ? g_mLuaAccessor.find(TName(type)) : g_mLuaAccessor.end();
  if (row == g_mLuaAccessor.end()) return nullptr;
  lua_CFunction own = getter ? row->second.first : row->second.second;
  return own != self ? own : nullptr;
}
}  // namespace

int Object_Int_get(lua_State* L) {
  QvObject* object = nullptr;
  if (!ObjectArg(L, "Object_Int_get", 1, object)) return lua_error(L);
  if (lua_CFunction own = OwnAccessor(object, true, Object_Int_get)) return own(L);
  // Starts at 0 so that a read which stores nothing still gives the script a number.
  int value = 0;
  InternalGetPropValue(object, TName(PropertyName()), value, 0);
  lua_pushnumber(L, value);
  return 1;
}

int Object_Int_set(lua_State* L) {
  QvObject* object = nullptr;
  if (!ObjectArg(L, "Object_Int_set", 2, object)) return lua_error(L);
  if (lua_CFunction own = OwnAccessor(object, false, Object_Int_set)) return own(L);
  // Tests the exact type, since lua_isnumber would also accept a numeric string such as "5".
  if (lua_type(L, 2) != LUA_TNUMBER) return ValueKindError(L, "nsQV::QvInt");
  // Toward zero, saturating at the int32 range; NaN gives 0.
  const int value = QvLuaToNumber<int>(lua_tonumber(L, 2));
  InternalSetPropValue(object, TName(PropertyName()), value, 0);
  return 0;
}

int Object_Name_get(lua_State* L) {
  QvObject* object = nullptr;
  if (!ObjectArg(L, "Object_Name_get", 1, object)) return lua_error(L);
  if (lua_CFunction own = OwnAccessor(object, true, Object_Name_get)) return own(L);
  TName value;
  InternalGetPropValue(object, TName(PropertyName()), value, 0);
  // An invalid name still reaches the script as a string, so code comparing or joining it never
  // meets nil.
  lua_pushstring(L, value.IsValid() ? value.GetString() : "");
  return 1;
}

int Object_Name_set(lua_State* L) {
  QvObject* object = nullptr;
  if (!ObjectArg(L, "Object_Name_set", 2, object)) return lua_error(L);
  if (lua_CFunction own = OwnAccessor(object, false, Object_Name_set)) return own(L);
  // lua_isstring accepts numbers as well, so assigning the integer 5 stores the name "5". A null
  // object makes the assignment a silent no-op.
  if (!lua_isstring(L, 2)) return ValueKindError(L, "nsQV::QvName");
  if (object) InternalSetPropValue(object, TName(PropertyName()), TName(lua_tostring(L, 2)), 0);
  return 0;
}

int Object_Object_get(lua_State* L) {
  QvObject* object = nullptr;
  if (!ObjectArg(L, "Object_Object_get", 1, object)) return lua_error(L);
  if (lua_CFunction own = OwnAccessor(object, true, Object_Object_get)) return own(L);
  QvObject* value = nullptr;
  InternalGetPropValue(object, TName(PropertyName()), value, 0);
  if (value)
    SWIG_Lua_NewPointerObj(L, value, ObjectType(), 0);
  else
    lua_pushnil(L);
  return 1;
}

int Object_Object_set(lua_State* L) {
  QvObject* object = nullptr;
  if (!ObjectArg(L, "Object_Object_set", 2, object)) return lua_error(L);
  if (lua_CFunction own = OwnAccessor(object, false, Object_Object_set)) return own(L);
  // Nil passes this check, so it stops values such as numbers and tables; a userdata of an
  // unrelated type is caught by the conversion that follows.
  if (!lua_isuserdata(L, 2) && !lua_isnil(L, 2)) return ValueKindError(L, "nsQV::QvObject *");
  void* value = nullptr;
  if (SWIG_Lua_ConvertPtr(L, 2, &value, ObjectType(), 0) != 0) {
    lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", "Object_Object_set", 2, ObjectType()->str,
                    SWIG_Lua_typename(L, 2));
    return lua_error(L);
  }
  InternalSetPropValue(object, TName(PropertyName()), static_cast<QvObject*>(value), 0);
  return 0;
}

// The script function behind the field: the global named by a "function" property's value, or
// for a dynamic function the global of its own name.
int Object_Function_get(lua_State* L) {
  QvObject* object = nullptr;
  if (!ObjectArg(L, "Object_Function_get", 1, object)) return lua_error(L);
  if (lua_CFunction own = OwnAccessor(object, true, Object_Function_get)) return own(L);
  const TName key(PropertyName());
  TName function;
  // The property is tried first, so it hides a dynamic function of the same name. The result of
  // the read decides, not the value: a property that exists but holds no valid name does not fall
  // through to the dynamic function.
  if (InternalGetPropValue(object, key, function, 0))
    PushRawGlobal(L, function.IsValid() ? function.GetString() : "");
  else if (object && object->HasDynamicFunction(key))
    PushRawGlobal(L, key.GetString());
  else
    lua_pushnil(L);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The script API.

QvClass* CreateClassObject(const char* className, const char* parentName) {
  return QvClass::CreateClassObject(TName(className), TName(parentName));
}

QvClass* GetClass(const char* name) { return FindClass(TName(name)); }
QvObject* GetObject(const char* name) { return FindObject(TName(name)); }

// Like its siblings below, returns false for an unknown class without attempting the addition;
// otherwise the result is that of the class's own call.
bool AddClassDynamicProperty(const char* className, const char* name, const char* typeName, uint32_t count,
                             const char* group, uint32_t flags) {
  QvClass* pClass = FindClass(TName(className));
  return pClass && pClass->AddProperty(TName(name), TName(typeName), count, TName(group), flags);
}

bool AddClassDynamicComponent(const char* className, const char* name, const char* componentClassName,
                              const char* group, uint32_t flags, int priority) {
  QvClass* pClass = FindClass(TName(className));
  return pClass &&
         pClass->AddComponentProperty(TName(name), TName(componentClassName), TName(group), flags, priority);
}

bool AddClassDynamicPropertyList(const char* className, const char* name, const char* elementTypeName,
                                 uint32_t count, const char* group, uint32_t flags) {
  QvClass* pClass = FindClass(TName(className));
  return pClass && pClass->AddPropertyList(TName(name), TName(elementTypeName), count, TName(group), flags);
}

bool AddClassDynamicFunction(const char* className, const char* name) {
  QvClass* pClass = FindClass(TName(className));
  return pClass && pClass->AddFunction(TName(name));
}

bool OverWriteNativeFunction(const char* className, int flag, const char* functionName) {
  QvClass* pClass = FindClass(TName(className));
  if (!pClass) return false;
  // The result reports that the class was found; the binding call itself contributes nothing to
  // it.
  pClass->BindScriptFunction(flag, functionName);
  return true;
}

// Accepts a null class, so a lookup can be fed straight from GetClass: an unknown class name ends
// in a null property instead of a crash. GetPropertyList and FindComponent treat a null object the
// same way.
QvProperty* FindProperty(QvClass* pClass, const char* name) {
  return pClass ? pClass->FindProperty(TName(name)) : nullptr;
}

QvPropertyList* GetPropertyList(QvObject* object, const char* name) {
  return object ? object->GetPropertyList(TName(name)) : nullptr;
}

QvComponent* FindComponent(QvObject* object, const char* name) {
  return object ? object->FindComponent(TName(name)) : nullptr;
}

}  // namespace nsQV
