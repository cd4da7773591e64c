#include "Core/Script/QvLuaRuntime.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core/Base/QvAssert.h"

namespace nsQV {

swig_lua_ud_node* g_swig_lua_ud_list = nullptr;
const char* g_cur_var = nullptr;

namespace {

const char kModuleKey[] = "swig_runtime_data_type_pointer4";
const char kClassRegistry[] = "SWIG";
const char kNoTypeInfoMT[] = "_no_typeinfo_MT";

size_t s_nRecords = 0;  // handed out of the blocks, pooled or in use
// Records come in blocks: the pool, which is kept, then does not sit between the freed objects
// of a scene and keep their pages from going back to the system.
constexpr size_t kRecordsPerBlock = 1024;
std::vector<swig_lua_ud_node*> s_recordBlocks;
size_t s_nBlockUsed = kRecordsPerBlock;  // records handed out of the newest block
SWIG_Lua_field_get s_pfnFieldGet = nullptr;
SWIG_Lua_field_set s_pfnFieldSet = nullptr;

// Raises exactly `text`, without the position prefix luaL_error would add.
int Raise(lua_State* L, const char* text) {
  lua_pushstring(L, text);
  return lua_error(L);
}

void PushFunction(lua_State* L, lua_CFunction fn, const void* data) {
  if (data) {
    lua_pushlightuserdata(L, const_cast<void*>(data));
    lua_pushcclosure(L, fn, 1);
  } else {
    lua_pushcfunction(L, fn);
  }
}

// t[name] = the value on top, for the table below it; raw, so a module table's own
// __newindex never sees the runtime's entries.
void RawSetField(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, -3);
}

void SetFunction(lua_State* L, const char* name, lua_CFunction fn, const void* data = nullptr) {
  PushFunction(L, fn, data);
  RawSetField(L, name);
}

void SetNewTable(lua_State* L, const char* name) {
  lua_newtable(L);
  RawSetField(L, name);
}

swig_lua_ud_node* TakeNode() {
  swig_lua_ud_node* node = g_swig_lua_ud_list;
  if (node) {
    g_swig_lua_ud_list = node->next;
    return node;
  }
  if (s_nBlockUsed == kRecordsPerBlock) {
    auto* block = static_cast<swig_lua_ud_node*>(std::malloc(kRecordsPerBlock * sizeof(swig_lua_ud_node)));
    QV_ASSERT(block);
    s_recordBlocks.push_back(block);
    s_nBlockUsed = 0;
  }
  ++s_nRecords;
  return &s_recordBlocks.back()[s_nBlockUsed++];
}

void ReturnNode(swig_lua_ud_node* node) {
  node->next = g_swig_lua_ud_list;
  g_swig_lua_ud_list = node;
}

swig_lua_class* ClassOf(const swig_type_info* type) {
  return type ? static_cast<swig_lua_class*>(type->clientdata) : nullptr;
}

// Calls a class accessor with the userdata (and value) above the function on the stack, the key
// being read or written at index 2. The previous key comes back also when the accessor raises.
int CallAccessor(lua_State* L, int nargs, int nresults) {
  const char* previous = g_cur_var;
  g_cur_var = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  int rc = lua_pcall(L, nargs, nresults, 0);
  g_cur_var = previous;
  if (rc != LUA_OK) return lua_error(L);
  return nresults;
}

// The upvalues of a class's __index and __newindex: its ".get" / ".set", ".fn" and the metatable;
// __index also carries the members table (see PushMembers).
enum { UV_ACCESSORS = 1, UV_FN, UV_METATABLE, UV_MEMBERS };

// Beside ".get" and ".fn", every class's __index keeps one table of both, so that a read costs a
// single lookup: a method's function, an in-place getter's swig_lua_direct as a light userdata,
// or false for any other getter. ".get" wins over ".fn" here as it does in the tables themselves.
// Pushes the members table of the metatable at `metatable`, or nil when its __index is not ours.
void PushMembers(lua_State* L, int metatable) {
  lua_pushliteral(L, "__index");
  lua_rawget(L, metatable);
  if (lua_tocfunction(L, -1) == SWIG_Lua_class_get) {
    lua_getupvalue(L, -1, UV_MEMBERS);
  } else {
    lua_pushnil(L);
  }
  lua_remove(L, -2);
}

// members[name] = the value on top, for the metatable at `metatable`; a method never hides a
// getter. Pops the value.
void SetMember(lua_State* L, int metatable, const char* name, bool isMethod) {
  metatable = lua_absindex(L, metatable);
  PushMembers(L, metatable);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 2);
    return;
  }
  lua_getfield(L, -1, name);
  const bool keep = isMethod && !lua_isnil(L, -1) && !lua_isfunction(L, -1);
  lua_pop(L, 1);
  if (keep) {
    lua_pop(L, 2);
    return;
  }
  lua_insert(L, -2);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

