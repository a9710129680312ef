// The terminal program's CPU as a yardstick for the other editions: PROGRAM (the shipped
// build, at its shipped pace) run in an 80 x 25 pseudo-terminal, three ways, each the CPU of
// the child's whole life in seconds, on one line:
//   start   started, and ended once the prompt has been quiet for a moment;
//   idle    left at the prompt for 30 s;
//   format  one whole FORMAT, ended once it is over.
// The differences to `start` are what the idle prompt and the FORMAT cost.
//
//   terminal_cpu PROGRAM
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "bench/child.h"

namespace {

constexpr int kQuietMs = 400;  // no step of the format is this far apart
constexpr int kIdleMs = 30000;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    char scratch[] = "/tmp/fakecmd-yardstick-XXXXXX";
    if (!::mkdtemp(scratch)) {
        std::perror("mkdtemp");
        return 1;
    }
    try {
        const double start = bench::CpuSecondsInTerminal(program, scratch, "C:\\>", "", kQuietMs);
        const double idle = bench::CpuSecondsInTerminal(program, scratch, "C:\\>", "", kIdleMs);
        const double format =
            bench::CpuSecondsInTerminal(program, scratch, "C:\\>", "FORMAT\r", kQuietMs);
        std::printf("start %.4f idle %.4f format %.4f\n", start, idle, format);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    ::unlink((std::string(scratch) + "/JUNK.FIL").c_str());
    ::rmdir(scratch);
    return 0;
}
