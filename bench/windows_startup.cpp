// The Windows edition under Wine: the size of fakecmd.exe, and the time from the exec of
// "wine fakecmd.exe" in a pseudo-terminal until its prompt "C:\>" has been written, each against
// a trivial C++ program built the same way (static, by MinGW-w64). Wine's own start is in both.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child.h"
#include "bench/figures.h"
#include "bench/results.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};
constexpr Program kPrograms[] = {{"fakecmd", FAKECMD_WINDOWS_EXE},
                                 {"trivial", FAKECMD_WINDOWS_TRIVIAL}};
constexpr const char* kPromptMarker = "C:\\>";
constexpr int kIterations = 20;

void BM_StartUnderWine(benchmark::State& state, const Program& program) {
    const std::vector<std::string> command = {"wine", program.path};
    bench::SecondsUntilWritten(command, kPromptMarker);  // the Wine server up before timing
    for (auto _ : state) state.SetIterationTime(bench::SecondsUntilWritten(command, kPromptMarker));
    state.counters["exe_bytes"] = static_cast<double>(std::filesystem::file_size(program.path));
}

}  // namespace

int main(int argc, char** argv) try {
    for (const Program& program : kPrograms) {
        benchmark::RegisterBenchmark((std::string("StartUnderWine/") + program.name).c_str(),
                                     BM_StartUnderWine, program)
            ->UseManualTime()
            ->Iterations(kIterations)
            ->Unit(benchmark::kMillisecond);
    }
    bench::KeepingReporter reporter;
    bench::RunBenchmarks(argc, argv, {}, reporter);

    const std::string suffix = "/iterations:" + std::to_string(kIterations) + "/manual_time";
    const bench::Measured* fakecmd = reporter.find("StartUnderWine/fakecmd" + suffix);
    const bench::Measured* trivial = reporter.find("StartUnderWine/trivial" + suffix);
    if (!fakecmd || !trivial) return 1;
    const double sizeF = fakecmd->counters.at("exe_bytes"),
                 sizeT = trivial->counters.at("exe_bytes");
    std::printf("\n%-34s %12s %12s %8s\n", "", "fakecmd", "trivial", "ratio");
    std::printf("%-34s %12.0f %12.0f %8.2f\n", "size of the .exe, bytes", sizeF, sizeT,
                sizeF / sizeT);
    std::printf("%-34s %12.1f %12.1f %8.2f\n", "exec to first prompt, ms (median)",
                fakecmd->median() * 1e3, trivial->median() * 1e3,
                fakecmd->median() / trivial->median());
    bench::PrintFigure("windows_startup.starts", kIterations, 0, "-");
    bench::PrintFigure("windows_startup.exe_bytes", sizeF, 0, "bytes");
    bench::PrintFigure("windows_startup.trivial_exe_bytes", sizeT, 0, "bytes");
    bench::PrintFigure("windows_startup.exe_ratio", sizeF / sizeT, 2, "x");
    bench::PrintFigure("windows_startup.start_ms", fakecmd->median() * 1e3, 0, "ms");
    bench::PrintFigure("windows_startup.trivial_start_ms", trivial->median() * 1e3, 0, "ms");
    bench::PrintFigure("windows_startup.start_ratio", fakecmd->median() / trivial->median(), 2,
                       "x");
    return 0;
} catch (const std::exception& error) {
    // A start that failed: say so and how, rather than end by an uncaught exception.
    std::fprintf(stderr, "windows_startup: %s\n", error.what());
    return 1;
}
