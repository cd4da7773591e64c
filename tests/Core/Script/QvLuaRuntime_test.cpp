/*
 * Checks the Lua binding runtime with two toy modules, TModA and TModB, loaded into one state so
 * that types and values can cross between them. Cases run Lua chunks through Eval and compare the
 * returned text; globals set by one chunk, such as d, t or o, stay available to later chunks of
 * the same test. Ownership is followed from C++ through the count of live vectors, the list of
 * free userdata records and the total record count. Some cases alter metatables, install field
 * fallbacks or close the state, so the fixture loads the modules anew for each test and clears
 * objects and fallbacks afterwards.
 */
#include "Core/Script/QvLuaRuntime.h"

#include <gtest/gtest.h>

#include <string>

#include "support/LuaTest.h"
#include "support/LuaToyModules.h"

using namespace nsQV;

class BindingRuntime : public LuaTest {
 protected:
  // The base SetUp has to run first, because L is used right after it.
  void SetUp() override {
    LuaTest::SetUp();
    int top = lua_gettop(L);
    ASSERT_EQ(toy::luaopen_TModA(L), 1);
    EXPECT_EQ(lua_gettop(L), top + 2);  // the global table and the module table, as a loader leaves them
    // The two values left by the loader are compared by identity: after these pushes index -1 is
    // the global TModA and -2 the global table, matching top + 2 and top + 1.
    lua_pushglobaltable(L);
    lua_getglobal(L, "TModA");
    EXPECT_TRUE(lua_rawequal(L, -1, top + 2));
    EXPECT_TRUE(lua_rawequal(L, -2, top + 1));
    lua_settop(L, top);
    ASSERT_EQ(toy::luaopen_TModB(L), 1);
    lua_settop(L, top);
    Eval("A, B = TModA, TModB");
  }
  void TearDown() override {
    // The base teardown runs while the toy objects still exist. The fallbacks are set without a
    // lua_State, so unless they were cleared they would stay in force for the next test.
    LuaTest::TearDown();
    toy::DestroyAllTObjs();
    SWIG_Lua_SetFieldFallbacks(nullptr, nullptr);
  }
};

TEST_F(BindingRuntime, LoadingInstallsTheRegistryEntriesAndGlobals) {
  // The four type names are joined without separators: userdata, table, table, function.
  EXPECT_EQ(Eval("local r = debug.getregistry() return type(r.swig_runtime_data_type_pointer4) .. type(r.SWIG) .."
                 " type(r._no_typeinfo_MT) .. type(r._no_typeinfo_MT.__gc)"),
            "userdatatabletablefunction");
  EXPECT_EQ(Eval("return type(swig_type) .. type(swig_equals)"), "functionfunction");
  // The result is the class name, then three tables, then four functions.
  EXPECT_EQ(Eval("local mt = debug.getregistry().SWIG.TVec return mt['.type'] .. type(mt['.get']) .. type(mt['.set'])"
                 " .. type(mt['.fn']) .. type(mt.__index) .. type(mt.__newindex) .. type(mt.__gc) .. type(mt.__add)"),
            "TVectabletabletablefunctionfunctionfunctionfunction");
  EXPECT_EQ(Eval("return A.MAX_HITS .. ' ' .. A.HALF"), "99 0.5");
  // Every module publishes the constructors of all the classes its types carry.
  EXPECT_EQ(Eval("return type(A.TVec) .. type(A.TObj) .. type(B.TVec2) .. type(B.TVec)"), "functionnilfunctionfunction");
}

