/*
 * Keeps leaderboards in a private text file that reports and queries load afresh, so the service
 * object holds no scores, only the file name, the report mode and the sign-in flag. Authenticate
 * posts a folder check to the main queue, and ReportScore refuses until that check has succeeded.
 * A report then loads the file, inserts the score and writes the whole file back, at once or as a
 * posted task. Reading scores and showing a board need no sign-in.
 */
#include "Platform/Services/QvGameService.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>

#include "Core/IO/QvFileSystem.h"
#include "Platform/Services/QvAlert.h"
#include "Platform/Host/PlatformLog.h"
#include "Platform/Host/MainThreadQueue.h"

namespace nsQV {

namespace {

// The score file: text lines "score <value> <length> <category>" and one "default <length>
// <category>", the category given by its byte count so that any text fits. Damaged lines are
// skipped.
struct SBoard {
  std::string strDefault;
  std::map<std::string, std::vector<long long>> scores;  // best first
};

// Reads a decimal number that must be followed by a space and moves at past that space; on failure
// at stays where it was. errno is cleared first because strtoll tells an overflow from a real
// extreme value only there.
bool ReadNumber(const std::string& text, size_t& at, long long& value) {
  const char* start = text.c_str() + at;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(start, &end, 10);
  if (end == start || errno != 0 || *end != ' ') return false;
  at += size_t(end - start) + 1;
  return true;
}

// The length must leave room for the closing newline: in "3 abc\n" four bytes follow the number,
// and 3 is below 4, so it passes. A length of 4 or more is refused before it is used as an index.
bool ReadCategory(const std::string& text, size_t& at, std::string& category) {
  long long length = 0;
  if (!ReadNumber(text, at, length) || length < 0 || size_t(length) >= text.size() - at ||
      text[at + size_t(length)] != '\n')
    return false;
  category = text.substr(at, size_t(length));
  at += size_t(length) + 1;
  return true;
}

// The list stays in descending order, with a tie placed after its equals: 30 into {50, 30, 10}
// lands at index 2. On a full board the lowest entry drops off, which may be the new score itself.
void Insert(SBoard& board, const std::string& category, long long score) {
  std::vector<long long>& list = board.scores[category];
  list.insert(std::upper_bound(list.begin(), list.end(), score, std::greater<long long>()), score);
  if (list.size() > QvGameService::kBoardSize) list.resize(QvGameService::kBoardSize);
}

// A file that cannot be loaded gives an empty board. Scores pass through Insert, so their order in
// the file does not matter and the size limit holds for them too.
SBoard LoadBoard(const std::string& file) {
  SBoard board;
  QvDataBuffer buffer;
  if (!QvFileSystem::LoadPrivateDataFile(file.c_str(), &buffer)) return board;
  const std::string text(reinterpret_cast<const char*>(buffer.GetData(0)), buffer.GetSize());
  size_t at = 0;
  while (at < text.size()) {
    std::string category;
    long long score = 0;
    bool read = false;
    if (text.compare(at, 6, "score ") == 0) {
      at += 6;
      read = ReadNumber(text, at, score) && ReadCategory(text, at, category);
      if (read) Insert(board, category, score);
    } else if (text.compare(at, 8, "default ") == 0) {
      at += 8;
      read = ReadCategory(text, at, category);
      if (read) board.strDefault = category;
    }
    // A failed read may already have moved at past the keyword or the length, so reading resumes
    // after the next newline.
    if (!read) {
      const size_t next = text.find('\n', at);
      at = next == std::string::npos ? text.size() : next + 1;
    }
  }
  return board;
}

// An empty default is written with length 0 and reads back as an empty category.
bool SaveBoard(const std::string& file, const SBoard& board) {
  std::string text = "default " + std::to_string(board.strDefault.size()) + " " + board.strDefault + "\n";
  for (const auto& [category, list] : board.scores)
    for (long long score : list)
      text += "score " + std::to_string(score) + " " + std::to_string(category.size()) + " " + category + "\n";
  QvDataBuffer buffer;
  buffer.CreateData(uint32_t(text.size()), text.data());
  return QvFileSystem::SavePrivateDataFile(file.c_str(), &buffer);
}

// The error of a report, or null when the score was stored.
const char* StoreScore(const std::string& file, const std::string& category, long long score) {
  SBoard board = LoadBoard(file);
  Insert(board, category, score);
  board.strDefault = category;  // the score sets the default leaderboard
  return SaveBoard(file, board) ? nullptr : "the score file cannot be written";
}

bool CanHoldScores() {
  const char* path = QvFileSystem::GetPrivateDataPath();
  const char* folder = path && *path ? path : ".";
  struct stat info;
  return ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode) && ::access(folder, W_OK) == 0;
}

}  // namespace

QvGameService::QvGameService(std::string scoreFile, bool deferredReports)
    : m_scoreFile(std::move(scoreFile)), m_bDeferredReports(deferredReports) {}

void QvGameService::Authenticate(std::function<void(bool)> completion) {
  PostToMain([authenticated = m_pAuthenticated, completion = std::move(completion)] {
    *authenticated = CanHoldScores();
    if (completion) completion(*authenticated);
  });
}

bool QvGameService::ReportScore(const char* category, long long score) {
  if (!IsAuthenticated()) {
    PlatformLog("You must authenticate the local player first.");
    return false;
  }
  auto success = std::make_shared<bool>(false);
  // The task owns copies of the file name and the category, since a deferred run may come after
  // the caller's string or the service is gone.
  auto report = [success, file = m_scoreFile, category = std::string(category ? category : ""), score] {
    const char* error = StoreScore(file, category, score);
    if (error)
      PlatformLog("Failed to report the error! Error = %s", error);
    else
      PlatformLog("Sccuessfule to ReportScore Category= %s Score=%lld", category.c_str(), score);
    *success = error == nullptr;
  };
  if (m_bDeferredReports)
    PostToMain(report);
  else
    report();
  return *success;
}

std::vector<long long> QvGameService::Scores(const std::string& category) const {
  SBoard board = LoadBoard(m_scoreFile);
  auto found = board.scores.find(category.empty() ? board.strDefault : category);
  return found == board.scores.end() ? std::vector<long long>() : found->second;
}

std::string QvGameService::DefaultCategory() const { return LoadBoard(m_scoreFile).strDefault; }

void QvGameService::ShowLeaderBoard(const char* category, QvAlertPresenter* presenter) const {
  if (!presenter) return;
  std::string name = category && *category ? category : DefaultCategory();
  SAlert board{"Leaderboard " + name, "", {"Done"}};
  const std::vector<long long> scores = Scores(name);
  for (size_t i = 0; i < scores.size(); ++i)
    board.strMessage += std::to_string(i + 1) + ".  " + std::to_string(scores[i]) + "\n";
  if (scores.empty()) board.strMessage = "No scores yet.";
  ShowAlert(*presenter, board, [](int) {});  // the one button dismisses it
}

}  // namespace nsQV
