/*
 * Checks the narrow and wide string classes: comparison, searching, editing, case mapping,
 * ordering and conversion between UTF-8 and wide text. Strings carry a length and may contain NUL
 * characters, and much of the checking concerns which operations use the whole contents and which
 * stop at the first NUL. Null pointers are treated as empty text, and positions past the end throw
 * std::out_of_range. Case mapping touches ASCII letters alone, whatever the process locale.
 */
#include "Core/Base/QvString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <stdexcept>
#include <string>

#include "support/Latin1Locale.h"

using namespace nsQV;

namespace {
// The nulls are typed because the string classes take both narrow and wide text, and a bare
// nullptr would not say which one is meant.
const char* const kNull = nullptr;
const QvWChar* const kNullW = nullptr;

// Copies by size, so expectations also cover bytes after an embedded NUL.
std::string Bytes(const QvStringA& s) { return std::string(s.GetString(), s.Size()); }
}  // namespace

TEST(QvString, CompareIsEqualityUpToTheOthersNul) {
  const QvStringA withNul("ab\0c", 4);
  // The one-argument form returns 1 for equal and 0 for different, the reverse of strcmp. The form
  // with position and count further down returns the usual negative, zero or positive result.
  EXPECT_EQ(QvStringA("ab").Compare(QvStringA("ab")), 1);
  EXPECT_EQ(QvStringA("ab").Compare(QvStringA("b")), 0);
  EXPECT_EQ(QvStringA("b").Compare(QvStringA("ab")), 0);  // never negative
  EXPECT_EQ(QvStringA("ab").Compare(withNul), 1);
  // The object's own contents count in full, so its four bytes differ from "ab". Swapping the two
  // sides, as in the line before, gives the opposite answer.
  EXPECT_EQ(withNul.Compare(QvStringA("ab")), 0);
  EXPECT_FALSE(withNul == QvStringA("ab"));  // == looks at the whole contents
  EXPECT_TRUE(withNul == withNul);
  EXPECT_TRUE(QvStringA("ab") == "ab");
  EXPECT_FALSE(withNul == "ab");

  EXPECT_LT(QvStringA("abcd").Compare(1, 2, "bd"), 0);
  EXPECT_EQ(QvStringA("abcd").Compare(1, 2, "bc"), 0);
  // From position 1 just "bcd" is left, and being longer than "bc" it compares greater.
  EXPECT_GT(QvStringA("abcd").Compare(1, 100, "bc"), 0);  // the count is cut at the end
  EXPECT_GT(QvStringA("a\xC3").Compare(0, 2, "az"), 0);    // bytes order unsigned
  EXPECT_EQ(QvStringA("abc").Compare(3, 1, ""), 0);
  // A position equal to the size is still accepted; the first one that throws is size + 1.
  EXPECT_THROW(QvStringA("abc").Compare(4, 1, "x"), std::out_of_range);
  EXPECT_THROW(QvStringW(L"abc").Compare(4, 1, QvStringW(L"x")), std::out_of_range);

  EXPECT_EQ(QvStringA("QvObject").CompareNoCase("qvOBJECT"), 1);
  EXPECT_EQ(QvStringA("QvObject").CompareNoCase("qvOBJEC"), 0);
  // Unlike Compare, this also stops at the object's own NUL.
  EXPECT_EQ(QvStringA("ab\0z", 4).CompareNoCase("AB"), 1);
  EXPECT_EQ(QvStringA("\xC3\xA9").CompareNoCase("\xC3\x89"), 0);  // é is not É
  EXPECT_EQ(QvStringA().CompareNoCase(kNull), 1);
  EXPECT_EQ(QvStringW(L"Wide").CompareNoCase(L"wIDE"), 1);
  EXPECT_EQ(QvStringW(L"\u00e9").CompareNoCase(L"\u00c9"), 0);
}

