// Scale: redirected runs of 10,000 and 100,000 command lines (DIR, CLS and bad commands mixed)
// through `fakecmd < in > out`. The cost per line should not grow with the length of the run,
// and the output must be, byte for byte, the text built here from the fixed texts.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>

#include "bench/child.h"
#include "bench/figures.h"
#include "bench/results.h"
#include "prompt/texts.h"

namespace {

constexpr int kSizes[] = {10000, 100000};

// The fixed texts, as the user sees them.
constexpr const char* kPrompt = "C:\\>";
constexpr const char* kEnd = "\r\n";
constexpr const char* kBad = "Bad command or file name";
// The end of the input is run-time error 62, reported with the address of the failing call.
const std::regex kEndReport(
    "\r\nInput past end of file in module FAKECMD  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");

// The command lines, and what each answers. The mix: DIR, CLS and bad commands in varying case.
constexpr const char* kLines[] = {"dir", "ver",        "CLS", "Dir", "echo hello",
                                  "cls", "type x.bat", "DIR", "mem", "copy a b"};

std::string AnswerTo(const std::string& line) {
    std::string head;
    for (char c : line.substr(0, 3)) head.push_back(static_cast<char>(std::toupper(c)));
    std::string answer;
    if (head == "DIR") {
        for (std::string_view text : prompt::kDirListing) answer += std::string(text) + kEnd;
    } else if (head == "CLS") {
        answer = std::string(kEnd) + kEnd;
    } else {
        answer = std::string(kEnd) + kBad + kEnd + kEnd;
    }
    return answer;
}

struct Run {
    std::string input;
    std::string expected;  // without the end report
};

Run MakeRun(int lines) {
    Run run;
    run.expected = kPrompt;
    for (int i = 0; i < lines; ++i) {
        const std::string line = kLines[i % std::size(kLines)];
        run.input += line + "\r";
        run.expected += line + kEnd + AnswerTo(line) + kPrompt;
    }
    return run;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool OutputMatches(const std::string& output, const std::string& expected) {
    if (output.compare(0, expected.size(), expected) != 0) return false;
    return std::regex_match(output.substr(expected.size()), kEndReport);
}

const std::filesystem::path& Directory() {
    static const std::filesystem::path directory = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fakecmd-scale-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return std::filesystem::path(pattern);
    }();
    return directory;
}

std::map<int, bool> matched;

void BM_Scale(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const Run run = MakeRun(lines);
    const std::filesystem::path in = Directory() / ("in-" + std::to_string(lines));
    const std::filesystem::path out = Directory() / ("out-" + std::to_string(lines));
    std::ofstream(in, std::ios::binary) << run.input;
    bool ok = true;
    for (auto _ : state) {
        const bench::RedirectedRun result =
            bench::RunRedirected(FAKECMD_BIN, in.string(), out.string(), Directory().string());
        state.SetIterationTime(result.seconds);
        ok = ok && WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0 &&
             OutputMatches(ReadFile(out), run.expected);
    }
    matched[lines] = ok;
    state.counters["output_ok"] = ok ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Scale/lines", BM_Scale)
        ->Arg(kSizes[0])
        ->Arg(kSizes[1])
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    bench::KeepingReporter reporter;
    bench::RunBenchmarks(argc, argv, {}, reporter);

    std::printf("\n%-10s %12s %14s %12s\n", "lines", "run ms", "us per line", "output");
    double perLine[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const bench::Measured* m =
            reporter.find("Scale/lines/" + std::to_string(kSizes[i]) + "/iterations:5/manual_time");
        if (!m) continue;
        perLine[i] = m->median() * 1e6 / kSizes[i];
        std::printf("%-10d %12.2f %14.3f %12s\n", kSizes[i], m->median() * 1e3, perLine[i],
                    matched[kSizes[i]] ? "identical" : "DIFFERS");
        const std::string at = "scale.lines_" + std::to_string(kSizes[i]);
        bench::PrintFigure(at + "_us_per_line", perLine[i], 2, "us");
        bench::PrintWord(at + "_output", matched[kSizes[i]] ? "identical" : "DIFFERS");
    }
    if (perLine[0] > 0) {
        std::printf("per-line cost 100,000 / 10,000: %.3f (goal: flat, about 1)\n",
                    perLine[1] / perLine[0]);
        bench::PrintFigure("scale.growth", perLine[1] / perLine[0], 2, "x");
    }
    std::filesystem::remove_all(Directory());
    return 0;
}
