/*
 * Collects what a script module publishes and turns it into the static tables that SWIG's Lua
 * runtime loads. Registration appends types, functions, classes, variables and constants to the
 * module's records; the first Open runs Finalize, which links those records by address and then
 * loads them. Everything must therefore be registered before that first Open, because the tables
 * are built once. At call time the dispatcher picks among the forms of an overloaded name, and the
 * error helpers push a message and return kQvLuaRaise for their caller to raise.
 */
#include "Core/QvLuaBind.h"

#include <algorithm>
#include <numeric>

namespace nsQV {

namespace {
// The slot of results and arguments that have no binding type; never written.
swig_type_info* s_pNoType = nullptr;
}  // namespace

// Held through a unique_ptr, so the addresses of info and of its cast entries stay valid while the
// type list grows.
struct QvLuaModule::TypeRec {
  const QvLuaTypeDesc* desc;
  struct Cast {
    // An index in registration order, not the sorted position Finalize computes.
    int from;
    swig_converter_func converter;
  };
  std::vector<Cast> casts;  // the derived types this module knows
  ClassRec* clss = nullptr;
  swig_type_info info{};
  std::vector<swig_cast_info> castTable;
};

// The strings and vectors here back the raw pointers in clss, so none of them may change once
// Finalize has taken their data.
struct QvLuaModule::ClassRec {
  std::string name;
  int typeIndex;
  std::vector<Named> methods;
  std::vector<Named> ctors;
  std::vector<Var> attributes;
  swig_lua_class clss{};
  std::vector<swig_lua_method> methodTable;
  std::vector<swig_lua_attribute> attrTable;
  std::vector<const char*> baseNames;
  std::vector<swig_lua_class*> bases;
};

// Builds the key types are sorted and looked up by: "nsQV::QvObject" becomes "_p_nsQV__QvObject".
// A single colon is copied as it is.
std::string QvLuaMangle(const char* name) {
  std::string mangled = "_p_";
  for (const char* c = name; *c; ++c) {
    if (c[0] == ':' && c[1] == ':') {
      mangled += "__";
      ++c;
    } else {
      mangled += *c;
    }
  }
  return mangled;
}


int QvLuaDispatch(lua_State* L) {
  const QvLuaFunction* first = static_cast<const QvLuaFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
  // Forms are tried in the order they were registered and the first that fits wins, so a looser
  // form registered earlier hides a stricter one.
  for (const QvLuaFunction* f = first; f; f = f->next) {
    if (!f->fits(L, *f)) continue;
    int n = f->call(L, f);
    // A negative count means the wrapper left its message on top of the stack. lua_error does not
    // return, and no local here has a destructor it could skip.
    return n < 0 ? lua_error(L) : n;
  }
  lua_pushlstring(L, first->overloadError.data(), first->overloadError.size());
  return lua_error(L);
}

int QvLuaArityError(lua_State* L, const QvLuaFunction& f, int argc) {
  // One form takes a fixed number of arguments, so both ends of the range are equal, as in
  // "expected 2..2 args, got 3".
  lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", f.qualified.c_str(), f.nArgs, f.nArgs, argc);
  return kQvLuaRaise;
}

int QvLuaKindError(lua_State* L, const QvLuaFunction& f, int arg) {
  // Argument numbers count from 1 as in Lua, while texts counts from 0.
  lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", f.qualified.c_str(), arg,
                  f.texts[arg - 1].c_str(), SWIG_Lua_typename(L, arg));
  return kQvLuaRaise;
}

int QvLuaConvertError(lua_State* L, const QvLuaFunction& f, int arg, swig_type_info* type, int rc) {
  // The destroyed case comes first because the value may have the right type, and a type message
  // would then mislead. The null check must precede the last branch, which reads type->str.
  if (rc == SWIG_DESTROYED)
    lua_pushfstring(L, "Error in %s (arg %d), object has been destroyed", f.shortName.c_str(), arg);
  else if (!type)
    lua_pushfstring(L, "Error in %s, expected a %s at argument number %d\n", f.shortName.c_str(), "void*", arg);
  else
    lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", f.shortName.c_str(), arg, type->str,
                    SWIG_Lua_typename(L, arg));
  return kQvLuaRaise;
}

int QvLuaExceptionError(lua_State* L, const QvLuaFunction& f, const char* what) {
  lua_pushfstring(L, "Error in %s (C++ exception: %s)", f.qualified.c_str(), what);
  return kQvLuaRaise;
}

QvLuaModule::QvLuaModule(const char* name, const char* cxxNamespace) : m_sName(name), m_sNamespace(cxxNamespace) {}

// Defined here, where TypeRec and ClassRec are complete, as their unique_ptrs require. The module
// must outlive the Lua state, whose closures point at its functions.
QvLuaModule::~QvLuaModule() = default;

