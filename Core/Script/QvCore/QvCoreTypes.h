// The binding types of the core's types, by the names both script modules share, and the
// argument and result kinds of the core's own value types. A module that publishes core types
// (the client module does) includes this header.
#pragma once

#include <string>
#include <vector>

#include "Core/App/QvInput.h"
#include "Core/Base/QvAutoRefObject.h"
#include "Core/Base/QvMemoryPool.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Math/QvBounds.h"
#include "Core/Math/QvTransform.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvPropertyList.h"
#include "Core/Object/QvRecord.h"
#include "Core/Object/QvValueProperty.h"
#include "Core/Scene/QvGameObject.h"
#include "Core/Script/QvLuaBind.h"
#include "Core/Script/QvScriptComponent.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

// Engine objects are tracked by their slot in the object table, so that a script holding a
// destroyed object gets an error instead of a dangling pointer.
void QvLuaStamp(const QvObject* object, unsigned& slot, unsigned& serial);
bool QvLuaAlive(const QvObject* object, unsigned slot, unsigned serial);

// A Lua value handed to a call as it is, read from the calling state: a table of points.
struct QvLuaValue {
  lua_State* L;
  int index;
};

// Callback slots are opaque to scripts: only values taken from a getter can be set again.
template <class F>
struct QvLuaFunctionPointer {
  static const char* Name();
  static const char* Readable();
};
#define QV_LUA_FUNCTION_POINTER(F, name, readable)                                  \
  template <>                                                                     \
  inline const char* QvLuaFunctionPointer<F>::Name() { return name; }             \
  template <>                                                                     \
  inline const char* QvLuaFunctionPointer<F>::Readable() { return readable; }
QV_LUA_FUNCTION_POINTER(MainLoopCallback, "f_void__void", "void (*)()")
QV_LUA_FUNCTION_POINTER(WindowSizeCallback, "f_int_int__void", "void (*)(int,int)")
QV_LUA_FUNCTION_POINTER(KeyCallback, "f_int_enum_EInputAction__void", "void (*)(int,nsQV::EInputAction)")
QV_LUA_FUNCTION_POINTER(MouseButtonCallback, "f_enum_EMouseButton_enum_EInputAction__void",
                        "void (*)(nsQV::EMouseButton,nsQV::EInputAction)")
QV_LUA_FUNCTION_POINTER(MouseWheelCallback, "f_int__void", "void (*)(int)")
QV_LUA_FUNCTION_POINTER(QvClass::ConstructFn, "f_void__p_nsQV__QvObject", "nsQV::QvObject *(*)()")
QV_LUA_FUNCTION_POINTER(QvLoadTextFileFn, "f_p_q_const__char_r_unsigned_int__a_char", "nsQV::QvLoadTextFileFn")
QV_LUA_FUNCTION_POINTER(QvLoadStreamFileFn, "f_p_q_const__char_p_nsQV__QvIStream__bool", "nsQV::QvLoadStreamFileFn")
#undef QV_LUA_FUNCTION_POINTER

// Names come back as new QvName values, never as views into the object that holds them.
template <>
struct QvLuaIsMarker<TName> : std::true_type {};

}  // namespace nsQV

