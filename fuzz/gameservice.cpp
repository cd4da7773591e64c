// Score files through the local game service, which reads the whole file for every query and
// report. Whatever the file holds, each category's scores come out best first, at most a board
// of them; a report then stores a file of only well-formed lines, which a reader written apart
// from the service's reads whole into what the service answers: the reported category as the
// default, its board with the new score in place, and the previous default's board unchanged
// (when it has a name: the empty category stands for the default one).
//
// Input: a selector byte (odd: report under the file's default category, even or without one:
// under "Fuzz"), then the file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Core/IO/QvFileSystem.h"
#include "Platform/Host/MainThreadQueue.h"
#include "Platform/Services/QvGameService.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

constexpr long long kScore = 4321;
std::string s_strFolder;

struct Board {
  std::string strDefault;
  std::map<std::string, std::vector<long long>> scores;
};

bool Take(const std::string& text, size_t& at, const std::string& word) {
  if (text.compare(at, word.size(), word) != 0) return false;
  at += word.size();
  return true;
}

// Digits (with a leading '-') up to a blank.
bool Number(const std::string& text, size_t& at, long long& value) {
  const size_t start = at;
  if (at < text.size() && text[at] == '-') ++at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == start || at >= text.size() || text[at] != ' ') return false;
  value = std::strtoll(text.substr(start, at - start).c_str(), nullptr, 10);
  ++at;
  return true;
}

bool Category(const std::string& text, size_t& at, std::string& category) {
  long long length = 0;
  if (!Number(text, at, length) || length < 0 || uint64_t(length) + 1 > text.size() - at) return false;
  category = text.substr(at, size_t(length));
  at += size_t(length);
  return Take(text, at, "\n");
}

// The file as the service writes it, or false.
bool ReadStrict(const std::string& text, Board& board) {
  size_t at = 0;
  if (!Take(text, at, "default ") || !Category(text, at, board.strDefault)) return false;
  while (at < text.size()) {
    std::string category;
    long long score = 0;
    if (!Take(text, at, "score ") || !Number(text, at, score) || !Category(text, at, category)) return false;
    board.scores[category].push_back(score);
  }
  return true;
}

bool BestFirst(const std::vector<long long>& scores) {
  return scores.size() <= QvGameService::kBoardSize && std::is_sorted(scores.rbegin(), scores.rend());
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    for (const std::string& file :
         {std::string("default 5 Level\nscore 30 5 Level\nscore 10 5 Level\nscore 7 3 a\nb\n"),
          std::string("default 0 \nscore -5 0 \n"),
          std::string("default 4 Time\nscore 9 4 Time\ngarbage line\nscore x 4 Time\n")}) {
      for (uint8_t selector : {0, 1}) {
        Bytes seed{selector};
        seed.insert(seed.end(), file.begin(), file.end());
        seeds.push_back(seed);
      }
    }
    return seeds;
  }();
  return s_seeds;
}

void RemoveFolder() { ::rmdir(s_strFolder.c_str()); }

void Start() {
  s_strFolder = "/tmp/fuzz_gameservice." + std::to_string(getpid()) + "/";
  QV_ASSERT(mkdir(s_strFolder.c_str(), 0700) == 0);
  std::atexit(RemoveFolder);
  QvFileSystem::SetPrivateDataPath(s_strFolder.c_str());
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string path = s_strFolder + "scores";
  FILE* file = std::fopen(path.c_str(), "wb");
  QV_ASSERT(file && std::fwrite(data + 1, 1, size - 1, file) == size - 1 && std::fclose(file) == 0);

  QvGameService service("scores", false);
  const std::string previous = service.DefaultCategory();
  const std::vector<long long> previousScores = service.Scores(previous);
  QV_ASSERT(BestFirst(previousScores) && previousScores == service.Scores(""));
  // Reports name their category as C text: a file's category ends at its first NUL there. The
  // empty one is asked for as the default, so it is not reported under.
  std::string category = data[0] & 1 ? std::string(previous.c_str()) : "";
  if (category.empty()) category = "Fuzz";
  std::vector<long long> expected = service.Scores(category);
  QV_ASSERT(BestFirst(expected));
  expected.insert(std::upper_bound(expected.begin(), expected.end(), kScore, std::greater<long long>()), kScore);
  if (expected.size() > QvGameService::kBoardSize) expected.resize(QvGameService::kBoardSize);

  service.Authenticate(nullptr);
  RunMainThreadTasks();
  QV_ASSERT(service.IsAuthenticated());
  QV_ASSERT(service.ReportScore(category.c_str(), kScore));

  QvDataBuffer saved;
  QV_ASSERT(QvFileSystem::LoadPrivateDataFile("scores", &saved));
  Board board;
  QV_ASSERT(ReadStrict(std::string(reinterpret_cast<const char*>(saved.GetData(0)), saved.GetSize()), board));
  QV_ASSERT(board.strDefault == category && service.DefaultCategory() == category);
  QV_ASSERT(board.scores[category] == expected && service.Scores(category) == expected);
  if (!previous.empty() && previous != category) QV_ASSERT(service.Scores(previous) == previousScores);
  for (const auto& entry : board.scores) QV_ASSERT(BestFirst(entry.second) && !entry.second.empty());
  std::remove(path.c_str());
  return 0;
}
