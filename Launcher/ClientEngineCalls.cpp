#include "Launcher/ClientEngineCalls.h"

#include "ClientEngine/Text/QvFont.h"
#include "Platform/Host/PlatformLog.h"

namespace nsQV {

namespace {

bool NoInitClientEngine(const char*, DisplayMode&) {
  PlatformLog("The client engine is not linked in: nothing starts");
  return false;
}

void NoUnitClientEngine() { PlatformLog("The client engine is not linked in: nothing to stop"); }

// A null name is logged as empty text, since %s needs a string.
QvFont* NoLoadFont(const char* szName) {
  PlatformLog("Fonts are not linked in: \"%s\" is not loaded", szName ? szName : "");
  return nullptr;
}

QvFont* LoadFont(const char* szName) { return QvFont::LoadFont(TName(szName)); }

constexpr SClientEngineCalls kDefaults = {&NoInitClientEngine, nullptr, &NoUnitClientEngine, &NoLoadFont};

// The fonts are linked in.
SClientEngineCalls s_Calls = {&NoInitClientEngine, nullptr, &NoUnitClientEngine, &LoadFont};

}  // namespace

// Returned by reference, so filling a slot changes the table for every later caller;
// DefaultClientEngineCalls gives a copy.
SClientEngineCalls& GetClientEngineCalls() { return s_Calls; }

SClientEngineCalls DefaultClientEngineCalls() { return kDefaults; }

}  // namespace nsQV