// Value types.
QV_LUA_TYPE(nsQV::Vec2, "Vec2 *|nsQV::Vec2 *|QvVec2 *")
QV_LUA_TYPE(nsQV::Vec3, "Vec3 *|nsQV::Vec3 *|QvVec3 *")
QV_LUA_TYPE(nsQV::Vec4, "Vec4 *|nsQV::Vec4 *|QvVec4 *")
QV_LUA_TYPE(nsQV::Color, "Color *|nsQV::Color *|QvColor *")
QV_LUA_TYPE(nsQV::Quat, "Quat *|nsQV::Quat *|QvQuat *")
QV_LUA_TYPE(nsQV::Matrix3, "Matrix3 *|nsQV::Matrix3 *|QvMatrix3 *")
QV_LUA_TYPE(nsQV::Matrix4, "Matrix4 *|nsQV::Matrix4 *|QvMatrix4 *")
QV_LUA_TYPE(nsQV::Matrix4x3, "Matrix4x3 *|nsQV::Matrix4x3 *|QvMatrix4x3 *")
QV_LUA_TYPE(nsQV::EulerAngle, "EulerAngle *|nsQV::EulerAngle *")
QV_LUA_TYPE(nsQV::AxisAngle, "AxisAngle *|nsQV::AxisAngle *")
QV_LUA_TYPE(nsQV::QuatTransform, "QuatTransform *|nsQV::QuatTransform *")
QV_LUA_TYPE(nsQV::Transform, "Transform *|nsQV::Transform *")
QV_LUA_TYPE(nsQV::QvBounds, "nsQV::QvBounds *|QvBounds *")
QV_LUA_TYPE(nsQV::Frustum, "nsQV::Frustum *|Frustum *")
QV_LUA_TYPE(nsQV::Ray, "nsQV::Ray *|Ray *")
QV_LUA_TYPE(float, "float *|QvFloat *")

// Strings and names.
QV_LUA_TYPE(nsQV::QvStringA, "nsQV::QvStringA *|QvStringA *|QvString *")
QV_LUA_TYPE(nsQV::QvStringW, "nsQV::QvStringW *|QvStringW *")
QV_LUA_TYPE(nsQV::TName, "nsQV::TName *|QvName *")
QV_LUA_TYPE(nsQV::ObjectHashNode, "nsQV::ObjectHashNode *|ObjectHashNode *")
QV_LUA_TYPE(nsQV::TName::HashMap, "nsQV::TName::HashMap *|QvNameHashMap *")

// Memory, reference counts, streams, files and serializers.
QV_LUA_TYPE(nsQV::QvMemoryPool, "nsQV::QvMemoryPool *|QvMemoryPool *")
QV_LUA_TYPE(nsQV::QvRefObject, "nsQV::QvRefObject *|QvRefObject *")
QV_LUA_TYPE(nsQV::QvRefObjectSafeThread, "nsQV::QvRefObjectSafeThread *|QvRefObjectSafeThread *")
QV_LUA_TYPE(nsQV::QvAutoRefObject, "nsQV::QvAutoRefObject *|QvAutoRefObject *")
QV_LUA_DERIVED_TYPE(nsQV::QvIStream, "nsQV::QvIStream *|QvIStream *", nsQV::QvRefObject)
QV_LUA_DERIVED_TYPE(nsQV::QvAlignedBuffer, "nsQV::QvAlignedBuffer *|QvAlignedBuffer *", nsQV::QvIStream)
QV_LUA_TYPE(nsQV::QvFileSystem, "nsQV::QvFileSystem *|QvFileSystem *")
QV_LUA_TYPE(nsQV::QvSerializer, "nsQV::QvSerializer *|QvSerializer *")
QV_LUA_DERIVED_TYPE(nsQV::QvBinWriter, "nsQV::QvBinWriter *|QvBinWriter *", nsQV::QvSerializer)
QV_LUA_DERIVED_TYPE(nsQV::QvBinReader, "nsQV::QvBinReader *|QvBinReader *", nsQV::QvSerializer)
QV_LUA_DERIVED_TYPE(nsQV::QvBinFileWriter, "nsQV::QvBinFileWriter *|QvBinFileWriter *", nsQV::QvBinWriter)
QV_LUA_DERIVED_TYPE(nsQV::QvBinFileReader, "nsQV::QvBinFileReader *|QvBinFileReader *", nsQV::QvBinReader)

// Engine objects.
QV_LUA_TRACKED_TYPE(nsQV::QvObject, "nsQV::QvObject *|QvObject *")
QV_LUA_DERIVED_TYPE(nsQV::QvClass, "nsQV::QvClass *|QvClass *", nsQV::QvObject)
QV_LUA_DERIVED_TYPE(nsQV::QvComponent, "nsQV::QvComponent *|QvComponent *", nsQV::QvObject)
QV_LUA_DERIVED_TYPE(nsQV::QvScriptComponent, "nsQV::QvScriptComponent *|QvScriptComponent *", nsQV::QvComponent)
QV_LUA_DERIVED_TYPE(nsQV::QvStateComponent, "nsQV::QvStateComponent *|QvStateComponent *", nsQV::QvScriptComponent)
QV_LUA_DERIVED_TYPE(nsQV::QvTransformComponent, "nsQV::QvTransformComponent *|QvTransformComponent *",
                    nsQV::QvComponent)
