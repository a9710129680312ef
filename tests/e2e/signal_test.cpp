// Ends from outside: signals sent with kill, the terminal closing under the program, a stop and
// continue. Each end must leave the terminal as it was, end by that signal, and leave no file
// but JUNK.FIL changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ends.h"
#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- Wrappers ---------------------------------------------------------------------------------
//
// Some cases need the program started in a way the harness cannot arrange. For them the harness
// starts this test binary with kWrapEnv set; it then plays its part before main runs and execs
// fakecmd:
//   "job"        a job-control shell: fakecmd runs as a foreground job of its own. The harness
//                makes the program a session leader, whose process group is orphaned, and the
//                kernel drops stop signals there; under a shell a stop really stops.
//   "block-hup"  fakecmd starts with SIGHUP blocked, so that only its reads of the keyboard can
//                notice that the terminal has gone.

constexpr const char* kWrapEnv = "FAKECMD_E2E_WRAP";

[[noreturn]] void execFakecmd() {
    unsetenv(kWrapEnv);
    execl(FAKECMD_BIN, FAKECMD_BIN, static_cast<char*>(nullptr));
    _exit(127);
}

[[noreturn]] void runJobShell() {
    ::signal(SIGTTOU, SIG_IGN);
    int gate[2];
    if (pipe(gate) != 0) _exit(126);
    const pid_t child = fork();
    if (child < 0) _exit(126);
    if (child == 0) {
        close(gate[1]);
        setpgid(0, 0);
        char byte;
        while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::signal(SIGTTOU, SIG_DFL);
        execFakecmd();
    }
    setpgid(child, child);
    tcsetpgrp(STDIN_FILENO, child);
    close(gate[1]);  // the job is in front now: let it start
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

[[maybe_unused]] const bool kWrapped = [] {
    const char* mode = std::getenv(kWrapEnv);
    if (mode == nullptr) return false;
    if (std::string_view(mode) == "job") runJobShell();
    if (std::string_view(mode) != "block-hup") _exit(126);
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hup, nullptr);
    execFakecmd();
}();

Options wrapped(const std::string& mode) {
    return Options{.argv = {fs::read_symlink("/proc/self/exe").string()},
                   .env = {std::string(kWrapEnv) + "=" + mode}};
}

// ---- Processes --------------------------------------------------------------------------------

// The fields of /proc/<pid>/stat after the command name: [0] is the state, [1] the parent,
// [11] and [12] the user and system time in ticks. Empty once the process is gone.
std::vector<std::string> statFields(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return {};
    std::istringstream in(stat.substr(nameEnd + 1));
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

long cpuTicks(pid_t pid) {
    const auto f = statFields(pid);
    return f.size() > 12 ? std::stol(f[11]) + std::stol(f[12]) : 0;
}

char stateOf(pid_t pid) {
    const auto f = statFields(pid);
    return f.empty() ? '?' : f[0][0];
}

pid_t childOf(pid_t parent) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        const auto f = statFields(pid);
        if (f.size() > 1 && std::stoi(f[1]) == parent) return pid;
    }
    return -1;
}

// Every open descriptor of any process on path, as "pid N fd M".
std::vector<std::string> holdersOf(const std::string& path) {
    std::vector<std::string> holders;
    std::error_code ec;
    for (const auto& proc : fs::directory_iterator("/proc", ec)) {
        const std::string pid = proc.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code fdError;
        for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fdError)) {
            std::error_code linkError;
            const std::string target = fs::read_symlink(fd.path(), linkError).string();
            if (!linkError && target.rfind(path, 0) == 0 &&
                (target.size() == path.size() || target.substr(path.size()) == " (deleted)")) {
                holders.push_back("pid " + pid + " fd " + fd.path().filename().string());
            }
        }
    }
    return holders;
}

// ---- The directory ----------------------------------------------------------------------------

// Every entry under dir but JUNK.FIL itself: its kind and, for a file, its bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& dir) {
    Snapshot shot;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (name == "JUNK.FIL") continue;
        if (entry.is_symlink()) {
            shot[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            shot[name] = "directory";
        } else if (entry.is_regular_file()) {
            shot[name] = "file: " + readFile(entry.path());
        } else {
            shot[name] = "other";
        }
    }
    return shot;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Neighbours of the scratch file that nothing may touch.
