// Two small script modules built with the binding toolkit, "TModA" and "TModB". They share the
// value type TVec and the object family TObj / TDerived, the way QvCore and QvClientEngine share
// vectors and engine objects.
#pragma once

#include <string>

#include "Core/Script/QvLuaBind.h"

namespace toy {

struct TVec {
  float x = 0, y = 0, z = 0;
  static int s_nLive;  // values alive, to see destructors run

  TVec() { ++s_nLive; }
  TVec(float ax, float ay, float az) : x(ax), y(ay), z(az) { ++s_nLive; }
  TVec(const TVec& o) : x(o.x), y(o.y), z(o.z) { ++s_nLive; }
  ~TVec() { --s_nLive; }
  TVec& operator=(const TVec&) = default;

  float Dot(const TVec& o) const { return x * o.x + y * o.y + z * o.z; }
  TVec operator+(const TVec& o) const { return TVec(x + o.x, y + o.y, z + o.z); }
  bool operator==(const TVec& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct TVec2 {
  float x = 0, y = 0;
  TVec2() = default;
  TVec2(float ax, float ay) : x(ax), y(ay) {}
};

// Values holding values, for chains of views into a value the script owns: track.span.from.
struct TSpan {
  TVec from, to;
};
struct TTrack {
  TSpan span;
};

// An engine object: lives in a table of slots, never owned by scripts.
class TObj {
 public:
  explicit TObj(const char* name) : m_sName(name) {}
  virtual ~TObj() = default;
  const char* GetName() const { return m_sName.c_str(); }
  void SetName(const char* name) { m_sName = name; }
  virtual int Kind() const { return 1; }
  void Fail() const;  // throws

  int m_nHits = 0;
  unsigned m_nSlot = 0;
  unsigned m_nSerial = 0;

 private:
  std::string m_sName;
};

// A second base, so that upcasts must adjust the pointer.
struct TTagged {
  int m_nTag = 7;
  int Tag() const { return m_nTag; }
};

class TDerived : public TObj, public TTagged {
 public:
  explicit TDerived(const char* name) : TObj(name) {}
  int Kind() const override { return 2; }
  float Scale(float f) const { return f * 2; }
  float Scale(float f, float g) const { return f * g; }
  TVec m_Pos;
};

void QvLuaStamp(const TObj* obj, unsigned& slot, unsigned& serial);
bool QvLuaAlive(const TObj* obj, unsigned slot, unsigned serial);

TObj* CreateTObj(const char* name);
TDerived* CreateTDerived(const char* name);
void DestroyTObj(TObj* obj);
void DestroyAllTObjs();

extern int g_nCounter;
extern int g_nKeptRef;  // the script value the module was last handed
extern int g_nVersion;

int luaopen_TModA(lua_State* L);
int luaopen_TModB(lua_State* L);

}  // namespace toy

QV_LUA_TYPE(nsQV::TName, "nsQV::TName *|QvName *")
QV_LUA_TYPE(toy::TVec, "TVec *|toy::TVec *|QvTVec *")
QV_LUA_TYPE(toy::TVec2, "toy::TVec2 *|TVec2 *")
QV_LUA_TYPE(toy::TSpan, "toy::TSpan *|TSpan *")
QV_LUA_TYPE(toy::TTrack, "toy::TTrack *|TTrack *")
QV_LUA_TRACKED_TYPE(toy::TObj, "toy::TObj *|TObj *")
QV_LUA_TYPE(toy::TTagged, "toy::TTagged *|TTagged *")
QV_LUA_DERIVED_TYPE(toy::TDerived, "toy::TDerived *|TDerived *", toy::TObj, toy::TTagged)
