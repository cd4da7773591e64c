// The binding toolkit: script modules declared in C++, one line per class, method, attribute,
// variable or constant. Argument checks, conversions and results are deduced from the C++
// signatures; the texts scripts see in errors come from the per-type table below.
//
//   QV_LUA_TYPE(nsQV::Vec3, "Vec3 *|nsQV::Vec3 *|QvVec3 *")   // once per type, at global scope
//   QV_LUA_DERIVED_TYPE(nsQV::QvGameObject, "...", nsQV::QvTransformComponent)
//
//   QvLuaModule m("QvCore", "nsQV::");
//   m.Class<Vec3>("Vec3")
//       .Ctor<>()
//       .Ctor<float, float, float>()          // a name declared again is an overload
//       .Attr("x", &Vec3::x)
//       .Method("Dot", &Vec3::Dot)
//       .Method("__add", &Vec3::operator+, "operator +");
//   m.Function("CreateObject", &CreateObject)
//       .Variable("g_fGravity", &g_fGravity)  // ReadOnly, or a pointer to const: immutable
//       .Constant("QvPF_VISIABLE", QvPF_VISIABLE);
//   m.Open(L);                                // the module's luaopen_
//
// Parameters: numbers, bool, const char* (nil is ""), TName (any text, interned), pointers,
// references and values of declared classes, void*, and QvLuaScriptRef (the last argument as a
// registry reference). Results: the same, plus std::string; class values come back as new values
// the script owns, pointers and references as values it does not. A C++ exception becomes a Lua
// error; an error is raised only once nothing with a destructor is left on the C++ stack.
//
// One non-template wrapper serves every function: it reads the function's descriptor (its
// upvalue), so a declaration instantiates only a small typed thunk.
#pragma once

#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Script/QvLuaRuntime.h"
#include "Core/Base/QvNameTemplate.h"

namespace nsQV {

// ---------------------------------------------------------------------------------------------
// The per-type table: qualified C++ name (the declared type texts), readable name, bases, and
// whether records of the type track an engine object's life.

template <class T>
struct QvLuaType;  // specialised by the macros below; a missing one is a compile error

template <class... B>
struct QvLuaBases {};

// A derived type is tracked when its first base is.
struct QvLuaInheritRoot;
template <class RootT, class Bases>
struct QvLuaRootOf {
  using type = RootT;
};
template <class B, class... Rest>
struct QvLuaRootOf<QvLuaInheritRoot, QvLuaBases<B, Rest...>> {
  using type = typename QvLuaType<B>::Root;
};

#define QV_LUA_TYPE_ENTRY(T, readable, RootT, ...)                     \
  namespace nsQV {                                                     \
  template <>                                                          \
  struct QvLuaType<T> {                                                \
    using Bases = QvLuaBases<__VA_ARGS__>;                             \
    using Root = typename QvLuaRootOf<RootT, Bases>::type;             \
    static const char* Name() { return #T; }                           \
    static const char* Readable() { return readable; }                 \
  };                                                                   \
  }

// A value or plain class.
#define QV_LUA_TYPE(T, readable) QV_LUA_TYPE_ENTRY(T, readable, void)
// The root of a family of engine objects whose records can tell when the object is gone. Needs
// `void QvLuaStamp(const T*, unsigned& slot, unsigned& serial)` and
// `bool QvLuaAlive(const T*, unsigned slot, unsigned serial)` beside T (the pointer given to
// QvLuaAlive may be dangling: compare it, never read through it).
#define QV_LUA_TRACKED_TYPE(T, readable) QV_LUA_TYPE_ENTRY(T, readable, T)
// A class derived from the listed bases; it inherits their tracking.
#define QV_LUA_DERIVED_TYPE(T, readable, ...) QV_LUA_TYPE_ENTRY(T, readable, QvLuaInheritRoot, __VA_ARGS__)

// Spellings of the primitive types in declared type texts.
template <class T>
struct QvLuaPrimitiveText;
#define QV_LUA_PRIMITIVE_TEXT(T, text) \
  template <>                          \
  struct QvLuaPrimitiveText<T> {       \
    static const char* Get() { return text; } \
  };
QV_LUA_PRIMITIVE_TEXT(bool, "QvBool")
QV_LUA_PRIMITIVE_TEXT(char, "QvAChar")
QV_LUA_PRIMITIVE_TEXT(signed char, "signed char")
QV_LUA_PRIMITIVE_TEXT(unsigned char, "QvByte")
QV_LUA_PRIMITIVE_TEXT(short, "short")
QV_LUA_PRIMITIVE_TEXT(unsigned short, "unsigned short")
QV_LUA_PRIMITIVE_TEXT(int, "QvInt")
QV_LUA_PRIMITIVE_TEXT(unsigned int, "QvUInt")
QV_LUA_PRIMITIVE_TEXT(long, "long")
QV_LUA_PRIMITIVE_TEXT(unsigned long, "unsigned long")
QV_LUA_PRIMITIVE_TEXT(long long, "long long")
QV_LUA_PRIMITIVE_TEXT(unsigned long long, "QvUInt64")
QV_LUA_PRIMITIVE_TEXT(float, "QvFloat")
QV_LUA_PRIMITIVE_TEXT(double, "double")
#undef QV_LUA_PRIMITIVE_TEXT

// What the module needs to know of a class type at run time; one per type, made on first use.
class QvLuaModule;
struct QvLuaTypeDesc {
  // `bases`: the qualified names of the direct bases, ending with null.
  QvLuaTypeDesc(const char* name, const char* readable, const char* const* bases,
                void (*addCasts)(QvLuaModule&, int), void (*destroy)(void*), const swig_lua_lifetime* lifetime);