void populate(const std::string& dir) {
    writeFile(fs::path(dir) / "junk.fil", "lower case: another file\r\n");
    writeFile(fs::path(dir) / "JUNK.BAK", "\r\n");
    writeFile(fs::path(dir) / "notes.txt", std::string(5000, 'n'));
    fs::create_directory(fs::path(dir) / "sub");
    writeFile(fs::path(dir) / "sub" / "JUNK.FIL", "in a subdirectory");
    fs::create_symlink("notes.txt", fs::path(dir) / "link");
    writeFile(fs::path(dir) / "core", "notes named as the kernel names a core dump\n");
}

// "" when JUNK.FIL is absent, empty or holds one line end, else what it is.
std::string junkProblem(const std::string& dir) {
    const fs::path path = fs::path(dir) / "JUNK.FIL";
    const auto status = fs::symlink_status(path);
    if (!fs::exists(status)) return "";
    if (!fs::is_regular_file(status)) return "JUNK.FIL is not a plain file";
    const std::string bytes = readFile(path);
    if (bytes.empty() || bytes == "\r\n") return "";
    return "JUNK.FIL holds " + std::to_string(bytes.size()) + " bytes";
}

// ---- The terminal -----------------------------------------------------------------------------

// "" unless the fake format has run to its end: the prompt follows its counter row. (A show cut
// short early may not have reached the screen at all.)
std::string formatEnded(const Session& s) {
    int counterRow = s.rows();
    for (int r = 1; r <= s.rows(); ++r) {
        if (s.row(r).rfind("Head:", 0) == 0) counterRow = r;
    }
    for (int r = counterRow + 1; r <= s.rows(); ++r) {
        if (!s.row(r).empty()) return "the format had ended:\n" + s.screenText();
    }
    return "";
}

class SignalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Core dumps on, as many users have them: an end by a signal whose default dumps core
        // must still leave no file but JUNK.FIL, whatever the kernel's core_pattern.
        rlimit all{RLIM_INFINITY, RLIM_INFINITY};
        if (setrlimit(RLIMIT_CORE, &all) != 0 && getrlimit(RLIMIT_CORE, &all) == 0) {
            all.rlim_cur = all.rlim_max;
            setrlimit(RLIMIT_CORE, &all);
        }
    }

    // The checks of every end by sig: status, terminal, output, descriptors and files.
    void expectEndedBy(Session& s, int sig, const Snapshot& before) {
        EXPECT_EQ(s.waitExit(5000), 128 + sig) << s.screenText();
        EXPECT_EQ(s.termModes(), s.modesAtStart());
        EXPECT_EQ(restoreProblem(s.output()), "");
        EXPECT_TRUE(s.cursor().visible);
        EXPECT_EQ(kill(-s.pid(), 0), -1) << "a process of its group is left";
        EXPECT_EQ(holdersOf(s.dir() + "/JUNK.FIL"), std::vector<std::string>{});
        EXPECT_EQ(junkProblem(s.dir()), "");
        EXPECT_EQ(snapshot(s.dir()), before);
    }
};

// ---- Signals sent with kill -------------------------------------------------------------------

enum class Place {
    Prompt,         // a line half typed
    FormatStarted,  // JUNK.FIL has just been created
    FormatWritten,  // JUNK.FIL holds the line end of a writing step
    BreakWait,      // "Hit any key to return to system" after Ctrl+C
};

