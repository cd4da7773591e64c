/*
 * Checks the parser that turns a text script into touches tied to frame numbers, and the loader
 * that feeds it from a file. Both return false with a message on failure and otherwise replace the
 * caller's vector. The cases cover the accepted syntax, the exact wording for each kind of bad
 * line, and files that cannot be read.
 */
#include "Platform/Host/TouchScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

TEST(TouchScriptTest, ReadsTouchesInFileOrderSkippingCommentsAndBlankLines) {
  std::vector<nsQV::ScriptedTouch> touches;
  std::string strError;
  // The script mixes CRLF and LF, tabs and spaces, a trailing comment and a last line without a
  // newline. Frame 12 comes before frame 3 and must stay there, as touches are not sorted by
  // frame.
  ASSERT_TRUE(nsQV::ParseTouchScript("# frame phase x y taps\r\n"
                                     "  \t\n"
                                     "12 began 240 160 2\r\n"
                                     "3\tmoved\t-1.5  0.25 0   # off the left edge\n"
                                     "3 ended 1e2 7 1\n"
                                     "4 cancelled 0 0 0",
                                     touches, strError))
      << strError;
  ASSERT_EQ(touches.size(), 4u);
  EXPECT_EQ(touches[0].nFrame, 12);
  EXPECT_EQ(touches[0].ePhase, nsQV::TP_BEGAN);
  EXPECT_EQ(touches[0].touch.fX, 240.0f);
  EXPECT_EQ(touches[0].touch.fY, 160.0f);
  EXPECT_EQ(touches[0].touch.nTapCount, 2);
  EXPECT_EQ(touches[1].ePhase, nsQV::TP_MOVED);
  EXPECT_EQ(touches[1].touch.fX, -1.5f);
  EXPECT_EQ(touches[1].touch.fY, 0.25f);
  EXPECT_EQ(touches[2].ePhase, nsQV::TP_ENDED);
  EXPECT_EQ(touches[2].touch.fX, 100.0f);
  EXPECT_EQ(touches[3].ePhase, nsQV::TP_CANCELLED);
  // An empty script is valid, and the four touches from the call above must be cleared from the
  // vector.
  EXPECT_TRUE(nsQV::ParseTouchScript("", touches, strError));
  EXPECT_TRUE(touches.empty());
}

TEST(TouchScriptTest, ABadLineIsNamedAndNothingIsKept) {
  using namespace std::string_literals;  // the NUL cases hold their NUL
  // Both members are std::string, not char pointers, so that a NUL inside a line or a message is
  // compared and does not end the text early.
  const struct {
    std::string strLine;
    std::string strWhy;
  } cases[] = {
      {"1 began 3 4", "needs five fields: frame phase x y taps"},
      {"1 began 3 4 1 9", "has more than five fields"},
      {"0 began 3 4 1", "the frame '0' is not a whole number of 1 or more"},
      {"x began 3 4 1", "the frame 'x' is not a whole number of 1 or more"},
      {"1.5 began 3 4 1", "the frame '1.5' is not a whole number of 1 or more"},
      {"1 Began 3 4 1", "the phase 'Began' is not began, moved, ended or cancelled"},
      {"1 began 3px 4 1", "the location '3px 4' is not two numbers"},
      {"1 began 3 nan 1", "the location '3 nan' is not two numbers"},
      {"1 began 3 inf 1", "the location '3 inf' is not two numbers"},
      {"1 began 3 4 -1", "the tap count '-1' is not a whole number of 0 or more"},
      {"1 began 3 4 99999999999", "the tap count '99999999999' is not a whole number of 0 or more"},
      {"1\0junk began 3 4 1"s, "the frame '1\0junk' is not a whole number of 1 or more"s},
      {"1 began 3\0 4 1"s, "the location '3\0 4' is not two numbers"s},
      {"1 began 3 4 1\0"s, "the tap count '1\0' is not a whole number of 0 or more"s},
  };
  for (const auto& c : cases) {
    std::vector<nsQV::ScriptedTouch> touches;
    std::string strError;
    EXPECT_FALSE(nsQV::ParseTouchScript(std::string("1 began 0 0 1\n# fine so far\n") + c.strLine, touches, strError));
    EXPECT_EQ(strError, "line 3: " + c.strWhy);
    EXPECT_TRUE(touches.empty());
  }
}

TEST(TouchScriptTest, FileThatCannotBeReadIsNamed) {
  qvtest::TempDir dir;
  std::vector<nsQV::ScriptedTouch> touches;
  std::string strError;
  EXPECT_FALSE(nsQV::LoadTouchScript(dir / "none.txt", touches, strError));
  // Division binds tighter than addition, so dir / "none.txt" is joined into a path before the
  // message is put together.
  EXPECT_EQ(strError, "cannot read the touch file " + dir / "none.txt" + ": No such file or directory");
  // A directory is a path that exists but has no text to read. Only the path is looked for in the
  // message, not the reason.
  EXPECT_FALSE(nsQV::LoadTouchScript(dir.Path(), touches, strError));
  EXPECT_NE(strError.find(dir.Path()), std::string::npos) << strError;
  dir.WriteFile("empty.txt", "");
  EXPECT_TRUE(nsQV::LoadTouchScript(dir / "empty.txt", touches, strError)) << strError;
  EXPECT_TRUE(touches.empty());
}

}  // namespace