  const char* name;      // "nsQV::Vec3"
  const char* readable;  // "Vec3 *|nsQV::Vec3 *|QvVec3 *"
  std::string mangled;   // "_p_nsQV__Vec3"
  std::vector<std::string> baseMangled;
  void (*addCasts)(QvLuaModule& module, int index);  // enters the type's bases and upcasts
  void (*destroy)(void* ptr);
  const swig_lua_lifetime* lifetime;
};

template <class T>
const QvLuaTypeDesc& QvLuaDescOf();

// ---------------------------------------------------------------------------------------------
// Function descriptors. Checking, converting, calling and pushing is one non-template function
// (QvLuaBind.cpp) driven by the descriptor's argument and result kinds; all that a declaration
// instantiates is a small thunk that unpacks the converted arguments and makes the typed call.

struct QvLuaFunction;

// One converted argument or result.
union QvLuaSlot {
  lua_Number d;
  bool b;
  const char* s;
  void* p;
};

enum class QvLuaKind : unsigned char {
  Number,   // what Lua converts to a number
  Bool,     // a boolean
  Text,     // a string, a number or nil (the empty text)
  VoidPtr,  // any userdata of the runtime, or nil
  Ptr,      // a userdata of the binding type or one converting to it, or nil for null
  Ref,      // the same, but never null
  Name,     // the argument's text, interned (no text: the invalid name)
  Script,   // any value, the last argument: taken as a registry reference owned by the callee
  Value,    // any value, left where it is: the callee reads it from the calling state's stack
};

enum class QvLuaResult : unsigned char {
  None,
  Number,
  Bool,
  Text,     // nil for null
  String,   // a heap std::string, deleted once pushed
  VoidPtr,  // a record without a binding type
  Ptr,      // not owned by the script
  Owned,    // a new heap value the script owns
  Script,   // the value a registry reference holds (nil for none)
  Object,   // an engine object, pushed typed by its native class (PushScriptObject)
  Value,    // a value the call pushed on the calling state itself
};

// The state whose call is running the declared function, for the Value kinds; null outside.
lua_State* QvLuaCallingState();

using QvLuaThunk = void (*)(const QvLuaFunction& f, QvLuaSlot* args, QvLuaSlot& out);
constexpr int kQvLuaMaxArgs = 16;

// A call's result: the count of results pushed, or kQvLuaRaise with the error message on top.
constexpr int kQvLuaRaise = -1;

struct QvLuaFunction : swig_lua_direct {
  std::string qualified;  // "nsQV::QvGameObject::ExecuteCmd": arity and kind errors
  std::string shortName;  // "QvGameObject_ExecuteCmd": conversion errors, overload listing
  std::string signature;  // a line of the overload listing
  std::string overloadError;  // on the first form of an overloaded function
  int nArgs = 0;
  const QvLuaKind* kinds = nullptr;  // per Lua argument
  QvLuaResult result = QvLuaResult::None;
  QvLuaThunk thunk = nullptr;
  std::vector<std::string> texts;  // declared type text per Lua argument
  std::vector<int> typeIndex;      // module type per Lua argument, then the result; -1 none
  std::vector<swig_type_info**> slots;
  const QvLuaFunction* next = nullptr;  // the next form of an overloaded function
  alignas(void*) unsigned char target[2 * sizeof(void*)];
};

// The call of every declared function (the descriptor is its swig_lua_direct), and the
// dispatcher of overloaded ones (upvalue: the first form).
int QvLuaInvoke(lua_State* L, const swig_lua_direct* self);
int QvLuaDispatch(lua_State* L);

template <class F>
F QvLuaLoad(const QvLuaFunction& f) {
  static_assert(sizeof(F) <= sizeof(f.target) && std::is_trivially_copyable_v<F>);
  F fn;
  std::memcpy(&fn, f.target, sizeof(F));
  return fn;
}

// ---------------------------------------------------------------------------------------------
// Argument kinds: the kind, the declared type text, the binding type, and how the converted
// value reaches the parameter.

template <class T>
using QvLuaBare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class C>
struct QvLuaSelf;  // the object a method is called on
template <class T>
struct QvLuaOwned;  // a new value the script owns
struct QvLuaScriptRef;

template <class T>
struct QvLuaIsMarker : std::false_type {};
template <class C>
struct QvLuaIsMarker<QvLuaSelf<C>> : std::true_type {};
template <class T>
struct QvLuaIsMarker<QvLuaOwned<T>> : std::true_type {};
template <class T>
struct QvLuaIsMarker<std::basic_string<T>> : std::true_type {};
template <>
struct QvLuaIsMarker<QvLuaScriptRef> : std::true_type {};

template <class T>
constexpr bool kQvLuaNumber = (std::is_arithmetic_v<QvLuaBare<T>> && !std::is_same_v<QvLuaBare<T>, bool>) ||
                              std::is_enum_v<QvLuaBare<T>>;

template <class T>
constexpr bool kQvLuaClass = std::is_class_v<QvLuaBare<T>> && !QvLuaIsMarker<QvLuaBare<T>>::value;

// Saturates instead of overflowing: a script number outside an integer's range is a plain bad value.
template <class N>
N QvLuaToNumber(lua_Number x) {
  if constexpr (std::is_enum_v<N>) {
    return static_cast<N>(QvLuaToNumber<std::underlying_type_t<N>>(x));
  } else if constexpr (std::is_floating_point_v<N>) {
    return static_cast<N>(x);
  } else {
    if (!(x == x)) return 0;
    if (x <= static_cast<lua_Number>(std::numeric_limits<N>::min())) return std::numeric_limits<N>::min();
    if (x >= static_cast<lua_Number>(std::numeric_limits<N>::max())) return std::numeric_limits<N>::max();
    return static_cast<N>(x);
  }
}

// A declared type text, in two parts: "nsQV::Vec3" and " const &".
struct QvLuaText {
  const char* base;
  const char* suffix;
};

template <class P, class = void>
struct QvLuaArg;

template <class P>
struct QvLuaArg<P, std::enable_if_t<kQvLuaNumber<P>>> {
  using N = QvLuaBare<P>;
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::Number;
  static QvLuaText Text() {
    const char* suffix = std::is_reference_v<P> ? " const &" : "";
    if constexpr (std::is_enum_v<N>)
      return {"int", suffix};
    else
      return {QvLuaPrimitiveText<N>::Get(), suffix};
  }
  static N Pass(QvLuaSlot& s) { return QvLuaToNumber<N>(s.d); }
};

template <class P>
struct QvLuaArg<P, std::enable_if_t<std::is_same_v<QvLuaBare<P>, bool>>> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::Bool;
  static QvLuaText Text() { return {"QvBool", std::is_reference_v<P> ? " const &" : ""}; }
  static bool Pass(QvLuaSlot& s) { return s.b; }
};

template <>
struct QvLuaArg<const char*> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::Text;
  static QvLuaText Text() { return {"QvAChar const *", ""}; }
  static const char* Pass(QvLuaSlot& s) { return s.s; }
};

