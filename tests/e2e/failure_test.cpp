// How fakecmd ends when a file step of the fake format fails, under real faults that a shell
// sets up around the program (a full or read-only file system, no free descriptor, a deleted
// directory), and when its input or output is not the terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../cannot_run.h"
#include "disk_state.h"
#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHitAnyKey = "Hit any key to return to system";
constexpr int kLabelRow = 7;  // "format" typed at the first prompt puts "Head:" on row 7
constexpr int kShowMs = 60000;

// "MESSAGE in module FAKECMD  at address SSSS:OOOO"; the offset is sub-match 1.
std::regex reportPattern(const std::string& message) {
    return std::regex(message + " in module FAKECMD  at address [0-9A-F]{4}:([0-9A-F]{4})");
}

// fakecmd run by `sh -c` after the shell commands of setup, in a private mount namespace when
// the set-up mounts.
std::vector<std::string> wrapped(const std::string& setup, bool privateMounts) {
    std::vector<std::string> argv;
    if (privateMounts) argv = {"unshare", "-m", "--propagation", "private"};
    argv.insert(argv.end(), {"sh", "-c", setup + " && exec \"$1\"", "sh", FAKECMD_BIN});
    return argv;
}

// JUNK.FIL as the running program sees it, in its own mount namespace; nullopt when absent.
std::optional<std::string> junkFileOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cwd/JUNK.FIL", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The terminal as it was before the program, with the cursor shown at the given row.
void expectTerminalRestored(Session& s, int cursorRow) {
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    const Cursor cursor = s.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, cursorRow);
    EXPECT_EQ(cursor.col, 1);
}

// A directory of the test's own, for files that must exist before the program starts.
class ScratchDir {
  public:
    ScratchDir() {
        std::string dir = (fs::temp_directory_path() / "fakecmd-fail-XXXXXX").string();
        if (mkdtemp(dir.data()) != nullptr) path_ = dir;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    fs::path file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return path_ / name;
    }

  private:
    fs::path path_;
};

// ---- A file step that fails, at the terminal ---------------------------------------------------

struct Fault {
    const char* name;
    bool privateMounts;
    const char* setup;  // shell commands run in the session's directory before fakecmd
    const char* message;
    const char* labelRow;                  // the counter row after the failing step
    std::optional<std::string> junkAfter;  // JUNK.FIL while the program waits; nullopt: absent
    const char* keptFile;  // a file of the session's directory that must keep its CR LF, or ""
    bool noFreeDescriptor = false;  // lower the program's descriptor limit once it runs
    bool oneByteFiles = false;      // limit the size of the files it writes to one byte
};

void PrintTo(const Fault& fault, std::ostream* os) {
    *os << fault.name;
}

// Lowers the soft limit of open files of a running process to the lowest descriptor it has
// free, so that its next open fails. The limit must be lowered after the start: the dynamic
// loader itself needs a descriptor.
bool takeAwayFreeDescriptors(pid_t pid) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    int lowestFree = 0;
    while (fs::exists(fds / std::to_string(lowestFree))) ++lowestFree;
    rlimit limit{};
    if (prlimit(pid, RLIMIT_NOFILE, nullptr, &limit) != 0) return false;
    limit.rlim_cur = static_cast<rlim_t>(lowestFree);
    return prlimit(pid, RLIMIT_NOFILE, &limit, nullptr) == 0;
}

