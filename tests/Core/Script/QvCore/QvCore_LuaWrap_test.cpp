// The QvCore module at work in a started object system: each family of bindings driven from Lua,
// the text forms, ownership, and the errors scripts get for bad calls.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

#include "Core/Script/QvCore/QvCore_LuaWrap.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/App/QvInput.h"
#include "Core/App/QvMainLoop.h"
#include "Core/QvObjectSystem.h"
#include "Core/App/QvPlatformServices.h"
#include "Core/Script/QvScriptEngine.h"
#include "support/LuaTest.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

// Starts the object system once for the whole run, not per test. The tests therefore share one
// engine and one Lua state: globals, registered classes, paths and callbacks outlive the test that
// set them, which is why many tests end by putting things back.
class ObjectSystemEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitObjectSystem(); }
  void TearDown() override { UnitObjectSystem(); }
};
// The pointer exists only so that its initializer registers the environment before the tests run.
// GoogleTest owns the object, so it must not be deleted here.
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectSystemEnvironment);

class QvCoreModule : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test uses a null L. C is set
  // anew each time as the scripts' short name for the module.
  void SetUp() override {
    ASSERT_NE(g_pScriptEngine, nullptr);
    L = g_pScriptEngine->Runtime();
    Eval("C = QvCore");
  }

  // A script error comes back as text starting with "error: " and does not fail the test by
  // itself. Where the result is dropped, a broken chunk shows only in later expectations.
  std::string Eval(const std::string& code) { return LuaEval(L, code); }

  // What the chunk printed on standard output.
  std::string Output(const std::string& code) {
    ::testing::internal::CaptureStdout();
    // GoogleTest allows one capture of standard output at a time, so code passed here must not be
    // run inside another capture.
    Eval(code);
    return ::testing::internal::GetCapturedStdout();
  }

  // Borrowed from the script engine; the fixture never closes it.
  lua_State* L = nullptr;
};

TEST_F(QvCoreModule, NamesComeBackAsNameValuesAndAreTakenFromTextsOrNames) {
  // swig_type gives the type's registered names joined by '|', so the expected text holds both the
  // C++ and the script spelling.
  EXPECT_EQ(Eval("return swig_type(C.QvName('Hero'))"), "nsQV::TName *|QvName *");
  EXPECT_EQ(Eval("return C.QvName('hero') == C.QvName('HERO')"), "true");
  // An empty name adds no text and is not valid, so the three parts join to "Knight", "" and
  // "false".
  EXPECT_EQ(Eval("return C.QvName('Knight'):GetString() .. C.QvName():GetString() .. tostring(C.QvName():IsValid())"),
            "Knightfalse");
  // A name value where a name is expected is taken as that name, not as text.
  EXPECT_EQ(Eval("return C.FindClass(C.QvName('QvClass')):GetName():GetString()"), "QvClass");
  // The lookup ignores case, but the name that comes back has the class's own spelling.
  EXPECT_EQ(Eval("return C.FindClass('qvclass'):GetName():GetString()"), "QvClass");
  // Neither nil nor a table raises an error here: both simply find no class.
  EXPECT_EQ(Eval("return C.FindClass(nil)"), "nil");
  EXPECT_EQ(Eval("return C.FindClass({})"), "nil");
  // Lua compares values of different types as unequal without asking a metamethod, so a script
  // must compare GetString() or wrap the text in QvName.
  EXPECT_EQ(Eval("return C.FindClass('QvObject'):GetName() == 'QvObject'"), "false");
  EXPECT_EQ(Eval("return C.QvName_INVALID:IsValid()"), "false");
}

TEST_F(QvCoreModule, ObjectsAndClassesArriveTypedByTheirNativeClass) {
  EXPECT_EQ(Eval("return swig_type(C.FindClass('QvObject'))"), "nsQV::QvClass *|QvClass *");
  EXPECT_EQ(Eval("return C.FindClass('QvComponentProperty'):GetParent():GetName():GetString()"), "QvObjectProperty");
  // Is accepts the class's ancestors but not its descendants, so the same pair is asked in both
  // directions.
  EXPECT_EQ(Eval("return C.FindClass('QvComponent'):Is('QvObject') and not C.FindClass('QvObject'):Is('QvComponent')"),
            "true");
  EXPECT_EQ(Eval("return tostring(C.FindClass('QvObject'):GetParent())"), "nil");
  // The type is read into a local before DestroyObject, because a destroyed object is refused
  // afterwards. Other chunks below keep the same order.
  EXPECT_EQ(Eval("local o = C.CreateObject('QvComponent') local t = swig_type(o) C.DestroyObject(o) return t"),
            "nsQV::QvComponent *|QvComponent *");
  EXPECT_EQ(Eval("local c = C.CreateComponent('QvComponent') local p = c:Priority() .. ' ' .. c:GetClassName():GetString()"
                 " C.DestroyObject(c) return p"),
            "0 QvComponent");
  EXPECT_EQ(Eval("return C.FindClass('QvClass').m_bNative"), "true");
}

