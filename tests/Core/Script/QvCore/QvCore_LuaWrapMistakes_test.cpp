// Script mistakes against the QvCore module: each one a Lua error (or the call's failure value
// with its log line), never a stopped program or a memory error, and the engine keeps running.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Core/IO/QvFileSystem.h"
#include "Core/Base/QvNameTemplate.h"
#include "Core/Object/QvObject.h"
#include "support/QvCoreTest.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

// Evaluates short Lua chunks and compares the text that comes back. Expected errors go through
// ErrorOf, expected values through Eval and expected log lines through Output. Script globals last
// from one chunk to the next within a test, so a later chunk can use what an earlier one made.
class QvCoreMistakes : public qvtest::QvCoreTest {
 protected:
  // The message of the error the chunk raises, without the "error: " mark; "no error" if none.
  std::string ErrorOf(const std::string& code) {
    // rfind with position 0 tests just the start of the text, and the mark is 7 characters long. A
    // chunk that succeeds gets the "no error: " prefix, so its result cannot be taken for an
    // expected message.
    std::string out = Eval(code);
    return out.rfind("error: ", 0) == 0 ? out.substr(7) : "no error: " + out;
  }
};

TEST_F(QvCoreMistakes, LookupsByTextsThatNameNothingInternNothing) {
  // `cls` and `obj` are globals because the lookups below run in separate chunks.
  Eval("cls = C.FindClass('QvObject') obj = C.CreateObject('QvGameObject')");
  const char* const lookups[] = {
      "C.FindClass(t)", "C.FindObject(t)", "C.CreateObject(t)", "C.CreateComponent(t)", "C.GetScriptClass(t)",
      "C.GetScriptClassFile(t):IsValid()", "obj:FindComponent(t)", "obj:FindState(t)", "obj:IsCurState(t)",
      "cls:FindProperty(t)", "cls:FindNativeProperty(t)", "cls:Is(t)", "cls:HasFunction(t)",
  };
  int i = 0;
  for (const char* lookup : lookups) {
    // The number makes each text new, so a name interned by one lookup cannot hide in the result
    // of another.
    const std::string text = "nothing by this name " + std::to_string(i++);
    // `r or false` maps nil to false, so both ways of saying "not found" are accepted.
    EXPECT_EQ(Eval("local t = '" + text + "' local r = " + lookup + " return r or false"), "false") << lookup;
    EXPECT_FALSE(TName::FindInterned(text.c_str()).IsValid()) << lookup;
  }
  // Names that exist are found, however they are spelt, and made names are kept.
  EXPECT_EQ(Eval("return cls:Is('qvobject') and C.FindClass(C.QvName('QvClass')) ~= nil"), "true");
  // Constructing a name does intern it, in contrast to the lookups above.
  EXPECT_EQ(Eval("return C.QvName('made by a script'):IsValid()"), "true");
  EXPECT_TRUE(TName::FindInterned("made by a script").IsValid());
  Eval("C.DestroyObject(obj) obj = nil cls = nil");
}

TEST_F(QvCoreMistakes, AFullNameTableIsALuaErrorAndLookupsStillWork) {
  char text[16];
  ::testing::internal::CaptureStdout();
  // Interns new names until the table refuses one, which shows as an invalid name. The longest
  // text, "n409600", fits the 16 bytes with its end mark.
  for (int i = 0; i <= 409600; ++i) {
    std::snprintf(text, sizeof text, "n%d", i);
    if (!TName(text).IsValid()) break;
  }
  // Cut after the "n" because the number at which the table fills depends on how many names
  // existed before the loop.
  EXPECT_EQ(::testing::internal::GetCapturedStdout().substr(0, 31), "[CoreError] Name table full: [n");
  EXPECT_EQ(ErrorOf("return C.QvName('fresh')"), "Error in nsQV::TName::TName (C++ exception: the name table is full)");
  // pcall holds the error back so that the object can be destroyed first. Level 0 then raises the
  // message again without adding a position to it.
  EXPECT_EQ(ErrorOf("local o = C.CreateObject('QvObject') local ok, e = pcall(o.SetName, o, 'fresh')"
                    " C.DestroyObject(o) error(e, 0)"),
            "Error in QvObject_SetName (arg 2), the name table is full");
  // A lookup needs no free entry, so an unknown name gives nil here and not the error that
  // C.QvName raises for the same text.
  EXPECT_EQ(Eval("return C.FindClass('fresh')"), "nil");
  EXPECT_EQ(Eval("local o = C.CreateObject('QvObject') local n = o:GetClassName():GetString() C.DestroyObject(o)"
                 " return n"),
            "QvObject");
}

