// The sequence tool: a description becomes a sequence file the engine reads into the described
// animation; a faulty description writes nothing and names its file and line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "ClientEngine/Skin/SkelAnimation.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

// The temporary folder is also the engine's resource folder, so a file the tool wrote there loads
// by its bare name.
class SeqGenTest : public ::testing::Test {
 protected:
  void SetUp() override { QvFileSystem::SetResourcePath(m_dir.Path().c_str()); }

  // Returns the wait status of std::system, not an exit code: zero means success, other values
  // need the WIFEXITED and WEXITSTATUS macros. The redirection truncates err.txt, so Errors()
  // tells of the latest run only.
  int Run(const std::string& strText, const char* szOut) {
    m_dir.WriteFile("in.txt", strText);
    const std::string strCommand = std::string(QV_SEQGEN) + " " + (m_dir / "in.txt") + " " + (m_dir / szOut) +
                                   " 2>" + (m_dir / "err.txt");
    return std::system(strCommand.c_str());
  }
  std::string Errors() const { return m_dir.ReadFile("err.txt"); }

  qvtest::TempDir m_dir;
};

TEST_F(SeqGenTest, DescriptionBecomesTheReadAnimation) {
  // Three key times call for three keys in each track. A key is a translation followed by a
  // rotation quaternion in x, y, z, w order; the middle one of Root is of unit length, 0.36 + 0.64
  // = 1. Indentation, blank lines and trailing comments are mixed in to show that they do not
  // matter.
  ASSERT_EQ(Run("# a wave\n"
                "times 0 0.5 1.25\n"
                "duration 1.25\n"
                "\n"
                "track Root\n"
                "  key 0 0 0  0 0 0 1\n"
                "  key 1 2 3  0 0.6 0 0.8   # halfway\n"
                "  key 4 5 6  0 0 0 1\n"
                "track Tip\n"
                "  key 0 0 0  0 0 0 1\n"
                "  key 0 0 0  0 0 0 1\n"
                "  key 0 0 -2  0 0 0 1\n",
                "wave.seq"),
            0)
      << Errors();
  QvBinFileReader reader;
  ASSERT_TRUE(reader.Load("wave.seq"));
  SkelAnimation* pAnimation = new SkelAnimation();
  ASSERT_TRUE(pAnimation->Serialize(reader));
  EXPECT_EQ(pAnimation->GetDuration(), 1.25f);
  ASSERT_EQ(pAnimation->GetKeyCount(), 3u);
  EXPECT_EQ(pAnimation->GetKeyTimes()[1], 0.5f);
  ASSERT_EQ(pAnimation->GetTrackCount(), 2u);
  EXPECT_EQ(pAnimation->GetTrackNames()[0], TName("Root"));
  EXPECT_EQ(pAnimation->GetTrackNames()[1], TName("Tip"));
  const BoneAnimTrack& root = pAnimation->GetTracks()[0];
  // Index 1 is the key at time 0.5, the only one of Root with a rotation other than identity.
  EXPECT_EQ(root.pTransKey[1], Vec3(1, 2, 3));
  EXPECT_EQ(root.pRotatekey[1].y, 0.6f);
  EXPECT_EQ(root.pRotatekey[1].w, 0.8f);
  EXPECT_EQ(pAnimation->GetTracks()[1].pTransKey[2], Vec3(0, 0, -2));
  pAnimation->Release();

  // Without a duration the last key time is the duration.
  ASSERT_EQ(Run("times 0 2\ntrack Root\nkey 0 0 0 0 0 0 1\nkey 1 0 0 0 0 0 1\n", "short.seq"), 0) << Errors();
  // The same reader takes the second file, while the animation is a new object, so no duration can
  // carry over from the first.
  ASSERT_TRUE(reader.Load("short.seq"));
  pAnimation = new SkelAnimation();
  ASSERT_TRUE(pAnimation->Serialize(reader));
  EXPECT_EQ(pAnimation->GetDuration(), 2.0f);
  pAnimation->Release();
}

TEST_F(SeqGenTest, FaultyDescriptionsWriteNothingAndSayWhere) {
  const struct {
    const char* szText;
    const char* szError;
  } kCases[] = {
      {"times 0 1\ntrack Root\nkey 0 0 0 0 0 0 1\nkey 0 0 0 0 0 0\n", "in.txt:4: key needs 3 translation"},
      {"times 0 1\nkey 0 0 0 0 0 0 1\n", "in.txt:2: key before any track"},
      {"times 0 1\n\n  # nothing\nspeed 2\n", "in.txt:4: unknown statement 'speed'"},
      {"times 0 1\nduration 1 2\n", "in.txt:2: unexpected text"},
      {"duration x\n", "in.txt:1: duration needs a number"},
      {"track Root\n", "in.txt: no key times"},
      {"times 0 1\ntrack Root\nkey 0 0 0 0 0 0 1\n", "track Root has 1 keys for 2 key times"},
      {"times 0.5 1\ntrack Root\nkey 0 0 0 0 0 0 1\nkey 0 0 0 0 0 0 1\n", "key times must run from 0"},
  };
  for (const auto& c : kCases) {
    // Every case writes to the same output name, so a file left by one case would also fail those
    // after it.
    const int nStatus = Run(c.szText, "bad.seq");
    // A tool killed by a signal shows up either as a signalled shell or as an exit code above 128,
    // so exactly 1 tells a refusal from a crash.
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1) << c.szText;  // refused, not crashed
    EXPECT_FALSE(m_dir.Exists("bad.seq")) << c.szText;
    // The message has to open with the tool's name and the path it was given, which starts with
    // the temporary folder.
    EXPECT_NE(Errors().find(std::string("seqgen: ") + m_dir.Path()), std::string::npos) << Errors();
    EXPECT_NE(Errors().find(c.szError), std::string::npos) << c.szText << "\n" << Errors();
  }
}

}  // namespace
