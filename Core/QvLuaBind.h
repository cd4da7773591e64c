// The binding toolkit: script modules declared in C++, one line per class, method, attribute,
// variable or constant. Argument checks, conversions and results are deduced from the C++
// signatures; the texts scripts see in errors come from the per-type table below.
//
//   QV_LUA_TYPE(nsQV::Vec3, "Vec3 *|nsQV::Vec3 *|QvVec3 *")          // once per type, global scope
//   QvLuaModule m("QvCore", "nsQV::");
//   m.Class<Vec3>("Vec3").Ctor<>().Ctor<float, float, float>().Attr("x", &Vec3::x).Method("Dot", &Vec3::Dot);
//   m.Function("CreateObject", &CreateObject);
//   m.Variable("g_fGravity", &g_fGravity);
//   m.Constant("QvPF_VISIABLE", QvPF_VISIABLE);
//   m.Open(L);
//
// Wrappers are instantiated once per C++ signature, not per function: the function itself and its
// names live in a descriptor that the wrapper receives as its upvalue.
#pragma once

#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/QvLuaRuntime.h"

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
  const char* name;      // "nsQV::Vec3"
  const char* readable;  // "Vec3 *|nsQV::Vec3 *|QvVec3 *"
  std::string mangled;   // "_p_nsQV__Vec3"
  std::vector<std::string> baseMangled;
  void (*addCasts)(QvLuaModule& module, int index);  // enters the type's bases and upcasts
  void (*destroy)(void* ptr);
  const swig_lua_lifetime* lifetime;
};
std::string QvLuaMangle(const char* name);

template <class T>
const QvLuaTypeDesc& QvLuaDescOf();

// ---------------------------------------------------------------------------------------------
// Function descriptors and the non-template half of the wrappers (QvLuaBind.cpp).

struct QvLuaFunction;
using QvLuaFits = bool (*)(lua_State* L, const QvLuaFunction& f);
using QvLuaCallFn = int (*)(lua_State* L, const swig_lua_direct* self);

// A wrapper's result: the count of results pushed, or kRaise with the error message on top.
constexpr int kQvLuaRaise = -1;

struct QvLuaFunction : swig_lua_direct {
  std::string qualified;  // "nsQV::QvGameObject::ExecuteCmd": arity and kind errors
  std::string shortName;  // "QvGameObject_ExecuteCmd": conversion errors, overload listing
  std::string signature;  // a line of the overload listing
  std::string overloadError;  // on the first form of an overloaded function
  int nArgs = 0;  // call (the base) checks, converts and calls
  QvLuaFits fits = nullptr;
  std::vector<std::string> texts;  // declared type text per Lua argument
  std::vector<int> typeIndex;      // module type per Lua argument, then the result; -1 none
  std::vector<swig_type_info**> slots;
  const QvLuaFunction* next = nullptr;  // the next form of an overloaded function
  alignas(void*) unsigned char target[2 * sizeof(void*)];
};

int QvLuaDispatch(lua_State* L);  // upvalue: the first form of an overloaded function
int QvLuaArityError(lua_State* L, const QvLuaFunction& f, int argc);
int QvLuaKindError(lua_State* L, const QvLuaFunction& f, int arg);
int QvLuaConvertError(lua_State* L, const QvLuaFunction& f, int arg, swig_type_info* type, int rc);
int QvLuaExceptionError(lua_State* L, const QvLuaFunction& f, const char* what);

template <class F>
F QvLuaTarget(const QvLuaFunction& f) {
  static_assert(sizeof(F) <= sizeof(f.target) && std::is_trivially_copyable_v<F>);
  F fn;
  std::memcpy(&fn, f.target, sizeof(F));
  return fn;
}

// ---------------------------------------------------------------------------------------------
// Argument kinds. Check is the kind test; Get converts, and fails (non-zero) for every value the
// kind test refuses too, so that a call that goes well needs only Get. Each kind holds a plain,
// trivially destructible value between the conversion and the call, so that a raised error never
// skips a destructor.

template <class T>
using QvLuaBare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
constexpr bool kQvLuaNumber = (std::is_arithmetic_v<QvLuaBare<T>> && !std::is_same_v<QvLuaBare<T>, bool>) ||
                              std::is_enum_v<QvLuaBare<T>>;