QV_LUA_DERIVED_TYPE(nsQV::QvGameObject, "nsQV::QvGameObject *|QvGameObject *", nsQV::QvTransformComponent)
QV_LUA_DERIVED_TYPE(nsQV::QvProperty, "nsQV::QvProperty *|QvProperty *", nsQV::QvObject)
QV_LUA_DERIVED_TYPE(nsQV::QvObjectProperty, "nsQV::QvObjectProperty *|QvObjectProperty *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvComponentProperty, "nsQV::QvComponentProperty *|QvComponentProperty *",
                    nsQV::QvObjectProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvListProperty, "nsQV::QvListProperty *|QvListProperty *", nsQV::QvObjectProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvByteProperty, "nsQV::QvByteProperty *|QvByteProperty *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvIntProperty, "nsQV::QvIntProperty *|QvIntProperty *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvUIntProperty, "nsQV::QvUIntProperty *|QvUIntProperty *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvUInt64Property, "nsQV::QvUInt64Property *|QvUInt64Property *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvBoolProperty, "nsQV::QvBoolProperty *|QvBoolProperty *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvFloatProperty, "nsQV::QvFloatProperty *|QvFloatProperty *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvVec3Property, "nsQV::QvVec3Property *|QvVec3Property *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvNameProperty, "nsQV::QvNameProperty *|QvNameProperty *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvFunctionProperty, "nsQV::QvFunctionProperty *|QvFunctionProperty *", nsQV::QvNameProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvPropertyList, "nsQV::QvPropertyList *|QvPropertyList *", nsQV::QvObject)
QV_LUA_DERIVED_TYPE(nsQV::QvBytes, "nsQV::QvBytes *|QvBytes *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvInts, "nsQV::QvInts *|QvInts *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvUInts, "nsQV::QvUInts *|QvUInts *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvUInt64s, "nsQV::QvUInt64s *|QvUInt64s *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvBools, "nsQV::QvBools *|QvBools *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvFloats, "nsQV::QvFloats *|QvFloats *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvVec3s, "nsQV::QvVec3s *|QvVec3s *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvNames, "nsQV::QvNames *|QvNames *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvFunctions, "nsQV::QvFunctions *|QvFunctions *", nsQV::QvNames)
QV_LUA_DERIVED_TYPE(nsQV::QvObjects, "nsQV::QvObjects *|QvObjects *", nsQV::QvPropertyList)
QV_LUA_DERIVED_TYPE(nsQV::QvPropertyVersion, "nsQV::QvPropertyVersion *|QvPropertyVersion *", nsQV::QvObject)
QV_LUA_TYPE(nsQV::MemBuffer, "nsQV::MemBuffer *|MemBuffer *")
QV_LUA_TYPE(nsQV::QvObjectIterator, "nsQV::QvObjectIterator *|QvObjectIterator *")
QV_LUA_TYPE(nsQV::QvIClassInfoResponsor, "nsQV::QvIClassInfoResponsor *|QvIClassInfoResponsor *")
QV_LUA_TYPE(nsQV::QvTArray<nsQV::QvComponent*>, "nsQV::QvTArray< nsQV::QvComponent * > *")
QV_LUA_TYPE(nsQV::QvTArray<nsQV::QvProperty*>, "nsQV::QvTArray< nsQV::QvProperty * > *")
QV_LUA_TYPE(std::vector<nsQV::QvClass*>, "std::vector< nsQV::QvClass * > *")
QV_LUA_TYPE(std::vector<nsQV::QvProperty*>, "std::vector< nsQV::QvProperty * > *")
QV_LUA_TYPE(std::vector<nsQV::TName>, "std::vector< nsQV::TName > *")

