/*
 * Turns C++ functions, variables, constants and classes into the tables of a SWIG module for Lua
 * and runs the calls that scripts make through them. The Add functions record each entry as a
 * QvLuaFunction, and the first Open has Finalize build the tables, so declarations have to come
 * before it. In a call, QvLuaInvoke checks the count, converts the arguments into slots, runs the
 * typed thunk and pushes its result; QvLuaDispatch first picks the form that fits. A failure
 * leaves its message on the stack and returns kQvLuaRaise. Tables and records point into one
 * another, so the module must outlive the Lua states that use it.
 */
#include "Core/Script/QvLuaBind.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <numeric>

#include "Core/Base/QvAssert.h"
#include "Core/Script/QvScriptEngine.h"

namespace nsQV {

namespace {
// The slot of results and arguments that have no binding type; never written.
swig_type_info* s_pNoType = nullptr;
}  // namespace

// One record for each C++ type the module mentions. Records are held by unique_ptr, so the address
// of info, which the cast tables keep, does not move when the list of types grows.
struct QvLuaModule::TypeRec {
  const QvLuaTypeDesc* desc;
  struct Cast {
    int from;
    swig_converter_func converter;
  };
  std::vector<Cast> casts;  // the derived types this module knows
  // Stays null for a type that signatures mention but that has no class declared in this module.
  ClassRec* clss = nullptr;
  swig_type_info info{};
  std::vector<swig_cast_info> castTable;
};

// A declared class: first the entries collected by the Add functions, then the null-terminated
// tables Finalize makes of them. clss points into these vectors, so they must not grow afterwards.
struct QvLuaModule::ClassRec {
  std::string name;
  std::string cxxName;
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

namespace {
// "nsQV::Vec3" → "_p_nsQV__Vec3".
std::string Mangle(const char* name) {
  std::string mangled = "_p_";
  for (const char* c = name; *c; ++c) {
    // At the last character c[1] is the closing NUL, so the read stays in bounds. A pair is used
    // up in one step: "A::B::C" gives "_p_A__B__C", and a single colon is copied as it is.
    if (c[0] == ':' && c[1] == ':') {
      mangled += "__";
      ++c;
    } else {
      mangled += *c;
    }
  }
  return mangled;
}
}  // namespace

QvLuaTypeDesc::QvLuaTypeDesc(const char* name, const char* readable, const char* const* bases,
                             void (*addCasts)(QvLuaModule&, int), void (*destroy)(void*),
                             const swig_lua_lifetime* lifetime)
    : name(name), readable(readable), mangled(Mangle(name)), addCasts(addCasts), destroy(destroy), lifetime(lifetime) {
  for (; *bases; ++bases) baseMangled.push_back(Mangle(*bases));
}


namespace {

// nil counts as the null pointer here; a parameter that needs an object turns it down in Convert.
bool IsPointer(int type) { return type == LUA_TUSERDATA || type == LUA_TNIL || type == LUA_TLIGHTUSERDATA; }

// Conversion failures that have their own message, beside -1 and SWIG_DESTROYED.
enum { kEmbeddedNul = -3, kNegativeCount = -4, kNameTableFull = -5 };

// The text of argument i (null when Lua gives none); a text the engine would cut at an embedded
// NUL is refused.
int ConvertText(lua_State* L, int i, const char*& out) {
  size_t length = 0;
  out = lua_tolstring(L, i, &length);
  // For a text of "ab", a NUL and "cd" Lua reports 5 and strlen stops at 2, so it is refused. A
  // null text is no failure here; the callers decide what it means.
  return out && std::strlen(out) != length ? kEmbeddedNul : 0;
}

// A name value stands for itself; any other argument is taken by its text.
int ConvertName(lua_State* L, int i, bool intern, QvSize& slot) {
  swig_lua_ud_node* node = lua_type(L, i) == LUA_TUSERDATA ? SWIG_Lua_GetNode(L, i) : nullptr;
  if (node && node->ptr && node->type && std::strcmp(node->type->name, "_p_nsQV__TName") == 0) {
    // The slot takes the position the name already holds, so passing a name object adds nothing to
    // the name table.
    slot = static_cast<const TName*>(node->ptr)->m_nHashPos;
    return 0;
  }
  const char* text = nullptr;
  if (int rc = ConvertText(L, i, text)) return rc;
  const TName name = intern ? TName(text) : TName::FindInterned(text);
  const bool missed = text && *text && !name.IsValid();
  // A miss has two outcomes. Without interning the call goes on with kQvLuaNotInterned, and the
  // lookup has added no entry; with interning it means the table is full, and the call fails. An
  // empty text is no miss.
  slot = missed && !intern ? kQvLuaNotInterned : name.m_nHashPos;
  return missed && intern ? kNameTableFull : 0;
}

// The kind test of one argument.
bool KindFits(lua_State* L, int i, QvLuaKind kind) {
  switch (kind) {
    case QvLuaKind::Number:
    // A negative number passes this test, so that ArgumentError can report it as a bad count and
    // not as a wrong type.
    case QvLuaKind::Count: return lua_isnumber(L, i);
    case QvLuaKind::Bool: return lua_isboolean(L, i);
    case QvLuaKind::Text: return SWIG_lua_isnilstring(L, i);
    case QvLuaKind::Name:
    case QvLuaKind::FoundName:
    case QvLuaKind::Script:
    case QvLuaKind::Value: return true;
    default: return IsPointer(lua_type(L, i));
  }
}

// Converts argument i; non-zero for every value the kind test refuses too, so that a call that
// goes well needs no separate kind pass.
int Convert(lua_State* L, int i, QvLuaKind kind, swig_type_info* type, QvLuaSlot& out) {
  switch (kind) {
    case QvLuaKind::Number: {
      int isnum = 0;
      out.d = lua_tonumberx(L, i, &isnum);
      return isnum ? 0 : -1;
    }
    case QvLuaKind::Count: {
      int isnum = 0;
      out.d = lua_tonumberx(L, i, &isnum);
      // -1 gives kNegativeCount, and so does NaN, for which the comparison is false. A fraction
      // such as 2.5 passes.
      return !isnum ? -1 : out.d >= 0 ? 0 : kNegativeCount;
    }
    case QvLuaKind::Bool:
      out.b = lua_toboolean(L, i) != 0;
      return lua_isboolean(L, i) ? 0 : -1;
    case QvLuaKind::Text: {
      const char* text = nullptr;
      int rc = ConvertText(L, i, text);
      out.s = text ? text : "";
      // An embedded NUL ranks first; then a text or nil succeeds, nil as an empty text, and
      // anything else is -1. The pointer belongs to Lua and holds while the argument stays on the
      // stack.
      return rc ? rc : text || lua_isnil(L, i) ? 0 : -1;
    }
    case QvLuaKind::VoidPtr: return SWIG_Lua_ConvertPtr(L, i, &out.p, nullptr, 0);
    case QvLuaKind::Ptr: return SWIG_Lua_ConvertPtr(L, i, &out.p, type, 0);
    case QvLuaKind::Ref: {
      int rc = SWIG_Lua_ConvertPtr(L, i, &out.p, type, 0);
      // nil converts to a null pointer with code 0, which Ptr lets through but a reference cannot
      // take.
      return rc == 0 && !out.p ? -1 : rc;
    }
    case QvLuaKind::Name: return ConvertName(L, i, true, out.n);
    case QvLuaKind::FoundName: return ConvertName(L, i, false, out.n);
    case QvLuaKind::Script: return 0;  // taken once every other argument converted
    // The slot carries the stack position of the argument, not its value.
    case QvLuaKind::Value: out.d = i; return 0;
  }
  return -1;
}

// 0 when every argument converted, else the first that did not (1-based) and its code.
int ConvertAll(lua_State* L, const QvLuaFunction& f, QvLuaSlot* args, int& rc) {
  for (int i = 0; i < f.nArgs; ++i)
    if ((rc = Convert(L, i + 1, f.kinds[i], *f.slots[i], args[i])) != 0) return i + 1;
  return 0;
}

// A script value parameter takes the last argument off the stack as a registry reference; only
// once the call is sure to be made, so that no reference is left behind by a failed call.
void TakeScriptRef(lua_State* L, const QvLuaFunction& f, QvLuaSlot* args) {
  if (f.nArgs == 0 || f.kinds[f.nArgs - 1] != QvLuaKind::Script) return;
  // Makes the script argument the top value, which luaL_ref pops, so the stack then holds one
  // value less.
  lua_settop(L, f.nArgs);
  args[f.nArgs - 1].d = luaL_ref(L, LUA_REGISTRYINDEX);
}

int ArityError(lua_State* L, const QvLuaFunction& f, int argc) {
  // The message has a lower and an upper bound; one form takes one fixed count, so both are nArgs.
  lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", f.qualified.c_str(), f.nArgs, f.nArgs, argc);
  return kQvLuaRaise;
}

// A wrong kind anywhere comes before a failed conversion.
int ArgumentError(lua_State* L, const QvLuaFunction& f, int bad, int rc) {
  // If argument 1 is a destroyed object and argument 2 has the wrong kind, the message is about
  // argument 2. Once all kinds fit, rc chooses the text for argument bad.
  for (int i = 1; i <= f.nArgs; ++i) {
    if (KindFits(L, i, f.kinds[i - 1])) continue;
    lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", f.qualified.c_str(), i,
                    f.texts[i - 1].c_str(), SWIG_Lua_typename(L, i));
    return kQvLuaRaise;
  }
  swig_type_info* type = *f.slots[bad - 1];
  if (rc == SWIG_DESTROYED)
    lua_pushfstring(L, "Error in %s (arg %d), object has been destroyed", f.shortName.c_str(), bad);
  else if (rc == kEmbeddedNul)
    lua_pushfstring(L, "Error in %s (arg %d), text with an embedded NUL", f.shortName.c_str(), bad);
  else if (rc == kNegativeCount)
    lua_pushfstring(L, "Error in %s (arg %d), expected a count or index, got %f", f.shortName.c_str(), bad,
                    lua_tonumber(L, bad));
  else if (rc == kNameTableFull)
    lua_pushfstring(L, "Error in %s (arg %d), the name table is full", f.shortName.c_str(), bad);
  else if (f.kinds[bad - 1] == QvLuaKind::VoidPtr)
    lua_pushfstring(L, "Error in %s, expected a %s at argument number %d\n", f.shortName.c_str(), "void*", bad);
  else
    lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", f.shortName.c_str(), bad,
                    type ? type->str : "void*", SWIG_Lua_typename(L, bad));
  return kQvLuaRaise;
}

// The typed call; a C++ exception comes back as its text.
bool CallThunk(const QvLuaFunction& f, QvLuaSlot* args, QvLuaSlot& out, char* what, size_t size) {
  // A C++ exception must not travel through Lua's C frames. Its text is copied to the caller's
  // buffer, so the exception object is gone before the Lua message is built.
  try {
    f.thunk(f, args, out);
    return true;
  } catch (const std::exception& e) {
    std::strncpy(what, e.what(), size - 1);
  } catch (...) {
    std::strncpy(what, "unknown C++ exception", size - 1);
  }
  // strncpy writes no terminator when the text fills its limit: with the 256 bytes of Run, a
  // longer text is cut to 255 characters and closed here.
  what[size - 1] = 0;
  return false;
}

// The userdata of a member of the object at argument 1, kept in that userdata's uservalue table
// under the getter. The getter converted argument 1 first, so a destroyed owner raises as before
// and never reaches its kept values. The result is left on top of the table: a result count
// takes values from the top.
void PushField(lua_State* L, const QvLuaFunction& f, void* ptr) {
  if (lua_type(L, 1) != LUA_TUSERDATA) {
    SWIG_Lua_NewPointerObj(L, ptr, *f.slots[f.nArgs], 0);
    return;
  }
  lua_getuservalue(L, 1);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    // lua_setuservalue pops what it stores, so it gets a copy and the table stays for the lookup
    // below.
    lua_pushvalue(L, -1);
    lua_setuservalue(L, 1);
  }
  // The address of f is the key, so each getter has its own entry and repeated reads of a member
  // give the same userdata. On a miss the nil is popped and the new userdata pushed twice:
  // lua_rawsetp finds the table at -3, takes one copy and leaves the other as the result.
  lua_rawgetp(L, -1, &f);
  if (lua_type(L, -1) != LUA_TUSERDATA) {
    lua_pop(L, 1);
    SWIG_Lua_NewPointerObj(L, ptr, *f.slots[f.nArgs], 0);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, &f);
  }
}