template <class C>
struct QvLuaSelf;  // the object a method is called on
template <class T>
struct QvLuaOwned;  // a new value the script owns

template <class T>
struct QvLuaIsMarker : std::false_type {};
template <class C>
struct QvLuaIsMarker<QvLuaSelf<C>> : std::true_type {};
template <class T>
struct QvLuaIsMarker<QvLuaOwned<T>> : std::true_type {};

template <class T>
struct QvLuaIsMarker<std::basic_string<T>> : std::true_type {};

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

template <class P, class = void>
struct QvLuaArg;

// The kind test of pointer parameters: a userdata or nil.
inline bool QvLuaIsPointer(lua_State* L, int i) {
  int t = lua_type(L, i);
  return t == LUA_TUSERDATA || t == LUA_TNIL || t == LUA_TLIGHTUSERDATA;
}

template <class P>
struct QvLuaArg<P, std::enable_if_t<kQvLuaNumber<P>>> {
  using N = QvLuaBare<P>;
  using Held = N;
  using Class = void;
  using Type = P;
  static std::string Text() {
    std::string t;
    if constexpr (std::is_enum_v<N>)
      t = "int";
    else
      t = QvLuaPrimitiveText<N>::Get();
    return std::is_reference_v<P> ? t + " const &" : t;
  }
  static bool Check(lua_State* L, int i) { return lua_isnumber(L, i); }
  static int Get(lua_State* L, int i, swig_type_info*, Held& out) {
    int isnum = 0;
    out = QvLuaToNumber<N>(lua_tonumberx(L, i, &isnum));
    return isnum ? 0 : -1;
  }
  static Type Pass(Held& h) { return h; }
};

template <class P>
struct QvLuaArg<P, std::enable_if_t<std::is_same_v<QvLuaBare<P>, bool>>> {
  using Held = bool;
  using Class = void;
  using Type = P;
  static std::string Text() { return std::is_reference_v<P> ? "QvBool const &" : "QvBool"; }
  static bool Check(lua_State* L, int i) { return lua_isboolean(L, i); }
  static int Get(lua_State* L, int i, swig_type_info*, Held& out) {
    out = lua_toboolean(L, i) != 0;
    return lua_isboolean(L, i) ? 0 : -1;
  }
  static Type Pass(Held& h) { return h; }
};

// Texts accept strings, numbers and nil; nil arrives as the empty text.
template <>
struct QvLuaArg<const char*> {
  using Held = const char*;
  using Class = void;
  using Type = const char*;
  static std::string Text() { return "QvAChar const *"; }
  static bool Check(lua_State* L, int i) { return SWIG_lua_isnilstring(L, i); }
  static int Get(lua_State* L, int i, swig_type_info*, Held& out) {
    const char* s = lua_tostring(L, i);
    out = s ? s : "";
    return s || lua_isnil(L, i) ? 0 : -1;
  }
  static Type Pass(Held& h) { return h; }
};

// An untyped pointer: any userdata of the runtime, or nil.
template <>
struct QvLuaArg<void*> {
  using Held = void*;
  using Class = void;
  using Type = void*;
  static std::string Text() { return "void *"; }
  static bool Check(lua_State* L, int i) { return QvLuaIsPointer(L, i); }
  static int Get(lua_State* L, int i, swig_type_info*, Held& out) { return SWIG_Lua_ConvertPtr(L, i, &out, nullptr, 0); }
  static Type Pass(Held& h) { return h; }
};

template <class C>
std::string QvLuaClassText(const char* suffix) {
  return std::string(QvLuaType<std::remove_const_t<C>>::Name()) + (std::is_const_v<C> ? " const" : "") + suffix;
}

// Pointers to classes: a userdata of the class or a derived one, or nil for null.
template <class C>
struct QvLuaArg<C*, std::enable_if_t<std::is_class_v<C>>> {
  using Held = C*;
  using Class = std::remove_const_t<C>;
  using Type = C*;
  static std::string Text() { return QvLuaClassText<C>(" *"); }
  static bool Check(lua_State* L, int i) { return QvLuaIsPointer(L, i); }
  static int Get(lua_State* L, int i, swig_type_info* type, Held& out) {
    void* p = nullptr;
    int rc = SWIG_Lua_ConvertPtr(L, i, &p, type, 0);
    out = static_cast<C*>(p);
    return rc;
  }
  static Type Pass(Held& h) { return h; }
};