struct EndCase {
    const char* name;
    int sig;
    Place place;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

// Sends sig to pid as soon as JUNK.FIL is in the state of place; false when it never got there.
bool killWhenJunkIs(const std::string& dir, pid_t pid, int sig, Place place) {
    const std::string path = dir + "/JUNK.FIL";
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && (place == Place::FormatStarted || st.st_size == 2)) {
            kill(pid, sig);
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

class SignalEnd : public SignalTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SignalEnd, RestoresTheTerminalAndEndsByTheSignal) {
    const EndCase c = GetParam();
    Session s;
    populate(s.dir());
    const Snapshot before = snapshot(s.dir());
    s.type("abc\r");
    switch (c.place) {
        case Place::Prompt:
            s.type("x y");
            s.key("Left");
            s.signal(c.sig);
            break;
        case Place::FormatStarted:
        case Place::FormatWritten: {
            std::atomic<bool> sent = false;
            std::thread killer([&] { sent = killWhenJunkIs(s.dir(), s.pid(), c.sig, c.place); });
            s.type("format\r");
            killer.join();
            ASSERT_TRUE(sent) << "JUNK.FIL never got there:\n" << s.screenText();
            s.waitExit(5000);
            EXPECT_EQ(formatEnded(s), "");
            break;
        }
        case Place::BreakWait:
            s.key("Ctrl+c");
            ASSERT_TRUE(s.waitForText(0, "Hit any key to return to system", 5000))
                << s.screenText();
            s.signal(c.sig);
            break;
    }
    expectEndedBy(s, c.sig, before);
}

INSTANTIATE_TEST_SUITE_P(
    SignalEnds, SignalEnd,
    ::testing::Values(EndCase{"TermAtPrompt", SIGTERM, Place::Prompt},
                      EndCase{"TermAtFormatStart", SIGTERM, Place::FormatStarted},
                      EndCase{"TermWhileFormatWrites", SIGTERM, Place::FormatWritten},
                      EndCase{"TermInBreakWait", SIGTERM, Place::BreakWait},
                      EndCase{"HupAtPrompt", SIGHUP, Place::Prompt},
                      EndCase{"HupAtFormatStart", SIGHUP, Place::FormatStarted},
                      EndCase{"HupWhileFormatWrites", SIGHUP, Place::FormatWritten},
                      EndCase{"HupInBreakWait", SIGHUP, Place::BreakWait},
                      EndCase{"IntAtPrompt", SIGINT, Place::Prompt},
                      EndCase{"QuitAtPrompt", SIGQUIT, Place::Prompt},
                      EndCase{"SegvAtPrompt", SIGSEGV, Place::Prompt},
                      EndCase{"AbrtAtPrompt", SIGABRT, Place::Prompt},
                      EndCase{"AbrtWhileFormatWrites", SIGABRT, Place::FormatWritten},
                      EndCase{"Usr1AtPrompt", SIGUSR1, Place::Prompt},
                      EndCase{"Usr2InBreakWait", SIGUSR2, Place::BreakWait},
                      EndCase{"AlrmWhileFormatWrites", SIGALRM, Place::FormatWritten},
                      EndCase{"XcpuAtPrompt", SIGXCPU, Place::Prompt},
                      EndCase{"VtalrmAtPrompt", SIGVTALRM, Place::Prompt},
                      EndCase{"ProfAtPrompt", SIGPROF, Place::Prompt},
                      EndCase{"IoAtPrompt", SIGIO, Place::Prompt},
                      EndCase{"PwrAtPrompt", SIGPWR, Place::Prompt},
                      EndCase{"SysAtPrompt", SIGSYS, Place::Prompt},
                      EndCase{"TrapAtPrompt", SIGTRAP, Place::Prompt},
                      EndCase{"StkfltAtPrompt", SIGSTKFLT, Place::Prompt},
                      EndCase{"BusAtPrompt", SIGBUS, Place::Prompt},
                      EndCase{"FpeWhileFormatWrites", SIGFPE, Place::FormatWritten},
                      EndCase{"IllAtPrompt", SIGILL, Place::Prompt},
                      EndCase{"QuitInBreakWait", SIGQUIT, Place::BreakWait},
                      // The two that the C library keeps for its threads.
                      EndCase{"Signal32AtPrompt", 32, Place::Prompt},
                      EndCase{"Signal33WhileFormatWrites", 33, Place::FormatWritten},
                      EndCase{"RtminAtPrompt", SIGRTMIN, Place::Prompt},
                      EndCase{"RtmaxWhileFormatWrites", SIGRTMAX, Place::FormatWritten}),
    support::CaseName);

// ---- Every signal -----------------------------------------------------------------------------

// A signal mask of /proc/<pid>/status ("SigCgt", "SigIgn", ...); bit n-1 is signal n.
std::uint64_t signalMask(pid_t pid, const std::string& field) {
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return 0;
}

// Signals whose default action does not end the process, or that nothing can catch.
bool endsTheProcessByDefault(int sig) {
    constexpr int kOthers[] = {SIGKILL,  SIGSTOP, SIGCHLD, SIGCONT, SIGURG,
                               SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};
    return std::find(std::begin(kOthers), std::end(kOthers), sig) == std::end(kOthers);
}

// Every signal that would end the process is caught, so that the terminal is put back first;
// the two whose cause a failing call reports are ignored.
TEST_F(SignalTest, EverySignalThatEndsTheProcessIsCaught) {
    Session s;
    const std::uint64_t caught = signalMask(s.pid(), "SigCgt");
    const std::uint64_t ignored = signalMask(s.pid(), "SigIgn");
    std::string wrong;
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (!endsTheProcessByDefault(sig)) continue;
        const bool ignore = sig == SIGXFSZ || sig == SIGPIPE;
        const std::uint64_t bit = std::uint64_t{1} << (sig - 1);
        if ((ignore ? ignored : caught) & bit) continue;
        wrong +=
            " " + std::to_string(sig) + " (" + strsignal(sig) + (ignore ? ", not ignored)" : ")");
    }
    EXPECT_EQ(wrong, "") << "left at their default";
}