int PushResult(lua_State* L, const QvLuaFunction& f, QvLuaSlot& out) {
  switch (f.result) {
    case QvLuaResult::None: return 0;
    case QvLuaResult::Number: lua_pushnumber(L, out.d); break;
    case QvLuaResult::Bool: lua_pushboolean(L, out.b); break;
    case QvLuaResult::Text:
      if (out.s)
        lua_pushstring(L, out.s);
      else
        lua_pushnil(L);
      break;
    case QvLuaResult::String: {
      // Kept on the heap, so no destructor is pending if making the Lua string raises.
      std::string* text = static_cast<std::string*>(out.p);
      lua_pushlstring(L, text->data(), text->size());
      delete text;
      break;
    }
    case QvLuaResult::VoidPtr: SWIG_Lua_NewPointerObj(L, out.p, nullptr, 0); break;
    case QvLuaResult::Ptr: SWIG_Lua_NewPointerObj(L, out.p, *f.slots[f.nArgs], 0); break;
    // The final 1 gives the object to the userdata, which destroys it when collected; the 0 above
    // leaves it with its C++ owner. The result type sits in the slot after the arguments.
    case QvLuaResult::Owned: SWIG_Lua_NewPointerObj(L, out.p, *f.slots[f.nArgs], 1); break;
    case QvLuaResult::Script: lua_rawgeti(L, LUA_REGISTRYINDEX, static_cast<int>(out.d)); break;
    case QvLuaResult::Object: PushScriptObject(L, static_cast<QvObject*>(out.p)); break;
    // The slot holds a count of values already on the stack: 3 returns three, while 0 and 1 both
    // return the top one.
    case QvLuaResult::Value: return out.d > 1 ? int(out.d) : 1;
    case QvLuaResult::Field: PushField(L, f, out.p); break;
  }
  return 1;
}

