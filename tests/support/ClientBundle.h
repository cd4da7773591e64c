// A game bundle for tests of the client engine's start: the folder that holds "RunGame/" with
// every sample shader under "Shaders/GLES/", the shell's font "Fonts/MiniHei.TTF" and a start-up
// script "Src/InitScript.lua".
#pragma once

#include <string>

#include "TempDir.h"

namespace qvtest {

// Writes the bundle into dir; no start-up script when strInitScript is empty.
void WriteClientBundle(const TempDir& dir, const std::string& strInitScript);
// The file system's prefixes as the shell sets them, over dir's game.
void UseClientBundle(const TempDir& dir);

}  // namespace qvtest
