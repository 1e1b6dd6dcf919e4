// A console report that, after the table, prints for every benchmark how
// its time grew between two of its sizes: the time of the run whose
// arguments read `larger` over that of the run whose arguments read
// `smaller` (the median when the runs were repeated, else the run itself),
// for each comparison asked for. Linear growth from 5,000 to 20,000
// components gives about 4. Where the runs were repeated and their least
// time computed too (a statistic named "least", LeastOfRuns), the ratio of
// the least times is printed beside it: a burst of other work on the machine
// during one size's runs moves the medians' ratio, hardly the least times'.
// A benchmark that measures both sizes itself, in pairs, gives its ratios as
// counters ("ratio", "least_ratio", "pairs_ratio"): they are printed last.
//
//   b->Repetitions(5)->ComputeStatistics("least", bench::LeastOfRuns);
//   bench::ScalingReporter reporter({{"sheets:1/components:5000", "sheets:1/components:20000", "20k/5k"}});
//   benchmark::RunSpecifiedBenchmarks(&reporter);
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline double LeastOfRuns(const std::vector<double>& times) {
  return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

class ScalingReporter : public benchmark::ConsoleReporter {
 public:
  struct Comparison {
    std::string smaller, larger, label;
  };
  explicit ScalingReporter(std::vector<Comparison> comparisons) : comparisons_(std::move(comparisons)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.counters.count("pairs_ratio")) paired_.push_back(run);
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      const bool median = aggregate && run.aggregate_name == "median";
      Seen& seen = times_[run.run_name.function_name][run.run_name.args];
      if (aggregate && run.aggregate_name == "least") seen.least = run.GetAdjustedRealTime();
      if (aggregate && !median) continue;
      // A median beats the single runs it was made of.
      if (median || !seen.median) {
        seen.time = run.GetAdjustedRealTime();
        seen.median = median;
      }
      if (std::find(order_.begin(), order_.end(), run.run_name.function_name) == order_.end())
        order_.push_back(run.run_name.function_name);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Comparison& c : comparisons_)
      for (const std::string& name : order_) {
        const auto& sizes = times_[name];
        auto small = sizes.find(c.smaller), large = sizes.find(c.larger);
        if (small == sizes.end() || large == sizes.end() || small->second.time <= 0) continue;
        std::printf("%-40s %s %.2f", name.c_str(), c.label.c_str(), large->second.time / small->second.time);
        if (small->second.least > 0 && large->second.least > 0)
          std::printf(" (least times %.2f)", large->second.least / small->second.least);
        std::printf("\n");
      }
    for (const Run& run : paired_) {
      auto counter = [&](const char* name) { return double(run.counters.at(name)); };
      std::printf("%-40s 20k/5k in pairs %.2f (least times %.2f, median of the pairs' own %.2f)\n",
                  (run.run_name.function_name + "/" + run.run_name.args).c_str(), counter("ratio"),
                  counter("least_ratio"), counter("pairs_ratio"));
    }
    std::fflush(stdout);
  }

 private:
  struct Seen {
    double time = 0;
    bool median = false;
    double least = 0;  // the least of repeated runs, 0 when not computed
  };
  std::vector<Comparison> comparisons_;
  std::map<std::string, std::map<std::string, Seen>> times_;
  std::vector<std::string> order_;
  std::vector<Run> paired_;
};

}  // namespace bench