template <>
struct QvLuaArg<void*> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::VoidPtr;
  static QvLuaText Text() { return {"void *", ""}; }
  static void* Pass(QvLuaSlot& s) { return s.p; }
};

template <class C>
QvLuaText QvLuaClassText(const char* suffix, const char* constSuffix) {
  return {QvLuaType<std::remove_const_t<C>>::Name(), std::is_const_v<C> ? constSuffix : suffix};
}

template <class C>
struct QvLuaArg<C*, std::enable_if_t<std::is_class_v<C>>> {
  using Class = std::remove_const_t<C>;
  static constexpr QvLuaKind kKind = QvLuaKind::Ptr;
  static QvLuaText Text() { return QvLuaClassText<C>(" *", " const *"); }
  static C* Pass(QvLuaSlot& s) { return static_cast<C*>(s.p); }
};

// References and values of classes: as pointers, except that nil does not convert.
template <class P>
struct QvLuaClassArg {
  using C = std::remove_reference_t<P>;
  using Class = std::remove_const_t<C>;
  static constexpr QvLuaKind kKind = QvLuaKind::Ref;
  static QvLuaText Text() {
    if constexpr (std::is_reference_v<P>)
      return QvLuaClassText<C>(" &", " const &");
    else
      return {QvLuaType<Class>::Name(), ""};
  }
  static C& Pass(QvLuaSlot& s) { return *static_cast<C*>(s.p); }
};
template <class P>
struct QvLuaArg<P, std::enable_if_t<kQvLuaClass<P> && !std::is_same_v<QvLuaBare<P>, TName>>> : QvLuaClassArg<P> {};