TEST_F(QvCoreMistakes, TextsWithANulAndNegativeCountsAreErrors) {
  // The doubled backslash passes \0 on to Lua, whose strings may contain it, while a C string
  // would end there: 'QvObject\0junk' would silently look up QvObject. The negative numbers stand
  // where a count or index is expected.
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"C.FindClass('QvObject\\0junk')", "Error in FindClass (arg 1), text with an embedded NUL"},
      {"C.QvFileSystem_LoadTextFile('a.bin\\0.png')",
       "Error in QvFileSystem_LoadTextFile (arg 1), text with an embedded NUL"},
      {"C.INFO('shown\\0hidden')", "Error in INFO (arg 1), text with an embedded NUL"},
      {"C.QvStringA('abc'):CompareNoCase('ab\\0c')", "Error in QvStringA_CompareNoCase (arg 2), text with an embedded NUL"},
      {"C.GetObjectByIdx(-1)", "Error in GetObjectByIdx (arg 1), expected a count or index, got -1"},
      {"C.QvStringA('abc'):GetAt(-1)", "Error in QvStringA_GetAt (arg 2), expected a count or index, got -1"},
      {"C.QvStringA('abc'):SubString(-2, 1)", "Error in QvStringA_SubString (arg 2), expected a count or index, got -2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.message) << c.code;
  // Overloaded functions refuse them among the forms that do not fit.
  EXPECT_EQ(ErrorOf("C.CreateObject('QvObject\\0junk')").substr(0, 54), "Wrong arguments for overloaded function 'CreateObject'");
  // 0/0 is not a number and so fails as an index. The comparison stops before the printed value,
  // whose spelling differs between platforms.
  EXPECT_EQ(ErrorOf("C.GetObjectByIdx(0/0)").substr(0, 56), "Error in GetObjectByIdx (arg 1), expected a count or ind");
  // Texts without a NUL and counts of zero still pass.
  EXPECT_EQ(Eval("return C.QvStringA('abc'):GetAt(0) .. C.QvStringA('a\\1b'):Size()"), "973");
}

TEST_F(QvCoreMistakes, APipeIsNoTextFileAndLoadingItDoesNotWait) {
  qvtest::TempDir dir;
  // Opening a pipe to read normally waits for a writer, and there is none here, so a loader that
  // just opened the file would hang the test.
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  dir.WriteFile("plain.txt", "text");
  // The resource path is shared by the whole process, so it is put back at the end.
  QvFileSystem::SetResourcePath(dir.Path().c_str());
  // The pipe gives an empty text before the bar, and the ordinary file beside it still loads.
  EXPECT_EQ(Eval("return C.QvFileSystem_LoadTextFile('pipe.txt') .. '|' .. C.QvFileSystem_LoadTextFile('plain.txt')"),
            "|text");
  EXPECT_EQ(Eval("return C.LoadScriptFile('pipe.txt')"), "false");
  QvFileSystem::SetResourcePath("");
}

TEST_F(QvCoreMistakes, NilArgumentsAreErrors) {
  Eval("o = C.CreateObject('QvObject')");
  const char* const calls[] = {
      "C.CollectRef(nil, o)", "C.CollectRef(o, nil)", "C.ReleaseRef(nil, o)", "C.ReleaseRef(o, nil)",
      "C.AttachToGCRoot(nil)", "C.DetachFromGCRoot(nil)", "C.RegisteObject(nil)", "C.UnRegisteObject(nil)",
      "C.FindClass('QvObject'):DestroyObject(nil)",
  };
  // Looks for the part of the message that names the nil, since the rest differs from call to
  // call.
  for (const char* call : calls) EXPECT_NE(ErrorOf(call).find("got 'nil'"), std::string::npos) << call;
  // Destroying nil is the exception: it passes quietly, and the chunk goes on to its return.
  EXPECT_EQ(Eval("C.DestroyObject(nil) return C.GetObject == nil"), "false");
  Eval("C.DestroyObject(o) o = nil");
}