TEST(QvString, SizesAndNulRules) {
  EXPECT_EQ(QvStringA().SizeOfBytes(), 1u);
  EXPECT_EQ(QvStringW().SizeOfBytes(), 4u);
  // The terminator is counted: (3 + 1) characters of 4 bytes each.
  EXPECT_EQ(QvStringW(L"abc").SizeOfBytes(), 16u);
  EXPECT_EQ(QvStringA("ab\0cd", 5).Size(), 5u);

  const QvStringA five("ab\0cd", 5);
  // The requested range holds all five bytes, but the result ends at the NUL inside it.
  EXPECT_EQ(Bytes(five.SubString(0, 5)), "ab");
  EXPECT_EQ(Bytes(five.SubString(3, 100)), "cd");
  EXPECT_EQ(Bytes(five.SubString(5, 1)), "");
  EXPECT_THROW(five.SubString(6, 1), std::out_of_range);

  EXPECT_EQ(Bytes(QvStringA("ab") + '\0'), "ab");
  EXPECT_EQ(Bytes(QvStringA("ab") + 'x'), "abx");
  // Operator + takes the other string up to its NUL, while Append below takes all of it. Swapping
  // one for the other changes the result for strings with embedded NULs.
  EXPECT_EQ(Bytes(QvStringA("ab") + five), "abab");  // the other's text up to its NUL
  EXPECT_EQ(Bytes(QvStringA("ab") + "cd"), "abcd");
  EXPECT_EQ(Bytes(QvStringA("ab") + kNull), "ab");

  QvStringA s("x");
  s.Append(five).Append("yz").Cat("!");  // Append of a string takes its whole contents
  // One byte, then five, two and one make nine.
  EXPECT_EQ(Bytes(s), std::string("xab\0cdyz!", 9));
  s += kNull;
  s.Append(kNull);
  EXPECT_EQ(s.Size(), 9u);
  s = "new";
  EXPECT_EQ(Bytes(s), "new");
  s = kNull;
  EXPECT_TRUE(s.Empty());

  s = "abc";
  // Without a fill character the new places are NULs, and they count towards the size.
  s.Resize(5);
  EXPECT_EQ(Bytes(s), std::string("abc\0\0", 5));
  s.Resize(7, '-');
  EXPECT_EQ(Bytes(s), std::string("abc\0\0--", 7));
  s.Resize(2);
  EXPECT_EQ(Bytes(s), "ab");
  s.Clear();
  EXPECT_TRUE(s.Empty());

  EXPECT_EQ(QvStringA("abc").GetAt(2), 'c');
  // The index must be below the size; the terminator cannot be read this way.
  EXPECT_THROW(QvStringA("abc").GetAt(3), std::out_of_range);
  EXPECT_THROW(QvStringW(L"abc").GetAt(3), std::out_of_range);

  EXPECT_TRUE(QvStringA(kNull).Empty());
  EXPECT_TRUE(QvStringA(kNull, 3).Empty());
  EXPECT_TRUE(QvStringW(kNull).Empty());
  EXPECT_TRUE(QvStringW(kNullW).Empty());
}

TEST(QvString, SearchesReturnNposAndTakeNposAsWholeString) {
  const QvStringA s("abcabc");
  EXPECT_EQ(QvStringA::NPOS, 0xFFFFFFFFu);
  EXPECT_EQ(s.Find('z'), QvStringA::NPOS);
  EXPECT_EQ(s.Find("ca"), 2u);
  EXPECT_EQ(s.Find("ca", 3), QvStringA::NPOS);
  EXPECT_EQ(s.Find(QvStringA("bc"), 2), 4u);
  EXPECT_EQ(s.Find('a', QvStringA::NPOS), QvStringA::NPOS);
  EXPECT_EQ(s.RFind('a'), 3u);
  // The position limits where a match may start: the "a" at 3 lies beyond 2, so the one at 0 is
  // found.
  EXPECT_EQ(s.RFind('a', 2), 0u);
  EXPECT_EQ(s.RFind("bc"), 4u);
  EXPECT_EQ(s.RFind("zz"), QvStringA::NPOS);
  EXPECT_EQ(s.FindFirstOf('c'), 2u);
  EXPECT_EQ(s.FindFirstOf("xc"), 2u);
  EXPECT_EQ(s.FindFirstNotOf('a'), 1u);
  EXPECT_EQ(s.FindFirstNotOf("abc"), QvStringA::NPOS);
  EXPECT_EQ(s.FindLastOf('b'), 4u);
  // The backward search includes the given position itself, where an "a" stands.
  EXPECT_EQ(s.FindLastOf("ab", 3), 3u);
  EXPECT_EQ(s.FindLastNotOf('c'), 4u);
  EXPECT_EQ(s.FindLastNotOf("bc"), 3u);
  EXPECT_EQ(s.FindLastNotOf("abc"), QvStringA::NPOS);
  EXPECT_EQ(s.Find(kNull), 0u);  // the empty text is found at the start

  const QvStringA withNul("a\0b", 3);
  EXPECT_EQ(withNul.Find(QvStringA("\0b", 2)), 1u);  // the string form searches whole contents
  EXPECT_EQ(withNul.Find('\0'), 1u);

  const QvStringW w(L"xyx");
  EXPECT_EQ(w.Find(L'q'), QvStringW::NPOS);
  EXPECT_EQ(w.RFind(L'x'), 2u);
  EXPECT_EQ(w.FindLastNotOf(L"x"), 1u);
}