// Pushes the metatable's sub-table `name` (".get", ".set", ".fn"), raising when it is missing.
// The metamethods of a class carry their own class's tables and need this only when called
// for another one.
void PushClassTable(lua_State* L, int metatable, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, metatable);
  if (!lua_istable(L, -1)) Raise(L, "lua_istable(L,-1)");
}

void AddMetatable(lua_State* L, swig_type_info* type) {
  if (swig_lua_class* clss = ClassOf(type)) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, clss);
    if (lua_istable(L, -1)) {
      lua_setmetatable(L, -2);
      return;
    }
    lua_pop(L, 1);
    SWIG_Lua_get_class_metatable(L, clss->name);
    if (lua_istable(L, -1)) {
      lua_setmetatable(L, -2);
      return;
    }
    lua_pop(L, 1);
  }
  // A record without a metatable would never go back to the pool.
  lua_getfield(L, LUA_REGISTRYINDEX, kNoTypeInfoMT);
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

// Finds the index of `name` in a module's sorted initial types, or -1.
int FindInModule(const swig_module_info* module, const char* name) {
  size_t lo = 0, hi = module->size;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int cmp = std::strcmp(name, module->type_initial[mid]->name);
    if (cmp == 0) return static_cast<int>(mid);
    if (cmp < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return -1;
}

void LinkCastFront(swig_type_info* type, swig_cast_info* cast) {
  cast->prev = nullptr;
  cast->next = type->cast;
  if (type->cast) type->cast->prev = cast;
  type->cast = cast;
}

void UnlinkCast(swig_type_info* type, swig_cast_info* cast) {
  if (cast->prev) cast->prev->next = cast->next;
  if (cast->next) cast->next->prev = cast->prev;
  if (type->cast == cast) type->cast = cast->next;
}

swig_cast_info* FindCast(swig_type_info* type, const swig_type_info* from) {
  for (swig_cast_info* c = type->cast; c; c = c->next)
    if (c->type == from) return c;
  return nullptr;
}

// Step 2 of loading: one descriptor per mangled name across the ring, merged cast lists.
void InitModuleTypes(lua_State* L, swig_module_info* module) {
  lua_getfield(L, LUA_REGISTRYINDEX, kModuleKey);
  swig_module_info* first = static_cast<swig_module_info*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (!first) {
    module->next = module;
    lua_pushlightuserdata(L, module);
    lua_setfield(L, LUA_REGISTRYINDEX, kModuleKey);
  } else if (first != module) {
    bool inRing = false;
    for (swig_module_info* m = first->next; m != first; m = m->next) inRing |= (m == module);
    if (!inRing) {
      module->next = first->next;
      first->next = module;
    }
  }

  for (size_t i = 0; i < module->size; ++i) {
    swig_type_info* own = module->type_initial[i];
    swig_type_info* shared = nullptr;
    if (module->next != module) {
      for (swig_module_info* m = module->next; m != module && !shared; m = m->next) {
        int at = FindInModule(m, own->name);
        if (at >= 0 && m->types[at]) shared = m->types[at];
      }
    }
    if (shared) {
      if (own->clientdata) shared->clientdata = own->clientdata;
    } else {
      // This module owns the descriptor in this state: start its cast list afresh.
      shared = own;
      shared->cast = nullptr;
    }
    module->types[i] = shared;
  }

  for (size_t i = 0; i < module->size; ++i) {
    swig_type_info* type = module->types[i];
    for (swig_cast_info* c = module->cast_initial[i]; c->type; ++c) {
      int at = FindInModule(module, c->type->name);
      swig_type_info* from = at >= 0 ? module->types[at] : c->type;
      if (swig_cast_info* listed = FindCast(type, from)) {
        UnlinkCast(type, listed);
        LinkCastFront(type, listed);
      } else {
        c->type = from;
        LinkCastFront(type, c);
      }
    }
  }

  for (size_t i = 0; i < module->size; ++i)
    if (module->types[i]->clientdata) SWIG_TypeClientData(module->types[i], module->types[i]->clientdata);
}

void ResolveBases(swig_module_info* module, swig_lua_class* clss) {
  if (!clss->bases || !clss->base_names) return;
  int n = 0;
  for (const char** name = clss->base_names; *name; ++name) {
    swig_type_info* info = SWIG_MangledTypeQueryModule(module, module, *name);
    if (info && info->clientdata) clss->bases[n++] = static_cast<swig_lua_class*>(info->clientdata);
  }
  clss->bases[n] = nullptr;
}

void SetClassMetamethod(lua_State* L, const char* name, lua_CFunction fn, const char* accessors, bool members) {
  lua_getfield(L, -1, accessors);
  lua_getfield(L, -2, ".fn");
  lua_pushvalue(L, -3);
  if (members) lua_newtable(L);
  lua_pushcclosure(L, fn, members ? 4 : 3);
  RawSetField(L, name);
}

// Calls the accessor on top of the stack in place when it allows it, with the stack cut down to
// the userdata and `value` (0: none). Returns -1 when it does not.
int CallInPlace(lua_State* L, int value) {
  if (lua_tocfunction(L, -1) != SWIG_Lua_direct_call) return -1;
  lua_getupvalue(L, -1, 1);
  const swig_lua_direct* direct = static_cast<const swig_lua_direct*>(lua_touserdata(L, -1));
  if (value) {
    lua_pushvalue(L, value);
    lua_replace(L, 2);
  }
  lua_settop(L, value ? 2 : 1);
  int n = direct->call(L, direct);
  return n < 0 ? lua_error(L) : n;
}

// Step 7 for one class, with the module table on top of the stack.
void RegisterClass(lua_State* L, swig_lua_class* clss) {
  if (clss->constructor) SetFunction(L, clss->name, clss->constructor, clss->constructor_data);

  SWIG_Lua_get_class_registry(L);
  lua_newtable(L);
  lua_pushstring(L, clss->name);
  lua_setfield(L, -2, ".type");
  SetNewTable(L, ".get");
  SetNewTable(L, ".set");
  SetNewTable(L, ".fn");
  SetClassMetamethod(L, "__index", SWIG_Lua_class_get, ".get", true);
  SetClassMetamethod(L, "__newindex", SWIG_Lua_class_set, ".set", false);
  SetFunction(L, "__gc", SWIG_Lua_class_destruct);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, clss->name);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, clss);
  SWIG_Lua_add_class_details(L, clss);
  lua_pop(L, 2);
}