bool Fits(lua_State* L, const QvLuaFunction& f) {
  QvLuaSlot args[kQvLuaMaxArgs];
  int rc = 0;
  // A trial whose slots are thrown away. Convert leaves Script arguments alone, so it takes no
  // registry reference; QvLuaInvoke converts again for the chosen form.
  return lua_gettop(L) == f.nArgs && ConvertAll(L, f, args, rc) == 0;
}

}  // namespace

namespace {
// The state of the call running on this thread, null outside a call.
thread_local lua_State* t_pCallingState = nullptr;
}  // namespace

lua_State* QvLuaCallingState() { return t_pCallingState; }

namespace {
// The call itself, once every argument converted.
int Run(lua_State* L, const QvLuaFunction& f, QvLuaSlot* args) {
  QvLuaSlot out{};
  char what[256];
  // Calls can nest when C++ runs a script that calls back into C++, so the outer state is saved
  // and put back. CallThunk catches exceptions, so this happens after a throw too.
  lua_State* outer = t_pCallingState;
  t_pCallingState = L;
  bool called = CallThunk(f, args, out, what, sizeof what);
  t_pCallingState = outer;
  if (!called) {
    lua_pushfstring(L, "Error in %s (C++ exception: %s)", f.qualified.c_str(), what);
    return kQvLuaRaise;
  }
  int n = PushResult(L, f, out);
  // Follows the push because it ties the new result to argument 1, which then stays uncollected as
  // long as the result needs it.
  if (f.inPlace && f.nArgs > 0) SWIG_Lua_TieToOwner(L, 1);
  return n;
}
}  // namespace

