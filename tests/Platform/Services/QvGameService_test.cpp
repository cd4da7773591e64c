// The local game service's score file: what it keeps, and what it makes of a damaged one.
#include "Platform/Services/QvGameService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/IO/QvFileSystem.h"
#include "Platform/Host/MainThreadQueue.h"
#include "support/TempDir.h"

using namespace nsQV;

namespace {

// The private data path is global, so TearDown clears it and no later test inherits a folder from
// this one.
class GameServiceTest : public testing::Test {
 protected:
  void SetUp() override { QvFileSystem::SetPrivateDataPath(dir.MakeDir("Documents/").c_str()); }
  void TearDown() override { QvFileSystem::SetPrivateDataPath(""); }

  // The answer comes through the main-thread queue, so the queue must run before the check and
  // before the captured local goes out of scope.
  void SignIn(QvGameService& service) {
    bool answer = false;
    service.Authenticate([&](bool authenticated) { answer = authenticated; });
    RunMainThreadTasks();
    ASSERT_TRUE(answer);
  }
  // Reports with the platform log swallowed.
  void Report(QvGameService& service, const std::string& category, long long score) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(service.ReportScore(category.c_str(), score));
    testing::internal::GetCapturedStderr();
  }

  qvtest::TempDir dir;
};

}  // namespace

TEST_F(GameServiceTest, EachCategoryKeepsItsBestScoresAcrossServicesAndAnyCategoryText) {
  {
    // The inner scope ends this service, so whatever the second one knows has to come from the
    // file.
    QvGameService service("Scores.txt", false);
    SignIn(service);
    // Scores 10 to 120 and then 95 make thirteen; the ten best are kept, so 10, 20 and 30 drop
    // out.
    for (long long score = 1; score <= 12; ++score) Report(service, "best", score * 10);
    Report(service, "best", 95);
    // Spaces, a digit, the word score and a line break in the name would each mislead a reader
    // that split the file on them.
    Report(service, "odd 7 score \n name", -3);
  }
  QvGameService again("Scores.txt", false);
  EXPECT_EQ(again.Scores("best"), (std::vector<long long>{120, 110, 100, 95, 90, 80, 70, 60, 50, 40}));
  EXPECT_EQ(again.Scores("odd 7 score \n name"), std::vector<long long>{-3});
  EXPECT_EQ(again.DefaultCategory(), "odd 7 score \n name");
  // An empty category reads the default one, which is the last reported.
  EXPECT_EQ(again.Scores(""), std::vector<long long>{-3});
  EXPECT_TRUE(again.Scores("none").empty());
}

TEST_F(GameServiceTest, DamagedLinesAreSkippedAndTheRestIsKept) {
  // The number before a category is its length: 4 fits "best", 99 runs past the text, and the last
  // line ends one character short of its 4.
  dir.WriteFile("Documents/Scores.txt",
                "score 40 4 best\n"
                "score x 4 best\n"
                "score 9999999999999999999999 4 best\n"
                "score 7 99 best\n"
                "garbage line\n"
                "default -1 \n"
                "score 30 4 best\n"
                "default 4 best\n"
                "score 20 4 bes");
  QvGameService service("Scores.txt", false);
  EXPECT_EQ(service.Scores("best"), (std::vector<long long>{40, 30}));
  EXPECT_EQ(service.DefaultCategory(), "best");
  SignIn(service);
  Report(service, "best", 35);
  EXPECT_EQ(service.Scores("best"), (std::vector<long long>{40, 35, 30}));
}

TEST_F(GameServiceTest, ThePlayerCannotSignInWithoutAFolderForTheScores) {
  QvFileSystem::SetPrivateDataPath((dir / "Missing/").c_str());
  QvGameService service("Scores.txt", false);
  // Starts as true so that the false below can only come from the callback.
  bool answer = true;
  service.Authenticate([&](bool authenticated) { answer = authenticated; });
  EXPECT_TRUE(answer);  // not yet: the answer comes from the queue
  RunMainThreadTasks();
  EXPECT_FALSE(answer);
  EXPECT_FALSE(service.IsAuthenticated());
}