TEST_F(QvCoreModule, DescriptorsAndListsAreTypedByTheirElements) {
  EXPECT_EQ(Eval("return swig_type(C.FindClass('QvObject'):FindNativeProperty('Name'))"),
            "nsQV::QvNameProperty *|QvNameProperty *");
  // The default belongs to the class descriptor that later tests share, so it is set back to 0
  // before the chunk returns.
  EXPECT_EQ(Eval("local p = C.FindClass('QvComponent'):FindNativeProperty('Priority') p:SetDefaultValue(7)"
                 " local v = p:GetDefaultValue() p:SetDefaultValue(0) return v"),
            "7");
  // SetItem takes the value first and the index second: with 5 and -2 in the list, SetItem(9, 0)
  // replaces the 5, which gives two items, 9 and -2.
  EXPECT_EQ(Eval("local c = C.QvClass_CreateClassObject('Bag', 'QvObject') c:AddPropertyList('Items', 'int', 1, 'Base')"
                 " local o = C.CreateObject('Bag') local l = o:GetPropertyList('Items')"
                 " l:AddItem(5) l:AddItem(-2) l:SetItem(9, 0)"
                 " local r = swig_type(l) .. ' ' .. l:ItemCount() .. ' ' .. l:GetItem(0) .. l:GetItem(1)"
                 " C.DestroyObject(o) return r"),
            "nsQV::QvInts *|QvInts * 2 9-2");
  EXPECT_EQ(Eval("local m = C.MemBuffer(0) m:ReqestBuffer(24) return m:UsedSize() .. ' ' .. m:Size()"), "24 24");
}

TEST_F(QvCoreModule, ObjectsAreFoundByNameAndDestroyedOnesAreRefused) {
  // hero is a global on purpose: the following chunks keep using this same userdata, also after
  // its object is gone.
  EXPECT_EQ(Eval("hero = C.CreateObject('QvComponent') hero:SetName('Hero') return C.RegisteObject(hero)"), "true");
  EXPECT_EQ(Eval("return swig_equals(C.FindObject('hero'), hero) and C.LoadObject('Hero'):GetIndex() == hero:GetIndex()"),
            "true");
  EXPECT_EQ(Eval("return hero:GetName():GetString() .. ' ' .. tostring(hero:GetScript())"), "Hero nil");
  EXPECT_EQ(Eval("return swig_equals(C.GetObjectByIdx(hero:GetIndex()), hero)"), "true");
  // Kept as text because it is compared with another Eval result once the slot has been reused.
  const std::string heroSlot = Eval("return hero:GetIndex()");
  // Deferral is switched off so that the object is gone before FindObject runs, then switched on
  // again for the rest of the run.
  EXPECT_EQ(Eval("C.EnableDeferredDestroyObject(false) C.DestroyObject(hero) C.EnableDeferredDestroyObject(true)"
                 " return C.FindObject('Hero')"),
            "nil");
  EXPECT_EQ(Eval("return hero:GetName()"), "error: Error in QvObject_GetName (arg 1), object has been destroyed");
  // A newer object takes the freed slot (and, from the plain allocator, the same memory): it is
  // still not the object the script held.
  EXPECT_EQ(Eval("ghost = C.CreateObject('QvComponent') return ghost:GetIndex()"), heroSlot);
  EXPECT_EQ(Eval("return hero:GetName()"), "error: Error in QvObject_GetName (arg 1), object has been destroyed");
  // The new object was never named, so it does not inherit the name of the slot's former owner.
  EXPECT_EQ(Eval("local n = ghost:GetName():GetString() C.DestroyObject(ghost) return n"), "");
  // Unlike FindObject, which returns nil for an unknown name, LoadObject throws, and the binding
  // turns the exception into a Lua error.
  EXPECT_EQ(Eval("return C.LoadObject('Nobody')"),
            "error: Error in nsQV::LoadObject (C++ exception: no object is registered as Nobody)");
  // Only the first 40 characters are compared, which proves that a C++ exception was reported
  // without fixing its wording.
  EXPECT_EQ(Eval("return C.GetObjectByIdx(4000000000)").substr(0, 40), "error: Error in nsQV::GetObjectByIdx (C+");
  EXPECT_EQ(Eval("return C.GetObjRefCount(4000000000)").substr(0, 40), "error: Error in nsQV::GetObjRefCount (C+");
}