int QvLuaInvoke(lua_State* L, const swig_lua_direct* self) {
  const QvLuaFunction& f = static_cast<const QvLuaFunction&>(*self);
  int argc = lua_gettop(L);
  if (argc != f.nArgs) return ArityError(L, f, argc);
  QvLuaSlot args[kQvLuaMaxArgs];
  int rc = 0;
  if (int bad = ConvertAll(L, f, args, rc)) return ArgumentError(L, f, bad, rc);
  TakeScriptRef(L, f, args);
  return Run(L, f, args);
}

// A function of one object argument, the object's record in hand: an attribute getter.
int QvLuaInvokeOn(lua_State* L, const swig_lua_direct* self, swig_lua_ud_node* node) {
  const QvLuaFunction& f = static_cast<const QvLuaFunction&>(*self);
  QvLuaSlot args[1];
  int rc = SWIG_Lua_ConvertNode(node, &args[0].p, *f.slots[0], 0);
  // This path skips Convert, so it repeats the rule for references: a null object is a failed
  // conversion.
  if (rc == 0 && !args[0].p) rc = -1;
  if (rc != 0) return ArgumentError(L, f, 1, rc);
  return Run(L, f, args);
}

int QvLuaDispatch(lua_State* L) {
  const QvLuaFunction* first = static_cast<const QvLuaFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
  // The first form that fits wins, so a form that accepts more, declared early, hides the ones
  // after it.
  for (const QvLuaFunction* f = first; f; f = f->next) {
    if (!Fits(L, *f)) continue;
    int n = QvLuaInvoke(L, f);
    return n < 0 ? lua_error(L) : n;
  }
  lua_pushlstring(L, first->overloadError.data(), first->overloadError.size());
  return lua_error(L);
}

