// The disk work of one fake format, seen through strace: every step pins JUNK.FIL without
// following or opening it (O_PATH), checks it, opens that very inode for writing through
// /proc/self/fd, then cuts, syncs and closes it; every fourth head writes one line end, and
// nothing else is written. The warning reaches the terminal before the file is first touched.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../cannot_run.h"
#include "disk_state.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Every system call of a whole show stops in the tracer; give it plenty of time.
constexpr int kShowMs = 100000;
constexpr int kHeads = 619, kCylinders = 4;

// One finished system call from an strace log line "PID name(args) = result ...".
struct Call {
    std::string name, args, line;
    long result = 0;

    // The first argument as a descriptor, or -1.
    int fd() const {
        if (args.empty() || args[0] < '0' || args[0] > '9') return -1;
        return std::atoi(args.c_str());
    }
    // The first quoted string in the arguments: the path of a file call.
    std::string path() const {
        const std::size_t open = args.find('"');
        if (open == std::string::npos) return "";
        std::string text;
        for (std::size_t i = open + 1; i < args.size() && args[i] != '"'; ++i) {
            if (args[i] == '\\' && i + 1 < args.size()) ++i;
            text.push_back(args[i]);
        }
        return text;
    }
    bool has(std::string_view flag) const { return args.find(flag) != std::string::npos; }
};

// The calls of the log in order, with calls that strace split around another process's call
// (`<unfinished ...>` and `<... name resumed>`) joined again.
std::vector<Call> ReadTrace(const fs::path& log) {
    std::vector<Call> calls;
    std::map<std::string, std::string> unfinished;  // by pid
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string pid = line.substr(0, space);
        std::string text = line.substr(line.find_first_not_of(' ', space));
        if (const std::size_t cut = text.find(" <unfinished ...>"); cut != std::string::npos) {
            unfinished[pid] = text.substr(0, cut);
            continue;
        }
        if (text.rfind("<... ", 0) == 0) {
            const std::size_t resumed = text.find(" resumed>");
            if (resumed == std::string::npos) continue;
            text = unfinished[pid] + text.substr(resumed + 9);
            unfinished.erase(pid);
        }
        // "name(args)", blanks that strace pads with, "= result"
        const std::size_t open = text.find('(');
        const std::size_t equals = text.rfind(" = ");
        if (open == std::string::npos || equals == std::string::npos) continue;
        const std::size_t close = text.find_last_not_of(' ', equals);
        if (close <= open || text[close] != ')') continue;
        Call call{text.substr(0, open), text.substr(open + 1, close - open - 1), line};
        call.result = std::strtol(text.c_str() + equals + 3, nullptr, 10);
        calls.push_back(std::move(call));
    }
    return calls;
}

const std::set<std::string> kOpens = {"open", "openat", "openat2", "creat"};
// Calls that change a file, its attributes or a directory entry.
const std::set<std::string> kChanges = {
    "mkdir",     "mkdirat",     "mknod",        "mknodat",     "rmdir",     "unlink",   "unlinkat",
    "rename",    "renameat",    "renameat2",    "link",        "linkat",    "symlink",  "symlinkat",
    "truncate",  "chmod",       "fchmod",       "fchmodat",    "chown",     "fchown",   "lchown",
    "fchownat",  "utime",       "utimes",       "futimesat",   "utimensat", "setxattr", "lsetxattr",
    "fsetxattr", "removexattr", "lremovexattr", "fremovexattr"};
// Calls on the scratch file's descriptor that only look at it.
const std::set<std::string> kLooks = {"lseek", "fstat", "newfstatat", "statx", "fstatfs"};

// Calls that read a descriptor.
const std::set<std::string> kReads = {"read", "pread64", "readv", "preadv"};

// What one step does with its descriptor, as ReadSteps writes it down.
std::vector<std::string> ExpectedStep(int head) {
    std::vector<std::string> calls = {"ftruncate(0) = 0"};
    if (head % 4 == 0) calls.push_back("write(\"\\r\\n\", 2) = 2");
    calls.push_back("fsync = 0");
    calls.push_back("close = 0");
    return calls;
}

