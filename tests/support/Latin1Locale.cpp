#include "support/Latin1Locale.h"

#include <cctype>
#include <clocale>
#include <cstdlib>

namespace qvtest {

namespace {
// The byte is read through a volatile: GCC folds toupper of a constant as the C locale would.
bool Try(const char* name) {
  volatile int e = 0xE9;
  return std::setlocale(LC_CTYPE, name) && std::toupper(e) == 0xC9;
}
}  // namespace

bool SetLatin1Ctype(const TempDir& dir) {
  for (const char* name : {"en_US.ISO-8859-1", "de_DE.ISO-8859-1", "fr_FR.ISO-8859-1", "en_US"}) {
    if (Try(name)) return true;
  }
  // Debian's minimal images carry the locale sources but no compiled Latin-1 locale. The character
  // classes alone compile in a moment; localedef warns about the missing categories, hence -c.
  dir.WriteFile("latin1.src", "LC_CTYPE\ncopy \"en_US\"\nEND LC_CTYPE\n");
  const std::string command = "localedef -c -i '" + dir / "latin1.src" + "' -f ISO-8859-1 '" +
                              dir / "qv_TEST.ISO-8859-1" + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) == -1) return false;
  setenv("LOCPATH", dir.Path().c_str(), 1);
  return Try("qv_TEST.ISO-8859-1");
}

}  // namespace qvtest