void AddClassVariable(lua_State* L, const char* name, lua_CFunction getFn, lua_CFunction setFn,
                      const void* getData, const void* setData) {
  QV_ASSERT(lua_istable(L, -1));
  lua_getfield(L, -1, ".get");
  QV_ASSERT(lua_istable(L, -1));
  SetFunction(L, name, getFn, getData);
  lua_pop(L, 1);
  if (getFn == SWIG_Lua_direct_call && getData)
    lua_pushlightuserdata(L, const_cast<void*>(getData));
  else
    lua_pushboolean(L, 0);
  SetMember(L, -2, name, false);
  if (setFn) {
    lua_getfield(L, -1, ".set");
    QV_ASSERT(lua_istable(L, -1));
    SetFunction(L, name, setFn, setData);
    lua_pop(L, 1);
  }
}

void PushConstant(lua_State* L, const swig_lua_const_info& c) {
  switch (c.type) {
    case SWIG_LUA_INT: lua_pushnumber(L, static_cast<lua_Number>(c.lvalue)); break;
    case SWIG_LUA_FLOAT: lua_pushnumber(L, c.dvalue); break;
    case SWIG_LUA_STRING: lua_pushstring(L, static_cast<const char*>(c.pvalue)); break;
    case SWIG_LUA_CHAR: {
      char ch = static_cast<char>(c.lvalue);
      lua_pushlstring(L, &ch, 1);
      break;
    }
    default: SWIG_Lua_NewPointerObj(L, const_cast<void*>(c.pvalue), c.ptype ? *c.ptype : nullptr, 0); break;
  }
}

}  // namespace