QvLuaModule::QvLuaModule(const char* name, const char* cxxNamespace) : m_sName(name), m_sNamespace(cxxNamespace) {}

QvLuaModule::~QvLuaModule() = default;

int QvLuaModule::TypeIndex(const QvLuaTypeDesc& desc) {
  auto found = m_mTypeIndex.find(&desc);
  if (found != m_mTypeIndex.end()) return found->second;
  int index = static_cast<int>(m_vTypes.size());
  m_vTypes.push_back(std::make_unique<TypeRec>());
  m_vTypes.back()->desc = &desc;
  m_mTypeIndex.emplace(&desc, index);
  // The index is entered before this call, because addCasts may come back to TypeIndex and must
  // find this type there. It gets an index and not a reference, since m_vTypes may grow meanwhile.
  desc.addCasts(*this, index);
  return index;
}

void QvLuaModule::AddCast(int into, int from, swig_converter_func converter) {
  auto& casts = m_vTypes[into]->casts;
  // A derived type that is reported again is ignored, so the cast table gets one entry for it,
  // with the first converter.
  for (const auto& c : casts)
    if (c.from == from) return;
  casts.push_back({from, converter});
}

namespace {

// "(T1,T2)" from the declared texts from `first` on.
std::string Params(const QvLuaFunction& f, size_t first) {
  std::string text = "(";
  for (size_t i = first; i < f.texts.size(); ++i) {
    if (i > first) text += ",";
    text += f.texts[i];
  }
  return text + ")";
}

const char* LastName(const char* qualified) {
  const char* colon = std::strrchr(qualified, ':');
  return colon ? colon + 1 : qualified;
}

}  // namespace

QvLuaFunction& QvLuaModule::Describe(const QvLuaSignature& sig, std::string qualified, std::string shortName,
                                     QvLuaTarget target) {
  // The form chains and Lua keep pointers to f, so this container must not move its elements when
  // it grows.
  QvLuaFunction& f = m_lFunctions.emplace_back();
  f.call = &QvLuaInvoke;
  // The short path takes one object and nothing else, so it is offered just to forms whose single
  // argument is a reference.
  f.call_on = sig.nArgs == 1 && sig.kinds[0] == QvLuaKind::Ref ? &QvLuaInvokeOn : nullptr;
  f.thunk = sig.thunk;
  f.kinds = sig.kinds;
  f.result = sig.result;
  f.inPlace = sig.inPlace;
  f.nArgs = sig.nArgs;
  f.qualified = std::move(qualified);
  f.shortName = std::move(shortName);
  for (int i = 0; i < sig.nArgs; ++i) {
    QvLuaText text = sig.texts[i]();
    f.texts.push_back(std::string(text.base) + text.suffix);
  }
  // The loop goes one step past the arguments: the extra entry is the result type, later
  // slots[nArgs]. -1 marks a position without a binding type.
  for (int i = 0; i <= sig.nArgs; ++i) f.typeIndex.push_back(sig.types[i] ? TypeIndex(sig.types[i]()) : -1);
  QV_ASSERT(target.size <= sizeof f.target);
  // The target is copied as raw bytes, so it has to be a plain value, such as a function pointer,
  // that fits f.target.
  if (target.bytes) std::memcpy(f.target, target.bytes, target.size);
  return f;
}

