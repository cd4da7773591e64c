/*
 * Checks interned names, which are positions in one process-wide hash table of 409600 slots.
 * Creating a name looks its text up without regard to ASCII case and adds it if absent, so equal
 * names share a slot and the text first stored. The table is created on demand, freed by Unit and
 * shared by these tests, so what one test interns or frees is seen by later tests in the same
 * process. Names made before Unit must not be read after it.
 */
#include "Core/Base/QvNameTemplate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "support/Latin1Locale.h"

using namespace nsQV;

namespace {
// Interned during this file's static initialisation, in whatever order it runs against the
// engine's own files.
const TName g_staticName("StaticallyInterned");
const TName g_staticInvalid = TName::INVALID;

const char* const kNull = nullptr;
}  // namespace

TEST(QvName, IdentityRules) {
  // The spelling check below relies on this being the first spelling of the word interned in the
  // current table.
  const TName dad("Dad");
  EXPECT_EQ(TName("DAD"), dad);
  EXPECT_EQ(TName(QvStringA("dad")), dad);
  EXPECT_STREQ(TName("dad").GetString(), "Dad");  // the first text interned is kept
  EXPECT_TRUE(dad == "dad");
  EXPECT_TRUE(dad == "DaD");
  EXPECT_FALSE(dad == "Da");
  EXPECT_NE(TName("Dad2"), dad);

  for (const TName& empty : {TName(), TName(kNull), TName(""), TName(QvStringA())}) {
    EXPECT_EQ(empty, TName::INVALID);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_STREQ(empty.GetString(), "");
    EXPECT_TRUE(empty == kNull);
  }
  EXPECT_TRUE(TName("x").IsValid());
  EXPECT_EQ(g_staticInvalid, TName::INVALID);
  EXPECT_STREQ(g_staticName.GetString(), "StaticallyInterned");
  // A name made before main is found again here, so static initialisation and the tests use the
  // same table.
  EXPECT_EQ(TName("staticallyinterned"), g_staticName);

  // Only ASCII letters fold.
  EXPECT_NE(TName("\xC3\xA9"), TName("\xC3\x89"));
  EXPECT_EQ(TName("\xC3\xA9x"), TName("\xC3\xA9X"));
}

TEST(QvName, OrderIsSlotOrder) {
  const TName object("QvObject");
  const TName dad("Dad");
  // Both slots are the kind 0 hash modulo 409600 and hold just as long as no other name took them
  // first. "QvObject" therefore sorts before "Dad": the order is fixed but not alphabetical.
  ASSERT_EQ(object.m_nHashPos, 158523u);  // both on their start slots
  ASSERT_EQ(dad.m_nHashPos, 374652u);
  EXPECT_TRUE(object < dad);
  EXPECT_FALSE(dad < object);
  EXPECT_EQ(TName::INVALID.m_nHashPos, 376813u);
}

TEST(QvName, TextAccessorsAndNode) {
  const TName name("Caf\xC3\xA9");
  EXPECT_EQ(name.ToString().Size(), 5u);
  EXPECT_TRUE(name.ToStringA() == "Caf\xC3\xA9");
  // The five UTF-8 bytes decode to four characters, the last being U+00E9.
  EXPECT_EQ(name.ToStringW().Size(), 4u);
  EXPECT_EQ(uint32_t(name.ToStringW()[3]), 0xE9u);

  ObjectHashNode* node = name.GetHashEntity();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->keystring, &name.ToString());
  EXPECT_EQ(node->pObj, nullptr);
  EXPECT_EQ(TName("CAF\xC3\xA9").GetHashEntity(), node);
  EXPECT_EQ(TName::GetHashMap(), TName::Init());
  EXPECT_EQ(TName::GetHashMap()->m_nTableSize, 409600u);
}

TEST(QvName, CaseFoldingIgnoresTheProcessLocale) {
  const TName before("\xE9t\xE9");
  // The text is copied because a later setlocale call may overwrite the buffer that was returned.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  qvtest::TempDir dir;
  if (!qvtest::SetLatin1Ctype(dir)) GTEST_SKIP() << "no Latin-1 locale";
  const TName after("\xE9t\xE9");
  // In Latin-1, 0xC9 is the capital of 0xE9, so folding by locale would make this name equal to
  // the others.
  const TName upper("\xC9T\xC9");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(after, before);
  EXPECT_NE(upper, before);
}

TEST(QvName, UnitFreesTheTableAndAFreshOneWorks) {
  const TName alpha("Alpha");
  // This also drops the entry of g_staticName, which IdentityRules has to read before then.
  TName::Unit();
  EXPECT_EQ(TName::m_spHashMap, nullptr);
  const TName beta("Beta");
  EXPECT_STREQ(beta.GetString(), "Beta");
  EXPECT_STREQ(TName::INVALID.GetString(), "");
  // Getting the new spelling back proves that the old "Alpha" entry is gone.
  EXPECT_STREQ(TName("ALPHA").GetString(), "ALPHA");
  TName::Unit();
}

TEST(QvName, UnitIsRefusedWhileTheTableIsInUse) {
  const TName alpha("Alpha");
  TName::SetTableInUse(true);
  testing::internal::CaptureStdout();
  // While the table is marked as in use, Unit logs an error and leaves the table as it is.
  TName::Unit();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("[CoreError] ", 0), 0u);
  EXPECT_STREQ(alpha.GetString(), "Alpha");
  TName::SetTableInUse(false);
  TName::Unit();
  EXPECT_EQ(TName::m_spHashMap, nullptr);
}

TEST(QvNameDeathTest, BrokenSlotsStop) {
  EXPECT_DEATH(TName::GetHashMap()->Find(QvSize(409600)), "nHashPos < m_nTableSize");

  TName stray;
  stray.m_nHashPos = 1;
  // The next check needs slot 1 to be empty, so that GetString finds no node there.
  ASSERT_EQ(TName::GetHashMap()->Find(QvSize(1)), nullptr);
  EXPECT_DEATH(stray.GetString(), "pNode && pNode->keystring");
  stray.m_nHashPos = 409600;
  EXPECT_DEATH(stray.GetString(), "nHashPos < m_nTableSize");
}

TEST(QvName, LookupsInternNothingAndAFullTableGivesTheInvalidName) {
  EXPECT_FALSE(TName::FindInterned("never interned").IsValid());
  // Asked twice because a first lookup that interned its text would make the second one succeed.
  EXPECT_FALSE(TName::FindInterned("never interned").IsValid());
  EXPECT_FALSE(TName::FindInterned(nullptr).IsValid());
  const TName kept("Kept");
  EXPECT_EQ(TName::FindInterned("KEPT"), kept);

  char text[16];
  // "Kept" already occupies a slot, so these 409600 names cannot all fit and the table is
  // certainly full afterwards. Names refused inside the loop may log errors of their own, which is
  // why capturing starts after it.
  for (int i = 0; i < 409600; ++i) {
    std::snprintf(text, sizeof text, "n%d", i);
    TName name(text);
  }
  ::testing::internal::CaptureStdout();
  const TName late("late");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[CoreError] Name table full: [late] is the invalid name\n");
  EXPECT_FALSE(late.IsValid());
  // A full table still finds the names it already holds.
  EXPECT_STREQ(TName("n7").GetString(), "n7");
  EXPECT_EQ(TName("kept"), kept);
}
