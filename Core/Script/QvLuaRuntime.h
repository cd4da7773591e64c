// The binding runtime every script module is built on: binding types shared by name between
// modules, pooled userdata records, class metatables and module tables. The names and texts are
// the ones scripts and saved data already see, so they stay as they are.
#pragma once

#include <cstddef>

#include <lua.hpp>

namespace nsQV {

struct swig_type_info;

// Turns a pointer of a derived type into one of the type whose cast list holds the entry. Setting
// *newmemory means the converter allocated, which the runtime never allows.
using swig_converter_func = void* (*)(void* ptr, int* newmemory);
using swig_dycast_func = swig_type_info* (*)(void** ptr);

struct swig_cast_info {
  swig_type_info* type;  // the source type whose values are accepted
  swig_converter_func converter;  // null: the pointer is used unchanged
  swig_cast_info* next;
  swig_cast_info* prev;
};

struct swig_type_info {
  const char* name;  // mangled, "_p_nsQV__QvObject"
  const char* str;   // readable, the type and its aliases joined by "|"
  swig_dycast_func dcast;  // always null
  swig_cast_info* cast;    // most recently used first
  void* clientdata;        // the swig_lua_class when the type is a published class
  int owndata;
};

struct swig_module_info {
  swig_type_info** types;  // after start: the shared descriptor of each type (swig_types)
  size_t size;
  swig_module_info* next;  // the modules form a ring
  swig_type_info** type_initial;  // sorted by mangled name
  swig_cast_info** cast_initial;  // per type, ending with a null type
  void* clientdata;
};

// A published function. `data`, when set, becomes the function's one upvalue (a light userdata):
// the toolkit's wrappers find their descriptor there.
struct swig_lua_method {
  const char* name;
  lua_CFunction func;
  const void* data;
};

// A function that can also be called in place, inside the caller's frame: the C closure
// SWIG_Lua_direct_call over one of these. The class metamethods call such accessors in place,
// with only the userdata (and the value) on the stack; they return their result count, or a
// negative number with the error message on top.
struct swig_lua_ud_node;
struct swig_lua_direct {
  int (*call)(lua_State* L, const swig_lua_direct* self);
  // Null, or the same call for a userdata at index 1 whose record the caller has already found;
  // nothing above index 1 is looked at. The class getter runs attribute getters this way.
  int (*call_on)(lua_State* L, const swig_lua_direct* self, swig_lua_ud_node* node);
};
int SWIG_Lua_direct_call(lua_State* L);  // upvalue 1: the swig_lua_direct

struct swig_lua_attribute {
  const char* name;
  lua_CFunction getmethod;
  lua_CFunction setmethod;  // null: read-only
  const void* getdata;      // upvalues, as for methods
  const void* setdata;
};

struct swig_lua_ud_node;

// Tells whether the engine object behind a record still exists. Records of such types remember
// where the object lived when it was pushed (slot and creation serial).
struct swig_lua_lifetime {
  void (*stamp)(void* ptr, swig_lua_ud_node* node);
  bool (*alive)(const swig_lua_ud_node* node);
};

struct swig_lua_class {
  const char* name;  // the name scripts see
  swig_type_info** type;  // the module's slot of the class's binding type
  lua_CFunction constructor;  // null: scripts cannot construct it
  void (*destructor)(void*);  // swig_delete_<Class>: deletes an owned value
  swig_lua_method* methods;   // ends with a null name
  swig_lua_attribute* attributes;  // ends with a null name
  swig_lua_class** bases;     // resolved at load, ends with null
  const char** base_names;    // mangled type names, ends with null
  const void* constructor_data;
  const swig_lua_lifetime* lifetime;  // null for values and plain types
};

// The record every script-side userdata points to. Records are pooled and never freed while
// the state lives.
struct swig_lua_ud_node {
  swig_type_info* type;
  int own;  // 1: the script owns the value and deletes it when collected
  void* ptr;
  swig_lua_ud_node* next;  // free-list link
  const swig_lua_lifetime* lifetime;  // set for tracked engine objects
  unsigned slot;    // where the object lived when it was pushed
  unsigned serial;  // and its creation serial
  void* owner;      // the object whose life is followed: the value itself, or the one a view lies in
  int addedRefs;    // references a script added through this record to a reference-counted value
};

struct swig_lua_var_info {
  const char* name;
  lua_CFunction get;
  lua_CFunction set;  // null: read-only, SWIG_Lua_set_immutable is installed
  const void* getdata;
  const void* setdata;
};

enum { SWIG_LUA_INT = 1, SWIG_LUA_FLOAT, SWIG_LUA_STRING, SWIG_LUA_CHAR, SWIG_LUA_POINTER, SWIG_LUA_BINARY };

struct swig_lua_const_info {
  int type;
  const char* name;
  long lvalue;
  double dvalue;
  const void* pvalue;
  swig_type_info** ptype;
};

// One script module: its binding types and what it publishes under its global table.
struct swig_lua_module {
  const char* name;
  swig_module_info* types;
  swig_lua_method* functions;       // ends with a null name
  swig_lua_var_info* variables;     // ends with a null name
  swig_lua_const_info* constants;   // ends with a zero type
};

extern swig_lua_ud_node* g_swig_lua_ud_list;
extern const char* g_cur_var;

// Loads a module into the state. Leaves the global table and the module table on the stack.
int SWIG_Lua_load_module(lua_State* L, swig_lua_module* module);

void SWIG_Lua_NewPointerObj(lua_State* L, void* ptr, swig_type_info* type, int own);
// The userdata on top is a view into the value at `owner` (a member, or a value that holds on to
// it): it follows the life of a tracked engine owner, and keeps any other owner from collection.
void SWIG_Lua_TieToOwner(lua_State* L, int owner);
enum { SWIG_POINTER_DISOWN = 1 };
// 0 on success; -1 when the value does not convert; SWIG_DESTROYED when it stands for an engine
// object that no longer exists.
enum { SWIG_DESTROYED = -2 };
int SWIG_Lua_ConvertPtr(lua_State* L, int index, void** ptr, swig_type_info* type, int flags);
// The same for a record already found (SWIG_Lua_GetNode).
int SWIG_Lua_ConvertNode(swig_lua_ud_node* node, void** ptr, swig_type_info* type, int flags);
void* SWIG_Lua_MustGetPtr(lua_State* L, int index, int argnum, const char* func_name);
const char* SWIG_Lua_typename(lua_State* L, int index);
bool SWIG_lua_isnilstring(lua_State* L, int index);
// The record of a userdata made by the runtime, or null.
swig_lua_ud_node* SWIG_Lua_GetNode(lua_State* L, int index);

int SWIG_Lua_type(lua_State* L);
int SWIG_Lua_equal(lua_State* L);
int SWIG_Lua_class_get(lua_State* L);
int SWIG_Lua_class_set(lua_State* L);
int SWIG_Lua_class_destruct(lua_State* L);
int SWIG_Lua_module_get(lua_State* L);
int SWIG_Lua_module_set(lua_State* L);
int SWIG_Lua_set_immutable(lua_State* L);

void SWIG_Lua_get_class_registry(lua_State* L);
void SWIG_Lua_get_class_metatable(lua_State* L, const char* cname);
void SWIG_Lua_add_class_variable(lua_State* L, const char* name, lua_CFunction getFn, lua_CFunction setFn);
void SWIG_Lua_add_class_details(lua_State* L, swig_lua_class* clss);
// Replaces or adds the method `name` of the class metatable below the function on top; pops the
// function. Methods entered any other way after loading are not seen by every read.
void SWIG_Lua_set_class_method(lua_State* L, const char* name);

swig_module_info* SWIG_Lua_GetModule(lua_State* L);
swig_type_info* SWIG_MangledTypeQueryModule(swig_module_info* start, swig_module_info* end, const char* name);
void SWIG_TypeClientData(swig_type_info* ti, void* clientdata);

// Undefined fields of engine objects go to and come from the object's script table. The object
// bridge installs these; without it reads give nil and writes are dropped. Both work on the
// userdata at index 1 and the key at index 2 of the state they are given; the setter finds the
// value at index 3. The getter returns its number of results.
using SWIG_Lua_field_get = int (*)(lua_State* L);
using SWIG_Lua_field_set = void (*)(lua_State* L);
void SWIG_Lua_SetFieldFallbacks(SWIG_Lua_field_get get, SWIG_Lua_field_set set);

// Records handed out so far (free or in use), and freeing them at stop, once all are free.
size_t SWIG_Lua_RecordCount();
void SWIG_Lua_FreeRecordPool();

}  // namespace nsQV