namespace nsQV {

template <>
void QvLuaDestroy<QvRefObject>(void* p);
template <>
void QvLuaDestroy<QvRefObjectSafeThread>(void* p);

swig_type_info* QvLuaFindType(lua_State* L, const std::string& mangled);

// The declared method, the upvalue, called with the arguments as they are.
inline int QvLuaCallDeclared(lua_State* L) {
  int argc = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, argc, LUA_MULTRET);
  return lua_gettop(L);
}

// The record of a reference-counted value called on alone, and the value; null when the call is
// not that.
template <class R>
R* QvLuaRefCounted(lua_State* L, swig_lua_ud_node*& node) {
  node = lua_gettop(L) == 1 ? SWIG_Lua_GetNode(L, 1) : nullptr;
  void* p = nullptr;
  if (!node || !node->ptr || SWIG_Lua_ConvertPtr(L, 1, &p, QvLuaFindType(L, QvLuaDescOf<R>().mangled), 0) != 0)
    return nullptr;
  return static_cast<R*>(p);
}

// A script's Release gives back first what it added through that userdata. Past that, it gives
// back the reference the userdata stands for (the one a value the script made owns, or the last
// one): the userdata is emptied, so that its collection gives nothing back a second time and a
// holder keeps its own. Other calls go to the declared method.
template <class R>
int QvLuaReleaseAndForget(lua_State* L) {
  swig_lua_ud_node* node = nullptr;
  R* object = QvLuaRefCounted<R>(L, node);
  if (object && node->addedRefs > 0) {
    --node->addedRefs;
  } else if (object && (node->own || object->GetRefCount() == 0)) {
    node->own = 0;
    node->ptr = nullptr;
    object->Release();
    return 0;
  }
  return QvLuaCallDeclared(L);
}

template <class R>
int QvLuaCountAddRef(lua_State* L) {
  swig_lua_ud_node* node = nullptr;
  if (QvLuaRefCounted<R>(L, node)) ++node->addedRefs;
  return QvLuaCallDeclared(L);
}

// Puts the guard above on Release and AddRef of a class of an open module (R: the class that
// declares them); a derived class's metatable holds its own copies and needs the guard too. A
// class that does not publish the method is left without it.
inline void QvLuaGuardMethod(lua_State* L, const char* name, lua_CFunction guard) {
  lua_getfield(L, -1, ".fn");
  lua_getfield(L, -1, name);
  lua_remove(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, guard, 1);
  SWIG_Lua_set_class_method(L, name);
}

template <class R>
void QvLuaGuardRelease(lua_State* L, const char* className) {
  SWIG_Lua_get_class_metatable(L, className);
  QvLuaGuardMethod(L, "Release", &QvLuaReleaseAndForget<R>);
  QvLuaGuardMethod(L, "AddRef", &QvLuaCountAddRef<R>);
  lua_pop(L, 1);
}

template <class R>
struct QvLuaRet<R, std::enable_if_t<std::is_same_v<QvLuaBare<R>, TName>>> {
  using Class = TName;
  static constexpr QvLuaResult kResult = QvLuaResult::Owned;
  static void Keep(const TName& r, QvLuaSlot& out) { out.p = new TName(r); }
};

// Engine objects arrive typed by their native class.
template <class T>
struct QvLuaObjectRet {
  using Class = T;
  static constexpr QvLuaResult kResult = QvLuaResult::Object;
  static void Keep(T* r, QvLuaSlot& out) { out.p = static_cast<QvObject*>(r); }
};
#define QV_LUA_OBJECT_RESULT(T) \
  template <>                   \
  struct QvLuaRet<T*> : QvLuaObjectRet<T> {};