// Names are passed as strings.
template <class P>
struct QvLuaArg<P, std::enable_if_t<std::is_same_v<QvLuaBare<P>, TName>>> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::Name;
  static QvLuaText Text() { return {"QvName", std::is_reference_v<P> ? " const &" : ""}; }
  static TName Pass(QvLuaSlot& s) { return TName(s.s); }
};

// A script value kept by the engine: a registry reference, the callee's to release. The engine
// side takes it as an int (InvalidScriptObj for nil).
struct QvLuaScriptRef {
  int ref;
};
template <>
struct QvLuaArg<QvLuaScriptRef> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::Script;
  static QvLuaText Text() { return {"ScriptObj", ""}; }
  static QvLuaScriptRef Pass(QvLuaSlot& s) { return {static_cast<int>(s.d)}; }
};

// The object a method is called on: written as a pointer in texts, never nil.
template <class C>
struct QvLuaSelf {};
template <class C>
struct QvLuaArg<QvLuaSelf<C>> : QvLuaClassArg<C&> {
  static QvLuaText Text() { return QvLuaClassText<C>(" *", " const *"); }
};

// ---------------------------------------------------------------------------------------------
// Results: the kind, the binding type, and how the value is kept until it is pushed (nothing
// with a destructor is left on the C++ stack by then).

template <class T>
struct QvLuaOwned {
  T* ptr;
};

template <class R, class = void>
struct QvLuaRet;

template <>
struct QvLuaRet<void> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::None;
};

template <class R>
struct QvLuaRet<R, std::enable_if_t<kQvLuaNumber<R>>> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::Number;
  static void Keep(R r, QvLuaSlot& out) { out.d = static_cast<lua_Number>(r); }
};

template <class R>
struct QvLuaRet<R, std::enable_if_t<std::is_same_v<QvLuaBare<R>, bool>>> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::Bool;
  static void Keep(R r, QvLuaSlot& out) { out.b = r; }
};

template <>
struct QvLuaRet<const char*> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::Text;
  static void Keep(const char* r, QvLuaSlot& out) { out.s = r; }
};

template <>
struct QvLuaRet<QvLuaScriptRef> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::Script;
  static void Keep(QvLuaScriptRef r, QvLuaSlot& out) { out.d = r.ref; }
};

template <>
struct QvLuaRet<std::string> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::String;
  static void Keep(std::string&& r, QvLuaSlot& out) { out.p = new std::string(std::move(r)); }
};

template <>
struct QvLuaRet<void*> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::VoidPtr;
  static void Keep(void* r, QvLuaSlot& out) { out.p = r; }
};

// Pointers and references to existing values: the script does not own them.
template <class R>
struct QvLuaRet<R, std::enable_if_t<(std::is_pointer_v<R> && std::is_class_v<std::remove_pointer_t<R>>) ||
                                    (std::is_reference_v<R> && kQvLuaClass<R>)>> {
  using Class = QvLuaBare<std::remove_pointer_t<R>>;
  static constexpr QvLuaResult kResult = QvLuaResult::Ptr;
  static void Keep(R r, QvLuaSlot& out) {
    if constexpr (std::is_pointer_v<R>)
      out.p = const_cast<Class*>(r);
    else
      out.p = const_cast<Class*>(&r);
  }
};

// Values returned by value: copied to the heap, owned by the script.
template <class R>
struct QvLuaRet<R, std::enable_if_t<kQvLuaClass<R> && !std::is_reference_v<R>>> {
  using Class = std::remove_const_t<R>;
  static constexpr QvLuaResult kResult = QvLuaResult::Owned;
  static void Keep(R&& r, QvLuaSlot& out) { out.p = new Class(std::move(r)); }
};

