/*
 * Gives tests of the Lua binding two small modules over toy types. TModA declares values, objects,
 * overloads, variables and constants, while TModB has functions that take TModA's types. Objects
 * from the Create functions live in a slot table. QvLuaStamp gives out an object's slot and
 * serial, and QvLuaAlive checks them against the table, so a held pointer can be told from a
 * destroyed object or a later one in the same slot.
 */
#include "support/LuaToyModules.h"

#include "Core/Script/QvScriptEngine.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace toy {

int TVec::s_nLive = 0;
int g_nCounter = 0;
int g_nVersion = 3;
int g_nKeptRef = nsQV::InvalidScriptObj;

namespace {
// Owns the objects. The slot of a destroyed object holds null and its index waits in s_vFree.
std::vector<TObj*> s_vSlots;
std::vector<unsigned> s_vFree;
// Keeps counting through DestroyAllTObjs, so stamps taken before the table was emptied do not
// match objects made after it.
unsigned s_nSerial = 0;

// Reuses the slot freed last, else adds one. From a fresh start, A gets slot 0 and serial 1, B
// slot 1 and serial 2; destroy A, and the next object gets slot 0 with serial 3.
template <class T>
T* Place(T* obj) {
  unsigned slot = static_cast<unsigned>(s_vSlots.size());
  if (!s_vFree.empty()) {
    slot = s_vFree.back();
    s_vFree.pop_back();
    s_vSlots[slot] = obj;
  } else {
    s_vSlots.push_back(obj);
  }
  obj->m_nSlot = slot;
  obj->m_nSerial = ++s_nSerial;
  return obj;
}

std::string ToString(const TVec& v) {
  char text[96];
  std::snprintf(text, sizeof text, "TVec(%g,%g,%g)", v.x, v.y, v.z);
  return text;
}

const char* Describe(const TObj* obj) { return obj ? obj->GetName() : "none"; }
float Length2(const TVec& v) { return v.Dot(v); }
TVec MakeVec(float x, float y, float z) { return TVec(x, y, z); }
int PickNumber(int n) { return n + 1; }
const char* PickText(const char* s) { return s; }
float PickVec(const TVec* v) { return v ? v->x : -1; }
void* Identity(void* p) { return p; }
}  // namespace

void TObj::Fail() const { throw std::runtime_error("TObj failed"); }

void QvLuaStamp(const TObj* obj, unsigned& slot, unsigned& serial) {
  slot = obj->m_nSlot;
  serial = obj->m_nSerial;
}

// The order of the tests matters: obj is read only once the table shows that it holds this very
// pointer, so a deleted object's memory is not touched. The serial then tells apart a new object
// that got both the old address and the old slot.
bool QvLuaAlive(const TObj* obj, unsigned slot, unsigned serial) {
  return slot < s_vSlots.size() && s_vSlots[slot] == obj && obj->m_nSerial == serial;
}

TObj* CreateTObj(const char* name) { return Place(new TObj(name)); }
TDerived* CreateTDerived(const char* name) { return Place(new TDerived(name)); }

// Null is ignored. Any other obj must still be alive, because its slot is read from it; that has
// to happen before the delete.
void DestroyTObj(TObj* obj) {
  if (!obj) return;
  s_vSlots[obj->m_nSlot] = nullptr;
  s_vFree.push_back(obj->m_nSlot);
  delete obj;
}

void DestroyAllTObjs() {
  // Freed slots hold null, which delete accepts.
  for (TObj* obj : s_vSlots) delete obj;
  s_vSlots.clear();
  s_vFree.clear();
}

int luaopen_TModA(lua_State* L) {
  using namespace nsQV;
  static QvLuaModule m("TModA", "toy::");
  static bool declared = false;
  if (!declared) {
    declared = true;
    // In "__getitem", index 1 gives x, 2 gives y, and any other number gives z.
    m.Class<TVec>("TVec")
        .Ctor<>()
        .Ctor<float, float, float>()
        .Attr("x", &TVec::x)
        .Attr("y", &TVec::y)
        .Attr("z", &TVec::z)
        .Method("Dot", &TVec::Dot)
        .Method("__add", &TVec::operator+, "operator +")
        .Method("__eq", &TVec::operator==, "operator ==")
        .Method("__tostring", [](const TVec& v) { return ToString(v); })
        .Method("__getitem", [](const TVec& v, int i) { return i == 1 ? v.x : i == 2 ? v.y : v.z; });
    m.Class<TSpan>("TSpan").Ctor<>().Attr("from", &TSpan::from).Attr("to", &TSpan::to);
    m.Class<TTrack>("TTrack").Ctor<>().Attr("span", &TTrack::span);
    m.Class<TObj>("TObj")
        .Method("GetName", &TObj::GetName)
        .Method("SetName", &TObj::SetName)
        .Method("Kind", &TObj::Kind)
        .Method("Fail", &TObj::Fail)
        .Attr("hits", &TObj::m_nHits)
        .ReadOnlyAttr("slot", &TObj::m_nSlot);
    m.Class<TTagged>("TTagged").Method("Tag", &TTagged::Tag);
    m.Class<TName>("QvName").Method("GetString", &TName::GetString);
    // Scale is overloaded in C++, so each cast picks one form; both are published under one Lua
    // name and differ in their number of arguments.
    m.Class<TDerived>("TDerived")
        .Method("Scale", static_cast<float (TDerived::*)(float) const>(&TDerived::Scale))
        .Method("Scale", static_cast<float (TDerived::*)(float, float) const>(&TDerived::Scale))
        .Attr("pos", &TDerived::m_Pos);
    // The three "Pick" rows share a name and differ in argument type: the number 4 gives 5, a text
    // comes back as it is, and a TVec gives its x. Keep stores a script reference in g_nKeptRef
    // and Kept returns that same reference.
    m.Function("CreateTObj", &CreateTObj)
        .Function("CreateTDerived", &CreateTDerived)
        .Function("DestroyTObj", &DestroyTObj)
        .Function("MakeVec", &MakeVec)
        .Function("Pick", &PickNumber, "PickNumber")
        .Function("Pick", &PickText, "PickText")
        .Function("Pick", &PickVec, "PickVec")
        .Function("Identity", &Identity)
        .Function("NameText", [](const TName& name) { return name.IsValid() ? name.GetString() : "(invalid)"; })
        .Function("MakeName", [](const char* text) { return TName(text); })
        .Function("Keep", [](int tag, QvLuaScriptRef value) { g_nKeptRef = value.ref + 0 * tag; })
        .Function("Kept", [] { return QvLuaScriptRef{g_nKeptRef}; })
        .Variable("g_nCounter", &g_nCounter)
        .ReadOnly("g_nVersion", &g_nVersion)
        .Constant("MAX_HITS", 99)
        .Constant("HALF", 0.5);
  }
  return m.Open(L);
}

int luaopen_TModB(lua_State* L) {
  using namespace nsQV;
  static QvLuaModule m("TModB", "toy::");
  static bool declared = false;
  if (!declared) {
    declared = true;
    m.Class<TVec2>("TVec2").Ctor<float, float>().Attr("x", &TVec2::x).Attr("y", &TVec2::y);
    // These functions take TVec and TObj, which TModA declares and this module does not, so
    // calling them passes values from one module to the other.
    m.Function("Length2", &Length2).Function("Describe", &Describe).Function("Twice", [](const TVec& v) { return v + v; });
  }
  return m.Open(L);
}

}  // namespace toy
