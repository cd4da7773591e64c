// The client engine's start, frame and stop, and the font load, as the shell reaches them: the
// code that holds them is linked into the shell by filling these slots. Until a slot is filled it
// holds the inert default of ClientEngineCalls.cpp, which does nothing and says so in the
// platform log, so a shell without them runs and shows why nothing starts.
#pragma once

#include "ClientEngine/Render/DisplayMode.h"
#include "Core/App/QvInput.h"

namespace nsQV {

class QvFont;

struct SClientEngineCalls {
  // ClientEngine/QvClientEngine.cpp: InitClientEngine of an SInitParam made of the start-up
  // script's file name and the renderer's start mode.
  bool (*InitClientEngine)(const char* szInitSriptFile, DisplayMode& mode);
  // ClientEngine/QvClientEngine.cpp; null: the main loop runs no client frame.
  MainLoopCallback ClientMainLoop;
  // ClientEngine/QvClientEngine.cpp
  void (*UnitClientEngine)();
  // ClientEngine/Text/QvFont.cpp: QvFont::LoadFont; filled (ClientEngineCalls.cpp).
  QvFont* (*LoadFont)(const char* szName);
};

SClientEngineCalls& GetClientEngineCalls();
// The table of the inert defaults.
SClientEngineCalls DefaultClientEngineCalls();

}  // namespace nsQV