int SWIG_Lua_load_module(lua_State* L, swig_lua_module* module) {
  lua_pushglobaltable(L);
  InitModuleTypes(L, module->types);

  lua_pushcfunction(L, SWIG_Lua_type);
  lua_setglobal(L, "swig_type");
  lua_pushcfunction(L, SWIG_Lua_equal);
  lua_setglobal(L, "swig_equals");

  lua_newtable(L);
  lua_newtable(L);
  SetFunction(L, "__index", SWIG_Lua_module_get);
  SetFunction(L, "__newindex", SWIG_Lua_module_set);
  SetNewTable(L, ".get");
  SetNewTable(L, ".set");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_setglobal(L, module->name);

  for (swig_lua_method* fn = module->functions; fn && fn->name; ++fn) {
    SetFunction(L, fn->name, fn->func, fn->data);
  }

  lua_getmetatable(L, -1);
  lua_getfield(L, -1, ".get");
  lua_getfield(L, -2, ".set");
  for (swig_lua_var_info* var = module->variables; var && var->name; ++var) {
    PushFunction(L, var->get, var->getdata);
    lua_setfield(L, -3, var->name);
    if (var->set)
      PushFunction(L, var->set, var->setdata);
    else
      lua_pushcfunction(L, SWIG_Lua_set_immutable);
    lua_setfield(L, -2, var->name);
  }
  lua_pop(L, 3);

  swig_module_info* types = module->types;
  for (size_t i = 0; i < types->size; ++i)
    if (swig_lua_class* clss = ClassOf(types->types[i])) ResolveBases(types, clss);
  for (size_t i = 0; i < types->size; ++i)
    if (swig_lua_class* clss = ClassOf(types->types[i])) RegisterClass(L, clss);

  for (swig_lua_const_info* c = module->constants; c && c->type; ++c) {
    PushConstant(L, *c);
    RawSetField(L, c->name);
  }

  lua_getfield(L, LUA_REGISTRYINDEX, kNoTypeInfoMT);
  bool exists = lua_istable(L, -1);
  lua_pop(L, 1);
  if (!exists) {
    lua_newtable(L);
    SetFunction(L, "__gc", SWIG_Lua_class_destruct);
    lua_setfield(L, LUA_REGISTRYINDEX, kNoTypeInfoMT);
  }
  return 1;
}

void SWIG_Lua_NewPointerObj(lua_State* L, void* ptr, swig_type_info* type, int own) {
  if (!ptr) {
    lua_pushnil(L);
    return;
  }
  void* ud = lua_newuserdata(L, sizeof(swig_lua_ud_node*));
  swig_lua_ud_node* node = TakeNode();
  node->type = type;
  node->own = own;
  node->ptr = ptr;
  node->next = nullptr;
  swig_lua_class* clss = ClassOf(type);
  node->lifetime = clss ? clss->lifetime : nullptr;
  node->slot = node->serial = 0;
  node->owner = ptr;
  node->addedRefs = 0;
  if (node->lifetime) node->lifetime->stamp(ptr, node);
  *static_cast<swig_lua_ud_node**>(ud) = node;
  AddMetatable(L, type);
}

// The record of the userdata at index: only full userdata one pointer wide are ours (a file
// handle is not, and a light userdata has no length), and a collected one has none.
static swig_lua_ud_node* NodeAt(lua_State* L, int index) {
  void* block = lua_touserdata(L, index);
  if (!block || lua_rawlen(L, index) != sizeof(swig_lua_ud_node*)) return nullptr;
  return *static_cast<swig_lua_ud_node**>(block);
}

swig_lua_ud_node* SWIG_Lua_GetNode(lua_State* L, int index) { return NodeAt(L, index); }

