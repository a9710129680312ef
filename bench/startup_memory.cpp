// Start-up and memory: the time from the fork and exec of fakecmd in a pseudo-terminal until
// its prompt "C:\>" has been written, and its peak resident memory over a redirected session,
// each against a trivial C++ program built the same way.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child.h"
#include "bench/figures.h"
#include "bench/results.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};
constexpr Program kPrograms[] = {{"fakecmd", FAKECMD_BIN}, {"trivial", TRIVIAL_BIN}};
constexpr const char* kPromptMarker = "C:\\>";

// The redirected session: DIR five times, CLS and twenty bad commands; the end of the input
// ends fakecmd. (No FORMAT: with the output redirected the screen cursor stays on row 1, and
// the counter row above it is refused by Locate, which ends the run at once.)
std::string SessionInput() {
    std::string input;
    for (int i = 0; i < 5; ++i) input += "dir\r";
    input += "cls\r";
    for (int i = 0; i < 20; ++i) input += "ver " + std::to_string(i) + "\r";
    return input;
}

struct Workspace {
    std::filesystem::path directory;
    std::string input;
    std::string output;
};

Workspace& TheWorkspace() {
    static Workspace workspace = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fakecmd-start-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Workspace w{pattern, pattern + "/session.in", pattern + "/session.out"};
        std::ofstream(w.input, std::ios::binary) << SessionInput();
        return w;
    }();
    return workspace;
}

void BM_StartUp(benchmark::State& state, const Program& program) {
    for (auto _ : state)
        state.SetIterationTime(bench::SecondsUntilWritten(program.path, kPromptMarker));
}

void BM_PeakMemory(benchmark::State& state, const Program& program) {
    const Workspace& w = TheWorkspace();
    long peak = 0;
    for (auto _ : state) {
        const bench::RedirectedRun run =
            bench::RunRedirected(program.path, w.input, w.output, w.directory.string());
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakResidentKb);
    }
    state.counters["peak_rss_kB"] = static_cast<double>(peak);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Program& program : kPrograms) {
        benchmark::RegisterBenchmark((std::string("StartUp/") + program.name).c_str(), BM_StartUp,
                                     program)
            ->UseManualTime()
            ->Iterations(40)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("PeakMemory/") + program.name).c_str(),
                                     BM_PeakMemory, program)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    bench::KeepingReporter reporter;
    bench::RunBenchmarks(argc, argv, {}, reporter);

    auto find = [&](const char* what, const Program& p) {
        return reporter.find(std::string(what) + "/" + p.name + "/iterations:" +
                             (std::string(what) == "StartUp" ? "40" : "3") + "/manual_time");
    };
    const bench::Measured* startF = find("StartUp", kPrograms[0]);
    const bench::Measured* startT = find("StartUp", kPrograms[1]);
    const bench::Measured* memF = find("PeakMemory", kPrograms[0]);
    const bench::Measured* memT = find("PeakMemory", kPrograms[1]);
    std::printf("\n%-34s %12s %12s %8s\n", "", "fakecmd", "trivial", "ratio");
    if (startF && startT) {
        std::printf("%-34s %12.3f %12.3f %8.2f\n", "exec to first prompt, ms (median)",
                    startF->median() * 1e3, startT->median() * 1e3,
                    startF->median() / startT->median());
        bench::PrintFigure("startup_memory.start_ms", startF->median() * 1e3, 2, "ms");
        bench::PrintFigure("startup_memory.trivial_start_ms", startT->median() * 1e3, 2, "ms");
        bench::PrintFigure("startup_memory.start_ratio", startF->median() / startT->median(), 2,
                           "x");
    }
    if (memF && memT) {
        const double f = memF->counters.at("peak_rss_kB");
        const double t = memT->counters.at("peak_rss_kB");
        std::printf("%-34s %12.0f %12.0f %8.2f\n", "peak resident, redirected, kB", f, t, f / t);
        bench::PrintFigure("startup_memory.peak_kb", f, 0, "kB");
        bench::PrintFigure("startup_memory.trivial_peak_kb", t, 0, "kB");
        bench::PrintFigure("startup_memory.peak_ratio", f / t, 2, "x");
    }
    std::filesystem::remove_all(TheWorkspace().directory);
    return 0;
}