// With a file-size limit of 0 the first write of the format goes past it: that write fails,
// and the program reports a full disk instead of being killed.
TEST_F(SignalTest, FileSizeLimitGivesAReportNotAnEnd) {
    Session s(Options{.argv = {"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\"", FAKECMD_BIN}});
    s.type("format\r");
    ASSERT_TRUE(s.waitForText(0, "Hit any key to return to system", 10000)) << s.screenText();
    EXPECT_NE(s.screenText().find("Disk full in module FAKECMD"), std::string::npos)
        << s.screenText();
    s.type("x");
    EXPECT_EQ(s.waitExit(5000), 0);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    EXPECT_EQ(restoreProblem(s.output()), "");
}

// ---- The terminal closing ---------------------------------------------------------------------

// Waits a bounded time for the end after a hang-up; when it does not come, tells a program that
// spins from one that blocks.
void expectEndsAtOnce(Session& s, long ticksBefore) {
    const int status = s.waitExit(3000);
    if (status == -1) {
        const long used = cpuTicks(s.pid()) - ticksBefore;
        ADD_FAILURE() << "still running 3 s after the terminal closed, having used " << used
                      << " ticks of CPU time since" << (used > 30 ? " (it spins)" : "");
        return;
    }
    EXPECT_EQ(status, 128 + SIGHUP);
}

struct HangUpCase {
    const char* name;
    bool hupBlocked;  // then only the keyboard's read can find that the terminal has gone
    bool inBreakWait;
};

void PrintTo(const HangUpCase& c, std::ostream* os) {
    *os << c.name;
}

class SignalHangUp : public SignalTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(SignalHangUp, EndsAtOnce) {
    const HangUpCase c = GetParam();
    Session s(c.hupBlocked ? wrapped("block-hup") : Options{});
    ASSERT_EQ(s.row(1), "C:\\>");
    s.type("dir");
    if (c.inBreakWait) {
        s.key("Ctrl+c");
        ASSERT_TRUE(s.waitForText(0, "Hit any key to return to system", 5000)) << s.screenText();
    }
    const long ticks = cpuTicks(s.pid());
    s.hangUp();
    expectEndsAtOnce(s, ticks);
}

INSTANTIATE_TEST_SUITE_P(SignalHangUps, SignalHangUp,
                         ::testing::Values(HangUpCase{"AtPrompt", false, false},
                                           HangUpCase{"InBreakWait", false, true},
                                           HangUpCase{"AtPromptWithHupBlocked", true, false},
                                           HangUpCase{"InBreakWaitWithHupBlocked", true, true}),
                         support::CaseName);

struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = fs::temp_directory_path() / "fakecmd-signal-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// The keys come through a FIFO here, so that the format can run while the test holds its
// terminal, and the terminal closes under it mid-show.
TEST_F(SignalTest, HangUpDuringTheFormatEndsAtOnce) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string fifo = dir.path + "/keys";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int keys = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer, so the open below goes on
    ASSERT_GE(keys, 0);
    Session s(Options{.cwd = dir.path, .stdinPath = "keys"});
    populate(dir.path);
    const Snapshot before = snapshot(dir.path);
    ASSERT_EQ(write(keys, "format\r", 7), 7);
    ASSERT_TRUE(s.waitForText(0, "Cylinder:", 10000)) << s.screenText();
    const long ticks = cpuTicks(s.pid());
    s.hangUp();
    expectEndsAtOnce(s, ticks);
    EXPECT_EQ(formatEnded(s), "");
    EXPECT_EQ(holdersOf(dir.path + "/JUNK.FIL"), std::vector<std::string>{});
    EXPECT_EQ(junkProblem(dir.path), "");
    EXPECT_EQ(snapshot(dir.path), before);
    close(keys);
}

