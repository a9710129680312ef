/*
 * Files each finished benchmark run under its name as seconds per iteration, while the usual
 * console table is still printed. RunBenchmarks passes the reporter to the library, which calls
 * ReportRuns with batches of runs; find and median then read what those calls stored, so look
 * results up after RunBenchmarks returns.
 */
#include "bench/results.h"

#include <algorithm>

namespace bench {

double Measured::median() const {
    if (secondsPerIteration.empty()) return 0;
    std::vector<double> sorted = secondsPerIteration;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // Of 5 times this takes index 2; of 4 it averages indices 1 and 2.
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

bool KeepingReporter::ReportContext(const Context& context) {
    return ConsoleReporter::ReportContext(context);
}

void KeepingReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown;
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate) {
            shown.push_back(run);
            continue;
        }
        if (run.repetitions <= 1) shown.push_back(run);
        // Without iterations the division below would put an infinity or NaN among the times.
        if (run.iterations == 0) continue;
        Measured& m = measured_[run.run_name.str()];
        m.secondsPerIteration.push_back(run.real_accumulated_time /
                                        static_cast<double>(run.iterations));
        for (const auto& [name, counter] : run.counters) m.counters[name] = counter.value;
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

const Measured* KeepingReporter::find(const std::string& name) const {
    // The library appends /real_time for benchmarks using real time; callers may omit it.
    for (const std::string& key : {name, name + "/real_time"}) {
        auto it = measured_.find(key);
        if (it != measured_.end()) return &it->second;
    }
    return nullptr;
}

void RunBenchmarks(int argc, char** argv, const std::vector<std::string>& defaults,
                   KeepingReporter& reporter) {
    std::vector<std::string> words{argv[0], "--benchmark_color=false"};
    words.insert(words.end(), defaults.begin(), defaults.end());
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    // The pointers reach into the strings of words, which must therefore stay unchanged while args
    // is used.
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace bench
