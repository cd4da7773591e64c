// The game service kept on this machine: the local player signs in when the private data folder
// can hold the scores, scores go to a file there, and a leaderboard lists a category's best ones.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nsQV {

class QvAlertPresenter;

class QvGameService {
 public:
  static constexpr size_t kBoardSize = 10;  // scores kept per category

  QvGameService(std::string scoreFile, bool deferredReports);

  // Signs the local player in; the outcome reaches the completion on the next run of the task
  // queue. The player can sign in when the private data path is a writable folder.
  void Authenticate(std::function<void(bool authenticated)> completion);
  bool IsAuthenticated() const { return *m_pAuthenticated; }

  // Not signed in: the platform log line and false. Otherwise the score is stored for the
  // category (which becomes the default leaderboard), the completion logs the outcome, and the
  // result is its success flag read right after the hand-over: false when it has not yet run.
  bool ReportScore(const char* category, long long score);

  // The stored scores of a category, best first; an empty category is the default leaderboard.
  std::vector<long long> Scores(const std::string& category) const;
  std::string DefaultCategory() const;

  // Lists the category's scores in an alert; dismissed by its one button. Nothing without a
  // presenter (the view does not exist yet).
  void ShowLeaderBoard(const char* category, QvAlertPresenter* presenter) const;

 private:
  std::string m_scoreFile;
  bool m_bDeferredReports;
  // Shared with completions that may run after the service is gone.
  std::shared_ptr<bool> m_pAuthenticated = std::make_shared<bool>(false);
};

}  // namespace nsQV
