// The cost of the terminal around the work, measured from outside on this machine:
//   1. CPU of a whole fake format in an 80 x 25 pseudo-terminal (the run with FORMAT less a run
//      that starts and ends without it) against bare loops of the same 2,476 steps' file calls,
//      on a tmpfs where the disk costs least and the program's own work shows most;
//   2. the CPU of redirected command lines (fakecmd < in > out) with a terminal present, as from
//      a shell, against the same run with no controlling terminal;
//   3. one 10 MB line without a line end on redirected input, both ways.
// Each figure is the median of fifteen runs; the machine's load moves them from run to run.
#include <linux/magic.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_steps.h"
#include "bench/child.h"
#include "bench/figures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 15;
constexpr int kHeads = 619;
constexpr int kCylinders = 4;
constexpr int kQuietMs = 400;  // the format has ended when the terminal is this long quiet
constexpr int kLines = 10000;
constexpr std::size_t kLongLine = 10 * 1000 * 1000;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianOf(const std::function<double()>& measure) {
    std::vector<double> values;
    for (int i = 0; i < kRuns; ++i) values.push_back(measure());
    return Median(values);
}

double SelfCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU of the format's steps made bare, in `directory`; with `terminal`, each step also
// writes a counter's two bytes to a pseudo-terminal that a thread drains, as the program shows
// each step; the drain runs on its own thread and is not counted, as the program does not
// count the terminal that reads it.
double BareFormatCpu(const fs::path& directory, void (*step)(bool), bool terminal = false) {
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    std::ofstream("JUNK.FIL").flush();  // empty, as a format leaves it
    int master = -1, slave = -1;
    if (terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    std::thread drain;
    if (terminal) {
        termios modes{};
        ::tcgetattr(slave, &modes);
        ::cfmakeraw(&modes);
        ::tcsetattr(slave, TCSANOW, &modes);
        drain = std::thread([master] {
            char buffer[4096];
            while (::read(master, buffer, sizeof buffer) > 0) {
            }
        });
    }
    const double start = SelfCpu();
    for (int head = 1; head <= kHeads; ++head) {
        for (int cylinder = 1; cylinder <= kCylinders; ++cylinder) {
            step(head % 4 == 0);
            if (terminal && ::write(slave, "\b4", 2) != 2) throw std::runtime_error("write");
        }
    }
    if (terminal) {
        ::close(slave);
        drain.join();
        ::close(master);
    }
    const double cpu = SelfCpu() - start;
    fs::current_path(previous);
    return cpu;
}

fs::path FreshDirectory(const fs::path& parent) {
    std::string pattern = (parent / "fakecmd-cost-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

bool IsTmpfs(const fs::path& path) {
    struct statfs s;
    return ::statfs(path.c_str(), &s) == 0 && s.f_type == TMPFS_MAGIC;
}

void FormatCpu(const fs::path& directory) {
    const double started = MedianOf(
        [&] { return bench::CpuSecondsInTerminal(FAKECMD_BIN, directory, "C:\\>", "", kQuietMs); });
    const double formatted = MedianOf([&] {
        return bench::CpuSecondsInTerminal(FAKECMD_BIN, directory, "C:\\>", "FORMAT\r", kQuietMs);
    });
    const double same = MedianOf([&] { return BareFormatCpu(directory, bench::SameCallsStep); });
    const double minimal = MedianOf([&] { return BareFormatCpu(directory, bench::MinimalStep); });
    const double written =
        MedianOf([&] { return BareFormatCpu(directory, bench::SameCallsStep, true); });
    const double format = formatted - started;
    std::printf("1. A whole FORMAT (%d steps) in a pseudo-terminal, CPU ms (user + system)\n",
                kHeads * kCylinders);
    std::printf("   run with FORMAT %.1f, without %.1f: the format %.1f\n", formatted * 1e3,
                started * 1e3, format * 1e3);
    std::printf("   bare loop, the same calls:   %.1f   format / bare %.2f (goal <= 1.5: %s)\n",
                same * 1e3, format / same, format / same <= 1.5 ? "met" : "MISSED");
    std::printf("   bare loop, minimal calls:    %.1f   format / bare %.2f\n", minimal * 1e3,
                format / minimal);
    std::printf(
        "   bare loop, the same calls and a 2-byte write to a terminal per step: %.1f"
        "   format / it %.2f\n\n",
        written * 1e3, format / written);
    bench::PrintFigure("terminal_cost.runs", kRuns, 0, "-");
    bench::PrintFigure("terminal_cost.format_steps", kHeads * kCylinders, 0, "-");
    bench::PrintFigure("terminal_cost.format_ms", format * 1e3, 1, "ms");
    bench::PrintFigure("terminal_cost.format_same_ms", same * 1e3, 1, "ms");
    bench::PrintFigure("terminal_cost.format_over_same", format / same, 2, "x", {"<=", 1.5});
    bench::PrintFigure("terminal_cost.format_minimal_ms", minimal * 1e3, 1, "ms");
    bench::PrintFigure("terminal_cost.format_over_minimal", format / minimal, 2, "x");
    bench::PrintFigure("terminal_cost.format_same_and_terminal_ms", written * 1e3, 1, "ms");
    bench::PrintFigure("terminal_cost.format_over_same_and_terminal", format / written, 2, "x");
    std::printf("\n");
}

std::string LinesInput() {
    static const char* const kMix[] = {"dir", "ver", "CLS", "Dir", "echo hello"};
    std::string input;
    for (int i = 0; i < kLines; ++i) input += std::string(kMix[i % 5]) + "\r";
    return input;
}

// `name` names the figures; `goal`, where given, is that of the ratio.
void RedirectedRuns(const fs::path& directory, const std::string& input, const std::string& name,
                    const bench::Goal* goal) {
    const fs::path in = directory / "in";
    const fs::path out = directory / "out";
    std::ofstream(in, std::ios::binary) << input;
    bench::TerminalRun last;
    const double alone = MedianOf([&] {
        return bench::RunRedirected(FAKECMD_BIN, in.string(), out.string(), directory.string())
            .cpuSeconds;
    });
    const double withTerminal = MedianOf([&] {
        last = bench::RunRedirectedWithTerminal(FAKECMD_BIN, in.string(), out.string(),
                                                directory.string());
        return last.cpuSeconds;
    });
    std::printf("   CPU ms (user + system): no terminal %.1f, terminal present %.1f: ratio %.2f\n",
                alone * 1e3, withTerminal * 1e3, withTerminal / alone);
    std::printf("   terminal present: %zu bytes to the terminal, %zu of them BEL, exit %d\n",
                last.terminalBytes, last.bells,
                WIFEXITED(last.status) ? WEXITSTATUS(last.status) : -1);
    const std::string at = "terminal_cost." + name;
    bench::PrintFigure(at + "_alone_ms", alone * 1e3, 1, "ms");
    bench::PrintFigure(at + "_with_terminal_ms", withTerminal * 1e3, 1, "ms");
    if (goal)
        bench::PrintFigure(at + "_ratio", withTerminal / alone, 2, "x", *goal);
    else
        bench::PrintFigure(at + "_ratio", withTerminal / alone, 2, "x");
    bench::PrintFigure(at + "_terminal_bytes", static_cast<double>(last.terminalBytes), 0, "bytes");
    bench::PrintFigure(at + "_bells", static_cast<double>(last.bells), 0, "-");
}

}  // namespace

int main() {
    const fs::path directory =
        FreshDirectory(IsTmpfs("/dev/shm") ? "/dev/shm" : fs::current_path());
    std::printf("Working on %s (%s)\n\n", directory.c_str(),
                IsTmpfs(directory) ? "tmpfs" : "not tmpfs");
    bench::PrintWord("terminal_cost.on_tmpfs", IsTmpfs(directory) ? "yes" : "no");
    FormatCpu(directory);

    std::printf("2. %d redirected command lines (DIR, CLS, bad commands)\n", kLines);
    const bench::Goal redirectedGoal{"<=", 1.5};
    RedirectedRuns(directory, LinesInput(), "lines", &redirectedGoal);
    std::printf("   goal: terminal present <= 1.5 x no terminal\n\n");
    bench::PrintFigure("terminal_cost.lines", kLines, 0, "-");

    std::printf("3. One 10 MB line without a line end on redirected input\n");
    RedirectedRuns(directory, std::string(kLongLine, 'a'), "long_line", nullptr);
    bench::PrintFigure("terminal_cost.long_line_mb", kLongLine / 1e6, 0, "MB");
    fs::remove_all(directory);
    return 0;
}
