// The benchmarks' bare step (bench/bare_steps.h) is a yardstick only while it makes the system
// calls the program's step makes: traced with strace, each kind of step, in each state of the
// file, makes the same list of calls with the same arguments on both sides.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../cannot_run.h"
#include "disk_state.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarkCall = "write(-1, \"";

// The calls between the marks of the trace, by the mark before them.
std::map<std::string, std::vector<std::string>> CallsByMark(const fs::path& log) {
    std::map<std::string, std::vector<std::string>> calls;
    std::vector<std::string>* current = nullptr;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(kMarkCall, 0) == 0) {
            const std::size_t from = std::char_traits<char>::length(kMarkCall);
            current = &calls[line.substr(from, line.find('"', from) - from)];
        } else if (current != nullptr) {
            current->push_back(line);
        }
    }
    return calls;
}

TEST(BareStep, MakesTheProgramsSystemCalls) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        CANNOT_RUN("strace cannot run or trace here (install strace; ptrace refused?)");
    TempTree tree("same-calls");
    ASSERT_TRUE(tree.made());
    const fs::path log = tree.root() / "strace.log";
    const std::string command = "cd '" + tree.work().string() + "' && strace -s 256 -o '" +
                                log.string() + "' " + STEP_CALLS_BIN;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto calls = CallsByMark(log);
    for (const char* step : {"writing, file empty", "writing, file holds a line end",
                             "waiting, file holds a line end", "waiting, file empty"}) {
        SCOPED_TRACE(step);
        const auto program = calls.find(std::string("program ") + step);
        const auto bare = calls.find(std::string("bare ") + step);
        ASSERT_TRUE(program != calls.end() && bare != calls.end()) << "no mark in " << log;
        EXPECT_GT(program->second.size(), 5u);
        EXPECT_EQ(bare->second, program->second);
    }
}

}  // namespace
}  // namespace e2e