// ---- Stop and continue ------------------------------------------------------------------------

int cellsNotGreyOnBlue(const Session& s) {
    int count = 0;
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.cols(); ++c) {
            const Cell cell = s.cell(r, c);
            if (cell.fg != 7 || cell.bg != 1) ++count;
        }
    }
    return count;
}

// fakecmd as a job under a shell, where a stop signal stops it.
class SignalStop : public SignalTest {
  protected:
    SignalStop() : s(wrapped("job")) {}

    void SetUp() override {
        SignalTest::SetUp();
        ASSERT_TRUE(s.waitUntil([&] { return (program = childOf(s.pid())) > 0; }, 5000));
    }

    bool stopped() {
        return s.waitUntil([&] { return stateOf(program) == 'T'; }, 5000);
    }

    // While it is stopped, the terminal is as it was before the program.
    void expectTerminalPutBack() {
        s.settle();
        EXPECT_EQ(s.termModes(), s.modesAtStart());
        EXPECT_EQ(restoreProblem(s.output()), "");
        EXPECT_TRUE(s.cursor().visible);
    }

    // Blanks what the terminal shows, so that only a repaint can bring the screen back.
    void wipeTheTerminal() {
        const std::string terminal = fs::read_symlink("/proc/" + std::to_string(program) + "/fd/1");
        const int fd = open(terminal.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << terminal;
        const std::string wipe = "\x1b[0m\x1b[2J\x1b[H";
        EXPECT_EQ(write(fd, wipe.data(), wipe.size()), static_cast<ssize_t>(wipe.size()));
        close(fd);
        s.settle();
        ASSERT_EQ(s.screenText(), std::string(s.rows() - 1, '\n'));
    }

    void endIt() {
        ASSERT_EQ(kill(program, SIGTERM), 0);
        EXPECT_EQ(s.waitExit(5000), 128 + SIGTERM);
        EXPECT_EQ(s.termModes(), s.modesAtStart());
    }

    Session s;
    pid_t program = -1;
};

TEST_F(SignalStop, AtThePromptPutsTheTerminalBackAndRepaintsAfter) {
    s.type("abc\r");
    s.type("xyz");
    s.key("Left");
    const std::string screen = s.screenText();
    const Cursor at = s.cursor();
    ASSERT_EQ(cellsNotGreyOnBlue(s), 0) << screen;

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round));
        ASSERT_EQ(kill(program, SIGTSTP), 0);
        ASSERT_TRUE(stopped()) << "state " << stateOf(program);
        expectTerminalPutBack();
        wipeTheTerminal();

        ASSERT_EQ(kill(program, SIGCONT), 0);
        ASSERT_TRUE(s.waitUntil([&] { return stateOf(program) != 'T'; }, 5000));
        s.settle();
        EXPECT_EQ(s.screenText(), screen);
        EXPECT_EQ(cellsNotGreyOnBlue(s), 0);
        const Cursor now = s.cursor();
        EXPECT_EQ(now.row, at.row);
        EXPECT_EQ(now.col, at.col);
        EXPECT_TRUE(now.visible);
        EXPECT_EQ(now.shape, Cursor::Underline);
        EXPECT_NE(s.termModes(), s.modesAtStart()) << "raw mode is not back";
    }

    s.key("End");
    s.type("\r");
    s.type("dir\r");
    EXPECT_TRUE(s.waitForText(0, "Volume in Drive C is MEMOREX AT", 5000)) << s.screenText();
    endIt();
}