TEST_F(QvCoreMistakes, ASecondRegistrationUnderANameIsRefusedAndTheFirstStays) {
  // Names are compared without regard to case, so 'hero' clashes with 'Hero'. The message shows
  // the spelling of the object registered first.
  EXPECT_EQ(ErrorOf("first = C.CreateObject('QvObject') first:SetName('Hero') C.RegisteObject(first)"
                    " second = C.CreateObject('QvObject') second:SetName('hero') C.RegisteObject(second)"),
            "Error in nsQV::RegisteObject (C++ exception: an object is already registered as [Hero])");
  // Registering the same object a second time is refused in the same way.
  EXPECT_EQ(ErrorOf("C.RegisteObject(first)"),
            "Error in nsQV::RegisteObject (C++ exception: an object is already registered as [Hero])");
  // swig_equals compares the wrapped objects, which matters because a lookup may return a
  // different wrapper for the same one.
  EXPECT_EQ(Eval("return swig_equals(C.FindObject('HERO'), first)"), "true");
  // Removal goes by the object's present name. `second` was never registered, so its new name
  // finds nothing and the entry of `first` is untouched.
  EXPECT_EQ(ErrorOf("second:SetName('Other') C.UnRegisteObject(second)"),
            "Error in nsQV::UnRegisteObject (C++ exception: no object is registered as [Other])");
  EXPECT_EQ(Eval("return swig_equals(C.FindObject('HERO'), first)"), "true");
  EXPECT_EQ(Eval("C.UnRegisteObject(first) return C.FindObject('Hero')"), "nil");
  Eval("C.DestroyObject(first) C.DestroyObject(second) first = nil second = nil");
}

TEST_F(QvCoreMistakes, AReleaseWithoutAReferenceIsLoggedAndTheStopStillCollects) {
  // b gets two references from a. The release in the name of c, which holds none, lowers the count
  // from 2 to 1 at first.
  EXPECT_EQ(Eval("a = C.CreateObject('QvObject') a:SetFlags(C.QVOF_IGNORE_GC) b = C.CreateObject('QvObject')"
                 " c = C.CreateObject('QvObject') C.CollectRef(b, a) C.CollectRef(b, a) C.ReleaseRef(b, c)"
                 " return C.GetObjRefCount(b:GetIndex())"),
            "1");
  const std::string log = Output("C.GC()");
  EXPECT_NE(log.find("[CoreError] GC: 1 releases without a reference ignored"), std::string::npos) << log;
  // The collection matches releases with their holders, finds none for c and restores the count to
  // 2. b is still held by a, so it is not on the list of unreferenced objects.
  EXPECT_EQ(Eval("return C.GetObjRefCount(b:GetIndex()) .. ' ' .. C.GetUnRefListCount()"), "2 0");
  Eval("C.DestroyObject(a) a = nil b = nil c = nil");
}

TEST_F(QvCoreMistakes, TheRootIsGoneAfterExitGC) {
  Output("C.ExitGC()");
  // With the root gone, attaching and detaching must end in a log line and let the chunk run on to
  // its last call.
  std::string log = Output("local o = C.CreateObject('QvObject') C.AttachToGCRoot(o) C.DetachFromGCRoot(o)"
                           " C.CollectRef(o, o) C.DestroyObject(o)");
  EXPECT_NE(log.find("[CoreError] No GC root"), std::string::npos) << log;
  // Brings the root back for whatever runs after this chunk.
  Output("C.InitGC()");
}