void SWIG_Lua_TieToOwner(lua_State* L, int owner) {
  swig_lua_ud_node* view = NodeAt(L, -1);
  swig_lua_ud_node* from = NodeAt(L, owner);
  if (!view || !from || view->lifetime) return;
  if (from->lifetime && !view->own) {
    view->lifetime = from->lifetime;
    view->slot = from->slot;
    view->serial = from->serial;
    view->owner = from->owner;
    return;
  }
  // The owner goes in the view's table at [1], beside the views of the view's own members
  // (PushField's cache): tied once, the table and its cache stay for every later read.
  owner = lua_absindex(L, owner);
  lua_getuservalue(L, -1);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, -1);
    lua_setuservalue(L, -3);
  }
  lua_rawgeti(L, -1, 1);
  const bool tied = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (!tied) {
    lua_pushvalue(L, owner);
    lua_rawseti(L, -2, 1);
  }
  lua_pop(L, 1);
}

int SWIG_Lua_ConvertPtr(lua_State* L, int index, void** ptr, swig_type_info* type, int flags) {
  swig_lua_ud_node* node = NodeAt(L, index);
  if (!node) {
    if (!lua_isnil(L, index)) return -1;
    *ptr = nullptr;
    return 0;
  }
  return SWIG_Lua_ConvertNode(node, ptr, type, flags);
}

int SWIG_Lua_ConvertNode(swig_lua_ud_node* node, void** ptr, swig_type_info* type, int flags) {
  if (node->lifetime && !node->own && !node->lifetime->alive(node)) return SWIG_DESTROYED;
  if (flags & SWIG_POINTER_DISOWN) node->own = 0;
  if (!type) {
    *ptr = node->ptr;
    return 0;
  }
  swig_cast_info* cast = type->cast;
  if (!cast || cast->type != node->type) {
    cast = FindCast(type, node->type);
    if (!cast) return -1;
    UnlinkCast(type, cast);
    LinkCastFront(type, cast);
  }
  if (!cast->converter) {
    *ptr = node->ptr;
    return 0;
  }
  int newmemory = 0;
  *ptr = cast->converter(node->ptr, &newmemory);
  QV_ASSERT(!newmemory);
  return 0;
}

void* SWIG_Lua_MustGetPtr(lua_State* L, int index, int argnum, const char* func_name) {
  void* ptr = nullptr;
  if (SWIG_Lua_ConvertPtr(L, index, &ptr, nullptr, 0) != 0) {
    lua_pushfstring(L, "Error in %s, expected a %s at argument number %d\n", func_name, "void*", argnum);
    lua_error(L);
  }
  return ptr;
}

const char* SWIG_Lua_typename(lua_State* L, int index) {
  if (lua_isuserdata(L, index)) {
    swig_lua_ud_node* node = SWIG_Lua_GetNode(L, index);
    if (node && node->type) return node->type->str;
    return "userdata (unknown type)";
  }
  return lua_typename(L, lua_type(L, index));
}

bool SWIG_lua_isnilstring(lua_State* L, int index) { return lua_isstring(L, index) || lua_isnil(L, index); }

int SWIG_Lua_type(lua_State* L) {
  lua_pushstring(L, SWIG_Lua_typename(L, 1));
  return 1;
}

int SWIG_Lua_equal(lua_State* L) {
  swig_lua_ud_node* a = SWIG_Lua_GetNode(L, 1);
  swig_lua_ud_node* b = SWIG_Lua_GetNode(L, 2);
  if (!a || !b) return 0;
  lua_pushboolean(L, a->ptr == b->ptr);
  return 1;
}

int SWIG_Lua_direct_call(lua_State* L) {
  const swig_lua_direct* direct = static_cast<const swig_lua_direct*>(lua_touserdata(L, lua_upvalueindex(1)));
  int n = direct->call(L, direct);
  return n < 0 ? lua_error(L) : n;
}