TEST_F(SignalStop, DuringTheFormatTheShowGoesOnAfterwards) {
    std::atomic<bool> sent = false;
    std::thread stopper(
        [&] { sent = killWhenJunkIs(s.dir(), program, SIGTSTP, Place::FormatWritten); });
    s.type("format\r");
    stopper.join();
    ASSERT_TRUE(sent) << s.screenText();
    ASSERT_TRUE(stopped()) << "state " << stateOf(program);
    expectTerminalPutBack();
    wipeTheTerminal();

    ASSERT_EQ(kill(program, SIGCONT), 0);
    ASSERT_TRUE(s.waitForText(0, "Head: 619 Cylinder: 4", 60000)) << s.screenText();
    s.settle();
    EXPECT_NE(s.screenText().find("WARNING, ALL DATA ON NON-REMOVEABLE DISK"), std::string::npos)
        << "not repainted:\n"
        << s.screenText();
    EXPECT_EQ(cellsNotGreyOnBlue(s), 0);
    EXPECT_EQ(s.row(s.cursor().row), "C:\\>");
    EXPECT_EQ(readFile(s.dir() + "/JUNK.FIL"), "");
    EXPECT_NE(s.termModes(), s.modesAtStart()) << "raw mode is not back";
    endIt();
}

// Continues sent over and over while the program leaves: none may bring raw mode back after
// the exit has put the terminal back. Each round races the exit once, so several are run.
TEST_F(SignalTest, ContinuesDuringTheExitLeaveTheTerminalPutBack) {
    constexpr int kRounds = 20;
    int raw = 0;
    for (int round = 0; round < kRounds; ++round) {
        Session s;
        s.key("Ctrl+c");
        ASSERT_TRUE(s.waitForText(0, "Hit any key to return to system", 5000)) << s.screenText();
        const pid_t pid = s.pid();
        // A zombie, or reaped by the session: its number must not be signalled any more.
        const auto gone = [&] { return stateOf(pid) == 'Z' || stateOf(pid) == '?'; };
        std::atomic<bool> storm = true;
        std::thread continuer([&] {
            while (storm && !gone()) {
                kill(pid, SIGCONT);
                usleep(200);
            }
        });
        s.send("x");
        const bool ended = s.waitUntil(gone, 10000);
        storm = false;
        continuer.join();
        ASSERT_TRUE(ended) << s.screenText();
        ASSERT_EQ(s.waitExit(5000), 0);
        if (s.termModes() != s.modesAtStart()) ++raw;
    }
    EXPECT_EQ(raw, 0) << "of " << kRounds << " exits left the terminal raw";
}

// Fills the terminal's queue of output towards its reader, which the test does not read for now,
// so that the program's next write to it blocks. The bytes written.
long fillTheOutputQueue(pid_t program) {
    const std::string terminal = fs::read_symlink("/proc/" + std::to_string(program) + "/fd/1");
    const int fd = open(terminal.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    const std::string chunk(4096, '.');
    long total = 0;
    for (int refused = 0; refused < 3;) {
        const ssize_t n = write(fd, chunk.data(), refused == 0 ? chunk.size() : 1);
        if (n > 0) {
            total += n;
            refused = 0;
        } else {
            ++refused;
            usleep(30000);  // room the line discipline frees meanwhile is taken too
        }
    }
    close(fd);
    return total;
}

// The terminal has stopped reading (a hung emulator, a stalled link): an end signal must still
// end the program, with the terminal modes put back.
TEST_F(SignalTest, TermEndsItWhileTheTerminalTakesNoOutput) {
    Session s;
    s.type("dir");
    ASSERT_GT(fillTheOutputQueue(s.pid()), 0);
    ASSERT_EQ(kill(s.pid(), SIGTERM), 0);
    bool ended = false;  // watched through /proc: reading the terminal would unblock it
    for (int i = 0; i < 300 && !ended; ++i) {
        ended = stateOf(s.pid()) == 'Z';
        if (!ended) usleep(10000);
    }
    EXPECT_TRUE(ended) << "still running 3 s after SIGTERM, waiting in "
                       << readFile("/proc/" + std::to_string(s.pid()) + "/wchan");
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    // Only now does the terminal read again, long after the end gave up waiting for it: what
    // it reads must still end with the whole reset.
    EXPECT_EQ(s.waitExit(5000), 128 + SIGTERM);
    EXPECT_EQ(resetProblem(s.output()), "");
    EXPECT_TRUE(s.cursor().visible);
}

// Killed outright while its end waits for a terminal that takes nothing: the open file it
// shares with the shell must keep its flags, or the shell's next read fails at once.
TEST_F(SignalTest, KillDuringTheEndLeavesTheTerminalFlagsAsTheyWere) {
    Session s;
    const int flags = s.terminalStatusFlags();
    ASSERT_EQ(flags & O_NONBLOCK, 0);
    s.type("dir");
    ASSERT_GT(fillTheOutputQueue(s.pid()), 0);
    ASSERT_EQ(kill(s.pid(), SIGTERM), 0);
    usleep(100000);
    kill(s.pid(), SIGKILL);
    s.waitExit(5000);
    EXPECT_EQ(s.terminalStatusFlags(), flags);
}

// A second signal while the first end puts the terminal back must wait for it: each round sends
// two, 50 microseconds apart, so that the second one lands inside the first one's end.
TEST_F(SignalTest, TwoSignalsAtOnceLeaveTheTerminalPutBack) {
    constexpr int kRounds = 15;
    const struct {
        const char* name;
        int first, second;
    } pairs[] = {
        {"SEGV twice", SIGSEGV, SIGSEGV},
        {"FPE twice", SIGFPE, SIGFPE},
        {"TERM then SEGV", SIGTERM, SIGSEGV},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.name);
        int unrestored = 0;
        for (int round = 0; round < kRounds; ++round) {
            Session s;
            s.type("dir");
            kill(s.pid(), pair.first);
            usleep(50);
            kill(s.pid(), pair.second);
            const int status = s.waitExit(5000);
            EXPECT_TRUE(status == 128 + pair.first || status == 128 + pair.second) << status;
            if (s.termModes() != s.modesAtStart() || !restoreProblem(s.output()).empty())
                ++unrestored;
        }
        EXPECT_EQ(unrestored, 0) << "of " << kRounds << " rounds left the terminal unrestored";
    }
}