QV_LUA_OBJECT_RESULT(QvObject)
QV_LUA_OBJECT_RESULT(QvClass)
QV_LUA_OBJECT_RESULT(QvComponent)
QV_LUA_OBJECT_RESULT(QvScriptComponent)
QV_LUA_OBJECT_RESULT(QvStateComponent)
QV_LUA_OBJECT_RESULT(QvTransformComponent)
QV_LUA_OBJECT_RESULT(QvGameObject)
QV_LUA_OBJECT_RESULT(QvProperty)
QV_LUA_OBJECT_RESULT(QvObjectProperty)
QV_LUA_OBJECT_RESULT(QvComponentProperty)
QV_LUA_OBJECT_RESULT(QvListProperty)
QV_LUA_OBJECT_RESULT(QvPropertyList)
#undef QV_LUA_OBJECT_RESULT

template <>
struct QvLuaArg<QvLuaValue> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::Value;
  static QvLuaText Text() { return {"SWIGLUA_REF", ""}; }
  static QvLuaValue Pass(QvLuaSlot& s) { return {QvLuaCallingState(), int(s.d)}; }
};

// Addresses a script passes back to the engine.
template <>
struct QvLuaArg<const void*> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::VoidPtr;
  static QvLuaText Text() { return {"void const *", ""}; }
  static const void* Pass(QvLuaSlot& s) { return s.p; }
};

// Untyped addresses (raw memory, value arrays) reach scripts as userdata without a class.
template <class R>
struct QvLuaRet<R, std::enable_if_t<std::is_pointer_v<R> && !std::is_same_v<std::remove_cv_t<R>, void*> &&
                                    !std::is_class_v<std::remove_pointer_t<R>> &&
                                    !std::is_function_v<std::remove_pointer_t<R>> &&
                                    !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<R>>, float> &&
                                    !std::is_same_v<std::remove_cv_t<R>, const char*>>> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::VoidPtr;
  static void Keep(R r, QvLuaSlot& out) { out.p = const_cast<void*>(static_cast<const volatile void*>(r)); }
};

// Float arrays (a matrix's elements) are typed, so that they can be passed back.
template <class R>
struct QvLuaRet<R, std::enable_if_t<std::is_pointer_v<R> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<R>>, float>>> {
  using Class = float;
  static constexpr QvLuaResult kResult = QvLuaResult::Ptr;
  static void Keep(R r, QvLuaSlot& out) { out.p = const_cast<float*>(r); }
};

// Function pointers travel as userdata of their own binding type.
template <class F>
struct QvLuaArg<F, std::enable_if_t<std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>>> {
  using Class = QvLuaFunctionPointer<F>;
  static constexpr QvLuaKind kKind = QvLuaKind::Ptr;
  static QvLuaText Text() { return {QvLuaFunctionPointer<F>::Readable(), ""}; }
  static F Pass(QvLuaSlot& s) { return reinterpret_cast<F>(s.p); }
};

template <class F>
struct QvLuaRet<F, std::enable_if_t<std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>>> {
  using Class = QvLuaFunctionPointer<std::remove_cv_t<F>>;
  static constexpr QvLuaResult kResult = QvLuaResult::Ptr;
  static void Keep(F r, QvLuaSlot& out) { out.p = reinterpret_cast<void*>(r); }
};

template <class F>
struct QvLuaType<QvLuaFunctionPointer<F>> {
  using Bases = QvLuaBases<>;
  using Root = void;
  static const char* Name() { return QvLuaFunctionPointer<F>::Name(); }
  static const char* Readable() { return QvLuaFunctionPointer<F>::Readable(); }
};

// Array members (a matrix's elements) are handed out as the address of their first element.
template <class C, class E, size_t N>
struct QvLuaFieldGet<C, E[N]> {
  using Result = E*;
  using Params = QvLuaPack<QvLuaSelf<C>>;
  static Result Run(const QvLuaFunction& f, C& self) { return self.*QvLuaLoad<E(C::*)[N]>(f); }
};

// Read-only variables of class type reach scripts as copies the script owns, so that an engine
// constant cannot be changed through the value a script got from it.
template <class V>
struct QvLuaVarGet<const V> {
  using Result = V;
  using Params = QvLuaPack<>;
  static V Run(const QvLuaFunction& f) { return *QvLuaLoad<const V*>(f); }
};

}  // namespace nsQV
