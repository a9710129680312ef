// The fake format as the user sees it, and what it leaves on the disk.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "../cannot_run.h"
#include "disk_state.h"
#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A whole show on a real disk does 2,476 fsyncs; give it plenty of time on a busy machine.
constexpr int kShowMs = 90000;
constexpr int kSteps = 619 * 4;
constexpr char kHitAnyKey[] = "Hit any key to return to system";

// The label row after the counters printed `head` and `cylinder`: each number with a blank
// before and after it, over the blanks of the label line.
std::string CounterRow(int head, int cylinder) {
    std::string row = "Head:     Cylinder:     ";
    const std::string h = " " + std::to_string(head) + " ";
    const std::string c = " " + std::to_string(cylinder) + " ";
    row.replace(5, h.size(), h);
    row.replace(19, c.size(), c);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

const std::string kLastCounters = CounterRow(619, 4);

// Waits until the last counters stand on `counterRow` and the prompt below them.
bool WaitForShowEnd(Session& s, int counterRow) {
    return s.waitUntil(
        [&] { return s.row(counterRow) == kLastCounters && s.row(counterRow + 1) == "C:\\>"; },
        kShowMs);
}

// A fresh directory <root>/work for the program, so that the directory above it is the test's
// own and can be checked too.
class FormatFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tree_.made()); }
    fs::path work() const { return tree_.work(); }
    fs::path junk() const { return work() / "JUNK.FIL"; }
    Options options() const { return Options{.cwd = work().string()}; }

    TempTree tree_{"format"};
    const fs::path& root_ = tree_.root();
};

// ---- The screen ------------------------------------------------------------------------------

// The counter row as it stood at the end of each frame during the show, found by replaying what
// the program sent into a second terminal. A frame ends with the cursor just after the
// cylinder digit (column 22), and the counters are painted left to right, so each time the
// cursor stands there the row is whole; consecutive equal rows are one frame.
std::vector<std::string> CounterRowAtEachFrame(const std::string& output, int counterRow) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    VTermState* state = vterm_obtain_state(vt);

    auto rowText = [&] {
        std::string text;
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{counterRow - 1, col}, &cell);
            text.push_back(cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]));
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };

    std::vector<std::string> frames;
    for (char byte : output) {
        vterm_input_write(vt, &byte, 1);
        VTermPos cursor;
        vterm_state_get_cursorpos(state, &cursor);
        if (cursor.row != counterRow - 1 || cursor.col != 21) continue;
        std::string text = rowText();
        if (text.rfind("Head:", 0) != 0) continue;
        if (frames.empty() || frames.back() != text) frames.push_back(std::move(text));
    }
    vterm_free(vt);
    return frames;
}

struct Layout {
    const char* name;
    const char* typedBefore;  // lines entered before the format
    int formatRow;            // where the line "C:\>format" stands after the show
};

class FormatScreen : public FormatFixture, public ::testing::WithParamInterface<Layout> {};

// From the top of the screen; with the label line printed on row 24, the last row of the window,
// so that its line end makes the first scroll and it stands on row 23; and on a screen that was
// scrolling already. An empty line takes four rows, and cls leaves the prompt on row 2.
TEST_P(FormatScreen, WarnsCountsAndPromptsBelowTheCounters) {
    Session s(options());
    s.type(GetParam().typedBefore);
    s.send("format\r");
    const int top = GetParam().formatRow;
    const int counters = top + 6;
    ASSERT_TRUE(WaitForShowEnd(s, counters)) << s.screenText();
    s.settle();

    EXPECT_EQ(s.row(top), "C:\\>format");
    EXPECT_EQ(s.row(top + 1), "");
    EXPECT_EQ(s.row(top + 2), "WARNING, ALL DATA ON NON-REMOVEABLE DISK");
    EXPECT_EQ(s.row(top + 3), "DRIVE C: WILL BE LOST!");
    EXPECT_EQ(s.row(top + 4), "Proceed with Format (Y/N)?  Y");
    EXPECT_EQ(s.row(top + 5), "");
    const std::string labelCells = "Head: 619 Cylinder: 4";
    EXPECT_EQ(s.rawRow(counters), labelCells + std::string(80 - labelCells.size(), ' '));
    EXPECT_EQ(s.row(counters + 1), "C:\\>");
    for (int r = counters + 2; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << "row " << r;
    EXPECT_EQ(s.cursor().row, counters + 1);
    EXPECT_EQ(s.cursor().col, 5);

    // The first step cannot be caught on the screen at full speed: the show has moved on by
    // the time the screen is read, and a stop sent after Enter lands at no fixed step. So every
    // frame is replayed from what the program sent.
    const std::vector<std::string> frames = CounterRowAtEachFrame(s.output(), counters);
    ASSERT_FALSE(frames.empty());
    const std::string first = frames.front() + std::string(80 - frames.front().size(), ' ');
    EXPECT_EQ(frames.front(), "Head: 1   Cylinder: 1");
    EXPECT_EQ(first.substr(5, 3), " 1 ") << "columns 6 to 8";
    EXPECT_EQ(first.substr(19, 3), " 1 ") << "columns 20 to 22";
    // Head is the slow counter, cylinder cycles 1 to 4, and no stale digit stays behind.
    std::vector<std::string> expected;
    for (int head = 1; head <= 619; ++head)
        for (int cylinder = 1; cylinder <= 4; ++cylinder)
            expected.push_back(CounterRow(head, cylinder));
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kSteps));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i], expected[i]) << "step " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(FormatLayouts, FormatScreen,
                         ::testing::Values(Layout{"Top", "", 1},
                                           Layout{"LabelOnLastWindowRow", "cls\r\r\r\r\r", 17},
                                           Layout{"AlreadyScrolling", "\r\r\r\r\r\r\r\r", 17}),
                         support::CaseName);