TEST_F(QvCoreMistakes, AMemoryPoolOfANegativeSizeIsRefused) {
  // The pool object is still made, but its malloc gives nil; the log line is the sole output.
  EXPECT_EQ(Output("result = tostring(C.QvMemoryPool(-1):malloc())"), "[CoreError] Memory pool block size -1 refused\n");
  EXPECT_EQ(Eval("return result"), "nil");
  // A pool of an ordinary size hands out a block and takes it back.
  EXPECT_EQ(Eval("local p = C.QvMemoryPool(8) local b = p:malloc() p:free(b) return b ~= nil"), "true");
}

TEST_F(QvCoreMistakes, APropertyOfTooManyElementsIsRefused) {
  // 4294967295 is the largest 32-bit unsigned value. AddProperty returns nil for it, and the class
  // stays usable: an object of it can still be created and destroyed.
  EXPECT_EQ(Output("local c = C.QvClass_CreateClassObject('Sack', 'QvObject')"
                   " refused = c:AddProperty('Coins', 'int', 4294967295, 'Base') == nil"
                   " local o = C.CreateObject('Sack') made = o ~= nil C.DestroyObject(o)"),
            "[CoreError] Cann't declare property [Coins] with 4294967295 elements\n");
  EXPECT_EQ(Eval("return tostring(refused) .. tostring(made)"), "truetrue");
}

TEST_F(QvCoreMistakes, BuffersPastTheBoundAreRefused) {
  const std::string refused = "Error in nsQV::MemBuffer::MemBuffer (C++ exception: a buffer of 4294967295 bytes is past";
  EXPECT_EQ(ErrorOf("return C.MemBuffer(4294967295)").substr(0, refused.size()), refused);
  // The request adds to the 16 bytes in use: 16 + 4294967295 = 4294967311. In 32 bits the sum
  // would wrap to 15 and look like a small buffer.
  EXPECT_EQ(Output("local m = C.MemBuffer(0) m:ReqestBuffer(16) result = pcall(m.ReqestBuffer, m, 4294967295)"
                   " used = m:UsedSize()"),
            "[CoreError] Cann't make a buffer of 4294967311 bytes\n");
  // The failed request raises an error and leaves the 16 used bytes as they were.
  EXPECT_EQ(Eval("return tostring(result) .. ' ' .. used"), "false 16");
}

TEST_F(QvCoreMistakes, ViewsIntoADestroyedObjectAreRefused) {
  // Destruction is deferred to the end of the frame while the object system runs.
  Eval("function Destroy(o) C.DestroyObject(o) C.DestroyPendingObjects() end");
  // Each probe takes a view of a member, destroys the object that contains it and then uses the
  // view: a write through one level, a read through two levels, and a method call on a name inside
  // a class object.
  const char* const probes[] = {
      "local g = C.CreateObject('QvGameObject') local t = g.m_tmLocal Destroy(g) t.trans.x = 1",
      "local g = C.CreateObject('QvGameObject') local p = g.m_tmLocal.trans Destroy(g) return p.x",
      "local c = C.QvClass_CreateClassObject('Doomed', 'QvObject') local p = c.m_strParent Destroy(c)"
      " return p:GetString()",
  };
  for (const char* probe : probes)
    EXPECT_NE(ErrorOf(probe).find("object has been destroyed"), std::string::npos) << probe;
  // Views into live objects and into script-owned values keep working.
  EXPECT_EQ(Eval("local g = C.CreateObject('QvGameObject') local p = g.m_tmLocal.trans p.y = 4"
                 " local y = g.m_tmLocal.trans.y Destroy(g) return y"),
            "4");
  // The script keeps no variable for the transform itself. The view has to hold it through both
  // collections, or the write to z would land in freed memory.
  EXPECT_EQ(Eval("local p = C.QuatTransform().trans collectgarbage() collectgarbage() p.z = 3 return p.z"), "3");
}