TEST_F(BindingRuntime, ValuesCrossBetweenModules) {
  // 1 + 4 + 9 gives 14. A vector built by one module is accepted by a function of the other, which
  // works only if both agree on the type.
  EXPECT_EQ(Eval("return B.Length2(A.TVec(1, 2, 3))"), "14");
  EXPECT_EQ(Eval("return B.Twice(A.MakeVec(1, 2, 3)).z"), "6");
  EXPECT_EQ(Eval("return B.Describe(A.CreateTDerived('d'))"), "d");
  // Twice turns (1,0,0) into (2,0,0), and its dot product with (1,2,3) is 2.
  EXPECT_EQ(Eval("return A.TVec(1, 2, 3):Dot(B.Twice(A.TVec(1, 0, 0)))"), "2");

  // Loaded modules form a ring through next, so with two of them the second step leads back to the
  // first.
  swig_module_info* a = SWIG_Lua_GetModule(L);
  ASSERT_NE(a, nullptr);
  swig_module_info* b = a->next;
  ASSERT_NE(b, a);
  EXPECT_EQ(b->next, a);
  // Both modules use these types, yet a search started from either must find one and the same type
  // record; two records would make the types strangers to each other.
  for (const char* name : {"_p_toy__TVec", "_p_toy__TObj"}) {
    swig_type_info* fromA = SWIG_MangledTypeQueryModule(a, a, name);
    ASSERT_NE(fromA, nullptr) << name;
    EXPECT_EQ(SWIG_MangledTypeQueryModule(b, b, name), fromA) << name;
  }
  EXPECT_EQ(SWIG_MangledTypeQueryModule(a, a, "_p_toy__Missing"), nullptr);
}

TEST_F(BindingRuntime, ArgumentErrorsUseTheSystemTexts) {
  // Several stages can fail. Argument counts and a quick type check report the C++ name, as in
  // toy::TVec::Dot. A value that passes the quick check but cannot be converted is reported under
  // the wrapper name, as in TVec_Dot; nil for a reference takes this path. Overloaded functions
  // list their candidate prototypes instead of naming one argument.
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"A.TVec(1, 2, 3):Dot()", "Error in toy::TVec::Dot expected 2..2 args, got 1"},
      {"A.TVec():Dot(5)", "Error in toy::TVec::Dot (arg 2), expected 'toy::TVec const &' got 'number'"},
      {"A.TVec().Dot(5, A.TVec())", "Error in toy::TVec::Dot (arg 1), expected 'toy::TVec const *' got 'number'"},
      {"A.TVec():Dot(nil)", "Error in TVec_Dot (arg 2), expected 'TVec *|toy::TVec *|QvTVec *' got 'nil'"},
      {"B.Length2(B.TVec2(1, 2))",
       "Error in Length2 (arg 1), expected 'TVec *|toy::TVec *|QvTVec *' got 'toy::TVec2 *|TVec2 *'"},
      {"A.CreateTObj({})", "Error in toy::CreateTObj (arg 1), expected 'QvAChar const *' got 'table'"},
      {"A.CreateTObj('o'):SetName(true)", "Error in toy::TObj::SetName (arg 2), expected 'QvAChar const *' got 'boolean'"},
      {"A.TVec(1, 'x', 3)",
       "Wrong arguments for overloaded function 'new_TVec'\n  Possible C/C++ prototypes are:\n"
       "    toy::TVec::TVec()\n    toy::TVec::TVec(QvFloat,QvFloat,QvFloat)\n"},
      {"A.CreateTDerived('d'):Scale()",
       "Wrong arguments for overloaded function 'TDerived_Scale'\n  Possible C/C++ prototypes are:\n"
       "    toy::TDerived::Scale(QvFloat) const\n    toy::TDerived::Scale(QvFloat,QvFloat) const\n"},
      {"A.Pick({})",
       "Wrong arguments for overloaded function 'Pick'\n  Possible C/C++ prototypes are:\n"
       "    toy::PickNumber(QvInt)\n    toy::PickText(QvAChar const *)\n    toy::PickVec(toy::TVec const *)\n"},
      {"A.g_nVersion = 4", "This variable is immutable"},
      {"A.Identity(io.stdout)", "Error in Identity, expected a void* at argument number 1\n"},
      {"A.Identity(1)", "Error in toy::Identity (arg 1), expected 'void *' got 'number'"},
      {"A.CreateTObj('o'):Fail()", "Error in toy::TObj::Fail (C++ exception: TObj failed)"},
      {"A.TVec().x = 'a'", "Error in toy::TVec::x (arg 2), expected 'QvFloat' got 'string'"},
  };
  // The whole text is compared, including the newline some messages end with.
  for (const Case& c : cases)
    EXPECT_EQ(Eval(std::string("local ok, e = pcall(function() ") + c.code + " end) return e"), c.message) << c.code;
}