// ---- Keys typed during the show --------------------------------------------------------------

using FormatTypeAhead = FormatFixture;

TEST_F(FormatTypeAhead, KeysTypedDuringTheShowAreReadAtTheNextPrompt) {
    Session s(options());
    s.send("format\rdir\r");
    ASSERT_TRUE(s.waitForText(10, " Volume in Drive C is MEMOREX AT", kShowMs)) << s.screenText();
    s.settle();
    EXPECT_EQ(s.row(1), "C:\\>format");
    EXPECT_EQ(s.row(7), kLastCounters);
    EXPECT_EQ(s.row(8), "C:\\>dir");
    EXPECT_EQ(s.row(9), "");
}

TEST_F(FormatTypeAhead, BreakTypedDuringTheShowActsAtTheNextPrompt) {
    Session s(options());
    s.send("format\r" + keyBytes("Ctrl+c"));
    ASSERT_TRUE(s.waitForText(9, kHitAnyKey, kShowMs)) << s.screenText();
    EXPECT_EQ(s.row(7), kLastCounters);
    EXPECT_EQ(s.row(8), "C:\\>*Break*");
    EXPECT_EQ(PressKeyUntilExit(s), 0) << s.screenText();
    EXPECT_EQ(ReadFile(junk()), "");
}

// ---- The disk --------------------------------------------------------------------------------

struct Before {
    const char* name;
    bool exists;
    std::string bytes;
};

class FormatDisk : public FormatFixture, public ::testing::WithParamInterface<Before> {
  protected:
    // Neighbours of JUNK.FIL that the show must leave alone, also ones with nearly its name.
    void PopulateTree() {
        WriteFile(root_ / "JUNK.FIL", "the parent's own scratch file");
        WriteFile(root_ / "outside.txt", "outside");
        WriteFile(work() / "junk.fil", "lower case is another file here");
        WriteFile(work() / "JUNK.FIL.BAK", "backup");
        WriteFile(work() / "notes.txt", std::string(5000, 'n'));
        fs::create_directory(work() / "SUB");
        WriteFile(work() / "SUB" / "JUNK.FIL", "in a subdirectory");
        fs::create_symlink("../outside.txt", work() / "link");
    }
};

TEST_P(FormatDisk, LeavesAnEmptyJunkFileAndNothingElseChanged) {
    PopulateTree();
    if (GetParam().exists) WriteFile(junk(), GetParam().bytes);
    const std::string before = Snapshot(root_, {junk()});

    Session s(options());
    s.send("format\r");
    ASSERT_TRUE(WaitForShowEnd(s, 7)) << s.screenText();
    s.key("Ctrl+c");
    EXPECT_EQ(PressKeyUntilExit(s), 0) << s.screenText();

    EXPECT_EQ(Snapshot(root_, {junk()}), before);
    const fs::file_status status = fs::symlink_status(junk());
    ASSERT_TRUE(fs::is_regular_file(status));
    EXPECT_EQ(fs::file_size(junk()), 0u);
    if (!GetParam().exists) {
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(static_cast<mode_t>(status.permissions()), 0666 & ~mask);
    }
}

INSTANTIATE_TEST_SUITE_P(FormatDiskCases, FormatDisk,
                         ::testing::Values(Before{"Absent", false, ""},
                                           Before{"OneLineEnd", true, "\r\n"}),
                         support::CaseName);

// Where /proc is not mounted the pinned scratch file cannot be opened again through it, and an
// open by name could get whatever was put in its place meanwhile: the show stops at its first
// step with "Path/File access error". The file that step created stays, empty.
using FormatWithoutProc = FormatFixture;

TEST_F(FormatWithoutProc, StopsAtTheFirstStep) {
    if (!CanMountPrivately()) CANNOT_RUN(PrivateMountsMissing());
    if (!RunsWithoutProc()) GTEST_SKIP() << "a sanitized build needs /proc";
    Options without = options();
    without.argv = {"unshare",
                    "-m",
                    "--propagation",
                    "private",
                    "sh",
                    "-c",
                    "umount -l /proc && exec \"$1\"",
                    "sh",
                    FAKECMD_BIN};
    Session s(without);
    s.send("format\r");
    ASSERT_TRUE(s.waitForText(10, kHitAnyKey, 20000)) << s.screenText();
    EXPECT_EQ(s.row(7), "Head: 1   Cylinder: 1");
    EXPECT_EQ(s.row(8).rfind("Path/File access error in module FAKECMD", 0), 0u) << s.row(8);
    EXPECT_EQ(PressKeyUntilExit(s), 0) << s.screenText();
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(junk())));
    EXPECT_EQ(fs::file_size(junk()), 0u);
}

}  // namespace
}  // namespace e2e
