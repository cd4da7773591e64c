/*
 * Drives the script bridge through small Lua chunks: a case creates native or script-defined
 * objects, publishes them as Lua globals and compares what a chunk returns, as text, with the
 * expected value, type string or error message. Script classes get their properties through the
 * script API before their fields are used, because defining a property is what puts its accessor
 * into a metatable. Several values written from Lua are read back with InternalGetPropValue, so
 * that the native side of a property is checked as well. The last case shuts the Lua system down
 * and from then on looks only at native state.
 */
#include "Core/Script/QvLuaBridge.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/Script/QvLuaRuntime.h"
#include "Core/Object/QvValueProperty.h"
#include "support/BridgeTestKit.h"

namespace {

using namespace nsQV;
using qvtest::BridgeTest;

class QvLuaBridgeTest : public BridgeTest {
 protected:
  // A script-defined component class "Blade" with an object property "target" and a property of
  // a type without a field form, "level".
  QvObject* NewBlade(const char* name) {
    // The class is defined on the first call only; a second NewBlade in the same test just creates
    // another object of it.
    if (!GetClass("Blade")) {
      EXPECT_NE(CreateClassObject("Blade", "QvComponent"), nullptr);
      EXPECT_TRUE(AddClassDynamicProperty("Blade", "target", "object", 1, "Base", 7));
      EXPECT_TRUE(AddClassDynamicProperty("Blade", "level", "float", 1, "Base", 7));
      EXPECT_TRUE(AddClassDynamicFunction("Blade", "Slash"));
      // Defining members also writes to Lua metatables, and that work must leave nothing on the
      // stack.
      ExpectEmptyStack();
    }
    QvObject* blade = CreateObject("Blade");
    // The name is what QvCore.FindObject looks up later to reach the same object from Lua.
    blade->SetName(name);
    RegisteObject(blade);
    return blade;
  }
};

TEST_F(QvLuaBridgeTest, ObjectsArePushedTypedByTheirNativeClass) {
  SetGlobalObject("plain", CreateObject("QvObject"));
  SetGlobalObject("comp", CreateObject("TestComp"));
  SetGlobalObject("script", CreateComponent("QvScriptComponent"));
  // A null object becomes nil, not a userdata around a null pointer.
  SetGlobalObject("none", nullptr);
  EXPECT_EQ(Lua("return swig_type(plain)"), "nsQV::QvObject *|QvObject *");
  EXPECT_EQ(Lua("return swig_type(comp)"), "nsQV::QvComponent *|QvComponent *");
  EXPECT_EQ(Lua("return swig_type(script)"), "nsQV::QvScriptComponent *|QvScriptComponent *");
  EXPECT_EQ(Lua("return none"), "nil");
  // Not the script's: collecting the userdata leaves the object alone.
  const uint32_t live = GetLiveObjectCount();
  // The first pass runs the userdata finalizers and the second frees their memory, so a deletion
  // tied to either step would change the count.
  Lua("plain, comp, script = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(GetLiveObjectCount(), live);
}

// A field without an accessor belongs to the object's script table. The bare object has no such
// table, so its write is dropped without an error and the read gives nil, while dog, created with
// script class Pet, keeps the value.
TEST_F(QvLuaBridgeTest, UndefinedFieldsGoToTheMainScriptTable) {
  SetGlobalObject("bare", CreateObject("QvObject"));
  EXPECT_EQ(Lua("bare.note = 'lost' return bare.note"), "nil");

  ASSERT_TRUE(DefineClass("Pet", "Pet = {} function Pet:Speak() return 'says ' .. self.word end"));
  QvObject* dog = CreateObject("QvObject", "Pet");
  SetGlobalObject("dog", dog);
  EXPECT_EQ(Lua("dog.word = 'woof' return dog.word"), "woof");
  // GetScript returns a registry reference to the instance table. Calling Speak on that table
  // finds self.word only because dog.word was stored in the same table.
  lua_rawgeti(L, LUA_REGISTRYINDEX, dog->GetScript());
  lua_setglobal(L, "pet");
  EXPECT_EQ(Lua("return pet:Speak() .. ' ' .. tostring(dog.Speak == Pet.Speak)"), "says woof true");
  // The calling state, not the main one: inside a coroutine too.
  EXPECT_EQ(Lua("return coroutine.wrap(function() dog.mood = 'glad' coroutine.yield(dog.mood) end)()"), "glad");
  // The write made inside the coroutine landed in the same instance table, so it is visible from
  // the main state too.
  EXPECT_EQ(Lua("return pet.mood"), "glad");
}

TEST_F(QvLuaBridgeTest, ObjectPropertiesAreFieldsTypedQvObject) {
  // Targets first: the test collector needs referenced objects to outlive their referrers.
  QvObject* hero = CreateObject("QvObject");
  SetGlobalObject("other", CreateObject("QvObject"));
  QvObject* blade = NewBlade("sword");
  SetGlobalObject("blade", blade);
  SetGlobalObject("hero", hero);
  // An object property that was never set reads as nil.
  EXPECT_EQ(Lua("return blade.target"), "nil");
  EXPECT_EQ(Lua("blade.target = hero return swig_type(blade.target)"), "nsQV::QvObject *|QvObject *");
  QvObject* target = nullptr;
  ASSERT_TRUE(InternalGetPropValue(blade, "target", target, 0));
  EXPECT_EQ(target, hero);
  EXPECT_EQ(Lua("blade.target = nil return blade.target"), "nil");
  // Also through a userdata typed QvObject, the other metatable that knows the property.
  EXPECT_EQ(Lua("local b = QvCore.FindObject('sword') b.target = other return b.target ~= nil"), "true");
  // A property without a field form reads through the fallback: nil without a script table.
  EXPECT_EQ(Lua("blade.level = 3 return blade.level"), "nil");
}

TEST_F(QvLuaBridgeTest, IntAndNamePropertiesAreFields) {
  ASSERT_NE(CreateClassObject("Knight", "QvComponent"), nullptr);
  ASSERT_TRUE(AddClassDynamicProperty("Knight", "hp", "int", 1, "Base", 7));
  ASSERT_TRUE(AddClassDynamicProperty("Knight", "title", "name", 1, "Base", 7));
  ASSERT_TRUE(AddClassDynamicProperty("Knight", "onHit", "function", 1, "Base", 7));
  QvObject* knight = CreateObject("Knight");
  SetGlobalObject("k", knight);
  // Numbers are cut toward zero, stopped at the limits of a 32-bit int, and NaN (0/0) becomes 0.
  // The string '12' is refused, although Lua itself would convert it in arithmetic.
  const std::vector<std::pair<std::string, std::string>> ints = {
      {"7.9", "7"}, {"-7.9", "-7"}, {"1e12", "2147483647"}, {"-1e12", "-2147483648"}, {"0/0", "0"}, {"'12'", "error"}};
  for (const auto& c : ints) {
    // Each row starts from 1, so a write that did nothing would show up as 1 instead of the
    // expected value.
    Lua("k.hp = 1");
    std::string result = Lua("local ok = pcall(function() k.hp = " + c.first + " end) return ok and k.hp or 'error'");
    EXPECT_EQ(result, c.second) << c.first;
  }
  // The last row was the refused string, so the property must still hold the 1 it was reset to: a
  // failed write leaves the old value.
  int hp = 0;
  EXPECT_TRUE(InternalGetPropValue(knight, "hp", hp, 0));
  EXPECT_EQ(hp, 1);

  EXPECT_EQ(Lua("return '[' .. k.title .. ']'"), "[]");
  EXPECT_EQ(Lua("k.title = 'Sir' return k.title"), "Sir");
  // A number is accepted for a name property and stored as its text, which the native comparison
  // with TName("12") confirms.
  EXPECT_EQ(Lua("k.title = 12 return k.title"), "12");
  TName title;
  EXPECT_TRUE(InternalGetPropValue(knight, "title", title, 0));
  EXPECT_EQ(title, TName("12"));

  // A function property names a global function; reading it gives that function.
  EXPECT_EQ(Lua("return k.onHit"), "nil");
  // Only the name 'Ouch' is stored; the read looks up the global. The function is called with a
  // dot, so k is passed by hand as self and 2 arrives as n.
  EXPECT_EQ(Lua("function Ouch(self, n) return 'ouch ' .. n end k.onHit = 'Ouch' return k.onHit(k, 2)"), "ouch 2");

  // A wrong value is reported under the key being written, a wrong argument count under the shared
  // accessor's own name. Field syntax cannot produce a wrong count, so the last two rows fetch the
  // accessors from the metatable and call them directly.
  const std::vector<std::pair<std::string, std::string>> errors = {
      {"k.hp = 'x'", "Error in hp (arg 2), expected 'nsQV::QvInt' got 'string'"},
      {"k.title = {}", "Error in title (arg 2), expected 'nsQV::QvName' got 'table'"},
      {"k.onHit = true", "Error in onHit (arg 2), expected 'nsQV::QvName' got 'boolean'"},
      {"getmetatable(k)['.set'].hp(k)", "Error in Object_Int_set expected 2..2 args, got 1"},
      {"getmetatable(k)['.get'].title(k, 1)", "Error in Object_Name_get expected 1..1 args, got 2"},
  };
  for (const auto& c : errors) EXPECT_EQ(Lua("local ok, e = pcall(function() " + c.first + " end) return e"), c.second);
  // Without an object the getters read nothing and the name setter does nothing.
  EXPECT_EQ(Lua("return getmetatable(k)['.get'].hp(nil)"), "0");
  EXPECT_EQ(Lua("getmetatable(k)['.set'].title(nil, 'x') return 'done'"), "done");
}

// Both classes publish "hp" in QvComponent's metatable; each object still reads its own type.
TEST_F(QvLuaBridgeTest, AFieldNameSharedByTwoClassesKeepsEachType) {
  ASSERT_NE(CreateClassObject("Archer", "QvComponent"), nullptr);
  ASSERT_NE(CreateClassObject("Mage", "QvComponent"), nullptr);
  // int is defined first for hp and last for ally, so the type has to come from the object being
  // accessed, whichever definition was made later.
  ASSERT_TRUE(AddClassDynamicProperty("Archer", "hp", "int", 1, "Base", 7));
  ASSERT_TRUE(AddClassDynamicProperty("Mage", "hp", "name", 1, "Base", 7));
  ASSERT_TRUE(AddClassDynamicProperty("Mage", "ally", "object", 1, "Base", 7));
  ASSERT_TRUE(AddClassDynamicProperty("Archer", "ally", "int", 1, "Base", 7));
  QvObject* archer = CreateObject("Archer");
  QvObject* mage = CreateObject("Mage");
  SetGlobalObject("a", archer);
  SetGlobalObject("m", mage);
  EXPECT_EQ(Lua("a.hp = 5.5 m.hp = 'full' return a.hp .. ' ' .. m.hp"), "5 full");
  // Both writes use the key ally. The native read below shows that the mage still points at the
  // archer after the archer's own ally took an int.
  EXPECT_EQ(Lua("m.ally = a a.ally = 3 return a.ally"), "3");
  QvObject* ally = nullptr;
  EXPECT_TRUE(InternalGetPropValue(mage, "ally", ally, 0));
  EXPECT_EQ(ally, archer);
  EXPECT_EQ(Lua("local ok, e = pcall(function() a.hp = 'x' end) return e"),
            "Error in hp (arg 2), expected 'nsQV::QvInt' got 'string'");
  // Still the 5 that 5.5 was cut to: the refused string changed nothing.
  int hp = 0;
  EXPECT_TRUE(InternalGetPropValue(archer, "hp", hp, 0));
  EXPECT_EQ(hp, 5);
}

// TestComp has no binding type: its objects are pushed as QvComponent, whose metatable gets the field.
TEST_F(QvLuaBridgeTest, FieldsOfAClassOverANativeClassWithoutABindingType) {
  ASSERT_NE(CreateClassObject("Spark", "TestComp"), nullptr);
  ASSERT_TRUE(AddClassDynamicProperty("Spark", "hp", "int", 1, "Base", 7));
  SetGlobalObject("s", CreateObject("Spark"));
  EXPECT_EQ(Lua("s.hp = 5 return s.hp"), "5");
}

// The accessor of target shows up for QvObject and for QvComponent, the base of Blade, but not for
// QvScriptComponent. level has no entry because float has no field form.
TEST_F(QvLuaBridgeTest, AccessorsReachOnlyTheTwoMetatables) {
  // The returned object is not needed; the call is made for its side effect of defining Blade and
  // publishing its fields.
  NewBlade("sword");
  SetGlobalObject("asObject", CreateObject("QvObject"));
  SetGlobalObject("asComponent", CreateObject("TestComp"));
  SetGlobalObject("asScript", CreateComponent("QvScriptComponent"));
  EXPECT_EQ(Lua("return getmetatable(asObject)['.get'].target ~= nil"), "true");
  EXPECT_EQ(Lua("return getmetatable(asComponent)['.set'].target ~= nil"), "true");
  EXPECT_EQ(Lua("return getmetatable(asScript)['.get'].target"), "nil");
  EXPECT_EQ(Lua("return getmetatable(asObject)['.get'].level"), "nil");
  EXPECT_EQ(Lua("return getmetatable(asComponent)['.set'].Slash"), "nil");  // read-only
}

TEST_F(QvLuaBridgeTest, DynamicFunctionsReadAsTheGlobalOfTheirName) {
  SetGlobalObject("blade", NewBlade("sword"));
  // The global is looked up at each read, so the field is nil until a global Slash exists and
  // gives the function afterwards, with no change to the class.
  EXPECT_EQ(Lua("return blade.Slash"), "nil");
  EXPECT_EQ(Lua("function Slash(self, n) return 'slash ' .. n end return blade.Slash(blade, 3)"), "slash 3");
}

TEST_F(QvLuaBridgeTest, AccessorErrors) {
  QvObject* blade = NewBlade("sword");
  SetGlobalObject("blade", blade);
  // A value that is no userdata fails a first check, whose text carries the current key. A Vec3
  // passes that check and fails in the pointer conversion, whose text carries the accessor name
  // and the full type strings. Called straight from the metatable, an accessor has no current key,
  // so the place of the name stays blank.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"blade.target = 5", "Error in target (arg 2), expected 'nsQV::QvObject *' got 'number'"},
      {"blade.target = QvCore.Vec3(1, 2, 3)",
       "Error in Object_Object_set (arg 2), expected 'nsQV::QvObject *|QvObject *' got 'Vec3 *|nsQV::Vec3 *|QvVec3 *'"},
      {"getmetatable(blade)['.get'].target()", "Error in Object_Object_get expected 1..1 args, got 0"},
      {"getmetatable(blade)['.set'].target(blade)", "Error in Object_Object_set expected 2..2 args, got 1"},
      {"getmetatable(blade)['.get'].target('x')", "Error in  (arg 1), expected 'nsQV::QvObject *' got 'string'"},
      {"getmetatable(blade)['.get'].target(QvCore.Vec3(1, 2, 3))",
       "Error in Object_Object_get (arg 1), expected 'nsQV::QvObject *|QvObject *' got 'Vec3 *|nsQV::Vec3 *|QvVec3 *'"},
      {"getmetatable(blade)['.get'].Slash({})",
       "Error in  (arg 1), expected 'nsQV::QvObject *' got 'table'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Lua("local ok, e = pcall(function() " + c.first + " end) return e"), c.second);
  // nil passes both checks as a null object, so the getter returns nil instead of raising.
  EXPECT_EQ(Lua("return getmetatable(blade)['.get'].target(nil)"), "nil");
}

// Unknown class names make the adding functions return false, and null arguments make the lookups
// return null; neither may crash.
TEST_F(QvLuaBridgeTest, ScriptApiRefusesWhatIsNotThere) {
  EXPECT_FALSE(AddClassDynamicProperty("Nope", "hp", "object", 1, "Base", 7));
  EXPECT_FALSE(AddClassDynamicComponent("Nope", "gun", "TestComp", "Base", 7, 1));
  EXPECT_FALSE(AddClassDynamicPropertyList("Nope", "list", "object", 1, "Base", 7));
  EXPECT_FALSE(AddClassDynamicFunction("Nope", "Fire"));
  EXPECT_FALSE(OverWriteNativeFunction("Nope", SFF_TICK, "OnTick"));
  EXPECT_EQ(FindProperty(nullptr, "hp"), nullptr);
  EXPECT_EQ(GetPropertyList(nullptr, "list"), nullptr);
  EXPECT_EQ(FindComponent(nullptr, "gun"), nullptr);
  EXPECT_EQ(GetObject(nullptr), nullptr);

  // The counterpart on an existing class: the same kinds of call now succeed, and the binding and
  // the property can be found on the native class.
  ASSERT_NE(CreateClassObject("Tank", "QvObject"), nullptr);
  EXPECT_EQ(GetClass("Tank"), FindClass("Tank"));
  EXPECT_TRUE(OverWriteNativeFunction("Tank", SFF_TICK, "TankTick"));
  EXPECT_STREQ(GetClass("Tank")->GetBindScriptFunction(SFF_TICK), "TankTick");
  EXPECT_TRUE(AddClassDynamicProperty("Tank", "ammo", "float", 1, "Base", 7));
  EXPECT_NE(FindProperty(GetClass("Tank"), "ammo"), nullptr);
  ExpectEmptyStack();
}

TEST_F(QvLuaBridgeTest, StopEmptiesTheRecordPoolAndUnhooks) {
  SetGlobalObject("plain", CreateObject("QvObject"));
  ASSERT_TRUE(DefineClass("Pet", "Pet = {}"));
  QvObject* pet = CreateObject("QvObject", "Pet");
  ASSERT_NE(pet->GetScript(), InvalidScriptObj);
  // Without records in the pool beforehand, the zero count after the shutdown would prove nothing.
  EXPECT_GT(SWIG_Lua_RecordCount(), 0u);
  // This ends the Lua state, so no chunk may run after it in this test; pet itself remains as a
  // native object.
  UnitPortLuaSystem();
  EXPECT_EQ(SWIG_Lua_RecordCount(), 0u);
  EXPECT_EQ(QvClass::GetClassInfoResponsor(), nullptr);
  EXPECT_EQ(g_pScriptEngine, nullptr);
  // Objects can still be created without an engine, but attaching a script component reports
  // failure.
  EXPECT_FALSE(CreateObject("QvObject")->AttachScriptComponent("Pet", 1));
  // The instances went with the state.
  EXPECT_EQ(pet->GetScript(), InvalidScriptObj);
  EXPECT_EQ(AsScriptComponent(pet->FindComponent("Pet"))->GetScript(), InvalidScriptObj);
  EXPECT_EQ(GetScriptClass("Pet"), InvalidScriptObj);
}

}  // namespace