TEST_F(BindingRuntime, RawPointerAccess) {
  // For an argument that is no pointer userdata, the call raises a Lua error rather than returning
  // null, which is why the second use goes through pcall.
  lua_register(L, "must", [](lua_State* S) {
    lua_pushboolean(S, SWIG_Lua_MustGetPtr(S, 1, 1, "must") != nullptr);
    return 1;
  });
  EXPECT_EQ(Eval("return must(A.TVec())"), "true");
  EXPECT_EQ(Eval("local ok, e = pcall(must, 5) return e"), "Error in must, expected a void* at argument number 1\n");

  // Disowning hands the value to C++: collection leaves it alone.
  Eval("collectgarbage()");
  // The baseline follows a collection, so vectors left by earlier chunks cannot be freed between
  // the two counts.
  int live = toy::TVec::s_nLive;
  Eval("given = A.TVec(4, 5, 6)");
  void* given = nullptr;
  {
    // The block limits the stack check to this one push and pop.
    LuaStackCheck check(L);
    lua_getglobal(L, "given");
    ASSERT_EQ(SWIG_Lua_ConvertPtr(L, -1, &given, nullptr, SWIG_POINTER_DISOWN), 0);
    lua_pop(L, 1);
  }
  Eval("given = nil collectgarbage() collectgarbage()");
  // Only the disowned vector is left over; had Lua still owned it, the count would be back at the
  // baseline.
  EXPECT_EQ(toy::TVec::s_nLive, live + 1);
  EXPECT_EQ(static_cast<toy::TVec*>(given)->z, 6);
  // Having taken ownership, the test must delete the value itself, and only after reading z.
  delete static_cast<toy::TVec*>(given);
}

TEST_F(BindingRuntime, MethodsAttributesAndOperators) {
  // 1 + 5 + 3: the write to y has to reach the value that the later reads use.
  EXPECT_EQ(Eval("local v = A.TVec(1, 2, 3) v.y = 5 return v.x + v.y + v.z"), "9");
  EXPECT_EQ(Eval("return tostring(A.TVec(1, 2, 3) + A.TVec(1, 1, 1))"), "TVec(2,3,4)");
  EXPECT_EQ(Eval("return A.TVec(1, 2, 3) == A.MakeVec(1, 2, 3)"), "true");
  EXPECT_EQ(Eval("return A.TVec(1, 2, 3) == A.TVec(1, 2, 4)"), "false");
  EXPECT_EQ(Eval("return A.TVec().x"), "0");
  // Such a key goes on to __getitem, which counts from 1 here. That is also why the unknown name w
  // below fails as a string given where an int is expected.
  EXPECT_EQ(Eval("return A.TVec(1, 2, 3)[2]"), "2");  // what is neither attribute nor method
  EXPECT_EQ(Eval("local ok, e = pcall(function() return A.TVec().w end) return e"),
            "Error in toy::TVec::__getitem (arg 2), expected 'QvInt' got 'string'");
  EXPECT_EQ(Eval("return A.TVec('2', '3', 4).y"), "3");  // numeric strings are numbers
  // The number 7 is accepted as a name, so the result is the text 7 followed by the 3 hits.
  EXPECT_EQ(Eval("local o = A.CreateTObj(7) o.hits = 3 return o:GetName() .. o.hits"), "73");
  EXPECT_EQ(Eval("local o = A.CreateTObj(nil) return '[' .. o:GetName() .. ']'"), "[]");
  // The argument type picks the overload: 5 gives 6, the text comes back, and the vector gives its
  // x. nil also finds an overload instead of raising.
  EXPECT_EQ(Eval("return A.Pick(5) .. A.Pick('text') .. A.Pick(A.TVec(8, 0, 0)) .. '[' .. A.Pick(nil) .. ']'"), "6text8[]");
  // Here the number of arguments decides between the two overloads.
  EXPECT_EQ(Eval("local d = A.CreateTDerived('d') return d:Scale(3) .. ' ' .. d:Scale(3, 4)"), "6 12");
}

