// QvCore: strings and names, input, the main loop and frame timing, time and window stubs,
// files, streams and serializers, memory pools, reference counts and the platform services.
#include <stdexcept>

#include "Core/Script/QvCore/QvCore_LuaWrapFamilies.h"
#include "Core/Base/QvLog.h"
#include "Core/App/QvMainLoop.h"
#include "Core/App/QvPlatformServices.h"
#include "Core/Base/QvThread.h"

namespace nsQV {

// A serializer needs a stream: a script that passes none gets an error, not a stopped program.
template <class S>
struct QvLuaStreamCtor {
  using Result = QvLuaOwned<S>;
  using Params = QvLuaPack<QvIStream*>;
  static constexpr bool kInPlace = true;  // the serializer keeps its stream from collection
  static Result Run(const QvLuaFunction&, QvIStream* stream) {
    // Checked before the allocation, so the throw leaves nothing to free. CallThunk in
    // QvLuaBind.cpp catches the exception, and the script sees its text as an ordinary Lua error.
    if (!stream) throw std::invalid_argument("a serializer needs a stream");
    return {new S(stream)};
  }
};
// Both serializers get their constructor from the template above. The specializations have to
// stand before the .Ctor<QvIStream*>() declarations further down: an explicit specialization must
// be declared before the first use that would instantiate the general template.
template <>
struct QvLuaCtor<QvBinWriter, QvIStream*> : QvLuaStreamCtor<QvBinWriter> {};
template <>
struct QvLuaCtor<QvBinReader, QvIStream*> : QvLuaStreamCtor<QvBinReader> {};

// A name a script makes from a text that the full name table cannot take is an error, not the
// invalid name.
template <>
struct QvLuaCtor<TName, const char*> {
  using Result = QvLuaOwned<TName>;
  using Params = QvLuaPack<const char*>;
  static Result Run(const QvLuaFunction&, const char* text) {
    // The name is made on the stack and copied to the heap once it has passed the test, so the
    // throw leaks nothing. A nil argument arrives as an empty text, so *text can be read. An empty
    // text may give the invalid name; a longer one that stays invalid means the table took no
    // more.
    TName name(text);
    if (*text && !name.IsValid()) throw std::length_error("the name table is full");
    return {new TName(name)};
  }
};

namespace {

// Script-visible copies of values the engine keeps as constants.
QvSize s_nStringNpos = QvStringA::NPOS;
QvSize s_nStringWNpos = QvStringW::NPOS;
// Variables are published by address, so a constant needs an object of static storage for the
// module to point at.
int s_nPresetArrayLength = int(PRESET_ARRAY_LENGTH);
QvStringA s_strNameEmpty;
TName s_NameInvalid = TName::INVALID;

// Both strings take texts from scripts as UTF-8.
QvStringA In(const QvStringA*, const char* text) { return QvStringA(text); }
QvStringW In(const QvStringW*, const char* text) { return QvStringW(text); }
std::string Out(const QvStringA& s) { return std::string(s.GetString(), s.Size()); }
std::string Out(const QvStringW& s) {
  // The converted string needs a name: its buffer has to live until the std::string has copied it.
  QvStringA a = s.ToStringA();
  return std::string(a.GetString(), a.Size());
}

template <class S>
S Text(const char* text) {
  // The null pointer is never read. Its type alone picks the overload of In; without it the two
  // would differ in nothing but their return type.
  return In(static_cast<const S*>(nullptr), text);
}

// The searches take a text and an optional start.
#define QV_STRING_SEARCH(NAME, START)                                                                 \
  Method(#NAME, [](const S& s, const char* t) { return s.NAME(Text<S>(t).GetString(), START); }) \
      .Method(#NAME, [](const S& s, const char* t, QvSize pos) { return s.NAME(Text<S>(t).GetString(), pos); })

// One template declares both string types, so S has to offer every member used below. Forms under
// one name are tried in the order of declaration, and the first whose argument count and
// conversions all fit is called: s:Find("b") takes the form with the default start, s:Find("b", 2)
// the one with a position. RFind, FindLastOf and FindLastNotOf start from NPOS by default, that is
// from the end.
template <class S>
void DeclareString(QvCoreDecl& d, const char* name) {
  // For Append the text form comes first. A string object does not convert to text and falls
  // through to the second form, while a number is taken by its digits and nil as an empty text.
  // For + only the right operand may be a plain text, because both __add forms want a string
  // object on the left.
  d.Class<S>(name)
      .template Ctor<>()
      .template Ctor<const char*>()
      .template Ctor<const S&>()
      .Method("GetString", [](const S& s) { return Out(s); })
      .Method("Size", [](const S& s) { return s.Size(); })
      .Method("SizeOfBytes", [](const S& s) { return s.SizeOfBytes(); })
      .Method("Length", [](const S& s) { return s.Length(); })
      .Method("Resize", [](S& s, QvSize n) { s.Resize(n); })
      .Method("Clear", [](S& s) { s.Clear(); })
      .Method("Empty", [](const S& s) { return s.Empty(); })
      .Method("Append", [](S& s, const char* t) -> S& { return s.Append(Text<S>(t)); })
      .Method("Append", [](S& s, const S& o) -> S& { return s.Append(o); })
      .Method("ToStringW", [](const S& s) { return s.ToStringW(); })
      .Method("ToStringA", [](const S& s) { return s.ToStringA(); })
      .QV_STRING_SEARCH(Find, 0)
      .QV_STRING_SEARCH(RFind, S::NPOS)
      .QV_STRING_SEARCH(FindFirstOf, 0)
      .QV_STRING_SEARCH(FindFirstNotOf, 0)
      .QV_STRING_SEARCH(FindLastOf, S::NPOS)
      .QV_STRING_SEARCH(FindLastNotOf, S::NPOS)
      .Method("SubString", [](const S& s, QvSize pos, QvSize n) { return s.SubString(pos, n); })
      .Method("GetAt", [](const S& s, QvSize i) { return uint32_t(s.GetAt(i)); })
      .Method("Lowercase", [](S& s) { s.Lowercase(); })
      .Method("Uppercase", [](S& s) { s.Uppercase(); })
      .Method("Compare", [](const S& s, const S& o) { return s.Compare(o); })
      .Method("Compare", [](const S& s, QvSize pos, QvSize n, const char* t) {
        // The temporary made by Text lives until the end of the full expression, so its pointer
        // holds for this call but must not be kept beyond it.
        return s.Compare(pos, n, Text<S>(t).GetString());
      })
      .Method("CompareNoCase", [](const S& s, const char* t) { return s.CompareNoCase(Text<S>(t).GetString()); })
      .Method("Replace", [](S& s, QvSize pos, QvSize n, const char* t) -> S& {
        return s.Replace(pos, n, Text<S>(t).GetString());
      })
      .Method("Cat", [](S& s, const char* t) -> S& { return s.Append(Text<S>(t)); })
      .Method("__eq", [](const S& a, const S& b) { return a == b; }, "operator ==")
      .Method("__lt", [](const S& a, const S& b) { return a < b; }, "operator <")
      .Method("__add", [](const S& a, const S& b) { return a + b; }, "operator +")
      .Method("__add", [](const S& a, const char* t) { return a + Text<S>(t); }, "operator +");
}
#undef QV_STRING_SEARCH

void DeclareNames(QvCoreDecl& d) {
  d.Class<TName>("QvName")
      .Ctor<>()
      .Ctor<const char*>()
      .Method("__eq", [](const TName& a, const TName& b) { return a == b; }, "operator ==")
      .Method("__lt", [](const TName& a, const TName& b) { return a < b; }, "operator <")
      .Method("ToString", [](const TName& n) -> const QvStringA& { return n.ToString(); })
      .Method("GetString", [](const TName& n) { return n.GetString(); })
      .Method("ToStringA", [](const TName& n) { return n.ToStringA(); })
      .Method("ToStringW", [](const TName& n) { return n.ToStringW(); })
      .Method("IsValid", [](const TName& n) { return n.IsValid(); })
      .Method("GetHashEntity", [](const TName& n) { return n.GetHashEntity(); })
      .ReadOnlyAttr("m_nHashPos", &TName::m_nHashPos);
  d.Class<ObjectHashNode>("ObjectHashNode")
      .Ctor<>()
      .ReadOnlyAttr("keystring", &ObjectHashNode::keystring)
      .ReadOnlyAttr("pObj", &ObjectHashNode::pObj);
  // Static members are published as free functions with a flat name. The third argument is the C++
  // name for error texts: a wrong call of QvName_Init is reported under TName::Init.
  d.Function("QvName_GetHashMap", &TName::GetHashMap, "TName::GetHashMap")
      .Function("QvName_Init", &TName::Init, "TName::Init")
      .Function("QvName_Unit", &TName::Unit, "TName::Unit");
  d.Variable("QvStringA_NPOS", &s_nStringNpos, "QvStringA::NPOS")
      .Variable("QvStringW_NPOS", &s_nStringWNpos, "QvStringW::NPOS")
      .Variable("QvName_ms_strEmpty", &s_strNameEmpty, "TName::ms_strEmpty")
      .Variable("QvName_INVALID", &s_NameInvalid, "TName::INVALID")
      .Variable("QvObject_PRESET_ARRAY_LENGTH", &s_nPresetArrayLength, "QvObject::PRESET_ARRAY_LENGTH")
      .Variable("g_nMainThreadID", &g_nMainThreadID);
}

// GetKey and SetKey narrow the script's number to char, so a code has to fit in a char to arrive
// unchanged. GetVirtualKey gets its argument without that step.
void DeclareInput(QvCoreDecl& d) {
  d.Function("GetMouseDeltaX", [] { return MouseDelta.x; })
      .Function("GetMouseDeltaY", [] { return MouseDelta.y; })
      .Function("MainLoop", &MainLoop)
      .Function("EnableTickEngine", &EnableTickEngine)
      .Function("IsTickEngine", &IsTickEngine)
      .Function("SetFrameRate", &SetFrameRate)
      .Function("InitInputSystem", &InitInputSystem)
      .Function("ResetInput", &ResetInput)
      .Function("GetKey", [](int key) { return GetKey(char(key)); })
      .Function("GetVirtualKey", &GetVirtualKey)
      .Function("SetKey", [](int key, EInputAction action) { SetKey(char(key), action); })
      .Function("GetMouseButton", &GetMouseButton)
      .Function("SetMouseButton", &SetMouseButton)
      .Function("SetMouseWheel", &SetMouseWheel)
      .Function("GetSingleTouch", &GetSingleTouch)
      .Function("SetSingleTouch", &SetSingleTouch)
      .Function("GetSingleTouchTapCount", &GetSingleTouchTapCount)
      .Function("SetSingleTouchTapCount", &SetSingleTouchTapCount)
      .Function("SetGameTimeState", &SetGameTimeState)
      .Function("GetFrameTime", &GetFrameTime)
      .Function("GetActualFrameTime", &GetActualFrameTime)
      .Function("SetFrameTimeMultiplier", &SetFrameTimeMultiplier)
      .Function("GetFrameTimeMultiplier", &GetFrameTimeMultiplier)
      .Function("OnGameCenterEnable", &OnGameCenterEnable)
      .Function("SetMainLoopCallback", &SetMainLoopCallback)
      .Function("GetMainLoopCallback", &GetMainLoopCallback)
      .Function("SetWindowSizeCallback", &SetWindowSizeCallback)
      .Function("GetWindowSizeCallback", &GetWindowSizeCallback)
      .Function("SetWindowDestroyCallback", &SetWindowDestroyCallback)
      .Function("GetWindowDestroyCallback", &GetWindowDestroyCallback)
      .Function("SetKeyCallback", &SetKeyCallback)
      .Function("GetKeyCallback", &GetKeyCallback)
      .Function("SetCharCallback", &SetCharCallback)
      .Function("GetCharCallback", &GetCharCallback)
      .Function("SetMouseButtonCallback", &SetMouseButtonCallback)
      .Function("GetMouseButtonCallback", &GetMouseButtonCallback)
      .Function("SetMouseMoveCallback", &SetMouseMoveCallback)
      .Function("GetMouseMoveCallback", &GetMouseMoveCallback)
      .Function("SetMouseWheelCallback", &SetMouseWheelCallback)
      .Function("GetMouseWheelCallback", &GetMouseWheelCallback);
  d.Variable("MousePos", &MousePos).Variable("MouseDelta", &MouseDelta).Variable("MouseWheel", &MouseWheel);
  // Constants are copied into the module when they are declared, unlike the variables above, which
  // are bound by address and show the value of the moment.
  d.Constant("IA_NONE", IA_NONE)
      .Constant("IA_PRESS", IA_PRESS)
      .Constant("IA_RELEASE", IA_RELEASE)
      .Constant("IA_MOVE", IA_MOVE)
      .Constant("IA_DOUBLE_CLICK", IA_DOUBLE_CLICK)
      .Constant("EMB_LEFT", EMB_LEFT)
      .Constant("EMB_RIGHT", EMB_RIGHT)
      .Constant("EMB_MIDDLE", EMB_MIDDLE)
      .Constant("EMB_ALL", EMB_ALL);

  // The order is the contract: a name's position is its distance from QV_KEY_ESC. ESC at position
  // 0 gets QV_KEY_ESC itself, UP at position 26 gets QV_KEY_ESC + 26 and MENU at 68 the last code.
  // A name added or dropped in the middle shifts every name after it.
  static const char* const kFunctionKeys[] = {
      "ESC",   "F1",   "F2",    "F3",     "F4",       "F5",       "F6",        "F7",        "F8",        "F9",
      "F10",   "F11",  "F12",   "F13",    "F14",      "F15",      "F16",       "F17",       "F18",       "F19",
      "F20",   "F21",  "F22",   "F23",    "F24",      "F25",      "UP",        "DOWN",      "LEFT",      "RIGHT",
      "LSHIFT", "RSHIFT", "LCTRL", "RCTRL", "LALT",   "RALT",     "TAB",       "ENTER",     "BACKSPACE", "INSERT",
      "DEL",   "PAGEUP", "PAGEDOWN", "HOME", "END",   "KP_0",     "KP_1",      "KP_2",      "KP_3",      "KP_4",
      "KP_5",  "KP_6", "KP_7",  "KP_8",   "KP_9",     "KP_DIVIDE", "KP_MULTIPLY", "KP_SUBTRACT", "KP_ADD", "KP_DECIMAL",
      "KP_EQUAL", "KP_ENTER", "KP_NUM_LOCK", "CAPS_LOCK", "SCROLL_LOCK", "PAUSE", "LSUPER", "RSUPER", "MENU"};
  // With 69 names the last code is QV_KEY_ESC + 68, which must equal QV_KEY_MENU. The test sees a
  // wrong count, not a wrong order: two swapped names would still compile.
  static_assert(QV_KEY_ESC + sizeof kFunctionKeys / sizeof *kFunctionKeys - 1 == QV_KEY_MENU, "one name per key");
  d.Constant("QV_KEY_UNKNOWN", QV_KEY_UNKNOWN).Constant("QV_KEY_SPACE", QV_KEY_SPACE).Constant("QV_KEY_SPECIAL", QV_KEY_SPECIAL);
  int code = QV_KEY_ESC;
  // The joined name is a temporary that dies with the statement; that is enough, because
  // AddConstant stores its own copy.
  for (const char* key : kFunctionKeys) d.Constant((std::string("QV_KEY_") + key).c_str(), code++);
  d.Constant("QV_KEY_LAST", QV_KEY_LAST);
}

void DeclareTime(QvCoreDecl& d) {
  // These are plain function pointers, so their own parameter types decide how arguments are
  // converted. A changed signature in the engine changes what a script may pass.
  d.Function("OpenWindow", &OpenWindow)
      .Function("CloseWindow", &CloseWindow)
      .Function("SetWindowTitle", &SetWindowTitle)
      .Function("GetWindowClientSize", [](void* window, int width, int height) { GetWindowClientSize(window, width, height); })
      .Function("InitTime", &InitTime)
      .Function("GetTime", &GetTime)
      .Function("SetTime", &SetTime)
      .Function("QV_Sleep", &QV_Sleep)
      .Function("RealTimeSleep", &RealTimeSleep);
}

void DeclareFiles(QvCoreDecl& d) {
  using F = QvFileSystem;
  // The class gets no methods here: its static functions follow as free functions with a
  // QvFileSystem_ prefix, so a script needs no object to call them.
  d.Class<QvFileSystem>("QvFileSystem").Ctor<>();
  d.Function("QvFileSystem_SetResourcePath", &F::SetResourcePath, "QvFileSystem::SetResourcePath")
      .Function("QvFileSystem_GetResourcePath", &F::GetResourcePath, "QvFileSystem::GetResourcePath")
      .Function("QvFileSystem_SetShaderPath", &F::SetShaderPath, "QvFileSystem::SetShaderPath")
      .Function("QvFileSystem_GetShaderPath", &F::GetShaderPath, "QvFileSystem::GetShaderPath")
      .Function("QvFileSystem_SetPrivateDataPath", &F::SetPrivateDataPath, "QvFileSystem::SetPrivateDataPath")
      .Function("QvFileSystem_SetFileLoader", &F::SetFileLoader, "QvFileSystem::SetFileLoader")
      .Function("QvFileSystem_LoadStreamFile", &F::LoadStreamFile, "QvFileSystem::LoadStreamFile")
      .Function("QvFileSystem_SaveStreamFile", &F::SaveStreamFile, "QvFileSystem::SaveStreamFile")
      .Function("QvFileSystem_SavePrivateDataFile", &F::SavePrivateDataFile, "QvFileSystem::SavePrivateDataFile")
      .Function("QvFileSystem_LoadPrivateDataFile", &F::LoadPrivateDataFile, "QvFileSystem::LoadPrivateDataFile")
      .Function("QvFileSystem_LoadTextFile",
          [](const char* name) {
            uint32_t size = 0;
            std::unique_ptr<char[]> text = F::LoadTextFile(name, size);
            // The last counted character is dropped as the terminator: a size of 6 gives a text of
            // 5. The test of size keeps 0 - 1 from wrapping to 4294967295 in the unsigned type. A
            // null result becomes an empty text, so a script cannot tell a failed load from an
            // empty file by this value.
            return text ? std::string(text.get(), size ? size - 1 : 0) : std::string();
          },
          "QvFileSystem::LoadTextFile");
}

void DeclareSerializers(QvCoreDecl& d) {
  using S = QvSerializer;
  // A script holds one vector, so a vector transfer moves at most one.
  auto writeVec = [](S& s, const Vec3* p, uint32_t n) { s.Write(p, p && n ? 1u : 0u); };
  // The script's count is reduced to a yes or no: 3 with a vector moves one, 0 moves none, and a
  // nil vector moves none whatever the count. Passing the count on would run past the single Vec3.
  auto readVec = [](S& s, Vec3* p, uint32_t n) { s.Read(p, p && n ? 1u : 0u); };
  auto writeText = [](S& s, const char* text) { s.Write(text); };
  // The two Write forms are told apart by count: with the object included, the text form takes two
  // arguments and the vector form three.
  d.Class<QvSerializer>("QvSerializer")
      .Method("Write", writeText)
      .Method("Write", writeVec)
      .Method("Read", readVec)
      .Method("IsWriter", &S::IsWriter)
      .Method("IsReader", &S::IsReader)
      .Method("GetCurPos", &S::GetCurPos)
      .Method("Jump", &S::Jump)
      .Method("DumpObject", &S::DumpObject)
      .Method("LoadObject", &S::LoadObject)
      .Method("ReadEntryBegin", &S::ReadEntryBegin);
  // The lambdas take a QvSerializer, and both binary serializers register the same ones again, so
  // the limit of one vector holds for them as well.
  d.Class<QvBinWriter>("QvBinWriter")
      .Ctor<QvIStream*>()
      .Method("GetWritedData", &QvBinWriter::GetWritedData)
      .Method("GetWritedDataSize", &QvBinWriter::GetWritedDataSize)
      .Method("Write", writeText)
      .Method("Write", writeVec)
      .Method("Read", readVec);
  d.Class<QvBinReader>("QvBinReader").Ctor<QvIStream*>().Method("Write", writeText).Method("Write", writeVec).Method("Read", readVec);
  d.Class<QvBinFileWriter>("QvBinFileWriter")
      .Ctor<>()
      .Method("Dump", &QvBinFileWriter::Dump)
      .Method("DumpPrivateData", &QvBinFileWriter::DumpPrivateData);
  d.Class<QvBinFileReader>("QvBinFileReader")
      .Ctor<>()
      .Method("Load", &QvBinFileReader::Load)
      .Method("LoadPrivateData", &QvBinFileReader::LoadPrivateData)
      .Method("GetRawData", [](QvBinFileReader& r) -> QvAlignedBuffer& { return *r.GetRawData(); });
}

void DeclareMemory(QvCoreDecl& d) {
  d.Class<QvMemoryPool>("QvMemoryPool")
      .Ctor<int>()
      .Method("release_memory", &QvMemoryPool::release_memory)
      .Method("purge_memory", &QvMemoryPool::purge_memory)
      .Method("malloc", &QvMemoryPool::malloc)
      .Method("free", &QvMemoryPool::free)
      .Attr("nSize", &QvMemoryPool::nSize);
  d.Class<QvRefObject>("QvRefObject")
      .Ctor<>()
      .Method("AddRef", &QvRefObject::AddRef)
      .Method("Release", &QvRefObject::Release)
      .Method("GetRefCount", &QvRefObject::GetRefCount);
  d.Class<QvRefObjectSafeThread>("QvRefObjectSafeThread")
      .Ctor<>()
      .Method("AddRef", &QvRefObjectSafeThread::AddRef)
      .Method("Release", &QvRefObjectSafeThread::Release)
      .Method("GetRefCount", &QvRefObjectSafeThread::GetRefCount);
  // The two constructors are told apart by the argument count, none or one. The held pointer has
  // no setter, so a script can look at the object but not replace it behind the holder's back.
  d.Class<QvAutoRefObject>("QvAutoRefObject")
      .Ctor<>()
      .Ctor<QvRefObject*>()
      .ReadOnlyAttr("_refObj", &QvAutoRefObject::_refObj);
}

void DeclarePlatform(QvCoreDecl& d) {
  d.Function("DeviceVibrate", &DeviceVibrate)
      .Function("FileExist", &FileExist)
      .Function("ReportScore", &ReportScore)
      .Function("ShowLeaderBoard", &ShowLeaderBoard)
      .Function("OpenURL", &OpenURL)
      .Function("ShowAppScoreWindow", &ShowAppScoreWindow)
      .Function("GetMobileDeviceIdentity", &GetMobileDeviceIdentity);
}

void DeclareLogging(QvCoreDecl& d) {
  // The text is an argument of a fixed "%s" format, so a percent sign in a script's message is
  // printed as it stands. LoadScriptFile gives false without a script engine and reads a non-zero
  // result of do_file as success.
  d.BareFunction("ERR", [](const char* text) { WriteLog("LuaError", "%s", text); })
      .BareFunction("INFO", [](const char* text) { WriteLog("LuaInfo", "%s", text); })
      .BareFunction("DBG", [](const char* text) { WriteLog("LuaDebug", "%s", text); })
      .BareFunction("LoadScriptFile", [](const char* path) { return g_pScriptEngine && g_pScriptEngine->do_file(path) != 0; });
}

}  // namespace

void DeclareQvCoreRuntime(QvCoreDecl& d) {
  DeclareString<QvStringA>(d, "QvStringA");
  // Types may be mentioned before they are declared: ToStringW of QvStringA already returns a
  // QvStringW. A type gets its record at the first mention, and its class is linked to that record
  // later, as long as this happens before the module's tables are built.
  DeclareString<QvStringW>(d, "QvStringW");
  DeclareNames(d);
  DeclareInput(d);
  DeclareTime(d);
  DeclareFiles(d);
  DeclareSerializers(d);
  DeclareMemory(d);
  DeclarePlatform(d);
  DeclareLogging(d);
}

}  // namespace nsQV
