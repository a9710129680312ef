// The whole fake format of the Windows edition under Wine, at full speed: the same screen as
// the Linux program's and JUNK.FIL empty after it; and every JUNK.FIL that is not its own
// scratch file refused at the first step with 75, left as it was with whatever it leads to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "wine_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Stops before the address itself, so the check does not depend on its value.
constexpr char kAccessError[] = "Path/File access error in module FAKECMD  at address ";
// The counter line is row 7; the report stands below it.
constexpr int kReportRow = 8;
constexpr int kFormatMs = 120000;
constexpr char kLineEnd[] = "\r\n";

// The stream is a temporary, closed at the end of the statement, so the bytes are written out
// before the program starts.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a victim that had vanished would still
// differ from kLineEnd.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns without waiting for the format, so the caller must wait for its outcome.
void StartFormat(Session& s) {
    s.type("format");
    s.key("Enter");
}

// Both rows are needed: the last count can stand on row 7 before the format has returned, and the
// prompt on row 8 shows that it has.
bool FormatDone(const Session& s) {
    return s.row(7) == "Head: 619 Cylinder: 4" && s.row(8) == "C:\\>";
}

TEST(WindowsFormat, RunsToTheEndAsOnLinuxAndLeavesJunkFilEmpty) {
    auto linux = StartAtPrompt(LinuxOptions());
    auto windows = StartAtPrompt(WindowsOptions());
    // Both formats are started before either is waited for, so they run side by side.
    for (Session* s : {linux.get(), windows.get()}) StartFormat(*s);
    ASSERT_TRUE(linux->waitUntil([&] { return FormatDone(*linux); }, kFormatMs));
    ASSERT_TRUE(windows->waitUntil([&] { return FormatDone(*windows); }, kFormatMs))
        << windows->screenText();
    EXPECT_EQ(DifferenceOnceDrawn(*linux, *windows), "") << windows->screenText();
    const fs::path junk = fs::path(windows->dir()) / "JUNK.FIL";
    // Asserted first because file_size throws when the file is missing.
    ASSERT_TRUE(fs::is_regular_file(junk));
    EXPECT_EQ(fs::file_size(junk), 0u);
}

// Each JUNK.FIL is made in the program's directory `work`; a victim beside it, outside, holds
// what a format step leaves, so that a step through the link would change it.
struct Refused {
    // Also the test's name, through the generator at the end, so it must be unique and made of
    // letters and digits.
    const char* what;
    std::function<void(const fs::path& work, const fs::path& victim)> make;
};

class WindowsFormatRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(WindowsFormatRefuses, AtTheFirstStepAndTouchesNothing) {
    // The process id keeps runs at the same time apart; a directory left under the same id is
    // removed before use.
    const fs::path root = fs::temp_directory_path() / ("fakecmd-wine-" + std::to_string(getpid()));
    const fs::path work = root / "work", victim = root / "victim.txt";
    fs::remove_all(root);
    fs::create_directories(work);
    WriteFile(victim, kLineEnd);
    GetParam().make(work, victim);
    const fs::path junk = work / "JUNK.FIL";
    // is_symlink looks at the link itself, while is_regular_file follows it. For SymbolicLink
    // `before` is therefore the victim's text, for LinkToNothing it is empty.
    const bool link = fs::is_symlink(junk);
    const std::string before = fs::is_regular_file(junk) ? Contents(junk) : "";
    {
        // The block destroys the session before the files are compared and the directory is
        // removed.
        auto s = StartAtPrompt(WindowsOptions(Options{.cwd = work.string()}));
        StartFormat(*s);
        EXPECT_TRUE(s->waitForText(kReportRow, kAccessError, kFormatMs)) << s->screenText();
        // The counter still at its first value shows that no later step ran; the 1 is padded to
        // the width of 619.
        EXPECT_EQ(s->row(7), "Head: 1   Cylinder: 1");
    }
    EXPECT_EQ(Contents(victim), kLineEnd);
    // Creating a file through LinkToNothing would make this one.
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    EXPECT_EQ(fs::is_symlink(junk), link);
    if (!link && fs::is_regular_file(junk)) {
        EXPECT_EQ(Contents(junk), before);
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    , WindowsFormatRefuses,
    ::testing::Values(Refused{"SymbolicLink",
                              [](const fs::path& work, const fs::path& victim) {
                                  fs::create_symlink(victim, work / "JUNK.FIL");
                              }},
                      Refused{"HardLink",
                              [](const fs::path& work, const fs::path& victim) {
                                  // No symbolic link, so `link` is false and JUNK.FIL's own text
                                  // is compared as well.
                                  fs::create_hard_link(victim, work / "JUNK.FIL");
                              }},
                      Refused{"LinkToNothing",
                              [](const fs::path& work, const fs::path& victim) {
                                  fs::create_symlink(victim.parent_path() / "nowhere",
                                                     work / "JUNK.FIL");
                              }},
                      Refused{"LinkToADirectory",
                              [](const fs::path& work, const fs::path&) {
                                  fs::create_directory(work / "SUB");
                                  // The relative target is resolved from the link's own directory,
                                  // so it leads to work/SUB.
                                  fs::create_symlink("SUB", work / "JUNK.FIL");
                              }},
                      Refused{"ReadOnly",
                              [](const fs::path& work, const fs::path&) {
                                  // Written before the permissions go, and left empty so that its
                                  // contents give no reason to refuse it.
                                  WriteFile(work / "JUNK.FIL", "");
                                  fs::permissions(work / "JUNK.FIL", fs::perms::owner_read |
                                                                         fs::perms::group_read |
                                                                         fs::perms::others_read);
                              }},
                      Refused{"SomeonesFile",
                              [](const fs::path& work, const fs::path&) {
                                  WriteFile(work / "JUNK.FIL", "Dear diary\r\n");
                              }}),
    [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace e2e