// Serialize gives Lua source that rebuilds a value or finds an object, while tostring is for
// reading. The source calls Vec3 and FindObject without a module prefix, so the chunks define them
// as globals before loading it. The last name is joined from two literals because '\01' in one
// literal would be a single byte, not a zero byte followed by the digit 1.
TEST_F(QvCoreModule, TextFormsRebuildTheirValues) {
  EXPECT_EQ(Eval("return C.Vec3(1, 2.5, -3):Serialize()"), "Vec3(1.000000,2.500000,-3.000000)");
  EXPECT_EQ(Eval("return tostring(C.Vec3(1, 2.5, -3))"), "(1.000000,2.500000,-3.000000)");
  // Large values must not be cut short. With six decimals 1e30 takes 38 characters, -1e30 takes 39
  // and 3e38 takes 46; two commas and two parentheses bring the 123 to 127.
  EXPECT_EQ(Eval("local v = C.Vec3(1e30, -1e30, 3e38)"
                 " return v:Serialize() == string.format('Vec3(%f,%f,%f)', v.x, v.y, v.z) and #tostring(v)"),
            "127");
  EXPECT_EQ(Eval("Vec3 = C.Vec3 local v = load('return ' .. C.Vec3(0.5, -2, 7):Serialize())() return v.x .. v.y .. v.z"),
            "0.5-27");

  // Quoted as string.format's %q quotes, so that loading the text finds the object again.
  EXPECT_EQ(Eval("FindObject = C.FindObject"
                 " local o = C.CreateObject('QvComponent') o:SetName('say \"hi\"\\n\\\\ \\r\\0' .. '1\\0x\\127' .. string.rep('n', 300))"
                 " C.RegisteObject(o)"
                 " local text = o:Serialize()"
                 " local same = text == 'FindObject(' .. string.format('%q', o:GetName():GetString()) .. ')'"
                 " local found = load('return ' .. text)()"
                 " local ok = same and swig_equals(found, o)"
                 " C.UnRegisteObject(o) C.DestroyObject(o) return ok"),
            "true");
}

TEST_F(QvCoreModule, VectorsMatricesAndPlacementsComputeThroughTheModule) {
  // Lua multiplies before it adds, so this is (1,2,3) + (2,2,2).
  EXPECT_EQ(Eval("local v = C.Vec3(1, 2, 3) + C.Vec3(1, 1, 1) * 2 return tostring(v)"), "(3.000000,4.000000,5.000000)");
  EXPECT_EQ(Eval("return C.Vec3(1, 0, 0):Cross(C.Vec3(0, 1, 0)).z .. ' ' .. C.Vec3(3, 4, 0):Length()"), "1 5");
  // The length is 5 and x is 3/5 held as a float; widened to a Lua number it prints with the
  // float's rounding visible.
  EXPECT_EQ(Eval("local v = C.Vec3(3, 0, 4) v:Normalize() return v.x"), "0.60000002384186");
  EXPECT_EQ(Eval("return (C.Vec2(1, 2) + C.Vec2(3, 4)).y .. ' ' .. tostring(C.Vec2(1, 1) < C.Vec2(2, 2))"), "6 true");
  EXPECT_EQ(Eval("return C.Vec4(1, 2, 3, 4):ToVec3().z .. ' ' .. (C.Color(1, 1, 1, 1) * 0.5).g"), "3 0.5");
  // A turn by angle 0 is the identity whatever the axis, so the rotated vector keeps its y of 2.
  EXPECT_EQ(Eval("local q = C.Quat(C.Vec3(0, 0, 1), 0) return tostring(q:IsIdentity()) .. ' ' .. (q * C.Vec3(1, 2, 3)).y"),
            "true 2");
  // The number comes first, so Lua asks the quaternion's own operator, which wants a quaternion there.
  EXPECT_EQ(Eval("return (2 * C.Quat(1, 0, 0, 0)).x").substr(0, 65),
            "error: Wrong arguments for overloaded function 'Quat___mul'\n  Pos");
  // The module's free __mul has a form that takes the number first, so calling it directly works
  // where the operator above does not.
  EXPECT_EQ(Eval("return C.__mul(2, C.Quat(1, 0, 0, 0)).x"), "2");
  // Column 3 holds the translation and a point is moved by it: y becomes 1 + 6 = 7.
  EXPECT_EQ(Eval("local m = C.Matrix4() m:SetColumn(3, C.Vec4(5, 6, 7, 1)) return (m * C.Vec3(1, 1, 1)).y"), "7");
  // Default matrices are identities: column 2 of the 3x3 ends in 1, while the translation column
  // of the 4x4 is zero.
  EXPECT_EQ(Eval("local m = C.Matrix3() return m:Column(2).z .. ' ' .. C.Matrix4():GetColumn(3):ToVec3().z"), "1 0");
  EXPECT_EQ(Eval("return C.Matrix3():Column(3)"),
            "error: Error in nsQV::Matrix3::Column (C++ exception: index 3 out of range 0..2)");
  EXPECT_EQ(Eval("return C.Matrix4():GetColumn3(9)"),
            "error: Error in nsQV::Matrix4::GetColumn3 (C++ exception: index 9 out of range 0..3)");
  // QuatTransform changes the vector it is given, so the result is read from p: x is 1 + 1 = 2.
  EXPECT_EQ(Eval("local t = C.QuatTransform() t:Translation(1, 2, 3) local p = C.Vec3(1, 0, 0) t:TransformCoord(p)"
                 " return p.x .. ' ' .. t.trans.z"),
            "2 3");
  // Transform returns the moved point instead, so here the result is taken from the call: z is 0 +
  // 5.
  EXPECT_EQ(Eval("local t = C.Transform() t:Translation(0, 0, 5) return t:TransformCoord(C.Vec3(1, 0, 0)).z .. ' ' .."
                 " tostring(t:IsIdentity())"),
            "5 false");
  // One name serves numbers and vectors: 0 + 10 * 0.25 is 2.5, and halfway from 0 to 4 is 2.
  EXPECT_EQ(Eval("return C.Lerp(0, 10, 0.25) .. ' ' .. C.Lerp(C.Vec3(0, 0, 0), C.Vec3(4, 0, 0), 0.5).x"), "2.5 2");
  EXPECT_EQ(Eval("return C.MakePower2(33) .. ' ' .. C.M_DEG2RAD * 360 .. ' ' .. C.QV_KEY_LAST .. ' ' .. C.QV_KEY_MENU"),
            "64 3.1415926535898 325 325");
}

