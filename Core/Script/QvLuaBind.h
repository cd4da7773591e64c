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
// Parameters: numbers (unsigned ones refuse a negative number or NaN), bool, const char* (nil is
// ""; a text with an embedded NUL is refused), TName (any text, interned), QvLuaFoundName (a
// lookup's name: a text never interned is not interned for it), pointers, references and values
// of declared classes, void*, and QvLuaScriptRef (the last argument as a registry reference).
// Results: the same, plus std::string; class values come back as new values the script owns,
// pointers and references as values it does not. Members, and references a method returns, are
// views into their object: they follow its life. A C++ exception becomes a Lua error; an error
// is raised only once nothing with a destructor is left on the C++ stack.
//
// One non-template wrapper serves every function: it reads the function's descriptor (its
// upvalue), so a declaration instantiates only a small typed thunk.
//
// Declaration machinery (argument and result kinds, call policies, thunks, signatures and
// type descriptors) is in detail/; a module author needs only what is below.
#pragma once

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

}  // namespace nsQV

#include "Core/Script/detail/QvLuaBindDetail.h"

namespace nsQV {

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

  // A data member; a const one is read-only. A member of class type is handed out in place, the
  // same userdata on every read through one userdata of the object.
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

  // A read-only attribute read through a free function (or captureless lambda) of the object,
  // for a field the engine keeps in another form.
  template <class F>
  QvLuaClass& Getter(const char* name, F fn) {
    auto p = +fn;
    m_Module.AddAttribute(m_Rec, name, QvLuaSig<QvLuaFreeMethod<decltype(p)>>(), nullptr, QvLuaTargetOf(p));
    return *this;
  }

 private:
  QvLuaModule& m_Module;
  QvLuaModule::ClassRec& m_Rec;
};

template <class T>
QvLuaClass<T> QvLuaModule::Class(const char* name) {
  return QvLuaClass<T>(*this, NewClass(name, TypeIndex(QvLuaDescOf<T>())));
}
}  // namespace nsQV

#include "Core/Script/detail/QvLuaBindTypes.h"
