// A JUNK.FIL that is not a plain writable file of its own (a link, a second name of a file, a
// file mounted over the name, a directory, a FIFO, a read-only file) stops the fake format at
// its first step with 75 "Path/File access error", and neither it nor what it points at is
// touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "disk_state.h"
#include "harness.h"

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
        GTEST_SKIP() << "needs root and a kernel that mounts in a private namespace";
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
                      Case{"HardLinkWithoutProc",  // refused by the check by name as well
                           [](const fs::path& work, const fs::path& root) {
                               WriteFile(root / "victim.txt", "precious\n");
                               fs::create_hard_link(root / "victim.txt", work / "JUNK.FIL");
                           },
                           "umount -l /proc", true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
