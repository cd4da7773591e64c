// The QvCore script module: the core's classes, functions, variables and constants as scripts
// see them. This header also holds the binding types of every core type, which the client
// module shares by name, and the argument and result kinds of the core's own value types.
#pragma once

#include <string>

#include "Core/QvAutoRefObject.h"
#include "Core/QvBounds.h"
#include "Core/QvClass.h"
#include "Core/QvComponent.h"
#include "Core/QvFileSystem.h"
#include "Core/QvInput.h"
#include "Core/QvLuaBind.h"
#include "Core/QvMemoryPool.h"
#include "Core/QvObjectProperty.h"
#include "Core/QvScriptEngine.h"
#include "Core/QvSerializer.h"
#include "Core/QvTransform.h"

namespace nsQV {

int luaopen_QvCore(lua_State* L);

// Starts the script engine and loads the module into it, then hands every core native class its
// binding type; false when the Lua state could not be made. UnitPortLuaSystem shuts it down.
bool InitPortLuaSystem();
void UnitPortLuaSystem();

// The text forms engine values give scripts: running them rebuilds the value.
std::string SerializeObject(const QvObject* object);  // FindObject("name")
std::string SerializeVec3(const Vec3& v);             // Vec3(x,y,z), six decimals
std::string Vec3ToString(const Vec3& v);              // (x,y,z)
// The text quoted as Lua's string.format("%q") quotes it.
std::string QuoteLuaText(const char* text, size_t length);

// Engine objects are tracked by their slot in the object table, so that a script holding a
// destroyed object gets an error instead of a dangling pointer.
void QvLuaStamp(const QvObject* object, unsigned& slot, unsigned& serial);
bool QvLuaAlive(const QvObject* object, unsigned slot, unsigned serial);

// A Lua value handed to a call as it is: a table of points, any value for a script.
struct QvLuaValue {
  lua_State* L;
  int index;
};

// A script table returned by the engine as its registry reference.
struct QvScriptTable {
  int ref;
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
template <>
struct QvLuaIsMarker<TName> : std::true_type {};
template <>
struct QvLuaIsMarker<QvLuaValue> : std::true_type {};
template <>
struct QvLuaIsMarker<QvScriptTable> : std::true_type {};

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
QV_LUA_DERIVED_TYPE(nsQV::QvProperty, "nsQV::QvProperty *|QvProperty *", nsQV::QvObject)
QV_LUA_DERIVED_TYPE(nsQV::QvObjectProperty, "nsQV::QvObjectProperty *|QvObjectProperty *", nsQV::QvProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvComponentProperty, "nsQV::QvComponentProperty *|QvComponentProperty *",
                    nsQV::QvObjectProperty)
QV_LUA_DERIVED_TYPE(nsQV::QvListProperty, "nsQV::QvListProperty *|QvListProperty *", nsQV::QvObjectProperty)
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

// Names: a QvName userdata by its slot, anything else by its text as Lua converts it; a value
// with no text is the invalid name. Never a kind error, so scripts pass names as strings.
template <class P>
struct QvLuaArg<P, std::enable_if_t<std::is_same_v<QvLuaBare<P>, TName>>> {
  using Held = TName;
  using Class = TName;
  using Type = std::conditional_t<std::is_same_v<P, TName&>, TName&, const TName&>;
  static std::string Text() { return "nsQV::TName const &"; }
  static bool Check(lua_State*, int) { return true; }
  static int Get(lua_State* L, int i, swig_type_info* type, Held& out) {
    void* p = nullptr;
    if (lua_type(L, i) == LUA_TUSERDATA && SWIG_Lua_ConvertPtr(L, i, &p, type, 0) == 0 && p) {
      out = *static_cast<const TName*>(p);
    } else {
      const char* text = lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER ? lua_tostring(L, i) : nullptr;
      out = text ? TName(text) : TName::INVALID;
    }
    return 0;
  }
  static Type Pass(Held& h) { return h; }
};

// A name comes back as a new QvName the script owns, never as a view into an object.
template <class R>
struct QvLuaRet<R, std::enable_if_t<std::is_same_v<QvLuaBare<R>, TName>>> {
  using Class = TName;
  using Stored = void*;
  static Stored Keep(const TName& r) { return new TName(r); }
  static int Push(lua_State* L, Stored v, swig_type_info* type) {
    SWIG_Lua_NewPointerObj(L, v, type, 1);
    return 1;
  }
};

// Engine objects go through the object pusher, so that they arrive typed by their native class.
template <class T>
struct QvLuaObjectRet {
  using Class = T;
  using Stored = QvObject*;
  static Stored Keep(T* r) { return r; }
  static int Push(lua_State* L, Stored v, swig_type_info*) {
    PushScriptObject(L, v);
    return 1;
  }
};
#define QV_LUA_OBJECT_RESULT(T) \
  template <>                   \
  struct QvLuaRet<T*> : QvLuaObjectRet<T> {};
QV_LUA_OBJECT_RESULT(QvObject)
QV_LUA_OBJECT_RESULT(QvClass)
QV_LUA_OBJECT_RESULT(QvComponent)
QV_LUA_OBJECT_RESULT(QvProperty)
QV_LUA_OBJECT_RESULT(QvObjectProperty)
QV_LUA_OBJECT_RESULT(QvComponentProperty)
QV_LUA_OBJECT_RESULT(QvListProperty)

// Addresses a script passes back to the engine.
template <>
struct QvLuaArg<const void*> : QvLuaArg<void*> {
  using Type = const void*;
  static std::string Text() { return "void const *"; }
};

// Array members (a matrix's elements) are handed out as the address of their first element.
template <class C, class E, size_t N>
struct QvLuaFieldGet<C, E[N]> {
  using Result = E*;
  using Params = QvLuaPack<QvLuaSelf<C>>;
  static Result Run(const QvLuaFunction& f, C& self) { return self.*QvLuaTarget<E(C::*)[N]>(f); }
};

// Read-only variables of class type reach scripts as copies the script owns, so that an engine
// constant cannot be changed through the value a script got from it.
template <class V>
struct QvLuaVarGet<const V> {
  using Result = V;
  using Params = QvLuaPack<>;
  static V Run(const QvLuaFunction& f) { return *QvLuaTarget<const V*>(f); }
};

template <>
struct QvLuaArg<QvLuaValue> {
  using Held = QvLuaValue;
  using Class = void;
  using Type = QvLuaValue;
  static std::string Text() { return "SWIGLUA_REF"; }
  static bool Check(lua_State*, int) { return true; }
  static int Get(lua_State* L, int i, swig_type_info*, Held& out) {
    out = {L, i};
    return 0;
  }
  static Type Pass(Held& h) { return h; }
};

template <>
struct QvLuaRet<QvScriptTable> {
  using Class = void;
  using Stored = int;
  static Stored Keep(QvScriptTable r) { return r.ref; }
  static int Push(lua_State* L, Stored ref, swig_type_info*) {
    if (ref == InvalidScriptObj)
      lua_pushnil(L);
    else
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return 1;
  }
};

// Untyped addresses (raw memory, value arrays) reach scripts as userdata without a class.
template <class R>
struct QvLuaRet<R, std::enable_if_t<std::is_pointer_v<R> && !std::is_same_v<std::remove_cv_t<R>, void*> &&
                                    !std::is_class_v<std::remove_pointer_t<R>> &&
                                    !std::is_function_v<std::remove_pointer_t<R>> &&
                                    !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<R>>, float> &&
                                    !std::is_same_v<std::remove_cv_t<R>, const char*>>> {
  using Class = void;
  using Stored = void*;
  static Stored Keep(R r) { return const_cast<void*>(static_cast<const volatile void*>(r)); }
  static int Push(lua_State* L, Stored v, swig_type_info*) {
    SWIG_Lua_NewPointerObj(L, v, nullptr, 0);
    return 1;
  }
};

// Float arrays (a matrix's elements) are typed, so that they can be passed back.
template <class R>
struct QvLuaRet<R, std::enable_if_t<std::is_pointer_v<R> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<R>>, float>>> {
  using Class = float;
  using Stored = void*;
  static Stored Keep(R r) { return const_cast<float*>(r); }
  static int Push(lua_State* L, Stored v, swig_type_info* type) {
    SWIG_Lua_NewPointerObj(L, v, type, 0);
    return 1;
  }
};

// Function pointers travel as userdata of their own binding type.
template <class F>
struct QvLuaArg<F, std::enable_if_t<std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>>> {
  using Held = F;
  using Class = QvLuaFunctionPointer<F>;
  using Type = F;
  static std::string Text() { return QvLuaFunctionPointer<F>::Readable(); }
  static bool Check(lua_State* L, int i) { return QvLuaIsPointer(L, i); }
  static int Get(lua_State* L, int i, swig_type_info* type, Held& out) {
    void* p = nullptr;
    int rc = SWIG_Lua_ConvertPtr(L, i, &p, type, 0);
    out = reinterpret_cast<F>(p);
    return rc;
  }
  static Type Pass(Held& h) { return h; }
};

template <class F>
struct QvLuaRet<F, std::enable_if_t<std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>>> {
  using Class = QvLuaFunctionPointer<std::remove_cv_t<F>>;
  using Stored = std::remove_cv_t<F>;
  static Stored Keep(F r) { return r; }
  static int Push(lua_State* L, Stored v, swig_type_info* type) {
    SWIG_Lua_NewPointerObj(L, reinterpret_cast<void*>(v), type, 0);
    return 1;
  }
};

template <class F>
struct QvLuaType<QvLuaFunctionPointer<F>> {
  using Bases = QvLuaBases<>;
  using Root = void;
  static const char* Name() { return QvLuaFunctionPointer<F>::Name(); }
  static const char* Readable() { return QvLuaFunctionPointer<F>::Readable(); }
};

}  // namespace nsQV