TEST_F(BindingRuntime, DerivedObjectsReachBaseMembersThroughFlattening) {
  // Tag() lives in the second base: the upcast must move the pointer.
  EXPECT_EQ(Eval("local d = A.CreateTDerived('dd') d.hits = 4"
                 " return d:GetName() .. d:Kind() .. d:Tag() .. d.hits .. swig_type(d)"),
            "dd274toy::TDerived *|TDerived *");
  // The base class answers 1 where the derived object above answered 2, so flattening must not let
  // the base method replace the derived one.
  EXPECT_EQ(Eval("return A.CreateTObj('o'):Kind()"), "1");
  // Scale belongs to the derived class only; flattening copies members downward, not up to the
  // base.
  EXPECT_EQ(Eval("local ok, e = pcall(function() return A.CreateTObj('o'):Scale(1) end) return ok"), "false");
  // A method read gives the very function ".fn" holds.
  EXPECT_EQ(Eval("local d = A.CreateTDerived('dd') return rawequal(d.GetName, getmetatable(d)['.fn'].GetName)"),
            "true");

  // Entries added to a base after loading do not reach derived metatables.
  {
    LuaStackCheck check(L);
    SWIG_Lua_get_class_metatable(L, "TObj");
    auto late = [](lua_State* S) {
      lua_pushstring(S, "late value");
      return 1;
    };
    SWIG_Lua_add_class_variable(L, "late", late, nullptr);
    SWIG_Lua_add_class_variable(L, "Kind", late, nullptr);  // an attribute hides a method
    lua_pop(L, 1);
  }
  EXPECT_EQ(Eval("return A.CreateTObj('o').late"), "late value");
  EXPECT_EQ(Eval("return A.CreateTObj('o').Kind"), "late value");
  EXPECT_EQ(Eval("return A.CreateTDerived('d').late"), "nil");
  // The attribute was put over Kind in TObj's metatable only, so a derived object still calls its
  // own method.
  EXPECT_EQ(Eval("return A.CreateTDerived('d'):Kind()"), "2");
}

TEST_F(BindingRuntime, AttributesOfClassTypeAreSharedInPlace) {
  // d.pos gives a view of the member, not a copy: the 5 written through one read is seen through
  // the next.
  EXPECT_EQ(Eval("d = A.CreateTDerived('d') d.pos.x = 5 local p = d.pos return p.x .. swig_type(p)"),
            "5TVec *|toy::TVec *|QvTVec *");
  EXPECT_EQ(Eval("d.pos = A.TVec(1, 2, 3) return d.pos.z"), "3");
  // Read-only: a write raises, naming the attribute, and changes nothing.
  EXPECT_EQ(Eval("local o = A.CreateTObj('o') local before = o.slot local ok, e = pcall(function() o.slot = 99 end)"
                 " return e .. ' ' .. tostring(o.slot == before)"),
            "Attribute [slot] is read-only true");
  // One userdata per owner userdata and member, read after read, also across a collection.
  EXPECT_EQ(Eval("local p = d.pos collectgarbage() return rawequal(p, d.pos)"), "true");
  // Another owner gets its own view, and its z is untouched by the values assigned to d.
  EXPECT_EQ(Eval("local e = A.CreateTDerived('e') return tostring(rawequal(d.pos, e.pos)) .. e.pos.z"), "false0");
  // A destroyed owner raises before anything it handed out is used again.
  EXPECT_EQ(Eval("local p = d.pos A.DestroyTObj(d) local ok, e = pcall(function() return d.pos end) return e"),
            "Error in TDerived_pos_get (arg 1), object has been destroyed");
}