// Started as a session leader (by setsid, a terminal emulator, tmux), the program's process
// group is orphaned and the kernel drops a stop: the program must go on as it was, keys and
// all, not in a terminal it has put back.
TEST_F(SignalTest, AStopThatCannotStopGoesOnAsBefore) {
    Session s;
    s.type("abc");
    ASSERT_EQ(kill(s.pid(), SIGTSTP), 0);
    s.settle(200);
    ASSERT_TRUE(s.running());
    EXPECT_NE(s.termModes(), s.modesAtStart()) << "raw mode is not back";
    EXPECT_EQ(s.row(1), "C:\\>abc");
    s.type("\r");
    EXPECT_TRUE(s.waitForText(0, "Bad command or file name", 5000)) << s.screenText();
    s.key("Ctrl+c");
    ASSERT_TRUE(s.waitForText(0, "Hit any key to return to system", 5000)) << s.screenText();
    EXPECT_NE(s.screenText().find("C:\\>*Break*"), std::string::npos) << s.screenText();
    s.type("x");
    EXPECT_EQ(s.waitExit(5000), 0);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    EXPECT_EQ(restoreProblem(s.output()), "");
}

// Waits until the program is blocked writing to its terminal, which nobody reads.
bool blockedWriting(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    for (int i = 0; i < 1000; ++i) {
        const std::string call = readFile(path);
        if (call.rfind("1 0x1 ", 0) == 0 && stateOf(pid) == 'S') return true;
        usleep(10000);
    }
    return false;
}

// A big terminal that stopped reading while the program had more to send: its queue is full, a
// frame goes out in pieces as room appears, maybe stopping inside a sequence. An end signal
// then must still leave the terminal whole once it reads again.
TEST_F(SignalTest, TermWhileTheOutputIsBackedUpEndsWithACompleteReset) {
    Session s(Options{.rows = 50, .cols = 200});
    for (int i = 0; i < 6; ++i) s.type("dir\r");  // the window scrolls from here on
    ASSERT_GT(fillTheOutputQueue(s.pid()), 0);
    std::string commands;  // each line unlike the others, so every one changes the screen
    for (int i = 0; i < 20; ++i) commands += "line " + std::to_string(i) + "\r";
    s.send(commands);  // sent without reading what comes back
    ASSERT_TRUE(blockedWriting(s.pid()))
        << readFile("/proc/" + std::to_string(s.pid()) + "/syscall");
    ASSERT_EQ(kill(s.pid(), SIGTERM), 0);
    EXPECT_EQ(s.waitExit(5000), 128 + SIGTERM);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    EXPECT_EQ(resetProblem(s.output()), "");
    EXPECT_TRUE(s.cursor().visible);
}

}  // namespace
}  // namespace e2e