std::string Described(const Call& call) {
    if (call.name == "ftruncate") {
        return "ftruncate(" + call.args.substr(call.args.find(", ") + 2) +
               ") = " + std::to_string(call.result);
    }
    if (call.name == "write") {
        return "write(" + call.args.substr(call.args.find(", ") + 2) +
               ") = " + std::to_string(call.result);
    }
    return call.name + " = " + std::to_string(call.result);
}

struct Trace {
    int creates = 0;
    std::vector<std::vector<std::string>> steps;  // the calls on the descriptor of each step
    std::vector<std::string> faults;              // anything that must not happen at all
    std::size_t stillOpen = 0;                    // scratch descriptors open at the end
};

// The N of a path "/proc/self/fd/N", or -1.
int ProcFdOf(const std::string& path) {
    const std::string prefix = "/proc/self/fd/";
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return -1;
    return std::atoi(path.c_str() + prefix.size());
}

// Sorts the calls into steps: a step starts with the open for writing of a pinned JUNK.FIL
// through /proc/self/fd and holds every later call on that descriptor up to its close. Before
// it, the pinned file may be opened through /proc/self/fd for reading alone, and read.
Trace ReadSteps(const std::vector<Call>& calls, const std::string& dir) {
    Trace trace;
    std::map<int, std::size_t> scratch;  // open descriptor of JUNK.FIL -> step, or npos
    std::set<int> pinned;                // JUNK.FIL held by O_PATH for its checks
    std::set<int> reading;               // the pinned file opened for reading its bytes
    constexpr std::size_t kCreate = std::string::npos;
    for (const Call& call : calls) {
        if (kOpens.count(call.name) != 0) {
            const std::string path = call.path();
            const bool creates = call.name == "creat" || call.has("O_CREAT");
            const bool writes =
                creates || call.has("O_WRONLY") || call.has("O_RDWR") || call.has("O_TRUNC");
            const bool named = path == "JUNK.FIL" || path == dir + "/JUNK.FIL";
            const bool reopens = pinned.count(ProcFdOf(path)) != 0;
            if (!named && !reopens) {
                const bool terminal = path == "/dev/tty" || path.rfind("/dev/pts/", 0) == 0;
                if (writes && !terminal) trace.faults.push_back(call.line);
                continue;
            }
            if (reopens && !writes && call.has("O_RDONLY")) {
                // The pinned file read, to see that it holds only what a step leaves.
                if (call.result >= 0) reading.insert(static_cast<int>(call.result));
                continue;
            }
            if (!scratch.empty()) trace.faults.push_back("opened while still open: " + call.line);
            if (named && !creates) {
                if (writes || !call.has("O_PATH") || !call.has("O_NOFOLLOW")) {
                    trace.faults.push_back("not pinned without following: " + call.line);
                }
                const bool absentAtFirst = trace.steps.empty() && trace.creates == 0 &&
                                           call.line.find("ENOENT") != std::string::npos;
                if (call.result >= 0) {
                    pinned.insert(static_cast<int>(call.result));
                } else if (!absentAtFirst) {
                    trace.faults.push_back(call.line);
                }
                continue;
            }
            if (creates) {
                ++trace.creates;
                if (!call.has("O_EXCL") || !trace.steps.empty()) trace.faults.push_back(call.line);
                if (call.result >= 0) scratch[static_cast<int>(call.result)] = kCreate;
                continue;
            }
            if (!call.has("O_WRONLY") || !call.has("O_NONBLOCK") || call.has("O_TRUNC") ||
                call.has("O_APPEND")) {
                trace.faults.push_back("not opened for writing only, unchanged: " + call.line);
            }
            if (call.result < 0) {
                trace.faults.push_back(call.line);
                continue;
            }
            scratch[static_cast<int>(call.result)] = trace.steps.size();
            trace.steps.emplace_back();
            continue;
        }
        if (kChanges.count(call.name) != 0) trace.faults.push_back(call.line);
        if (reading.count(call.fd()) != 0) {
            if (call.name == "close") {
                reading.erase(call.fd());
            } else if (kLooks.count(call.name) == 0 && kReads.count(call.name) == 0) {
                trace.faults.push_back("read descriptor used: " + call.line);
            }
            continue;
        }
        if (pinned.count(call.fd()) != 0) {
            if (call.name == "close") {
                pinned.erase(call.fd());
            } else if (kLooks.count(call.name) == 0) {
                trace.faults.push_back("pinned descriptor used: " + call.line);
            }
            continue;
        }
        const auto open = scratch.find(call.fd());
        if (open == scratch.end() || kLooks.count(call.name) != 0) continue;
        if (open->second == kCreate) {
            if (call.name != "close" || call.result != 0) trace.faults.push_back(call.line);
        } else {
            trace.steps[open->second].push_back(Described(call));
        }
        if (call.name == "close") scratch.erase(open);
    }
    trace.stillOpen = scratch.size() + pinned.size() + reading.size();
    return trace;
}