// References and values of classes: as pointers, except that nil does not convert.
template <class P>
struct QvLuaArg<P, std::enable_if_t<kQvLuaClass<P>>> {
  using C = std::remove_reference_t<P>;
  using Held = C*;
  using Class = std::remove_const_t<C>;
  using Type = P;
  static std::string Text() {
    if constexpr (std::is_reference_v<P>)
      return QvLuaClassText<C>(" &");
    else
      return QvLuaType<Class>::Name();
  }
  static bool Check(lua_State* L, int i) { return QvLuaIsPointer(L, i); }
  static int Get(lua_State* L, int i, swig_type_info* type, Held& out) {
    void* p = nullptr;
    int rc = SWIG_Lua_ConvertPtr(L, i, &p, type, 0);
    out = static_cast<C*>(p);
    return rc == 0 && !p ? -1 : rc;
  }
  static Type Pass(Held& h) { return static_cast<Type>(*h); }
};

// The object a method is called on: written as a pointer in texts, never nil.
template <class C>
struct QvLuaSelf {};
template <class C>
struct QvLuaArg<QvLuaSelf<C>> : QvLuaArg<C&> {
  static std::string Text() { return QvLuaClassText<C>(" *"); }
};

// ---------------------------------------------------------------------------------------------
// Results.

template <class T>
struct QvLuaOwned {
  T* ptr;
};

template <class R, class = void>
struct QvLuaRet;

template <>
struct QvLuaRet<void> {
  using Class = void;
  struct Stored {};
  static int Push(lua_State*, Stored, swig_type_info*) { return 0; }
};

template <class R>
struct QvLuaRet<R, std::enable_if_t<kQvLuaNumber<R>>> {
  using Class = void;
  using Stored = QvLuaBare<R>;
  static Stored Keep(R r) { return r; }
  static int Push(lua_State* L, Stored v, swig_type_info*) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return 1;
  }
};

template <class R>
struct QvLuaRet<R, std::enable_if_t<std::is_same_v<QvLuaBare<R>, bool>>> {
  using Class = void;
  using Stored = bool;
  static Stored Keep(R r) { return r; }
  static int Push(lua_State* L, Stored v, swig_type_info*) {
    lua_pushboolean(L, v);
    return 1;
  }
};

template <>
struct QvLuaRet<const char*> {
  using Class = void;
  using Stored = const char*;
  static Stored Keep(const char* r) { return r; }
  static int Push(lua_State* L, Stored v, swig_type_info*) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
    return 1;
  }
};

// Text made by the call: kept on the heap while the Lua string is made, so that no destructor
// is pending if that raises.
template <>
struct QvLuaRet<std::string> {
  using Class = void;
  using Stored = std::string*;
  static Stored Keep(std::string&& r) { return new std::string(std::move(r)); }
  static int Push(lua_State* L, Stored v, swig_type_info*) {
    lua_pushlstring(L, v->data(), v->size());
    delete v;
    return 1;
  }
};

// An untyped pointer: a record without a binding type.
template <>
struct QvLuaRet<void*> {
  using Class = void;
  using Stored = void*;
  static Stored Keep(void* r) { return r; }
  static int Push(lua_State* L, Stored v, swig_type_info*) {
    SWIG_Lua_NewPointerObj(L, v, nullptr, 0);
    return 1;
  }
};

// Pointers and references to existing values: the script does not own them.
template <class R>
struct QvLuaRet<R, std::enable_if_t<(std::is_pointer_v<R> && std::is_class_v<std::remove_pointer_t<R>>) ||
                                    (std::is_reference_v<R> && kQvLuaClass<R>)>> {
  using Class = QvLuaBare<std::remove_pointer_t<R>>;
  using Stored = void*;
  static Stored Keep(R r) {
    if constexpr (std::is_pointer_v<R>)
      return const_cast<Class*>(r);
    else
      return const_cast<Class*>(&r);
  }
  static int Push(lua_State* L, Stored v, swig_type_info* type) {
    SWIG_Lua_NewPointerObj(L, v, type, 0);
    return 1;
  }
};