void QvLuaModule::AddForm(std::vector<Named>& list, const char* name, QvLuaFunction& f) {
  for (Named& n : list) {
    if (n.name != name) continue;
    // New forms go to the end, so the chain keeps the order of declaration in which QvLuaDispatch
    // tries them.
    n.last->next = &f;
    n.last = &f;
    return;
  }
  list.push_back({name, &f, &f});
}

void QvLuaModule::AddFunction(const char* name, const char* cxxName, const QvLuaSignature* sig, QvLuaTarget target) {
  QvLuaFunction& f = Describe(*sig, m_sNamespace + (cxxName ? cxxName : name), name, target);
  f.signature = f.qualified + Params(f, 0);
  AddForm(m_vFunctions, name, f);
}

void QvLuaModule::AddVariable(const char* name, const char* cxxName, const QvLuaSignature* get,
                              const QvLuaSignature* set, QvLuaTarget target) {
  std::string qualified = m_sNamespace + (cxxName ? cxxName : name);
  QvLuaFunction* setter = set ? &Describe(*set, qualified, std::string(name) + "_set", target) : nullptr;
  m_vVariables.push_back({name, &Describe(*get, qualified, std::string(name) + "_get", target), setter});
}

void QvLuaModule::AddConstant(const char* name, int type, long lvalue, double dvalue) {
  // The constant table keeps a bare pointer to the name, so m_lNames has to leave its strings in
  // place as it grows.
  m_vConstants.push_back({type, m_lNames.emplace_back(name).c_str(), lvalue, dvalue, nullptr, nullptr});
}

QvLuaModule::ClassRec& QvLuaModule::NewClass(const char* name, int typeIndex) {
  m_vClasses.push_back(std::make_unique<ClassRec>());
  ClassRec& c = *m_vClasses.back();
  c.name = name;
  c.cxxName = m_vTypes[typeIndex]->desc->name;
  c.typeIndex = typeIndex;
  m_vTypes[typeIndex]->clss = &c;
  return c;
}

void QvLuaModule::AddCtor(ClassRec& c, const QvLuaSignature* sig) {
  // For the class nsQV::QvStringA this gives "nsQV::QvStringA::QvStringA".
  std::string qualified = c.cxxName + "::" + LastName(c.cxxName.c_str());
  QvLuaFunction& f = Describe(*sig, qualified, "new_" + c.name, {nullptr, 0});
  f.signature = qualified + Params(f, 0);
  // All constructors share the class name, so ctors has at most one entry with all forms in its
  // chain; Finalize relies on this when it takes front().
  AddForm(c.ctors, c.name.c_str(), f);
}

void QvLuaModule::AddMethod(ClassRec& c, const char* name, const char* cxxName, const QvLuaSignature* sig,
                            QvLuaTarget target, bool isConst) {
  QvLuaFunction& f = Describe(*sig, c.cxxName + "::" + (cxxName ? cxxName : name), c.name + "_" + name, target);
  // Params starts at 1 because the object is the first declared text and does not belong in a C++
  // prototype.
  f.signature = f.qualified + Params(f, 1) + (isConst ? " const" : "");
  AddForm(c.methods, name, f);
}

void QvLuaModule::AddAttribute(ClassRec& c, const char* name, const QvLuaSignature* get, const QvLuaSignature* set,
                               QvLuaTarget target) {
  std::string qualified = c.cxxName + "::" + name, shortName = c.name + "_" + name;
  QvLuaFunction* setter = set ? &Describe(*set, qualified, shortName + "_set", target) : nullptr;
  c.attributes.push_back({name, &Describe(*get, qualified, shortName + "_get", target), setter});
}

