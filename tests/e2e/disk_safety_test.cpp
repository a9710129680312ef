// A JUNK.FIL that is not a plain writable file of its own (a link, a second name of a file, a
// file mounted over the name, a directory, a FIFO, a read-only file) stops the fake format at
// its first step with 75 "Path/File access error", and neither it nor what it points at is
// touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../cannot_run.h"
#include "disk_state.h"
#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    // Makes work/JUNK.FIL and whatever it points at; `root` is the directory above work.
    std::function<void(const fs::path& work, const fs::path& root)> setUp;
    // Shell commands run in work, in a private mount namespace, just before the program.
    const char* mountSetup = nullptr;
    bool withoutProc = false;  // the commands take /proc away
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DiskSafety : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { ASSERT_TRUE(tree_.made()); }

    TempTree tree_{"safety"};
    const fs::path& root_ = tree_.root();
};

// The program, after the case's mounts when it has some.
std::vector<std::string> CommandOf(const Case& c) {
    if (c.mountSetup == nullptr) return {FAKECMD_BIN};
    return {"unshare",
            "-m",
            "--propagation",
            "private",
            "sh",
            "-c",
            std::string(c.mountSetup) + " && exec \"$1\"",
            "sh",
            FAKECMD_BIN};
}

TEST_P(DiskSafety, RefusesAtTheFirstStepAndTouchesNothing) {
    if (GetParam().mountSetup != nullptr && !CanMountPrivately()) {
        CANNOT_RUN(PrivateMountsMissing());
    }
    if (GetParam().withoutProc && !RunsWithoutProc())
        GTEST_SKIP() << "a sanitized build needs /proc";
    const fs::path work = root_ / "work";
    GetParam().setUp(work, root_);
    const std::string before = Snapshot(root_);

    Session s(Options{.argv = CommandOf(GetParam()), .cwd = work.string()});
    s.type("format\r");
    // Counters on row 7; the report below them, a blank row, then the wait.
    ASSERT_TRUE(s.waitForText(10, "Hit any key to return to system", 20000)) << s.screenText();
    EXPECT_EQ(s.row(7), "Head: 1   Cylinder: 1");
    EXPECT_TRUE(std::regex_match(
        s.row(8),
        std::regex("Path/File access error in module FAKECMD  at address [0-9A-F]{4}:[0-9A-F]{4}")))
        << s.row(8);
    EXPECT_EQ(s.row(9), "");
    EXPECT_EQ(s.row(10), "Hit any key to return to system");
    EXPECT_EQ(PressKeyUntilExit(s), 0) << s.screenText();

    EXPECT_EQ(Snapshot(root_), before);
}

void MakeFile(const fs::path& path, const std::string& bytes, fs::perms perms) {
    WriteFile(path, bytes);
    fs::permissions(path, perms);
}

INSTANTIATE_TEST_SUITE_P(
    DiskSafetyCases, DiskSafety,
    ::testing::Values(Case{"LinkToFileBeside",
                           [](const fs::path& work, const fs::path&) {
                               WriteFile(work / "victim.txt", "must stay\r\n");
                               fs::create_symlink("victim.txt", work / "JUNK.FIL");
                           }},
                      Case{"LinkToFileAbove",
                           [](const fs::path& work, const fs::path& root) {
                               WriteFile(root / "victim.txt", std::string(1000, 'v'));
                               fs::create_symlink(root / "victim.txt", work / "JUNK.FIL");
                           }},
                      Case{"DanglingLink",  // the file it names must not appear
                           [](const fs::path& work, const fs::path&) {
                               fs::create_symlink("missing.txt", work / "JUNK.FIL");
                           }},
                      Case{"LinkToDirectory",
                           [](const fs::path& work, const fs::path&) {
                               fs::create_directory(work / "SUB");
                               WriteFile(work / "SUB" / "JUNK.FIL", "inner");
                               fs::create_symlink("SUB", work / "JUNK.FIL");
                           }},
                      Case{"Directory",
                           [](const fs::path& work, const fs::path&) {
                               fs::create_directories(work / "JUNK.FIL" / "inner");
                               WriteFile(work / "JUNK.FIL" / "JUNK.FIL", "inside");
                               WriteFile(work / "JUNK.FIL" / "inner" / "file", "deeper");
                           }},
                      Case{"Fifo",  // an open for writing with no reader would block
                           [](const fs::path& work, const fs::path&) {
                               ASSERT_EQ(mkfifo((work / "JUNK.FIL").c_str(), 0666), 0);
                           }},
                      Case{"ReadOnlyFile",
                           [](const fs::path& work, const fs::path&) {
                               MakeFile(work / "JUNK.FIL", "read only\r\n",
                                        fs::perms::owner_read | fs::perms::group_read |
                                            fs::perms::others_read);
                           }},
                      Case{"NoPermissionBits",
                           [](const fs::path& work, const fs::path&) {
                               MakeFile(work / "JUNK.FIL", std::string(1000, 'r'), fs::perms::none);
                           }},
                      Case{"HardLinkToFileAbove",  // another name of someone else's file
                           [](const fs::path& work, const fs::path& root) {
                               WriteFile(root / "victim.txt", "precious\n");
                               fs::create_hard_link(root / "victim.txt", work / "JUNK.FIL");
                           }},
                      Case{"HardLinkedBeside",
                           [](const fs::path& work, const fs::path&) {
                               WriteFile(work / "JUNK.FIL", "\r\n");
                               fs::create_hard_link(work / "JUNK.FIL", work / "KEEP.FIL");
                           }},
                      Case{"FileBindMountedOver",  // the same file system, another mount
                           [](const fs::path& work, const fs::path& root) {
                               WriteFile(root / "victim.txt", "precious\n");
                               WriteFile(work / "JUNK.FIL", "");
                           },
                           "mount --bind ../victim.txt JUNK.FIL"},
                      Case{"SomeonesNotes",  // not what a format step leaves: someone's file
                           [](const fs::path& work, const fs::path&) {
                               WriteFile(work / "JUNK.FIL", "16 bytes of note");
                           }},
                      Case{"HardLinkWithoutProc",  // refused by the check by name as well
                           [](const fs::path& work, const fs::path& root) {
                               WriteFile(root / "victim.txt", "precious\n");
                               fs::create_hard_link(root / "victim.txt", work / "JUNK.FIL");
                           },
                           "umount -l /proc", true}),
    support::CaseName);