// Values returned by value: copied to the heap, owned by the script.
template <class R>
struct QvLuaRet<R, std::enable_if_t<kQvLuaClass<R> && !std::is_reference_v<R>>> {
  using Class = R;
  using Stored = void*;
  static Stored Keep(R&& r) { return new R(std::move(r)); }
  static int Push(lua_State* L, Stored v, swig_type_info* type) {
    SWIG_Lua_NewPointerObj(L, v, type, 1);
    return 1;
  }
};

template <class T>
struct QvLuaRet<QvLuaOwned<T>> : QvLuaRet<T> {
  static void* Keep(QvLuaOwned<T> r) { return r.ptr; }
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
  static R Run(const QvLuaFunction& f, P... p) { return QvLuaTarget<R (*)(P...)>(f)(std::forward<P>(p)...); }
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
      return QvLuaTarget<R (*)(S, P...)>(f)(&self, std::forward<P>(p)...);
    else
      return QvLuaTarget<R (*)(S, P...)>(f)(self, std::forward<P>(p)...);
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
      return (self.*QvLuaTarget<Fn>(f))(std::forward<P>(p)...);                       \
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
      return &(self.*QvLuaTarget<M C::*>(f));
    else
      return self.*QvLuaTarget<M C::*>(f);
  }
};

template <class C, class M>
struct QvLuaFieldSet {
  using Result = void;
  using Params = QvLuaPack<QvLuaSelf<C>, QvLuaFieldParam<M>>;
  static void Run(const QvLuaFunction& f, C& self, QvLuaFieldParam<M> v) { self.*QvLuaTarget<M C::*>(f) = v; }
};

template <class V>
struct QvLuaVarGet {
  using M = std::remove_const_t<V>;
  using Result = QvLuaFieldResult<M>;
  using Params = QvLuaPack<>;
  static Result Run(const QvLuaFunction& f) {
    if constexpr (std::is_class_v<M>)
      return const_cast<M*>(QvLuaTarget<V*>(f));
    else
      return *QvLuaTarget<V*>(f);
  }
};

template <class V>
struct QvLuaVarSet {
  using Result = void;
  using Params = QvLuaPack<QvLuaFieldParam<V>>;
  static void Run(const QvLuaFunction& f, QvLuaFieldParam<V> v) { *QvLuaTarget<V*>(f) = v; }
};

// ---------------------------------------------------------------------------------------------
// The wrapper: arity, then every argument's kind, then the conversions, then the call; errors
// are raised by the caller of Invoke once nothing with a destructor is left.

template <class Policy, class Params = typename Policy::Params>
struct QvLuaWrap;

template <class Policy, class... P>
struct QvLuaWrap<Policy, QvLuaPack<P...>> {
  static constexpr int N = sizeof...(P);
  using R = typename Policy::Result;
  using Seq = std::index_sequence_for<P...>;
  using Held = std::tuple<typename QvLuaArg<P>::Held...>;