TEST_F(QvCoreModule, ConstantsReachScriptsAsCopiesAndWritableVariablesAsViews) {
  EXPECT_EQ(Eval("C.Vec3_ZERO = C.Vec3(1, 1, 1)"), "error: This variable is immutable");
  // Both writes land in the script's own copy, so reading the constant again still gives 0.
  EXPECT_EQ(Eval("local p = C.Vec3_ZERO p.x = 1 p:MakeCeil(C.Vec3(9, 9, 9)) return C.Vec3_ZERO.x"), "0");
  // The function and the variable each hand out a fresh matrix, so changing one result does not
  // show in the next.
  EXPECT_EQ(Eval("C.Matrix4Identity():SetColumn(3, C.Vec4(5, 5, 5, 1)) C.Matrix4_Identity:SetColumn(0, C.Vec4(2, 2, 2, 2))"
                 " return tostring(C.Matrix4Identity():IsIdentity() and C.Matrix4_Identity:IsIdentity())"),
            "true");
  // Checked from C++ as well, to show that the native constants themselves were not touched by the
  // scripts above.
  EXPECT_TRUE(Vec3::ZERO == Vec3(0, 0, 0) && Matrix4::Identity.IsIdentity());
  // Color_White is writable and read as a view, so setting g changes the variable itself. White is
  // assigned back because the value outlives this test.
  EXPECT_EQ(Eval("C.Color_White.g = 0.5 local g = C.Color_White.g C.Color_White = C.Color(1, 1, 1, 1)"
                 " return g .. ' ' .. C.Color_White.g"),
            "0.5 1");
  EXPECT_EQ(Color::White.g, 1.0f);
  // Writing x through C.MousePos reaches the C++ variable only because the read gives a view; with
  // a copy the 12 would be lost.
  Eval("C.MousePos.x = 12 C.MouseWheel = 3");
  EXPECT_EQ(MousePos.x, 12.0f);
  EXPECT_EQ(MouseWheel, 3);
  // The other direction: a value set in C++ is seen by the getter functions and by the variable
  // alike.
  MouseDelta = Vec2(-4, 9);
  EXPECT_EQ(Eval("return C.GetMouseDeltaX() .. ' ' .. C.GetMouseDeltaY() .. ' ' .. C.MouseDelta.y"), "-4 9 9");
}