// ---- Without /proc, under a race --------------------------------------------------------------

// Exchanges two names of a directory over and over (renameat2 with RENAME_EXCHANGE), as someone
// racing the program's checks would: until destroyed, for at most 20 million swaps or a minute.
class NameSwapper {
  public:
    NameSwapper(const fs::path& dir, std::string a, std::string b)
        : thread_([this, dir, a, b] {
              const int fd = open(dir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
              for (long n = 0; !stop_ && n < 20'000'000; ++n) {
                  if (n % 1024 == 0 && std::chrono::steady_clock::now() > deadline) break;
                  syscall(SYS_renameat2, fd, a.c_str(), fd, b.c_str(), RENAME_EXCHANGE);
              }
              close(fd);
          }) {}
    ~NameSwapper() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

struct RaceCase {
    const char* name;
    // Makes work/OTHER, the name swapped with JUNK.FIL, and gives the file that no open for
    // writing may reach; false when this machine cannot make it.
    std::function<bool(const fs::path& work, const fs::path& root, fs::path& watched)> setUp;
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

class DiskSafetyRace : public ::testing::TestWithParam<RaceCase> {
  protected:
    void SetUp() override { ASSERT_TRUE(tree_.made()); }

    TempTree tree_{"race"};
};

// Without /proc the program cannot reopen the file it pinned and checked; opening JUNK.FIL by
// name instead could get the FIFO, device or second name of someone's file swapped in between.
// Each run must stop at the first step with "Path/File access error", and the file swapped in
// must never have been opened for writing (inotify reports any close of a writer).
TEST_P(DiskSafetyRace, WithoutProcNothingSwappedInIsOpened) {
    if (!CanMountPrivately()) CANNOT_RUN(PrivateMountsMissing());
    if (!RunsWithoutProc()) GTEST_SKIP() << "a sanitized build needs /proc";
    constexpr int kRuns = 30;
    const fs::path work = tree_.root() / "work";
    WriteFile(work / "JUNK.FIL", "");
    fs::path watched;
    if (!GetParam().setUp(work, tree_.root(), watched))
        CANNOT_RUN("this machine cannot make it: " << strerror(errno));
    const std::string before = ReadFile(tree_.root() / "victim.txt");
    // A FIFO has a reader for the whole test, so that an open for writing would not fail.
    const int reader =
        fs::is_fifo(watched) ? open(watched.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const int notes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notes, 0);
    ASSERT_GE(inotify_add_watch(notes, watched.c_str(), IN_CLOSE_WRITE | IN_MODIFY), 0);
    const Case withoutProc{"", nullptr, "umount -l /proc", true};
    {
        NameSwapper swapper(work, "JUNK.FIL", "OTHER");
        for (int run = 0; run < kRuns; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            Session s(Options{.argv = CommandOf(withoutProc), .cwd = work.string()});
            s.type("format\r");
            ASSERT_TRUE(s.waitForText(10, "Hit any key to return to system", 20000))
                << s.screenText();
            EXPECT_EQ(s.row(8).rfind("Path/File access error in module FAKECMD", 0), 0u)
                << s.row(8);
            EXPECT_EQ(PressKeyUntilExit(s), 0) << s.screenText();
        }
    }
    char events[4096];
    EXPECT_LE(read(notes, events, sizeof events), 0) << "opened for writing";
    close(notes);
    if (reader >= 0) close(reader);
    EXPECT_EQ(ReadFile(tree_.root() / "victim.txt"), before);
}

INSTANTIATE_TEST_SUITE_P(
    DiskSafetyRaces, DiskSafetyRace,
    ::testing::Values(
        RaceCase{"FifoWithAReader",  // an open for writing would succeed and reach the reader
                 [](const fs::path& work, const fs::path&, fs::path& watched) {
                     watched = work / "OTHER";
                     return mkfifo(watched.c_str(), 0666) == 0;
                 }},
        RaceCase{"HardLinkToFileAbove",
                 [](const fs::path& work, const fs::path& root, fs::path& watched) {
                     watched = root / "victim.txt";
                     WriteFile(watched, "precious\n");
                     return link(watched.c_str(), (work / "OTHER").c_str()) == 0;
                 }},
        RaceCase{"CharacterDevice",  // the null device: opening one runs its driver
                 [](const fs::path& work, const fs::path&, fs::path& watched) {
                     watched = work / "OTHER";
                     return mknod(watched.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                 }}),
    support::CaseName);

}  // namespace
}  // namespace e2e