TEST(QvString, ReplaceAndCase) {
  QvStringA s("hello world");
  EXPECT_EQ(Bytes(s.Replace(0, 5, "bye")), "bye world");
  // The count is cut at the end of the string, and the replacement goes in whole with its NUL: 4 +
  // 3 = 7 bytes. Position 8 on the next line is therefore past the end.
  EXPECT_EQ(Bytes(s.Replace(4, 100, QvStringA("a\0b", 3))), std::string("bye a\0b", 7));
  EXPECT_THROW(s.Replace(8, 1, "x"), std::out_of_range);
  s = "a.b.c";
  s.Replace('.', '/');
  EXPECT_EQ(Bytes(s), "a/b/c");

  QvStringA utf8("Caf\xC3\xA9 \xC3\x89t\xC3\xA9 zZ");
  utf8.Uppercase();
  // The bytes of both accented letters stay as they were; just the ASCII letters around them
  // change.
  EXPECT_EQ(Bytes(utf8), "CAF\xC3\xA9 \xC3\x89T\xC3\xA9 ZZ");
  utf8.Lowercase();
  EXPECT_EQ(Bytes(utf8), "caf\xC3\xA9 \xC3\x89t\xC3\xA9 zz");

  QvStringW w(L"ab\u00e9\u00c9Z");
  w.Uppercase();
  EXPECT_TRUE(w == L"AB\u00e9\u00c9Z");
  w.Lowercase();
  EXPECT_TRUE(w == L"ab\u00e9\u00c9z");
}

TEST(QvString, CaseMappingIgnoresTheProcessLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // In this locale the C library's own wide mapping would turn U+00E9 into U+00C9.
  if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  QvStringW w(L"\u00e9");
  w.Uppercase();
  // The locale is restored before the check, so a failure cannot leave it changed for later tests.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(w == L"\u00e9");

  // Single bytes above 0x7F have a case only in a single-byte locale.
  qvtest::TempDir dir;
  if (!qvtest::SetLatin1Ctype(dir)) GTEST_SKIP() << "no Latin-1 locale";
  QvStringA upper("\xE9\xFF"), lower("\xC9\xDE");
  upper.Uppercase();
  lower.Lowercase();
  // The result is stored and checked after the locale is back. 0xE9 and 0xC9 are the two cases of
  // one Latin-1 letter, so a comparison using the locale would return 1.
  const int folded = QvStringA("\xE9").CompareNoCase("\xC9");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(Bytes(upper), "\xE9\xFF");
  EXPECT_EQ(Bytes(lower), "\xC9\xDE");
  EXPECT_EQ(folded, 0);
}

TEST(QvString, OrderIsUnsignedAndPrefixFirst) {
  // The entries are listed in reverse of the order expected from the map. With signed bytes 0xC3
  // would be negative and come first.
  std::map<QvStringA, int> m = {{QvStringA("\xC3"), 3}, {QvStringA("z"), 2}, {QvStringA("ab"), 1},
                                {QvStringA("a"), 0}};
  int expected = 0;
  for (const auto& kv : m) EXPECT_EQ(kv.second, expected++);

  const QvWChar negative[] = {QvWChar(-1), 0};
  EXPECT_TRUE(QvStringW(L"z") < QvStringW(negative));  // 0xFFFFFFFF sorts last
  EXPECT_FALSE(QvStringW(negative) < QvStringW(L"z"));
  EXPECT_TRUE(QvStringW(L"a") < QvStringW(L"ab"));
  EXPECT_LT(QvStringW(L"z").Compare(0, 1, negative), 0);
}

TEST(QvString, WideAndNarrowConversions) {
  const QvStringA text("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  const QvStringW w = text.ToStringW();
  // The ten bytes are sequences of one, two, three and four, giving four wide characters.
  ASSERT_EQ(w.Size(), 4u);
  EXPECT_EQ(uint32_t(w[3]), 0x1F600u);
  EXPECT_EQ(Bytes(w.ToStringA()), Bytes(text));
  EXPECT_EQ(Bytes(QvStringA(w.GetString())), Bytes(text));
  EXPECT_TRUE(QvStringW(text.GetString()) == w);
  EXPECT_TRUE(w.ToStringW() == w);
  EXPECT_TRUE(text.ToStringA() == text);

  // Code points that UTF-8 cannot carry become U+FFFD; the first NUL ends the text.
  const QvWChar bad[] = {QvWChar(0xD800), QvWChar(0x110000), QvWChar(-5), L'x', 0, L'y'};
  // A surrogate, a value above U+10FFFF and a negative one give three replacements of three bytes
  // each. The "x" follows, and "y" is lost behind the NUL.
  EXPECT_EQ(Bytes(QvStringW(bad, 6).ToStringA()), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");
  EXPECT_TRUE(QvStringA(kNullW).Empty());

  // The decoding constructor stops at the first bad sequence, without a replacement.
  EXPECT_TRUE(QvStringW("ok\xFFrest") == L"ok");
}
