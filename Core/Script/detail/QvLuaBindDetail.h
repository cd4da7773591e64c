// Declaration machinery of the binding toolkit: argument and result kinds, call policies,
// thunks and signatures. Included by Core/Script/QvLuaBind.h; not for module authors.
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
  QvSize n;  // a name's slot
};

enum class QvLuaKind : unsigned char {
  Number,   // what Lua converts to a number
  Count,    // the same, for an unsigned count or index: a negative number or NaN is refused
  Bool,     // a boolean
  Text,     // a string, a number or nil (the empty text)
  VoidPtr,  // any userdata of the runtime, or nil
  Ptr,      // a userdata of the binding type or one converting to it, or nil for null
  Ref,      // the same, but never null
  Name,     // the argument's text, interned (no text: the invalid name)
  FoundName,  // the argument's text as a name only when interned before, else the invalid name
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
  Value,    // values the call pushed on the calling state itself: one, or the count in the result slot
  Field,    // a value inside the object at argument 1, not owned: one userdata per owner userdata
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
  bool inPlace = false;  // the result is a view into the first argument, or holds on to it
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
int QvLuaInvokeOn(lua_State* L, const swig_lua_direct* self, swig_lua_ud_node* node);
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
template <class M>
struct QvLuaInPlace;  // a data member, handed out in place
struct QvLuaScriptRef;

template <class T>
struct QvLuaIsMarker : std::false_type {};
template <class C>
struct QvLuaIsMarker<QvLuaSelf<C>> : std::true_type {};
template <class T>
struct QvLuaIsMarker<QvLuaOwned<T>> : std::true_type {};
template <class M>
struct QvLuaIsMarker<QvLuaInPlace<M>> : std::true_type {};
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
  static constexpr QvLuaKind kKind = std::is_unsigned_v<N> ? QvLuaKind::Count : QvLuaKind::Number;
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

// Names are passed as strings, converted to their slots.
inline TName QvLuaNameAt(QvSize slot) {
  TName name;
  name.m_nHashPos = slot;
  return name;
}
template <class P>
struct QvLuaArg<P, std::enable_if_t<std::is_same_v<QvLuaBare<P>, TName>>> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::Name;
  static QvLuaText Text() { return {"QvName", std::is_reference_v<P> ? " const &" : ""}; }
  static TName Pass(QvLuaSlot& s) { return QvLuaNameAt(s.n); }
};

// A name looked up, never made: a lookup by a text that names nothing leaves no name behind.
// `found` is false for such a text, and `name` is then the invalid name.
struct QvLuaFoundName {
  TName name;
  bool found;
};
constexpr QvSize kQvLuaNotInterned = QV_NAME_TABLE_SIZE;  // past every slot
template <>
struct QvLuaIsMarker<QvLuaFoundName> : std::true_type {};
template <>
struct QvLuaArg<QvLuaFoundName> {
  using Class = void;
  static constexpr QvLuaKind kKind = QvLuaKind::FoundName;
  static QvLuaText Text() { return {"QvName", " const &"}; }
  static QvLuaFoundName Pass(QvLuaSlot& s) {
    return s.n == kQvLuaNotInterned ? QvLuaFoundName{TName(), false} : QvLuaFoundName{QvLuaNameAt(s.n), true};
  }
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

// A data member handed out in place. Its address is fixed for the owner's life, so the userdata
// made for it the first time is kept with the owner's userdata and pushed again on every read.
template <class M>
struct QvLuaInPlace {
  M* ptr;
};
template <class M>
struct QvLuaRet<QvLuaInPlace<M>> {
  using Class = typename QvLuaRet<M*>::Class;
  static constexpr QvLuaResult kResult =
      QvLuaRet<M*>::kResult == QvLuaResult::Ptr ? QvLuaResult::Field : QvLuaRet<M*>::kResult;
  static void Keep(QvLuaInPlace<M> r, QvLuaSlot& out) { QvLuaRet<M*>::Keep(r.ptr, out); }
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
  static constexpr bool kInPlace = std::is_reference_v<R>;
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
    static constexpr bool kInPlace = std::is_reference_v<R>;                          \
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
  using Result = std::conditional_t<std::is_class_v<M>, QvLuaInPlace<M>, M>;
  using Params = QvLuaPack<QvLuaSelf<C>>;
  static constexpr bool kInPlace = std::is_class_v<M>;
  static Result Run(const QvLuaFunction& f, C& self) {
    if constexpr (std::is_class_v<M>)
      return {&(self.*QvLuaLoad<M C::*>(f))};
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
  bool inPlace;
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

// Results that lie in their first argument, or hold on to it, say so with kInPlace.
template <class Policy, class = void>
struct QvLuaHasInPlace : std::false_type {};
template <class Policy>
struct QvLuaHasInPlace<Policy, std::void_t<decltype(Policy::kInPlace)>> : std::true_type {};
template <class Policy>
constexpr bool QvLuaInPlaceOf() {
  if constexpr (QvLuaHasInPlace<Policy>::value)
    return Policy::kInPlace;
  else
    return false;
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
      int(sizeof...(P)), &QvLuaThunkOf<Policy>::Call, kKinds, Ret::kResult, QvLuaInPlaceOf<Policy>(), kTexts, kTypes};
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
}  // namespace nsQV