TEST_F(QvCoreMistakes, AReaderKeepsItsStreamFromCollection) {
  qvtest::TempDir dir;
  // The length 9 is given because the data contains zero bytes, at which a plain C string would
  // end: 4 bytes and the 5 letters of "hello".
  dir.WriteFile("data.bin", std::string("\x05\0\0\0hello", 9));
  QvFileSystem::SetResourcePath(dir.Path().c_str());
  // After `f = nil` the reader is the last to need the file's data. The two collections would free
  // the data if the reader did not keep its source alive.
  EXPECT_EQ(Eval("local f = C.QvBinFileReader() f:Load('data.bin') local r = C.QvBinReader(f:GetRawData()) f = nil"
                 " collectgarbage() collectgarbage() r:Jump(4) return r:GetCurPos()"),
            "4");
  QvFileSystem::SetResourcePath("");
}

TEST_F(QvCoreMistakes, AHolderKeepsItsReferenceWhenTheScriptReleasesItsOwn) {
  // A count of 0 stands for one reference, as the last check shows with an object held by the
  // script alone. The script gives up its own with Release, so collecting `r` must not release
  // again and the holder's reference remains.
  EXPECT_EQ(Eval("local r = C.QvRefObject() h = C.QvAutoRefObject(r) r:Release() r = nil"
                 " collectgarbage() collectgarbage() return h._refObj:GetRefCount()"),
            "0");
  // Dropping the holder ends the last reference; reaching 'ok' shows that both collections ran
  // through.
  EXPECT_EQ(Eval("h = nil collectgarbage() collectgarbage() return 'ok'"), "ok");
  // A Release that balances an AddRef leaves the script its own reference.
  EXPECT_EQ(Eval("local r = C.QvRefObject() r:AddRef() r:Release() local n = r:GetRefCount() r = nil"
                 " collectgarbage() return n"),
            "0");
}

TEST_F(QvCoreMistakes, DeeplyNestedComponentsAreDestroyedWithoutRecursion) {
  const uint32_t live = GetLiveObjectCount();
  // Each component is added to the one before it, giving a chain 50000 deep. Destruction calling
  // itself per level would need as many stack frames. swig_type reads the type from the wrapper
  // and not from the destroyed component.
  EXPECT_EQ(Eval("local root = C.CreateObject('QvGameObject') local at = root"
                 " for i = 1, 50000 do local c = C.CreateComponent('QvComponent') at:AddObjectComponent(c) at = c end"
                 " C.DestroyObject(root) C.DestroyPendingObjects() return swig_type(at)"),
            "nsQV::QvComponent *|QvComponent *");
  // Back to the count from before the chunk, so no link of the chain was left behind.
  EXPECT_EQ(GetLiveObjectCount(), live);
}

TEST_F(QvCoreMistakes, DeepChainsBuildLinkByLinkAndStillRefuseCycles) {
  // Both attempts to put the root under its own leaf must be refused, so the root still has no
  // parent. HasChild has to come down 19999 links to find the leaf.
  EXPECT_EQ(Eval("local nodes = { C.CreateComponent('QvTransformComponent') }"
                 " for i = 2, 20000 do nodes[i] = C.CreateComponent('QvTransformComponent') nodes[i - 1]:Attach(nodes[i]) end"
                 " local root, leaf = nodes[1], nodes[20000] root:AttachTo(leaf) leaf:Attach(root)"
                 " local r = tostring(root:GetParent()) .. ' ' .. tostring(root:HasChild(leaf, false))"
                 " for _, n in ipairs(nodes) do C.DestroyObject(n) end C.DestroyPendingObjects() return r"),
            "nil true");
  // The same idea for class parents: Is climbs from Link3000 to Link1. The classes are destroyed
  // from the most derived one back, so no class loses its parent first, and afterwards the name
  // Link1 finds nothing.
  EXPECT_EQ(Eval("local classes = { C.QvClass_CreateClassObject('Link1', 'QvObject') }"
                 " for i = 2, 3000 do classes[i] = C.QvClass_CreateClassObject('Link' .. i, 'Link' .. (i - 1)) end"
                 " local r = tostring(classes[3000]:Is('Link1')) .. ' ' .. classes[3000]:GetParent():GetName():GetString()"
                 " for i = 3000, 1, -1 do C.DestroyObject(classes[i]) end C.DestroyPendingObjects()"
                 " return r .. ' ' .. tostring(C.FindClass('Link1'))"),
            "true Link2999 nil");
}

}  // namespace