// The full lookup, for keys the members table does not hold and for userdata of other classes.
static int ClassGetSlow(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA) return Raise(L, "lua_isuserdata(L,-2)");
  lua_settop(L, 2);
  if (!lua_getmetatable(L, 1)) return Raise(L, "lua_istable(L,-1)");  // 3
  int get = lua_upvalueindex(UV_ACCESSORS), fn = lua_upvalueindex(UV_FN);
  if (!lua_rawequal(L, 3, lua_upvalueindex(UV_METATABLE))) {
    PushClassTable(L, 3, ".get");  // 4
    PushClassTable(L, 3, ".fn");   // 5
    get = 4;
    fn = 5;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, get);
  if (lua_type(L, -1) == LUA_TFUNCTION) {
    int n = CallInPlace(L, 0);
    if (n >= 0) return n;
    lua_pushvalue(L, 1);
    return CallAccessor(L, 1, 1);
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_rawget(L, fn);
  if (lua_type(L, -1) == LUA_TFUNCTION) return 1;
  lua_settop(L, 3);
  lua_getfield(L, 3, "__getitem");
  if (lua_isfunction(L, 4)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  lua_settop(L, 2);
  return s_pfnFieldGet ? s_pfnFieldGet(L) : 0;
}

// The key is looked up once in the members table of the metatable whose __index this is: a
// method comes back at once (it checks its arguments when called), an in-place getter runs at
// once on the record of a typed userdata. Everything else takes the full lookup.
int SWIG_Lua_class_get(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(UV_MEMBERS));
  switch (lua_type(L, -1)) {
    case LUA_TFUNCTION: return 1;
    case LUA_TLIGHTUSERDATA: {
      swig_lua_ud_node* node = NodeAt(L, 1);
      if (!node || !node->type) break;
      const swig_lua_direct* direct = static_cast<const swig_lua_direct*>(lua_touserdata(L, -1));
      int n;
      if (direct->call_on) {
        n = direct->call_on(L, direct, node);
      } else {
        lua_settop(L, 1);
        n = direct->call(L, direct);
      }
      return n < 0 ? lua_error(L) : n;
    }
    default: break;
  }
  lua_pop(L, 1);
  return ClassGetSlow(L);
}

int SWIG_Lua_class_set(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA) return Raise(L, "lua_isuserdata(L,-3)");
  lua_settop(L, 3);
  if (!lua_getmetatable(L, 1)) return Raise(L, "lua_istable(L,-1)");  // 4
  int set = lua_upvalueindex(UV_ACCESSORS);
  if (!lua_rawequal(L, 4, lua_upvalueindex(UV_METATABLE))) {
    PushClassTable(L, 4, ".set");  // 5
    set = 5;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, set);
  if (lua_type(L, -1) == LUA_TFUNCTION) {
    if (CallInPlace(L, 3) >= 0) return 0;
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    CallAccessor(L, 2, 0);
    return 0;
  }
  lua_settop(L, 4);
  lua_getfield(L, 4, "__setitem");
  if (lua_isfunction(L, 5)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
  }
  lua_settop(L, 3);
  if (s_pfnFieldSet) s_pfnFieldSet(L);
  return 0;
}

int SWIG_Lua_class_destruct(lua_State* L) {
  swig_lua_ud_node* node = SWIG_Lua_GetNode(L, 1);
  if (!node) return 0;
  swig_lua_class* clss = ClassOf(node->type);
  if (node->own && clss && clss->destructor) clss->destructor(node->ptr);
  // A userdata brought back to life by a finalizer must not reach the reused record.
  *static_cast<swig_lua_ud_node**>(lua_touserdata(L, 1)) = nullptr;
  ReturnNode(node);
  return 0;
}

int SWIG_Lua_module_get(lua_State* L) {
  lua_settop(L, 2);
  if (!lua_getmetatable(L, 1)) return 0;
  lua_getfield(L, 3, ".get");
  if (!lua_istable(L, 4)) return 0;
  lua_pushvalue(L, 2);
  lua_rawget(L, 4);
  if (!lua_isfunction(L, 5)) return 0;
  lua_call(L, 0, 1);
  return 1;
}

int SWIG_Lua_module_set(lua_State* L) {
  lua_settop(L, 3);
  if (lua_getmetatable(L, 1)) {
    lua_getfield(L, 4, ".set");
    if (lua_istable(L, 5)) {
      lua_pushvalue(L, 2);
      lua_rawget(L, 5);
      if (lua_isfunction(L, 6)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
      }
    }
    lua_settop(L, 3);
  }
  lua_rawset(L, 1);
  return 0;
}