template <class T>
struct QvLuaRet<QvLuaOwned<T>> {
  using Class = T;
  static constexpr QvLuaResult kResult = QvLuaResult::Owned;
  static void Keep(QvLuaOwned<T> r, QvLuaSlot& out) { out.p = r.ptr; }
};

// ---------------------------------------------------------------------------------------------
// Call policies: what a descriptor calls, its Lua parameters and its result.

template <class... P>
struct QvLuaPack {};

template <class F>
struct QvLuaFree;
template <class R, class... P>
struct QvLuaFree<R (*)(P...)> {
  using Result = R;
  using Params = QvLuaPack<P...>;
  static R Run(const QvLuaFunction& f, P... p) { return QvLuaLoad<R (*)(P...)>(f)(std::forward<P>(p)...); }
};
template <class R, class... P>
struct QvLuaFree<R (*)(P...) noexcept> : QvLuaFree<R (*)(P...)> {};

// A free function used as a method: its first parameter is the object.
template <class F>
struct QvLuaFreeMethod;
template <class R, class S, class... P>
struct QvLuaFreeMethod<R (*)(S, P...)> {
  using Result = R;
  using Params = QvLuaPack<QvLuaSelf<std::remove_reference_t<std::remove_pointer_t<S>>>, P...>;
  static constexpr bool kConst = false;
  template <class Self>
  static R Run(const QvLuaFunction& f, Self& self, P... p) {
    if constexpr (std::is_pointer_v<S>)
      return QvLuaLoad<R (*)(S, P...)>(f)(&self, std::forward<P>(p)...);
    else
      return QvLuaLoad<R (*)(S, P...)>(f)(self, std::forward<P>(p)...);
  }
};
template <class R, class S, class... P>
struct QvLuaFreeMethod<R (*)(S, P...) noexcept> : QvLuaFreeMethod<R (*)(S, P...)> {};

template <class M>
struct QvLuaMember;
#define QV_LUA_MEMBER(CV, NOEXCEPT, IS_CONST)                                         \
  template <class R, class C, class... P>                                             \
  struct QvLuaMember<R (C::*)(P...) CV NOEXCEPT> {                                    \
    using Fn = R (C::*)(P...) CV NOEXCEPT;                                            \
    using Result = R;                                                                 \
    using Params = QvLuaPack<QvLuaSelf<CV C>, P...>;                                  \
    static constexpr bool kConst = IS_CONST;                                          \
    static R Run(const QvLuaFunction& f, CV C& self, P... p) {                        \
      return (self.*QvLuaLoad<Fn>(f))(std::forward<P>(p)...);                       \
    }                                                                                 \
  };
QV_LUA_MEMBER(, , false)
QV_LUA_MEMBER(const, , true)
QV_LUA_MEMBER(, noexcept, false)
QV_LUA_MEMBER(const, noexcept, true)
#undef QV_LUA_MEMBER

template <class T, class... A>
struct QvLuaCtor {
  using Result = QvLuaOwned<T>;
  using Params = QvLuaPack<A...>;
  static Result Run(const QvLuaFunction&, A... a) { return {new T(std::forward<A>(a)...)}; }
};

// Data members and module variables of class type are handed out in place (not owned), so
// `o.pos.x = 1` changes the object's own value.
template <class M>
using QvLuaFieldResult = std::conditional_t<std::is_class_v<M>, M*, M>;
template <class M>
using QvLuaFieldParam = std::conditional_t<std::is_class_v<M>, const M&, M>;

template <class C, class M>
struct QvLuaFieldGet {
  using Result = QvLuaFieldResult<M>;
  using Params = QvLuaPack<QvLuaSelf<C>>;
  static Result Run(const QvLuaFunction& f, C& self) {
    if constexpr (std::is_class_v<M>)
      return &(self.*QvLuaLoad<M C::*>(f));
    else
      return self.*QvLuaLoad<M C::*>(f);
  }
};

template <class C, class M>
struct QvLuaFieldSet {
  using Result = void;
  using Params = QvLuaPack<QvLuaSelf<C>, QvLuaFieldParam<M>>;
  static void Run(const QvLuaFunction& f, C& self, QvLuaFieldParam<M> v) { self.*QvLuaLoad<M C::*>(f) = v; }
};

template <class V>
struct QvLuaVarGet {
  using M = std::remove_const_t<V>;
  using Result = QvLuaFieldResult<M>;
  using Params = QvLuaPack<>;
  static Result Run(const QvLuaFunction& f) {
    if constexpr (std::is_class_v<M>)
      return const_cast<M*>(QvLuaLoad<V*>(f));
    else
      return *QvLuaLoad<V*>(f);
  }
};