// Lets a running process write files of one byte at most, as `ulimit -f` would with byte
// units; its two-byte line end then goes in only in part.
bool limitFileSizeToOneByte(pid_t pid) {
    rlimit limit{};
    if (prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
    limit.rlim_cur = 1;
    return prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

// A tmpfs of four pages filled up: an empty file can still be made, two bytes cannot.
constexpr const char* kFullDisk =
    "mkdir m && mount -t tmpfs -o size=16k tmpfs m && cd m && "
    "{ dd if=/dev/zero of=fill bs=4k 2>/dev/null; true; } && "
    ": > probe && ! head -c 2 /dev/zero 2>/dev/null > probe && rm probe";

// The current directory removed under the program.
constexpr const char* kDeletedDirectory = "mkdir d && cd d && rmdir ../d";

const Fault kFaults[] = {
    {"DiskFull", true, kFullDisk, "Disk full", "Head: 4   Cylinder: 1", "", ""},
    {"ReadOnlyFileSystem", true, "mkdir m && mount -t tmpfs -o ro,size=16k tmpfs m && cd m",
     "Permission denied", "Head: 1   Cylinder: 1", std::nullopt, ""},
    {"ReadOnlyBindWithJunkFile", true,
     "mkdir src m && printf '\\r\\n' > src/JUNK.FIL && mount --bind src m && "
     "mount -o remount,bind,ro m && cd m",
     "Permission denied", "Head: 1   Cylinder: 1", "\r\n", "src/JUNK.FIL"},
    {"NoFreeDescriptor", false, "true", "Too many files", "Head: 1   Cylinder: 1", std::nullopt, "",
     true},
    {"DeletedDirectory", false, kDeletedDirectory, "Device unavailable", "Head: 1   Cylinder: 1",
     std::nullopt, ""},
    // The file-size signal ignored, so that the write comes back short: no lone CR stays.
    {"ShortWrite", false, "trap '' XFSZ", "Disk full", "Head: 4   Cylinder: 1", "", "", false,
     true},
};

class FailureReport : public ::testing::TestWithParam<Fault> {};

TEST_P(FailureReport, StopsTheFormatWithTheReportAndAWaitForAKey) {
    const Fault& fault = GetParam();
    if (fault.privateMounts && !CanMountPrivately()) {
        CANNOT_RUN(PrivateMountsMissing());
    }
    Session s(Options{.argv = wrapped(fault.setup, fault.privateMounts)});
    ASSERT_EQ(s.row(1), "C:\\>") << "the set-up failed: " << s.output();
    if (fault.noFreeDescriptor) {
        ASSERT_TRUE(takeAwayFreeDescriptors(s.pid()));
    }
    if (fault.oneByteFiles) {
        ASSERT_TRUE(limitFileSizeToOneByte(s.pid()));
    }

    s.type("format\r");
    ASSERT_TRUE(s.waitForText(kLabelRow + 3, kHitAnyKey, kShowMs)) << s.screenText();
    EXPECT_EQ(s.row(kLabelRow), fault.labelRow);
    EXPECT_TRUE(std::regex_match(s.row(kLabelRow + 1), reportPattern(fault.message)))
        << s.row(kLabelRow + 1);
    EXPECT_EQ(s.row(kLabelRow + 2), "");
    const Cell reportCell = s.cell(kLabelRow + 1, 1);
    EXPECT_EQ(reportCell.fg, 7);  // the report keeps the screen's light grey on blue
    EXPECT_EQ(reportCell.bg, 1);
    EXPECT_EQ(junkFileOf(s.pid()), fault.junkAfter);

    s.settle(300);
    ASSERT_TRUE(s.running()) << "the wait ended without a key";
    s.key("Enter");
    EXPECT_EQ(s.waitExit(), 0);
    expectTerminalRestored(s, kLabelRow + 4);
    if (*fault.keptFile != '\0') {
        EXPECT_EQ(readFile(fs::path(s.dir()) / fault.keptFile), "\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Failure, FailureReport, ::testing::ValuesIn(kFaults), support::CaseName);

// Keys typed before the failure are still queued when the wait begins; they must not end it.
TEST(FailureWait, IgnoresKeysTypedBeforeTheReport) {
    Session s(Options{.argv = wrapped(kDeletedDirectory, false)});
    s.type("format\rxyz");
    ASSERT_TRUE(s.waitForText(kLabelRow + 3, kHitAnyKey, kShowMs)) << s.screenText();
    s.settle(300);
    ASSERT_TRUE(s.running()) << "a key typed ahead ended the wait";
    s.key("x");
    EXPECT_EQ(s.waitExit(), 0);
    expectTerminalRestored(s, kLabelRow + 4);
}

// ---- Input or output that is not the terminal --------------------------------------------------

TEST(FailureRedirected, OutputGetsTheReportAndTheProgramEndsWithoutAWait) {
    Session s(Options{.argv = wrapped(kDeletedDirectory, false), .stdoutPath = "out.txt"});
    s.type("format\r");
    EXPECT_EQ(s.waitExit(kShowMs), 0) << s.screenText();
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    EXPECT_TRUE(s.cursor().visible);

    const std::string out = readFile(fs::path(s.dir()) / "out.txt");
    const std::regex endsWithReport(
        "[\\s\\S]*\r\nDevice unavailable in module FAKECMD  at address "
        "[0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_match(out, endsWithReport)) << out;
    EXPECT_EQ(out.find("Hit any key"), std::string::npos);
    EXPECT_EQ(s.screenText().find("Hit any key"), std::string::npos);
}

// The offset of the address in the report on the given row of a run that has ended; "" when
// the row holds no such report.
std::string reportOffset(Session& s, int row, const std::string& message) {
    EXPECT_EQ(s.waitExit(kShowMs), 0) << s.screenText();
    EXPECT_EQ(s.screenText().find("Hit any key"), std::string::npos) << s.screenText();
    std::smatch m;
    const std::string text = s.row(row);
    if (!std::regex_match(text, m, reportPattern(message))) {
        ADD_FAILURE() << "no report of \"" << message << "\" on row " << row << ":\n"
                      << s.screenText();
        return "";
    }
    return m[1].str();
}

// Within a build a failing call is named by the same offset in every run, and another call
// by another offset. The input comes from files, so no run waits for a key.
TEST(FailureRedirected, EachFailingCallKeepsAnOffsetOfItsOwn) {
    ScratchDir scratch;
    const std::string format = scratch.file("format", "format\r").string();
    const std::string empty = scratch.file("empty", "").string();
    const auto inDeletedDirectory = [&] {
        return Options{.argv = wrapped(kDeletedDirectory, false), .stdinPath = format};
    };

    Session first(inDeletedDirectory()), second(inDeletedDirectory());
    const std::string open1 = reportOffset(first, kLabelRow + 1, "Device unavailable");
    const std::string open2 = reportOffset(second, kLabelRow + 1, "Device unavailable");
    EXPECT_FALSE(open1.empty());
    EXPECT_EQ(open1, open2);

    Session atPrompt(Options{.stdinPath = empty});
    const std::string input = reportOffset(atPrompt, 2, "Input past end of file");
    EXPECT_FALSE(input.empty());
    EXPECT_NE(input, open1);
}

}  // namespace
}  // namespace e2e