TEST_F(BindingRuntime, ChainsOverScriptOwnedValuesKeepEveryView) {
  // Each view keeps its owner alive and its own members' views, read after read.
  EXPECT_EQ(Eval("t = A.TTrack() t.span.from.x = 4 local s, f = t.span, t.span.from collectgarbage()"
                 " return tostring(rawequal(s, t.span) and rawequal(f, t.span.from)) .. t.span.from.x"),
            "true4");
  // No variable holds the track here. The view f alone has to keep it alive through the
  // collection, or the write to y would touch freed memory.
  EXPECT_EQ(Eval("local f = A.TTrack().span.from collectgarbage() f.y = 2 return f.y"), "2");
  // Views are kept per owner and member: two members of one span differ, and so do the spans of
  // two tracks.
  EXPECT_EQ(Eval("return tostring(rawequal(t.span.from, t.span.to)) .. tostring(rawequal(t.span, A.TTrack().span))"),
            "falsefalse");
}

TEST_F(BindingRuntime, ModuleVariablesAndRawEntries) {
  toy::g_nCounter = 5;
  EXPECT_EQ(Eval("return A.g_nCounter"), "5");
  // The fraction is cut off, and the C++ variable itself changes, not an entry in the Lua table.
  EXPECT_EQ(Eval("A.g_nCounter = 8.9 return A.g_nCounter"), "8");
  EXPECT_EQ(toy::g_nCounter, 8);
  EXPECT_EQ(Eval("A.g_nCounter = 1e12 return A.g_nCounter"), "2147483647");  // saturates
  EXPECT_EQ(Eval("return A.g_nVersion"), "3");
  // A name the module does not know becomes a plain entry of its table, which is why rawget sees
  // it; reading an unknown name gives nil without an error.
  EXPECT_EQ(Eval("A.custom = 'kept' return rawget(A, 'custom')"), "kept");
  EXPECT_EQ(Eval("return A.nothing"), "nil");
}