int QvLuaModule::TypeIndex(const QvLuaTypeDesc& desc) {
  auto found = m_mTypeIndex.find(&desc);
  if (found != m_mTypeIndex.end()) return found->second;
  int index = static_cast<int>(m_vTypes.size());
  m_vTypes.push_back(std::make_unique<TypeRec>());
  m_vTypes.back()->desc = &desc;
  // The index is entered before addCasts runs, so a request for the same type from inside it finds
  // this entry instead of adding another.
  m_mTypeIndex.emplace(&desc, index);
  desc.addCasts(*this, index);
  return index;
}

void QvLuaModule::AddCast(int into, int from, swig_converter_func converter) {
  auto& casts = m_vTypes[into]->casts;
  // A repeated pair is ignored and the first converter stays.
  for (const auto& c : casts)
    if (c.from == from) return;
  casts.push_back({from, converter});
}

QvLuaFunction& QvLuaModule::NewFunction(std::string qualified, std::string shortName, int nArgs, QvLuaCallFn call,
                                        QvLuaFits fits) {
  QvLuaFunction& f = m_lFunctions.emplace_back();
  f.call = call;
  f.qualified = std::move(qualified);
  f.shortName = std::move(shortName);
  f.nArgs = nArgs;
  f.fits = fits;
  return f;
}

std::string QvLuaModule::Qualify(const char* name, const char* cxxName) const {
  return m_sNamespace + (cxxName ? cxxName : name);
}

// Joins the argument texts from first onward and leaves the parenthesis open: texts "A *", "int",
// "float" with first 1 give "(int,float".
std::string QvLuaModule::Params(const QvLuaFunction& f, size_t first) {
  std::string text = "(";
  for (size_t i = first; i < f.texts.size(); ++i) {
    if (i > first) text += ",";
    text += f.texts[i];
  }
  return text;
}

void QvLuaModule::AddForm(std::vector<Named>& list, const char* name, QvLuaFunction& f) {
  for (Named& n : list) {
    if (n.name != name) continue;
    // A known name extends its chain at the tail, which keeps registration order for the
    // dispatcher.
    n.last->next = &f;
    n.last = &f;
    return;
  }
  list.push_back({name, &f, &f});
}

void QvLuaModule::AddVariable(const char* name, QvLuaFunction& get, QvLuaFunction* set) {
  m_vVariables.push_back({name, &get, set});
}

void QvLuaModule::AddConstant(const char* name, int type, long lvalue, double dvalue) {
  // The table keeps only a char pointer, so the name is copied into m_lNames, whose elements must
  // not move.
  m_vConstants.push_back({type, m_lNames.emplace_back(name).c_str(), lvalue, dvalue, nullptr, nullptr});
}

QvLuaModule::ClassRec& QvLuaModule::NewClass(const char* name, int typeIndex) {
  m_vClasses.push_back(std::make_unique<ClassRec>());
  ClassRec& c = *m_vClasses.back();
  c.name = name;
  c.typeIndex = typeIndex;
  // Lets Finalize attach the class to its type's info; a type without a class gets null there.
  m_vTypes[typeIndex]->clss = &c;
  return c;
}

void QvLuaModule::AddMethod(ClassRec& c, const char* name, QvLuaFunction& f) { AddForm(c.methods, name, f); }

// Constructors are filed under the class name, so they all form one chain and the list has at most
// one entry.
void QvLuaModule::AddCtor(ClassRec& c, QvLuaFunction& f) { AddForm(c.ctors, c.name.c_str(), f); }

void QvLuaModule::AddAttribute(ClassRec& c, const char* name, QvLuaFunction& get, QvLuaFunction* set) {
  c.attributes.push_back({name, &get, set});
}

const char* QvLuaModule::ClassName(const ClassRec& c) const { return c.name.c_str(); }

namespace {

// The function a published name stands for: the wrapper itself, or the dispatcher of its forms.
// The upvalue of an in-place callable function is its swig_lua_direct.
const void* Direct(const QvLuaFunction* f) { return static_cast<const swig_lua_direct*>(f); }

swig_lua_method MethodEntry(const char* name, QvLuaFunction& first) {
  // The two callbacks read their data differently: the direct call takes the swig_lua_direct base,
  // the dispatcher the QvLuaFunction itself. The chain must be complete here, since its length
  // decides which is used.
  if (!first.next) return {name, &SWIG_Lua_direct_call, Direct(&first)};
  first.overloadError = "Wrong arguments for overloaded function '" + first.shortName +
                        "'\n  Possible C/C++ prototypes are:\n";
  for (const QvLuaFunction* f = &first; f; f = f->next) first.overloadError += "    " + f->signature + "\n";
  return {name, &QvLuaDispatch, &first};
}

}  // namespace

