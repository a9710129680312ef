// The ends from outside during a FORMAT whose disk is slowed (each fsync made 30 ms longer by
// strace, about the shipped pace): the window's close button (Alt+F4 to openbox), the display's
// connection killed, the X server gone (as at a logout) and SIGTERM. Each leaves JUNK.FIL with
// 0 or 2 bytes and nothing else in the directory; the program's own ends give status 0, SIGTERM
// ends it by that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "../cannot_run.h"
#include "desktop_run.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kSlowDisk = {
    "strace", "-f", "-o", "/dev/null", "-e", "trace=fsync", "-e", "inject=fsync:delay_exit=30000"};
// In a sanitized build: LeakSanitizer cannot check a traced program, and says so by failing it.
const std::vector<std::string> kTraced = {"LSAN_OPTIONS=detect_leaks=0"};

enum class End { CloseButton, ConnectionKilled, ServerGone, Terminate };

struct EndCase {
    const char* name;
    End end;
    int signal;  // the signal that ends it, or 0 for exit status 0
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

// The program that strace runs: its only child.
pid_t TraceeOf(pid_t strace) {
    std::ifstream children("/proc/" + std::to_string(strace) + "/task/" + std::to_string(strace) +
                           "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

class EndsTest : public ::testing::TestWithParam<EndCase> {
  protected:
    void SetUp() override {
        if (std::optional<std::string> missing = MissingDesktopTools()) CANNOT_RUN(*missing);
        if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
            CANNOT_RUN("strace cannot trace here: install strace, allow ptrace");
    }
    TempDirectory temp_;
};

TEST_P(EndsTest, AnEndFromOutsideDuringTheFormatLeavesTheScratchFileWhole) {
    const EndCase& c = GetParam();
    auto x = std::make_unique<XSession>(1280, 1024, temp_.path());
    DesktopRun run(*x, temp_.path() / "run", kSlowDisk, kTraced);
    ASSERT_TRUE(run.waitForRows({"C:\\>"}));
    run.type("format", {"Return"});
    // Well into the show, the counter short of its end.
    const std::optional<TextScreen> during = run.waitFor([](const TextScreen& s) {
        const std::string row = s.row(7);
        return row.rfind("Head: 1", 0) == 0;
    });
    ASSERT_TRUE(during) << "the format's counters did not show";
    switch (c.end) {
        case End::CloseButton:
            x->xdotool({"key", "alt+F4"});
            break;
        case End::ConnectionKilled:
            x->xdotool({"search", "--name", "^fakecmd$", "windowkill"});
            break;
        case End::ServerGone:
            x.reset();
            break;
        case End::Terminate:
            kill(TraceeOf(run.process().pid()), SIGTERM);
            break;
    }
    const std::optional<int> status = run.exitStatus(30s);
    ASSERT_TRUE(status) << "still running";
    if (c.signal == 0)
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    else
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal)
            << "wait status " << *status;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(run.directory()))
        files.push_back(entry.path().filename().string());
    ASSERT_EQ(files, std::vector<std::string>{"JUNK.FIL"});
    std::ifstream in(run.directory() / "JUNK.FIL", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes.empty() || bytes == "\r\n") << bytes.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Ends, EndsTest,
                         ::testing::Values(EndCase{"CloseButton", End::CloseButton, 0},
                                           EndCase{"ConnectionKilled", End::ConnectionKilled, 0},
                                           EndCase{"ServerGone", End::ServerGone, 0},
                                           EndCase{"Sigterm", End::Terminate, SIGTERM}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace desktop_test