// The box is built from a table, a single vector or raw buffer memory, with the count limited by
// what was given. In the last case positions start at bytes 0 and 16, and the second ends at 16 +
// 12 = 28, exactly the bytes in use.
TEST_F(QvCoreModule, BoxesTakeWholeTablesOfPoints) {
  // Each axis is taken separately: x runs from -1 to 1, y from 0 to 5 and z from 0 to 9, so
  // neither corner is one of the points.
  EXPECT_EQ(Eval("local b = C.QvBounds() b:BuildFromPoints({C.Vec3(1, 2, 3), C.Vec3(-1, 5, 0), C.Vec3(0, 0, 9)}, 3)"
                 " return tostring(b:GetMinimum()) .. tostring(b:GetMaximum())"),
            "(-1.000000,0.000000,0.000000)(1.000000,5.000000,9.000000)");
  // n beyond what the script gave is cut to what is there; one vector is one point.
  EXPECT_EQ(Eval("local b = C.QvBounds() b:BuildFromPoints(C.Vec3(2, 2, 2), 50) return tostring(b:GetMaximum())"),
            "(2.000000,2.000000,2.000000)");
  // A count of 8 with one point given still yields a box of that single point, whose volume is 0.
  EXPECT_EQ(Eval("local b = C.QvBounds() b:BuildFromPoints({C.Vec3(1, 1, 1)}, 8) return b:Volume()"), "0");
  EXPECT_EQ(Eval("local p = C.QvBounds(0, 0, 0, 1, 2, 3):GetAllPoints() return #p .. ' ' .. swig_type(p[8])"),
            "8 Vec3 *|nsQV::Vec3 *|QvVec3 *");
  // The optional argument receives the first corner. The script accepts either the same value or
  // equal coordinates; since no corner is at (9,9,9), an untouched argument would fail.
  EXPECT_EQ(Eval("local first = C.Vec3(9, 9, 9) local p = C.QvBounds(0, 0, 0, 1, 2, 3):GetAllPoints(first)"
                 " return tostring(first == p[1] or (first.x == p[1].x and first.y == p[1].y and first.z == p[1].z))"),
            "true");
  // A vector passed as vertex data leaves the box as it was: the maximum stays at 1 and does not
  // grow to 5.
  EXPECT_EQ(Eval("local b = C.QvBounds(0, 0, 0, 1, 1, 1) b:BuildFromVertex(C.Vec3(5, 5, 5), 1, 12)"
                 " return tostring(b:GetMaximum())"),
            "(1.000000,1.000000,1.000000)");
  // A buffer's zeroed bytes in use, 16 bytes a vertex: two whole positions fit in 28 bytes,
  // however many vertices are asked for.
  EXPECT_EQ(Eval("local m = C.MemBuffer(0) m:ReqestBuffer(28) local b = C.QvBounds() b:BuildFromVertex(m, 1000, 16)"
                 " return tostring(b:GetMaximum())"),
            "(0.000000,0.000000,0.000000)");
}

// A count of 0 still means a living object with one owner. AddRef takes it from 0 to 1 and a
// Release back to 0; a Release at 0 frees it. So the first case reads 0 once the script's value is
// collected and the holder alone remains.
TEST_F(QvCoreModule, ReferenceCountsSurviveCollectionInAnyOrder) {
  // The holder outlives the script's own value: collection releases, it does not delete.
  EXPECT_EQ(Eval("local r = C.QvRefObject() holder = C.QvAutoRefObject(r) r = nil collectgarbage() collectgarbage()"
                 " return holder._refObj:GetRefCount()"),
            "0");
  // Assigning to _refObj does not make the holder point elsewhere: the value read before and the
  // one read after are the same object.
  EXPECT_EQ(Eval("local before = holder._refObj holder._refObj = C.QvRefObject()"
                 " return swig_equals(before, holder._refObj)"),
            "true");
  // Lua runs a finalizer in one collection and reclaims the userdata in a later one, so two full
  // collections cover both.
  EXPECT_EQ(Eval("holder = nil collectgarbage() collectgarbage() return 'ok'"), "ok");
  // A Release that frees the value empties the userdata: collecting it frees nothing again.
  EXPECT_EQ(Eval("local r = C.QvRefObject() r:Release() local ok, err = pcall(r.GetRefCount, r)"
                 " r = nil collectgarbage() return err"),
            "Error in QvRefObject_GetRefCount (arg 1), expected 'nsQV::QvRefObject *|QvRefObject *' got "
            "'nsQV::QvRefObject *|QvRefObject *'");
  // One AddRef matched by one Release leaves the object alive, so the count can still be read
  // before the value is collected.
  EXPECT_EQ(Eval("local r = C.QvRefObjectSafeThread() r:AddRef() r:Release() local n = r:GetRefCount() r = nil"
                 " collectgarbage() return n"),
            "0");
  EXPECT_EQ(Eval("return C.QvAutoRefObject()._refObj"), "nil");
}

TEST_F(QvCoreModule, LoggingPassesTheTextThroughUnchanged) {
  // The percent signs must come out as written: script text is data here, not a format with
  // arguments to fetch.
  EXPECT_EQ(Output("C.INFO('%d %s')"), "[LuaInfo] %d %s\n");
  // nil logs an empty line and a number is turned into text; only values with no text form, such
  // as the table below, are refused.
  EXPECT_EQ(Output("C.ERR(nil) C.DBG(42)"), "[LuaError] \n[LuaDebug] 42\n");
  EXPECT_EQ(Eval("C.ERR({})"), "error: Error in ERR (arg 1), expected 'QvAChar const *' got 'table'");
  EXPECT_EQ(Eval("C.INFO()"), "error: Error in INFO expected 1..1 args, got 0");
}