namespace {

// The upvalue of an in-place callable function is its swig_lua_direct.
const void* Direct(const QvLuaFunction* f) { return static_cast<const swig_lua_direct*>(f); }

// The function a published name stands for: the wrapper itself, or the dispatcher of its forms.
swig_lua_method MethodEntry(const char* name, QvLuaFunction& first) {
  // The two callees cast their upvalue back to different types: SWIG_Lua_direct_call gets the
  // swig_lua_direct base, QvLuaDispatch the QvLuaFunction itself. Mixing them up would misread the
  // pointer.
  if (!first.next) return {name, &SWIG_Lua_direct_call, Direct(&first)};
  first.overloadError = "Wrong arguments for overloaded function '" + first.shortName +
                        "'\n  Possible C/C++ prototypes are:\n";
  for (const QvLuaFunction* f = &first; f; f = f->next) first.overloadError += "    " + f->signature + "\n";
  return {name, &QvLuaDispatch, &first};
}

}  // namespace

void QvLuaModule::Finalize() {
  size_t n = m_vTypes.size();
  // SWIG searches types by mangled name, so they must be sorted. order[k] is the old index at
  // place k, and remap is its inverse: types recorded as C, A, B give order {1, 2, 0} and remap
  // {2, 0, 1}.
  std::vector<int> order(n), remap(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return m_vTypes[a]->desc->mangled < m_vTypes[b]->desc->mangled; });
  for (size_t k = 0; k < n; ++k) remap[order[k]] = static_cast<int>(k);

  m_vSwigTypes.resize(n);
  m_vInitial.resize(n);
  m_vCastInitial.resize(n);
  for (auto& t : m_vTypes)
    t->info = {t->desc->mangled.c_str(), t->desc->readable, nullptr, nullptr, t->clss ? &t->clss->clss : nullptr, 0};
  for (size_t k = 0; k < n; ++k) {
    TypeRec& t = *m_vTypes[order[k]];
    // A cast list starts with the type itself, goes on with the derived types and ends in an entry
    // of nulls. data() is taken after the last push_back, because growth would move the entries.
    t.castTable.push_back({&t.info, nullptr, nullptr, nullptr});
    for (const auto& c : t.casts) t.castTable.push_back({&m_vTypes[c.from]->info, c.converter, nullptr, nullptr});
    t.castTable.push_back({nullptr, nullptr, nullptr, nullptr});
    m_vInitial[k] = m_vSwigTypes[k] = &t.info;
    m_vCastInitial[k] = t.castTable.data();
  }

  for (QvLuaFunction& f : m_lFunctions) {
    f.slots.clear();
    // A slot points at the array entry, not at the type, because loading may replace the entry
    // with another module's record of the same type. m_vSwigTypes must therefore keep its size
    // from here on.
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
    // As long as baseNames, its closing null included, and null throughout until the bases are
    // looked up by name.
    c.bases.assign(c.baseNames.size(), nullptr);

    swig_lua_class& clss = c.clss;
    clss.name = c.name.c_str();
    clss.type = &m_vSwigTypes[remap[c.typeIndex]];
    // A class without constructors keeps the null constructor of its zeroed record.
    if (!c.ctors.empty()) {
      swig_lua_method ctor = MethodEntry(clss.name, *c.ctors.front().first);
      clss.constructor = ctor.func;
      clss.constructor_data = ctor.data;
    }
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

  // SWIG links its modules in a ring, so a lone module points to itself. This address also ties
  // the tables to this QvLuaModule object, which must not be moved or copied afterwards.
  m_Types = {m_vSwigTypes.data(), n, &m_Types, m_vInitial.data(), m_vCastInitial.data(), nullptr};
  m_Module = {m_sName.c_str(), &m_Types, m_vMethodTable.data(), m_vVarTable.data(), m_vConstants.data()};
  m_bFinal = true;
}

int QvLuaModule::Open(lua_State* L) {
  // The tables are built once and shared by later calls. A second Finalize would append every
  // entry again behind the terminators.
  if (!m_bFinal) Finalize();
  return SWIG_Lua_load_module(L, &m_Module);
}

}  // namespace nsQV