int SWIG_Lua_set_immutable(lua_State* L) {
  lua_pop(L, 1);
  return Raise(L, "This variable is immutable");
}

void SWIG_Lua_get_class_registry(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kClassRegistry);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kClassRegistry);
}

void SWIG_Lua_get_class_metatable(lua_State* L, const char* cname) {
  SWIG_Lua_get_class_registry(L);
  lua_getfield(L, -1, cname);
  lua_remove(L, -2);
}

void SWIG_Lua_add_class_variable(lua_State* L, const char* name, lua_CFunction getFn, lua_CFunction setFn) {
  AddClassVariable(L, name, getFn, setFn, nullptr, nullptr);
}

void SWIG_Lua_set_class_method(lua_State* L, const char* name) {
  QV_ASSERT(lua_istable(L, -2));
  lua_getfield(L, -2, ".fn");
  QV_ASSERT(lua_istable(L, -1));
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
  SetMember(L, -2, name, true);
}

namespace {
// The setter of a read-only attribute: a write would otherwise go on to the fallback and be
// lost without a word. Upvalue: the attribute's name.
int ReadOnlyAttribute(lua_State* L) {
  lua_pushfstring(L, "Attribute [%s] is read-only", lua_tostring(L, lua_upvalueindex(1)));
  return lua_error(L);
}
}  // namespace

void SWIG_Lua_add_class_details(lua_State* L, swig_lua_class* clss) {
  for (swig_lua_class** base = clss->bases; base && *base; ++base) SWIG_Lua_add_class_details(L, *base);
  for (swig_lua_attribute* a = clss->attributes; a && a->name; ++a) {
    AddClassVariable(L, a->name, a->getmethod, a->setmethod, a->getdata, a->setdata);
    if (a->setmethod) continue;
    lua_getfield(L, -1, ".set");
    lua_pushstring(L, a->name);
    lua_pushstring(L, a->name);
    lua_pushcclosure(L, ReadOnlyAttribute, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  if (!clss->methods) return;
  lua_getfield(L, -1, ".fn");
  QV_ASSERT(lua_istable(L, -1));
  for (swig_lua_method* m = clss->methods; m->name; ++m) {
    SetFunction(L, m->name, m->func, m->data);
    lua_getfield(L, -1, m->name);  // the same function: a read gives what ".fn" holds
    SetMember(L, -3, m->name, true);
  }
  lua_pop(L, 1);
  for (swig_lua_method* m = clss->methods; m->name; ++m)
    if (m->name[0] == '_' && m->name[1] == '_') SetFunction(L, m->name, m->func, m->data);
}

swig_module_info* SWIG_Lua_GetModule(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kModuleKey);
  void* module = lua_touserdata(L, -1);
  lua_pop(L, 1);
  return static_cast<swig_module_info*>(module);
}

swig_type_info* SWIG_MangledTypeQueryModule(swig_module_info* start, swig_module_info* end, const char* name) {
  swig_module_info* m = start;
  do {
    int at = FindInModule(m, name);
    if (at >= 0) return m->types[at];
    m = m->next;
  } while (m && m != end);
  return nullptr;
}

void SWIG_TypeClientData(swig_type_info* ti, void* clientdata) {
  ti->clientdata = clientdata;
  for (swig_cast_info* c = ti->cast; c; c = c->next)
    if (!c->converter && !c->type->clientdata) SWIG_TypeClientData(c->type, clientdata);
}

void SWIG_Lua_SetFieldFallbacks(SWIG_Lua_field_get get, SWIG_Lua_field_set set) {
  s_pfnFieldGet = get;
  s_pfnFieldSet = set;
}

size_t SWIG_Lua_RecordCount() { return s_nRecords; }

void SWIG_Lua_FreeRecordPool() {
  size_t pooled = 0;
  for (const swig_lua_ud_node* node = g_swig_lua_ud_list; node; node = node->next) ++pooled;
  if (pooled != s_nRecords) return;  // a record still in use keeps its block, and so every block
  for (swig_lua_ud_node* block : s_recordBlocks) std::free(block);
  s_recordBlocks.clear();
  s_nBlockUsed = kRecordsPerBlock;
  g_swig_lua_ud_list = nullptr;
  s_nRecords = 0;
}

}  // namespace nsQV