TEST_F(QvCoreModule, FilesAndSerializersWorkInAFolder) {
  qvtest::TempDir dir;
  dir.WriteFile("good.lua", "loaded_value = 7");
  dir.WriteFile("bad.lua", "this is not lua");
  dir.WriteFile("note.txt", "two\nlines");
  // Passed as a Lua value, so the path needs no quoting inside the script source.
  lua_pushstring(L, dir.Path().c_str());
  lua_setglobal(L, "folder");
  EXPECT_EQ(Eval("C.QvFileSystem_SetResourcePath(folder) C.QvFileSystem_SetPrivateDataPath(folder)"
                 " return C.QvFileSystem_GetResourcePath() == folder"),
            "true");
  // loaded_value is read after the call, so the 7 shows that the file was run in this same Lua
  // state.
  EXPECT_EQ(Eval("return tostring(C.LoadScriptFile('good.lua')) .. ' ' .. loaded_value"), "true 7");
  EXPECT_EQ(Eval("return C.LoadScriptFile('missing.lua')"), "false");
  ::testing::internal::CaptureStdout();
  // The script only sees false. The reason goes to standard output, which is captured here so that
  // it can be checked.
  EXPECT_EQ(Eval("return C.LoadScriptFile('bad.lua')"), "false");
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("[CoreError]"), std::string::npos);
  // A missing text file reads as empty text, hence nothing after the bar.
  EXPECT_EQ(Eval("return C.QvFileSystem_LoadTextFile('note.txt') .. '|' .. C.QvFileSystem_LoadTextFile('none.txt')"),
            "two\nlines|");

  // The text takes 9 bytes, 4 more than its 5 letters. The count of 5 is cut to the one vector
  // given, 12 bytes, so the total is 21.
  EXPECT_EQ(Eval("local w = C.QvBinFileWriter() w:Write('hello') w:Write(C.Vec3(1, 2, 3), 5)"
                 " local size = w:GetWritedDataSize() return size .. ' ' .. tostring(w:DumpPrivateData('save.bin'))"),
            "21 true");
  // Reads the file saved just above: Jump(9) skips the text, and the 12 bytes of the vector bring
  // the position to 21.
  EXPECT_EQ(Eval("local r = C.QvBinFileReader() local ok = r:LoadPrivateData('save.bin') r:Jump(9)"
                 " local v = C.Vec3() r:Read(v, 1) return tostring(ok) .. ' ' .. tostring(v) .. ' ' .. r:GetCurPos()"),
            "true (1.000000,2.000000,3.000000) 21");
  EXPECT_EQ(Eval("local r = C.QvBinReader(C.QvBinFileReader():GetRawData()) return tostring(r:IsReader())"), "true");
  // The constructor refuses a missing stream, so a script cannot hold a writer with nothing to
  // write to.
  EXPECT_EQ(Eval("return C.QvBinWriter(nil)"),
            "error: Error in nsQV::QvBinWriter::QvBinWriter (C++ exception: a serializer needs a stream)");
  // The paths are shared by all tests and this folder belongs to this test alone, so both are
  // cleared.
  QvFileSystem::SetResourcePath("");
  QvFileSystem::SetPrivateDataPath("");
}

TEST_F(QvCoreModule, ScriptClassesAndInstancesComeBackAsTheirTables) {
  qvtest::TempDir dir;
  dir.WriteFile("Knight.lua", "Knight = { hp = 10 }");
  // Must come before the registration, which names the script file relative to this path.
  QvFileSystem::SetResourcePath(dir.Path().c_str());
  EXPECT_EQ(Eval("return tostring(C.RegistScriptClass('Knight', 'Knight.lua')) .. ' ' .. C.GetScriptClass('Knight').hp"
                 " .. ' ' .. tostring(C.GetScriptClass('Nobody')) .. ' ' .. C.GetScriptClassFile('Knight'):GetString()"),
            "true 10 nil Knight.lua");
  // The object's own GetScript gives the very table of its attached component, compared by
  // identity and not by content.
  EXPECT_EQ(Eval("local o = C.CreateObject('QvObject') local ok = o:AttachScriptComponent('Knight', 100)"
                 " local c = o:FindComponent('Knight') local r = tostring(ok) .. ' ' .. swig_type(c) .. ' ' .."
                 " c:GetScript().hp .. ' ' .. tostring(o:GetScript() == c:GetScript()) C.DestroyObject(o) return r"),
            "true nsQV::QvScriptComponent *|QvScriptComponent * 10 true");
  // The registration would otherwise stay in the shared engine after this test's folder is no
  // longer in use.
  Eval("C.UnRegistScriptClass('Knight')");
  QvFileSystem::SetResourcePath("");
}