template <class V>
struct QvLuaVarSet {
  using Result = void;
  using Params = QvLuaPack<QvLuaFieldParam<V>>;
  static void Run(const QvLuaFunction& f, QvLuaFieldParam<V> v) { *QvLuaLoad<V*>(f) = v; }
};

// ---------------------------------------------------------------------------------------------
// The typed call: the converted arguments unpacked into the parameters, the result kept.

template <class Policy, class Params = typename Policy::Params>
struct QvLuaThunkOf;
template <class Policy, class... P>
struct QvLuaThunkOf<Policy, QvLuaPack<P...>> {
  using R = typename Policy::Result;
  template <size_t... I>
  static void Run(const QvLuaFunction& f, [[maybe_unused]] QvLuaSlot* a, [[maybe_unused]] QvLuaSlot& out,
                  std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>)
      Policy::Run(f, QvLuaArg<P>::Pass(a[I])...);
    else
      QvLuaRet<R>::Keep(Policy::Run(f, QvLuaArg<P>::Pass(a[I])...), out);
  }
  static void Call(const QvLuaFunction& f, QvLuaSlot* a, QvLuaSlot& out) {
    Run(f, a, out, std::index_sequence_for<P...>{});
  }
};

// ---------------------------------------------------------------------------------------------
// The module and its classes.

// What a declaration hands to the module: the wrapper of its C++ signature, the declared text of
// every Lua argument and the types of the arguments and the result. One per signature, so that a
// declaration line compiles to little more than a call.
using QvLuaTextFn = QvLuaText (*)();
using QvLuaTypeFn = const QvLuaTypeDesc& (*)();
struct QvLuaSignature {
  int nArgs;
  QvLuaThunk thunk;
  const QvLuaKind* kinds;    // nArgs entries
  QvLuaResult result;
  const QvLuaTextFn* texts;  // nArgs entries
  const QvLuaTypeFn* types;  // nArgs entries and the result; null: no binding type
};

template <class C>
constexpr QvLuaTypeFn QvLuaTypeOf() {
  if constexpr (std::is_void_v<C>)
    return nullptr;
  else
    return &QvLuaDescOf<C>;
}

template <class Policy, class Params = typename Policy::Params>
struct QvLuaSignatureOf;
template <class Policy, class... P>
struct QvLuaSignatureOf<Policy, QvLuaPack<P...>> {
  static_assert(sizeof...(P) <= kQvLuaMaxArgs, "too many arguments");
  static constexpr bool ScriptRefLast() {
    bool last[] = {QvLuaArg<P>::kKind == QvLuaKind::Script..., false};
    for (size_t i = 0; i + 1 < sizeof...(P); ++i)
      if (last[i]) return false;
    return true;
  }
  static_assert(ScriptRefLast(), "a script value parameter must be the last");
  using Ret = QvLuaRet<typename Policy::Result>;
  static constexpr QvLuaKind kKinds[sizeof...(P) + 1] = {QvLuaArg<P>::kKind..., QvLuaKind::Number};
  static constexpr QvLuaTextFn kTexts[sizeof...(P) + 1] = {&QvLuaArg<P>::Text..., nullptr};
  static constexpr QvLuaTypeFn kTypes[sizeof...(P) + 1] = {QvLuaTypeOf<typename QvLuaArg<P>::Class>()...,
                                                          QvLuaTypeOf<typename Ret::Class>()};
  static constexpr QvLuaSignature kSignature{
      int(sizeof...(P)), &QvLuaThunkOf<Policy>::Call, kKinds, Ret::kResult, kTexts, kTypes};
};

template <class Policy>
constexpr const QvLuaSignature* QvLuaSig() {
  return &QvLuaSignatureOf<Policy>::kSignature;
}

// The function a declaration calls, as bytes: a function, member or variable pointer.
struct QvLuaTarget {
  const void* bytes;
  size_t size;
};
template <class F>
QvLuaTarget QvLuaTargetOf(const F& fn) {
  return {&fn, sizeof fn};
}

template <class T>
class QvLuaClass;

class QvLuaModule {
 public:
  // `cxxNamespace` prefixes the qualified names of free functions and variables ("nsQV::").
  explicit QvLuaModule(const char* name, const char* cxxNamespace = "");
  ~QvLuaModule();
  QvLuaModule(const QvLuaModule&) = delete;
  QvLuaModule& operator=(const QvLuaModule&) = delete;

