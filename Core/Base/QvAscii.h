// Case mapping of ASCII letters only, over unsigned bytes or code points. The C library's
// mappings follow the process locale, which scripts can change, and names must not move with it.
#pragma once

namespace nsQV {

template <class U>
constexpr U AsciiToUpper(U c) {
  return c >= U('a') && c <= U('z') ? U(c - U('a' - 'A')) : c;
}

template <class U>
constexpr U AsciiToLower(U c) {
  return c >= U('A') && c <= U('Z') ? U(c + U('a' - 'A')) : c;
}

}  // namespace nsQV