TEST_F(QvCoreModule, GameObjectsMoveThroughTheirPlacementsAndSwitchStatesByCommand) {
  qvtest::TempDir dir;
  dir.WriteFile("Idle.lua", "Idle = {}");
  // Enter stores its argument in a global, so the test can see what ExecuteCmd handed to the new
  // state.
  dir.WriteFile("Walk.lua", "Walk = { Enter = function(self, how) entered = how end }");
  QvFileSystem::SetResourcePath(dir.Path().c_str());
  EXPECT_EQ(Eval("C.RegistScriptClass('Idle', 'Idle.lua') C.RegistScriptClass('Walk', 'Walk.lua')"
                 " hero = C.CreateObject('QvGameObject') return swig_type(hero)"),
            "nsQV::QvGameObject *|QvGameObject *");
  // Members of class type are views: writing through them moves the object.
  EXPECT_EQ(Eval("hero.m_tmLocal.trans.x = 5 hero:UpdateWorldTransform() return hero:GetWorldTransform().trans.x"), "5");
  // The world placement combines the parent's with the child's own: x = 5 from hero and y = 2 from
  // arm. It relies on hero's world transform having been updated above.
  EXPECT_EQ(Eval("local arm = C.CreateObject('QvGameObject') arm:AttachTo(hero) arm.m_tmLocal.trans.y = 2"
                 " arm:UpdateWorldTransform() local w = arm:GetWorldTransform().trans"
                 " local r = w.x .. ' ' .. w.y .. ' ' .. tostring(hero:HasChild(arm, false)) .. ' ' .."
                 " swig_type(arm:GetParent()) C.DestroyObject(arm) return r"),
            "5 2 true nsQV::QvGameObject *|QvGameObject *");
  // AddTransition takes the command, then the state it leaves and the state it enters. 'go' works
  // at once, so Idle, added first, is already current. HasTransition answers with the target's
  // name, not with a boolean.
  EXPECT_EQ(Eval("hero:AddState('Idle') hero:AddState('Walk') hero:AddTransition('go', 'Idle', 'Walk')"
                 " local ok = hero:ExecuteCmd('go', { speed = 3 })"
                 " return tostring(ok) .. ' ' .. entered.speed .. ' ' .. tostring(hero:IsCurState('Walk')) .. ' ' .."
                 " hero:GetCurState():GetName():GetString() .. ' ' .. hero:FindState('Idle'):HasTransition('go'):GetString()"),
            "true 3 true Walk Walk");
  // A command with no transition from the current state returns false and raises no error.
  EXPECT_EQ(Eval("return tostring(hero:ExecuteCmd('nowhere'))"), "false");
  // The object goes before the script classes its states were made from.
  Eval("C.DestroyObject(hero) hero = nil C.UnRegistScriptClass('Idle') C.UnRegistScriptClass('Walk')");
  QvFileSystem::SetResourcePath("");
}

TEST_F(QvCoreModule, StringsFollowTheEngineRules) {
  // The digits are two numbers side by side: 11 characters, and 12 bytes with the terminator.
  EXPECT_EQ(Eval("local s = C.QvStringA('Hello') s:Append(' World') return s:GetString() .. s:Size() .. s:SizeOfBytes()"),
            "Hello World1112");
  // Positions count from 0 and the second argument is where the search starts, so the c at 2 is
  // passed over from 3 on and the one at 5 is found.
  EXPECT_EQ(Eval("local s = C.QvStringA('abcabc') return s:Find('c') .. ' ' .. s:Find('c', 3) .. ' ' .. s:RFind('a') .. "
                 "' ' .. tostring(s:Find('z') == C.QvStringA_NPOS)"),
            "2 5 3 true");
  // The two UTF-8 bytes become one wide character, so the size is 5. Uppercase leaves the accented
  // letter alone, and GetAt(1) gives its code, 233.
  EXPECT_EQ(Eval("local w = C.QvStringW('h\\xC3\\xA9llo') w:Uppercase() return w:Size() .. w:GetString() .. w:GetAt(1)"),
            "5H\xC3\xA9LLO233");
  // Valid positions are 0 to 2; the one just past the end raises an error and does not yield the
  // terminator.
  EXPECT_EQ(Eval("return C.QvStringA('abc'):GetAt(3)").substr(0, 46), "error: Error in nsQV::QvStringA::GetAt (C++ ex");
  EXPECT_EQ(Eval("return (C.QvStringA('ab') + 'cd'):GetString() .. tostring(C.QvStringA('a') < C.QvStringA('b'))"),
            "abcdtrue");
}