  template <class T>
  QvLuaClass<T> Class(const char* name);

  // Declaring a name again adds a form to it: the forms are told apart by their arguments.
  template <class F>
  QvLuaModule& Function(const char* name, F fn, const char* cxxName = nullptr) {
    auto p = +fn;
    AddFunction(name, cxxName, QvLuaSig<QvLuaFree<decltype(p)>>(), QvLuaTargetOf(p));
    return *this;
  }

  // A variable through a pointer to const is read-only.
  template <class V>
  QvLuaModule& Variable(const char* name, V* var, const char* cxxName = nullptr) {
    const QvLuaSignature* set = nullptr;
    if constexpr (!std::is_const_v<V>) set = QvLuaSig<QvLuaVarSet<V>>();
    AddVariable(name, cxxName, QvLuaSig<QvLuaVarGet<V>>(), set, QvLuaTargetOf(var));
    return *this;
  }
  template <class V>
  QvLuaModule& ReadOnly(const char* name, V* var, const char* cxxName = nullptr) {
    return Variable(name, static_cast<const V*>(var), cxxName);
  }

  template <class N>
  QvLuaModule& Constant(const char* name, N value) {
    static_assert(std::is_arithmetic_v<N> || std::is_enum_v<N>, "constants are numbers");
    if constexpr (std::is_floating_point_v<N>)
      AddConstant(name, SWIG_LUA_FLOAT, 0, static_cast<double>(value));
    else
      AddConstant(name, SWIG_LUA_INT, static_cast<long>(value), 0);
    return *this;
  }

  // Builds the runtime's tables on first use and loads the module; leaves the global table and
  // the module table on the stack and returns 1, as a module loader does.
  int Open(lua_State* L);

  // Module type of a class, entered with its bases on first use.
  int TypeIndex(const QvLuaTypeDesc& desc);
  void AddCast(int into, int from, swig_converter_func converter);

 private:
  template <class T>
  friend class QvLuaClass;

  struct Named {
    std::string name;
    QvLuaFunction* first;
    QvLuaFunction* last;
  };
  struct Var {
    std::string name;
    QvLuaFunction* get;
    QvLuaFunction* set;
  };
  struct ClassRec;
  struct TypeRec;

  QvLuaFunction& Describe(const QvLuaSignature& sig, std::string qualified, std::string shortName, QvLuaTarget target);
  static void AddForm(std::vector<Named>& list, const char* name, QvLuaFunction& f);
  void AddFunction(const char* name, const char* cxxName, const QvLuaSignature* sig, QvLuaTarget target);
  void AddVariable(const char* name, const char* cxxName, const QvLuaSignature* get, const QvLuaSignature* set,
                   QvLuaTarget target);
  void AddConstant(const char* name, int type, long lvalue, double dvalue);
  ClassRec& NewClass(const char* name, int typeIndex);
  void AddCtor(ClassRec& c, const QvLuaSignature* sig);
  void AddMethod(ClassRec& c, const char* name, const char* cxxName, const QvLuaSignature* sig, QvLuaTarget target,
                 bool isConst);
  void AddAttribute(ClassRec& c, const char* name, const QvLuaSignature* get, const QvLuaSignature* set,
                    QvLuaTarget target);
  void Finalize();

  std::string m_sName;
  std::string m_sNamespace;
  bool m_bFinal = false;
  std::deque<QvLuaFunction> m_lFunctions;
  std::vector<std::unique_ptr<TypeRec>> m_vTypes;
  std::map<const QvLuaTypeDesc*, int> m_mTypeIndex;
  std::vector<std::unique_ptr<ClassRec>> m_vClasses;
  std::vector<Named> m_vFunctions;
  std::vector<Var> m_vVariables;
  std::vector<swig_lua_const_info> m_vConstants;
  std::deque<std::string> m_lNames;  // backing store of the constant names

  // The runtime's view, built by Finalize.
  std::vector<swig_type_info*> m_vSwigTypes;
  std::vector<swig_type_info*> m_vInitial;
  std::vector<swig_cast_info*> m_vCastInitial;
  std::vector<swig_lua_method> m_vMethodTable;
  std::vector<swig_lua_var_info> m_vVarTable;
  swig_module_info m_Types{};
  swig_lua_module m_Module{};
};

// Declares one class of a module; every call adds one member and returns the builder.
template <class T>
class QvLuaClass {
 public:
  QvLuaClass(QvLuaModule& module, QvLuaModule::ClassRec& rec) : m_Module(module), m_Rec(rec) {}