  template <size_t... I>
  static int FirstBadKind([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    int bad = 0;
    (void)((QvLuaArg<P>::Check(L, int(I) + 1) || (bad = int(I) + 1, false)) && ...);
    return bad;
  }

  // Converts every argument; 0 when all went well, else the first that did not, with its code.
  template <size_t... I>
  static int Convert([[maybe_unused]] lua_State* L, [[maybe_unused]] const QvLuaFunction& f,
                     [[maybe_unused]] Held& held, [[maybe_unused]] int& rc, std::index_sequence<I...>) {
    int bad = 0;
    (void)(((rc = QvLuaArg<P>::Get(L, int(I) + 1, *f.slots[I], std::get<I>(held))) == 0 || (bad = int(I) + 1, false)) &&
           ...);
    return bad;
  }

  // The error of a call whose arguments did not convert: a wrong kind anywhere comes before a
  // failed conversion.
  static int Explain(lua_State* L, const QvLuaFunction& f, int bad, int rc) {
    if (int kind = FirstBadKind(L, Seq{})) return QvLuaKindError(L, f, kind);
    return QvLuaConvertError(L, f, bad, *f.slots[bad - 1], rc);
  }

  template <size_t... I>
  static bool Call(const QvLuaFunction& f, Held& held, typename QvLuaRet<R>::Stored& out, char* what, size_t size,
                   std::index_sequence<I...>) {
    try {
      if constexpr (std::is_void_v<R>)
        Policy::Run(f, QvLuaArg<P>::Pass(std::get<I>(held))...);
      else
        out = QvLuaRet<R>::Keep(Policy::Run(f, QvLuaArg<P>::Pass(std::get<I>(held))...));
      return true;
    } catch (const std::exception& e) {
      std::strncpy(what, e.what(), size - 1);
    } catch (...) {
      std::strncpy(what, "unknown C++ exception", size - 1);
    }
    what[size - 1] = 0;
    return false;
  }

  static int Invoke(lua_State* L, const swig_lua_direct* self) {
    const QvLuaFunction& f = static_cast<const QvLuaFunction&>(*self);
    int argc = lua_gettop(L);
    if (argc != N) return QvLuaArityError(L, f, argc);
    Held held{};
    int rc = 0;
    if (int bad = Convert(L, f, held, rc, Seq{})) return Explain(L, f, bad, rc);
    typename QvLuaRet<R>::Stored out{};
    char what[256];
    if (!Call(f, held, out, what, sizeof what, Seq{})) return QvLuaExceptionError(L, f, what);
    return QvLuaRet<R>::Push(L, out, *f.slots[N]);
  }

  static bool Fits(lua_State* L, const QvLuaFunction& f) {
    if (lua_gettop(L) != N) return false;
    Held held{};
    int rc = 0;
    return Convert(L, f, held, rc, Seq{}) == 0;
  }
};

// ---------------------------------------------------------------------------------------------
// The module and its classes.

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
    QvLuaFunction& f = Describe<QvLuaFree<decltype(p)>>(Qualify(name, cxxName), name, p);
    f.signature = f.qualified + Params(f, 0) + ")";
    AddForm(m_vFunctions, name, f);
    return *this;
  }

  // A variable through a pointer to const is read-only.
  template <class V>
  QvLuaModule& Variable(const char* name, V* var, const char* cxxName = nullptr) {
    std::string q = Qualify(name, cxxName);
    QvLuaFunction* set = nullptr;
    if constexpr (!std::is_const_v<V>) set = &Describe<QvLuaVarSet<V>>(q, std::string(name) + "_set", var);
    AddVariable(name, Describe<QvLuaVarGet<V>>(q, std::string(name) + "_get", var), set);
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

  template <class Policy, class Target>
  QvLuaFunction& Describe(std::string qualified, std::string shortName, Target target) {
    using Wrap = QvLuaWrap<Policy>;
    QvLuaFunction& f = NewFunction(std::move(qualified), std::move(shortName), Wrap::N, &Wrap::Invoke, &Wrap::Fits);
    std::memcpy(f.target, &target, sizeof target);
    static_assert(sizeof target <= sizeof f.target);
    DescribeParams(f, typename Policy::Params{});
    using RC = typename QvLuaRet<typename Policy::Result>::Class;
    f.typeIndex.push_back(ClassIndex<RC>());
    return f;
  }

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

  template <class C>
  int ClassIndex() {
    if constexpr (std::is_void_v<C>)
      return -1;
    else
      return TypeIndex(QvLuaDescOf<C>());
  }
  template <class... P>
  void DescribeParams(QvLuaFunction& f, QvLuaPack<P...>) {
    (f.texts.push_back(QvLuaArg<P>::Text()), ...);
    (f.typeIndex.push_back(ClassIndex<typename QvLuaArg<P>::Class>()), ...);
  }

  QvLuaFunction& NewFunction(std::string qualified, std::string shortName, int nArgs, QvLuaCallFn call,
                             QvLuaFits fits);
  std::string Qualify(const char* name, const char* cxxName) const;
  // "(T1,T2" from the declared texts from `first` on.
  static std::string Params(const QvLuaFunction& f, size_t first);
  static void AddForm(std::vector<Named>& list, const char* name, QvLuaFunction& f);
  void AddVariable(const char* name, QvLuaFunction& get, QvLuaFunction* set);
  void AddConstant(const char* name, int type, long lvalue, double dvalue);
  ClassRec& NewClass(const char* name, int typeIndex);
  void AddMethod(ClassRec& c, const char* name, QvLuaFunction& f);
  void AddCtor(ClassRec& c, QvLuaFunction& f);
  void AddAttribute(ClassRec& c, const char* name, QvLuaFunction& get, QvLuaFunction* set);
  const char* ClassName(const ClassRec& c) const;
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
  QvLuaClass(QvLuaModule& module, void* rec) : m_Module(module), m_pRec(rec) {}

  template <class... A>
  QvLuaClass& Ctor() {
    std::string q = std::string(Name()) + "::" + Last(Name());
    QvLuaFunction& f = m_Module.Describe<QvLuaCtor<T, A...>>(q, std::string("new_") + Script(), nullptr);
    f.signature = q + QvLuaModule::Params(f, 0) + ")";
    m_Module.AddCtor(Rec(), f);
    return *this;
  }

  // A member function, or a free function (or captureless lambda) taking the object first.
  // `cxxName` names it in texts when the script name differs ("__add" for "operator +").
  template <class F>
  QvLuaClass& Method(const char* name, F fn, const char* cxxName = nullptr) {
    std::string q = std::string(Name()) + "::" + (cxxName ? cxxName : name);
    std::string s = std::string(Script()) + "_" + name;
    if constexpr (std::is_member_function_pointer_v<F>) {
      using Policy = QvLuaMember<F>;
      AddMethodForm<Policy>(name, q, s, fn, Policy::kConst);
    } else {
      auto p = +fn;
      AddMethodForm<QvLuaFreeMethod<decltype(p)>>(name, q, s, p, false);
    }
    return *this;
  }

  // A data member; a const one is read-only.
  template <class C, class M>
  QvLuaClass& Attr(const char* name, M C::*field) {
    std::string q = std::string(Name()) + "::" + name;
    std::string s = std::string(Script()) + "_" + name;
    M T::*member = field;  // a base's member, seen from T
    QvLuaFunction* set = nullptr;
    if constexpr (!std::is_const_v<M>) set = &m_Module.Describe<QvLuaFieldSet<T, M>>(q, s + "_set", member);
    auto& get = m_Module.Describe<QvLuaFieldGet<T, M>>(q, s + "_get", member);
    m_Module.AddAttribute(Rec(), name, get, set);
    return *this;
  }
  template <class C, class M>
  QvLuaClass& ReadOnlyAttr(const char* name, M C::*field) {
    return Attr(name, static_cast<const M C::*>(field));
  }

 private:
  template <class Policy, class F>
  void AddMethodForm(const char* name, const std::string& q, const std::string& s, F fn, bool isConst) {
    QvLuaFunction& f = m_Module.Describe<Policy>(q, s, fn);
    f.signature = q + QvLuaModule::Params(f, 1) + ")" + (isConst ? " const" : "");
    m_Module.AddMethod(Rec(), name, f);
  }
  static const char* Name() { return QvLuaType<T>::Name(); }
  static std::string Last(const char* qualified) {
    const char* colon = std::strrchr(qualified, ':');
    return colon ? colon + 1 : qualified;
  }
  const char* Script() const { return m_Module.ClassName(Rec()); }
  QvLuaModule::ClassRec& Rec() const { return *static_cast<QvLuaModule::ClassRec*>(m_pRec); }

  QvLuaModule& m_Module;
  void* m_pRec;
};

template <class T>
QvLuaClass<T> QvLuaModule::Class(const char* name) {
  return QvLuaClass<T>(*this, &NewClass(name, TypeIndex(QvLuaDescOf<T>())));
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
std::vector<std::string> QvLuaBaseNames(QvLuaBases<B...>) {
  return {QvLuaMangle(QvLuaType<B>::Name())...};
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
  static const QvLuaTypeDesc desc{QvLuaType<T>::Name(),
                                  QvLuaType<T>::Readable(),
                                  QvLuaMangle(QvLuaType<T>::Name()),
                                  QvLuaBaseNames(typename QvLuaType<T>::Bases{}),
                                  [](QvLuaModule& m, int i) { QvLuaAddBases<T>(m, i, typename QvLuaType<T>::Bases{}); },
                                  &QvLuaDestroy<T>,
                                  QvLuaTracking<T>::Get()};
  return desc;
}

}  // namespace nsQV