TEST_F(QvCoreModule, InputFrameTimingAndCallbacks) {
  // Setting the right button does not affect the EMB_ALL entry, which still reads 0.
  EXPECT_EQ(Eval("C.SetKey(65, C.IA_PRESS) C.SetMouseButton(C.EMB_RIGHT, C.IA_RELEASE)"
                 " return C.GetKey(65) .. ' ' .. C.GetMouseButton(C.EMB_RIGHT) .. ' ' .. C.GetMouseButton(C.EMB_ALL)"),
            "1 2 0");
  EXPECT_EQ(GetKey('A'), IA_PRESS);
  // The touch state 4 and tap count 2 are joined before ResetInput; the key pressed above then
  // reads 0, which makes "420".
  EXPECT_EQ(Eval("C.SetSingleTouch(C.IA_DOUBLE_CLICK) C.SetSingleTouchTapCount(2)"
                 " local t = C.GetSingleTouch() .. C.GetSingleTouchTapCount() C.ResetInput() return t .. C.GetKey(65)"),
            "420");
  EXPECT_EQ(Eval("C.SetFrameTimeMultiplier(2.5) local m = C.GetFrameTimeMultiplier() C.SetFrameTimeMultiplier(1)"
                 " return m .. ' ' .. tostring(C.IsTickEngine())"),
            "2.5 true");
  EXPECT_GE(std::stod(Eval("return C.GetTime()")), 0.0);

  // Static, so that the lambda needs no capture and can convert to the plain function pointer a
  // callback is.
  static int s_nFrames = 0;
  SetMainLoopCallback([] { ++s_nFrames; });
  // With the callback set to nil the first MainLoop counts nothing; after the saved pointer is put
  // back the second counts one. A native callback thus survives the trip through Lua.
  EXPECT_EQ(Eval("local cb = C.GetMainLoopCallback() C.SetMainLoopCallback(nil) C.MainLoop()"
                 " C.SetMainLoopCallback(cb) C.MainLoop() return swig_type(cb)"),
            "void (*)()");
  EXPECT_EQ(s_nFrames, 1);
  // Function pointers are checked by signature, so a main loop callback is not accepted as a key
  // callback.
  EXPECT_EQ(Eval("C.SetKeyCallback(C.GetMainLoopCallback())").substr(0, 45),
            "error: Error in SetKeyCallback (arg 1), expec");
  // Removed so that loops run by later tests do not reach this counter.
  SetMainLoopCallback(nullptr);

  // The module function calls the script's global function of the same name and passes the flag as
  // 1 or 0, not as a boolean.
  EXPECT_EQ(Eval("seen = nil function OnGameCenterEnable(v) seen = v end C.OnGameCenterEnable(true)"
                 " local a = seen C.OnGameCenterEnable(false) return a .. seen"),
            "10");
}

TEST_F(QvCoreModule, PlatformServicesGoThroughTheTable) {
  utsname info;
  ASSERT_EQ(uname(&info), 0);
  EXPECT_EQ(Eval("return tostring(C.FileExist('no/such/file')) .. tostring(C.FileExist(nil)) .. tostring(C.ReportScore('best', 10))"),
            "falsefalsefalse");
  EXPECT_EQ(Eval("return C.GetMobileDeviceIdentity()"), info.machine);
  static std::string s_sOpened;
  // A copy of the whole table, put back at the end so that the replaced OpenURL does not stay in
  // place for other tests.
  QvPlatformServices saved = GetPlatformServices();
  GetPlatformServices().OpenURL = [](const char* url) { s_sOpened = url; };
  // The nil call must come second: it reaches the service as an empty string and overwrites the
  // address. Were it dropped on the way, the address would still be there.
  Eval("C.OpenURL('https://example.org/?a=1;b') C.OpenURL(nil)");
  EXPECT_EQ(s_sOpened, "");
  Eval("C.OpenURL('https://example.org/?a=1;b')");
  EXPECT_EQ(s_sOpened, "https://example.org/?a=1;b");
  GetPlatformServices() = saved;
}

TEST_F(QvCoreModule, BadCallsRaiseTheRuntimeMessages) {
  // Messages name either the C++ function or the wrapper. A number in place of a vector is
  // reported as nsQV::Vec3::Dot, a vector of the wrong class as Vec3_Dot, so both forms are
  // listed.
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"C.GetTime(1)", "Error in nsQV::GetTime expected 0..0 args, got 1"},
      {"C.Vec3(1, 2, 3):Dot(5)", "Error in nsQV::Vec3::Dot (arg 2), expected 'nsQV::Vec3 const &' got 'number'"},
      {"C.Vec3(1, 2, 3):Dot(C.Vec2(1, 2))",
       "Error in Vec3_Dot (arg 2), expected 'Vec3 *|nsQV::Vec3 *|QvVec3 *' got 'Vec2 *|nsQV::Vec2 *|QvVec2 *'"},
      {"C.SetFrameRate('fast')", "Error in nsQV::SetFrameRate (arg 1), expected 'QvUInt' got 'string'"},
  };
  // The script is added to the failure text because the cases share one line.
  for (const Case& c : cases) EXPECT_EQ(Eval(c.code), std::string("error: ") + c.message) << c.code;
  std::string overload = Eval("C.Lerp('a', 'b')");
  EXPECT_EQ(overload.substr(0, 90),
            "error: Wrong arguments for overloaded function 'Lerp'\n  Possible C/C++ prototypes are:\n   ");
  // Looks for one prototype anywhere in the list, so adding or reordering overloads does not break
  // the test.
  EXPECT_NE(overload.find("\n    nsQV::Lerp(QvFloat,QvFloat,QvFloat)\n"), std::string::npos) << overload;
}

}  // namespace