  template <class... A>
  QvLuaClass& Ctor() {
    m_Module.AddCtor(m_Rec, QvLuaSig<QvLuaCtor<T, A...>>());
    return *this;
  }

  // A member function, or a free function (or captureless lambda) taking the object first.
  // `cxxName` names it in texts when the script name differs ("__add" for "operator +").
  template <class F>
  QvLuaClass& Method(const char* name, F fn, const char* cxxName = nullptr) {
    if constexpr (std::is_member_function_pointer_v<F>) {
      using Policy = QvLuaMember<F>;
      m_Module.AddMethod(m_Rec, name, cxxName, QvLuaSig<Policy>(), QvLuaTargetOf(fn), Policy::kConst);
    } else {
      auto p = +fn;
      m_Module.AddMethod(m_Rec, name, cxxName, QvLuaSig<QvLuaFreeMethod<decltype(p)>>(), QvLuaTargetOf(p), false);
    }
    return *this;
  }

  // A data member; a const one is read-only.
  template <class C, class M>
  QvLuaClass& Attr(const char* name, M C::*field) {
    M T::*member = field;  // a base's member, seen from T
    const QvLuaSignature* set = nullptr;
    if constexpr (!std::is_const_v<M>) set = QvLuaSig<QvLuaFieldSet<T, M>>();
    m_Module.AddAttribute(m_Rec, name, QvLuaSig<QvLuaFieldGet<T, M>>(), set, QvLuaTargetOf(member));
    return *this;
  }
  template <class C, class M>
  QvLuaClass& ReadOnlyAttr(const char* name, M C::*field) {
    return Attr(name, static_cast<const M C::*>(field));
  }

 private:
  QvLuaModule& m_Module;
  QvLuaModule::ClassRec& m_Rec;
};

template <class T>
QvLuaClass<T> QvLuaModule::Class(const char* name) {
  return QvLuaClass<T>(*this, NewClass(name, TypeIndex(QvLuaDescOf<T>())));
}

// ---------------------------------------------------------------------------------------------
// Type descriptors, made from the type table.

template <class D, class B>
void* QvLuaUpcast(void* p, int*) {
  return static_cast<B*>(static_cast<D*>(p));
}

template <class D, class B>
void QvLuaAddUpcasts(QvLuaModule& module, int derived);

template <class D, class... B>
void QvLuaAddBases([[maybe_unused]] QvLuaModule& module, [[maybe_unused]] int derived, QvLuaBases<B...>) {
  (QvLuaAddUpcasts<D, B>(module, derived), ...);
}

// D converts to B and to every ancestor of B, each with its own pointer adjustment.
template <class D, class B>
void QvLuaAddUpcasts(QvLuaModule& module, int derived) {
  module.AddCast(module.TypeIndex(QvLuaDescOf<B>()), derived, &QvLuaUpcast<D, B>);
  QvLuaAddBases<D>(module, derived, typename QvLuaType<B>::Bases{});
}

template <class... B>
const char* const* QvLuaBaseNames(QvLuaBases<B...>) {
  static const char* const names[sizeof...(B) + 1] = {QvLuaType<B>::Name()..., nullptr};
  return names;
}

template <class T>
void QvLuaDestroy(void* p) {
  if constexpr (std::is_destructible_v<T>) delete static_cast<T*>(p);
}

template <class T>
struct QvLuaTracking {
  using Root = typename QvLuaType<T>::Root;
  static void Stamp(void* p, swig_lua_ud_node* node) {
    QvLuaStamp(static_cast<const Root*>(static_cast<T*>(p)), node->slot, node->serial);
  }
  static bool Alive(const swig_lua_ud_node* node) {
    return QvLuaAlive(static_cast<const Root*>(static_cast<T*>(node->ptr)), node->slot, node->serial);
  }
  static const swig_lua_lifetime* Get() {
    if constexpr (std::is_void_v<Root>) {
      return nullptr;
    } else {
      static const swig_lua_lifetime lifetime{&Stamp, &Alive};
      return &lifetime;
    }
  }
};

template <class T>
const QvLuaTypeDesc& QvLuaDescOf() {
  static const QvLuaTypeDesc desc(
      QvLuaType<T>::Name(), QvLuaType<T>::Readable(), QvLuaBaseNames(typename QvLuaType<T>::Bases{}),
      [](QvLuaModule& m, int i) { QvLuaAddBases<T>(m, i, typename QvLuaType<T>::Bases{}); }, &QvLuaDestroy<T>,
      QvLuaTracking<T>::Get());
  return desc;
}

}  // namespace nsQV
