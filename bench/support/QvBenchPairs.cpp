// The main of every bench program: Google Benchmark's run with the console output, then the
// summary of the declared pairs.
#include "bench/support/QvBenchPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qvbench {

namespace {

std::vector<std::pair<std::string, std::string>>& Pairs() {
  static std::vector<std::pair<std::string, std::string>> s_Pairs;
  return s_Pairs;
}

// One benchmark instance: its function (with a template argument or a capture's name), its
// arguments, and its times in nanoseconds.
struct Measured {
  std::string name;
  std::string function;
  std::string args;
  std::vector<double> runs;
  double median = -1;  // the repetitions' median aggregate, when reported
};

double Nanoseconds(const benchmark::BenchmarkReporter::Run& run) {
  return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
}

// "812.4 ns", "23.05 us", "1.135 ms".
std::string Duration(double ns) {
  char text[32];
  if (ns >= 1e6)
    std::snprintf(text, sizeof text, "%.4g ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(text, sizeof text, "%.4g us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.4g ns", ns);
  return text;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class PairReporter : public benchmark::ConsoleReporter {
 public:
  PairReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& report) override {
    ConsoleReporter::ReportRuns(report);
    for (const Run& run : report) {
      if (run.error_occurred) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      const std::string full = run.run_name.str();
      Measured& m = m_Measured[full];
      m.name = full;
      m.function = run.run_name.function_name;
      m.args = run.run_name.args;
      if (aggregate)
        m.median = Nanoseconds(run);
      else
        m.runs.push_back(Nanoseconds(run));
    }
  }

  void PrintPairs() const {
    for (const auto& [engine, baseline] : Pairs()) {
      const auto bases = Of(baseline);
      for (const auto& [e, key] : Of(engine)) {
        const Measured* b = nullptr;
        for (const auto& [candidate, candidateKey] : bases)
          if (candidateKey == key) b = candidate;
        if (!b && bases.size() == 1) b = bases.front().first;
        if (!b) continue;
        const double te = Time(*e), tb = Time(*b);
        std::printf("pair %s / %s: %s / %s = %.3g\n", e->name.c_str(), b->name.c_str(), Duration(te).c_str(),
                    Duration(tb).c_str(), tb > 0 ? te / tb : 0.0);
      }
    }
    std::fflush(stdout);
  }

 private:
  static double Time(const Measured& m) { return m.median >= 0 ? m.median : Median(m.runs); }

  // The instances of a benchmark, each with what tells it from the others: the rest of its
  // function name ("<16>", "/ascii") and its arguments.
  std::vector<std::pair<const Measured*, std::string>> Of(const std::string& function) const {
    std::vector<std::pair<const Measured*, std::string>> out;
    for (const auto& [name, m] : m_Measured) {
      if (m.function.compare(0, function.size(), function) != 0) continue;
      const std::string rest = m.function.substr(function.size());
      if (!rest.empty() && rest[0] != '<' && rest[0] != '/') continue;
      out.emplace_back(&m, rest + "/" + m.args);
    }
    return out;
  }

  std::map<std::string, Measured> m_Measured;
};

}  // namespace

int AddPair(const char* engine, const char* baseline) {
  Pairs().emplace_back(engine, baseline);
  return static_cast<int>(Pairs().size());
}

}  // namespace qvbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qvbench::PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintPairs();
  benchmark::Shutdown();
  return 0;
}