void QvLuaModule::Finalize() {
  size_t n = m_vTypes.size();
  std::vector<int> order(n), remap(n);
  std::iota(order.begin(), order.end(), 0);
  // SWIG finds types by binary search on the mangled name, so the table must be sorted. remap
  // inverts the order: with order {2,0,1}, type 2 moves to slot 0, type 0 to 1 and type 1 to 2.
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return m_vTypes[a]->desc->mangled < m_vTypes[b]->desc->mangled; });
  for (size_t k = 0; k < n; ++k) remap[order[k]] = static_cast<int>(k);

  // Sized once before use, because functions and classes keep addresses of elements in
  // m_vSwigTypes.
  m_vSwigTypes.resize(n);
  m_vInitial.resize(n);
  m_vCastInitial.resize(n);
  for (auto& t : m_vTypes)
    t->info = {t->desc->mangled.c_str(), t->desc->readable, nullptr, nullptr, t->clss ? &t->clss->clss : nullptr, 0};
  for (size_t k = 0; k < n; ++k) {
    TypeRec& t = *m_vTypes[order[k]];
    // The first cast is the type to itself with no converter, and an entry with a null type ends
    // the list.
    t.castTable.push_back({&t.info, nullptr, nullptr, nullptr});
    for (const auto& c : t.casts) t.castTable.push_back({&m_vTypes[c.from]->info, c.converter, nullptr, nullptr});
    t.castTable.push_back({nullptr, nullptr, nullptr, nullptr});
    m_vInitial[k] = m_vSwigTypes[k] = &t.info;
    m_vCastInitial[k] = t.castTable.data();
  }

  for (QvLuaFunction& f : m_lFunctions) {
    f.slots.clear();
    // Functions hold the address of the slot, not the type, because loading may replace the slot's
    // content with an equal type from another module.
    for (int index : f.typeIndex) f.slots.push_back(index < 0 ? &s_pNoType : &m_vSwigTypes[remap[index]]);
  }

  for (auto& rec : m_vClasses) {
    ClassRec& c = *rec;
    const QvLuaTypeDesc& desc = *m_vTypes[c.typeIndex]->desc;
    for (Named& m : c.methods) c.methodTable.push_back(MethodEntry(m.name.c_str(), *m.first));
    c.methodTable.push_back({nullptr, nullptr, nullptr});
    for (Var& a : c.attributes)
      c.attrTable.push_back(
          {a.name.c_str(), &SWIG_Lua_direct_call, a.set ? &SWIG_Lua_direct_call : nullptr, Direct(a.get), Direct(a.set)});
    c.attrTable.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    for (const std::string& base : desc.baseMangled) c.baseNames.push_back(base.c_str());
    c.baseNames.push_back(nullptr);
    // One null per base name, terminator included; the runtime fills them in as it resolves the
    // names.
    c.bases.assign(c.baseNames.size(), nullptr);

    swig_lua_class& clss = c.clss;
    clss.name = c.name.c_str();
    clss.type = &m_vSwigTypes[remap[c.typeIndex]];
    if (!c.ctors.empty()) {
      swig_lua_method ctor = MethodEntry(clss.name, *c.ctors.front().first);
      clss.constructor = ctor.func;
      clss.constructor_data = ctor.data;
    }
    // The data pointers below are taken only after the tables have their terminators, since a
    // later push_back could move them.
    clss.destructor = desc.destroy;
    clss.methods = c.methodTable.data();
    clss.attributes = c.attrTable.data();
    clss.bases = c.bases.data();
    clss.base_names = c.baseNames.data();
    clss.lifetime = desc.lifetime;
  }

  for (Named& f : m_vFunctions) m_vMethodTable.push_back(MethodEntry(f.name.c_str(), *f.first));
  m_vMethodTable.push_back({nullptr, nullptr, nullptr});
  for (Var& v : m_vVariables)
    m_vVarTable.push_back(
        {v.name.c_str(), &SWIG_Lua_direct_call, v.set ? &SWIG_Lua_direct_call : nullptr, Direct(v.get), Direct(v.set)});
  m_vVarTable.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
  m_vConstants.push_back({0, nullptr, 0, 0, nullptr, nullptr});

  // The type module starts as a ring of one, linked to itself. As it stores its own address, the
  // QvLuaModule must not be moved or copied from here on.
  m_Types = {m_vSwigTypes.data(), n, &m_Types, m_vInitial.data(), m_vCastInitial.data(), nullptr};
  m_Module = {m_sName.c_str(), &m_Types, m_vMethodTable.data(), m_vVarTable.data(), m_vConstants.data()};
  m_bFinal = true;
}

int QvLuaModule::Open(lua_State* L) {
  // A second Finalize would append to tables that are already terminated, so later calls, for
  // another state too, reuse the first result.
  if (!m_bFinal) Finalize();
  return SWIG_Lua_load_module(L, &m_Module);
}

}  // namespace nsQV