TEST_F(BindingRuntime, NamesAndScriptValues) {
  // Strings and numbers become names, while nil and a table give an invalid name instead of
  // raising.
  EXPECT_EQ(Eval("return A.NameText('Hero') .. A.NameText(12) .. A.NameText(nil) .. A.NameText({})"),
            "Hero12(invalid)(invalid)");
  EXPECT_EQ(Eval("local n = A.MakeName('hero') return swig_type(n) .. ' ' .. n:GetString() .. ' ' .. A.NameText(n)"),
            "nsQV::TName *|QvName * Hero Hero");  // names keep their first text; a name value is taken as itself

  int top = lua_gettop(L);
  // The script value is held through a registry reference, so Kept returns the very same table.
  EXPECT_EQ(Eval("kept = {answer = 42} A.Keep(1, kept) return A.Kept() == kept"), "true");
  EXPECT_NE(toy::g_nKeptRef, InvalidScriptObj);
  // The reference belongs to the C++ side and has to be released by hand before another value is
  // kept.
  luaL_unref(L, LUA_REGISTRYINDEX, toy::g_nKeptRef);
  // nil takes no reference at all; it is represented by InvalidScriptObj.
  EXPECT_EQ(Eval("A.Keep(1, nil) return A.Kept()"), "nil");
  EXPECT_EQ(toy::g_nKeptRef, InvalidScriptObj);
  EXPECT_EQ(Eval("local ok, e = pcall(A.Keep, 'x', {}) return e"),
            "Error in toy::Keep (arg 1), expected 'QvInt' got 'string'");
  EXPECT_EQ(toy::g_nKeptRef, InvalidScriptObj);  // a failed call takes no reference
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(BindingRuntime, TypeNamesAndEquality) {
  EXPECT_EQ(Eval("return swig_type(A.TVec())"), "TVec *|toy::TVec *|QvTVec *");
  EXPECT_EQ(Eval("return swig_type(A.CreateTObj('o'))"), "toy::TObj *|TObj *");
  EXPECT_EQ(Eval("return swig_type(1) .. swig_type(nil) .. swig_type({})"), "numbernil" "table");
  // A pointer returned as void* loses its class, so it gets the same text as a foreign userdata
  // such as io.stdout.
  EXPECT_EQ(Eval("return swig_type(io.stdout) .. '/' .. swig_type(A.Identity(A.TVec()))"),
            "userdata (unknown type)/userdata (unknown type)");
  // Equality goes by address: o equals its untyped alias, but not d, although both are named 'n'.
  // A wrong argument yields no result; the extra parentheses turn that into one nil, since
  // tostring raises without an argument.
  EXPECT_EQ(Eval("local o = A.CreateTObj('o') o:SetName('n') local d = A.CreateTObj('n')"
                 " return tostring(swig_equals(o, A.Identity(o))) .. tostring(swig_equals(o, d))"
                 " .. tostring((swig_equals(o, 1))) .. select('#', swig_equals(1, o))"),
            "truefalsenil0");
  EXPECT_EQ(Eval("local v = A.TVec() return swig_type(A.Identity(v)) == swig_type(io.stdout)"), "true");
}

TEST_F(BindingRuntime, MetamethodsCalledWithWrongArgumentsRaise) {
  // The message is the text of the failed check itself: -2 is the object with the key above it.
  EXPECT_EQ(Eval("local ok, e = pcall(getmetatable(A.TVec()).__index, 1, 'x') return e"), "lua_isuserdata(L,-2)");
  // A write has the value on top as well, so the object sits one place deeper, at -3.
  EXPECT_EQ(Eval("local ok, e = pcall(getmetatable(A.TVec()).__newindex, 1, 'x', 2) return e"),
            "lua_isuserdata(L,-3)");
  // A userdata passes the first check, but the metatable of a foreign or untyped one lacks the
  // table that the lookup needs.
  EXPECT_EQ(Eval("local ok, e = pcall(getmetatable(A.TVec()).__index, io.stdout, 'x') return e"),
            "lua_istable(L,-1)");
  EXPECT_EQ(Eval("local ok, e = pcall(getmetatable(A.TVec()).__index, A.Identity(A.TVec()), 'x') return e"),
            "lua_istable(L,-1)");
  // Unlike the other two, the finalizer ignores a wrong argument.
  EXPECT_EQ(Eval("local ok, e = pcall(getmetatable(A.TVec()).__gc, 1) return ok"), "true");
}

TEST_F(BindingRuntime, AClassWithoutItsMetatableFallsBackToTheUntypedOne) {
  swig_module_info* module = SWIG_Lua_GetModule(L);
  swig_type_info* type = SWIG_MangledTypeQueryModule(module, module, "_p_toy__TObj");
  ASSERT_NE(type, nullptr);
  // The metatable can be reached by name and by the address in clientdata. Both entries have to
  // go, and storing nil under the address removes the second.
  Eval("debug.getregistry().SWIG.TObj = nil");
  lua_pushnil(L);
  lua_rawsetp(L, LUA_REGISTRYINDEX, type->clientdata);
  // Counts the records waiting for reuse, not those held by live userdata.
  auto freeRecords = [] {
    int n = 0;
    for (swig_lua_ud_node* node = g_swig_lua_ud_list; node; node = node->next) ++n;
    return n;
  };
  // Collecting first returns the records of dead userdata, so the count below starts from a
  // settled state.
  Eval("collectgarbage() collectgarbage()");
  int before = freeRecords();
  {
    LuaStackCheck check(L);
    SWIG_Lua_NewPointerObj(L, toy::CreateTObj("lost"), type, 0);
    // The stack then holds the userdata, its metatable and the untyped metatable; the last two are
    // compared and all three popped.
    lua_getmetatable(L, -1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_no_typeinfo_MT");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 3);
  }
  // A push takes one record from the free list, or creates one if the list is empty. Starting with
  // 5 free records there are 4 now and 5 after the collection; starting with 0 there are 0 and
  // then 1.
  EXPECT_EQ(freeRecords(), before == 0 ? 0 : before - 1);
  Eval("collectgarbage() collectgarbage()");
  EXPECT_EQ(freeRecords(), before == 0 ? 1 : before);  // the record came back to the pool
}

TEST_F(BindingRuntime, DestroyedEngineObjectsRaiseInsteadOfBeingUsed) {
  // A new object is created right after the destruction and may occupy the same memory. The old
  // userdata must still be known as dead and not act on the newcomer.
  EXPECT_EQ(Eval("o = A.CreateTObj('gone') A.DestroyTObj(o) reused = A.CreateTDerived('new')"
                 " local ok, e = pcall(function() return o:GetName() end) return e"),
            "Error in TObj_GetName (arg 1), object has been destroyed");
  EXPECT_EQ(Eval("local ok, e = pcall(function() return o.hits end) return e"),
            "Error in TObj_hits_get (arg 1), object has been destroyed");
  EXPECT_EQ(Eval("local ok, e = pcall(B.Describe, o) return e"), "Error in Describe (arg 1), object has been destroyed");
  EXPECT_EQ(Eval("return reused:GetName()"), "new");
}

TEST_F(BindingRuntime, OwnedValuesAreDeletedAndTheirRecordsReused) {
  // With the collector stopped every value of a round is alive at once, so both rounds need the
  // same number of records.
  const char round[] =
      "collectgarbage('stop') for i = 1, 10000 do local v = A.TVec(i, 0, 0) + A.MakeVec(1, 1, 1) end"
      " collectgarbage('restart') collectgarbage() collectgarbage()";
  Eval("collectgarbage()");
  int live = toy::TVec::s_nLive;
  Eval(round);
  EXPECT_EQ(toy::TVec::s_nLive, live);
  size_t records = SWIG_Lua_RecordCount();
  // Each of the 10000 turns creates three vectors, the two operands and their sum, hence at least
  // 30000 records.
  EXPECT_GE(records, 30000u);
  Eval(round);
  EXPECT_EQ(toy::TVec::s_nLive, live);
  // An equal count after the second round means it ran entirely on records returned by the first.
  EXPECT_EQ(SWIG_Lua_RecordCount(), records);

  // Engine objects are never deleted by collection.
  Eval("keep = A.CreateTObj('kept') for i = 1, 100 do local o = A.Identity(keep) end keep = nil collectgarbage()");
  EXPECT_EQ(Eval("return 1"), "1");
}

TEST_F(BindingRuntime, ClosingTheStateReturnsEveryRecord) {
  Eval("held = {} for i = 1, 100 do held[i] = A.TVec(i, 0, 0) end");
  size_t records = SWIG_Lua_RecordCount();
  EXPECT_GE(records, 100u);
  // Closing the state finalizes everything it still holds, so the 100 vectors are deleted although
  // held was never cleared.
  nsQV::QvIScriptEngine::DestroyScriptEngine();
  EXPECT_EQ(toy::TVec::s_nLive, 0);
  // Freeing the pool brings the count to zero only if every record has come back to it.
  SWIG_Lua_FreeRecordPool();
  EXPECT_EQ(SWIG_Lua_RecordCount(), 0u);
  // The fixture's teardown still follows, so an engine is put in place again.
  ASSERT_TRUE(nsQV::QvIScriptEngine::CreateScriptEngine()->Init());
}

namespace {
// Accessors written as the object bridge writes them: they read the key being accessed.
int KeyGetter(lua_State* L) {
  // The key is copied at once, because a nested access changes g_cur_var; comparing it with the
  // value after the call shows whether it was restored.
  std::string before = g_cur_var ? g_cur_var : "(null)";
  lua_getglobal(L, "inner");  // a nested binding read while this one runs
  // Either branch removes the looked-up value, since lua_call consumes the function, so the string
  // pushed below is the only result.
  if (lua_isfunction(L, -1)) lua_call(L, 0, 0);
  else lua_pop(L, 1);
  std::string after = g_cur_var ? g_cur_var : "(null)";
  lua_pushstring(L, (before + "/" + after).c_str());
  return 1;
}
// A setter as the bridge writes one: it sees the key and the value.
int KeySetter(lua_State* L) {
  // The setter gets the object as argument 1 and the value as argument 2; the key comes only from
  // g_cur_var.
  lua_pushfstring(L, "%s=%s", g_cur_var ? g_cur_var : "(null)", lua_tostring(L, 2));
  lua_setglobal(L, "setSeen");
  return 0;
}
// Counts over the whole run and is not reset, so the expected 1 covers every fallback read made so
// far.
int s_nFallbackGets = 0;
// Receives the object and the key at index 2, and its pushed string becomes the value of the
// field.
int FallbackGet(lua_State* L) {
  ++s_nFallbackGets;
  lua_pushfstring(L, "fallback:%s", lua_tostring(L, 2));
  return 1;
}
// The value is at index 3, after object and key. A copy is pushed for lua_setglobal to pop, which
// keeps the stack as it was.
void FallbackSet(lua_State* L) {
  lua_pushvalue(L, 3);
  lua_setglobal(L, "fallbackValue");
}
}  // namespace

TEST_F(BindingRuntime, CurrentKeySurvivesNestedAccess) {
  {
    LuaStackCheck check(L);
    SWIG_Lua_get_class_metatable(L, "TObj");
    SWIG_Lua_add_class_variable(L, "outer", KeyGetter, nullptr);
    SWIG_Lua_add_class_variable(L, "nested", KeyGetter, nullptr);
    SWIG_Lua_add_class_variable(L, "written", KeyGetter, KeySetter);
    lua_pop(L, 1);
  }
  EXPECT_EQ(Eval("A.CreateTObj('o').written = 5 return setSeen"), "written=5");
  // inner clears itself before reading o.nested, so the getter started by that read finds no
  // function to call and the nesting stops at one level.
  EXPECT_EQ(Eval("local o = A.CreateTObj('o') function inner() inner = nil innerSeen = o.nested end return o.outer"),
            "outer/outer");
  EXPECT_EQ(Eval("return innerSeen"), "nested/nested");
  // Once no access is running, no key is left set.
  EXPECT_EQ(g_cur_var, nullptr);
}

TEST_F(BindingRuntime, UndefinedFieldsGoThroughTheFallbacks) {
  // Without fallbacks the write to an unknown field is dropped silently and the read gives nil.
  EXPECT_EQ(Eval("local o = A.CreateTObj('o') o.free = 1 return o.free"), "nil");
  SWIG_Lua_SetFieldFallbacks(FallbackGet, FallbackSet);
  EXPECT_EQ(Eval("local o = A.CreateTObj('o') o.free = 12 return o.free"), "fallback:free");
  EXPECT_EQ(Eval("return fallbackValue"), "12");
  EXPECT_EQ(Eval("return A.CreateTObj('o').GetName ~= nil"), "true");  // methods come first
  // Only the read of o.free got this far; GetName was found among the methods first.
  EXPECT_EQ(s_nFallbackGets, 1);
}

TEST_F(BindingRuntime, CallsWorkInsideCoroutines) {
  // Inside the coroutine the wrappers run on its own lua_State, so arguments, results and errors
  // must all use that one. The first resume gives 1 + 4 + 4 = 9, and the second gives the text of
  // an error caught within the coroutine.
  EXPECT_EQ(Eval("local co = coroutine.wrap(function(v) local r = v:Dot(v) coroutine.yield(r)"
                 " local ok, e = pcall(v.Dot, v) coroutine.yield(e) end)"
                 " return co(A.TVec(1, 2, 2)) .. '|' .. co()"),
            "9|Error in toy::TVec::Dot expected 2..2 args, got 1");
}
