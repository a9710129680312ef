// Google Benchmark runs kept for a summary table: the console shows the usual table (only the
// aggregates when repetitions are asked for), and every single run stays available afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Measured {
    std::vector<double> secondsPerIteration;  // real time, one entry per repetition
    std::map<std::string, double> counters;   // of the last repetition

    double median() const;
};

class KeepingReporter : public benchmark::ConsoleReporter {
  public:
    KeepingReporter() : ConsoleReporter(OO_Tabular) {}
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    // By the benchmark's name without repetition or aggregate suffixes.
    const Measured* find(const std::string& name) const;

  private:
    std::map<std::string, Measured> measured_;
};

// Initialises Google Benchmark with `defaults` placed before the command line's own flags
// (which therefore win), runs every registered benchmark, and gives back what was measured.
void RunBenchmarks(int argc, char** argv, const std::vector<std::string>& defaults,
                   KeepingReporter& reporter);

}  // namespace bench
