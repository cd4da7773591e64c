// A Latin-1 character-class locale for tests of case folding: there the C library's toupper turns
// é (0xE9) into É (0xC9), which the engine's ASCII-only folding must not follow.
#pragma once

#include "support/TempDir.h"

namespace qvtest {

// Makes a Latin-1 locale the LC_CTYPE locale: one the system has, else one compiled into dir with
// localedef (it stays usable while dir exists). False when neither can be had.
bool SetLatin1Ctype(const TempDir& dir);

}  // namespace qvtest