// Whether some write carries `text` before the first open of JUNK.FIL; strace must log whole
// strings (-s) for the text to be seen.
bool WrittenBeforeFirstOpen(const std::vector<Call>& calls, std::string_view text) {
    for (const Call& call : calls) {
        if (call.name == "write" && call.args.find(text) != std::string::npos) return true;
        const std::string path = call.path();
        if (kOpens.count(call.name) != 0 && fs::path(path).filename() == "JUNK.FIL") return false;
    }
    return false;
}

std::string CounterRow(int head, int cylinder) {
    std::string row = "Head:     Cylinder:     ";
    const std::string h = " " + std::to_string(head) + " ";
    const std::string c = " " + std::to_string(cylinder) + " ";
    row.replace(5, h.size(), h);
    row.replace(19, c.size(), c);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

class DiskTrace : public ::testing::Test {
  protected:
    void SetUp() override {
        const int status = std::system("strace -o /dev/null true >/dev/null 2>&1");
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
            CANNOT_RUN("no strace (install strace)");
        if (status != 0) CANNOT_RUN("strace cannot trace here (ptrace refused?)");
        ASSERT_TRUE(tree_.made());
    }
    fs::path work() const { return tree_.work(); }
    fs::path log() const { return tree_.root() / "strace.log"; }

    TempTree tree_{"trace"};
};

TEST_F(DiskTrace, EachStepPinsOpensCutsSyncsAndClosesJunkFileOnly) {
    {
        Session s(Options{.argv = {"strace", "-f", "-s", "65536", "-e", "trace=file,desc", "-o",
                                   log().string(), FAKECMD_BIN},
                          .cwd = work().string()});
        ASSERT_TRUE(s.waitForText(1, "C:\\>", 20000)) << s.screenText();
        s.send("format\r");
        ASSERT_TRUE(s.waitUntil(
            [&] { return s.row(7) == CounterRow(kHeads, kCylinders) && s.row(8) == "C:\\>"; },
            kShowMs))
            << s.screenText();
        s.key("Ctrl+c");
        ASSERT_EQ(PressKeyUntilExit(s), 0) << s.screenText();
    }

    const std::vector<Call> calls = ReadTrace(log());
    EXPECT_TRUE(WrittenBeforeFirstOpen(calls, "WARNING, ALL DATA ON NON-REMOVEABLE DISK"));
    const Trace trace = ReadSteps(calls, work().string());
    std::string faults;
    for (std::size_t i = 0; i < trace.faults.size() && i < 10; ++i)
        faults += trace.faults[i] + "\n";
    EXPECT_TRUE(trace.faults.empty()) << trace.faults.size() << " faults, the first:\n" << faults;
    EXPECT_EQ(trace.creates, 1);
    EXPECT_EQ(trace.stillOpen, 0u);
    ASSERT_EQ(trace.steps.size(), static_cast<std::size_t>(kHeads * kCylinders));
    int writes = 0;
    for (std::size_t i = 0; i < trace.steps.size(); ++i) {
        const int head = static_cast<int>(i) / kCylinders + 1;
        ASSERT_EQ(trace.steps[i], ExpectedStep(head))
            << "step " << i + 1 << ": head " << head << ", cylinder " << i % kCylinders + 1;
        for (const std::string& call : trace.steps[i]) writes += call.rfind("write", 0) == 0;
    }
    EXPECT_EQ(writes, 616);
    EXPECT_EQ(fs::file_size(work() / "JUNK.FIL"), 0u);
}

}  // namespace
}  // namespace e2e
