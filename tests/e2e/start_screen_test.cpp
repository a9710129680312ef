// fakecmd's first screen, and the terminal it leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace e2e {
namespace {

constexpr int kLightGrey = 7, kBlue = 1;

// The first cell that is not light grey on blue, as text for the failure message; "" if none.
std::string firstCellNotGreyOnBlue(const Session& s) {
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.cols(); ++c) {
            const Cell cell = s.cell(r, c);
            if (cell.fg != kLightGrey || cell.bg != kBlue) {
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": fg " +
                       std::to_string(cell.fg) + " bg " + std::to_string(cell.bg);
            }
        }
    }
    return "";
}

struct Size {
    int rows, cols;
};

class StartScreen : public ::testing::TestWithParam<Size> {};

TEST_P(StartScreen, FillsTheTerminalBlueWithThePrompt) {
    Session s(Options{.rows = GetParam().rows, .cols = GetParam().cols});
    EXPECT_EQ(firstCellNotGreyOnBlue(s), "") << s.screenText();
    EXPECT_EQ(s.row(1), "C:\\>");
    EXPECT_EQ(s.screenText(), "C:\\>" + std::string(GetParam().rows - 1, '\n'));
    const Cursor cursor = s.cursor();
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.col, 5);
    EXPECT_TRUE(cursor.visible);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StartScreen, ::testing::Values(Size{25, 80}, Size{30, 100}));

TEST(StartScreenEnd, RestoresTheTerminalModes) {
    Session s;
    EXPECT_NE(s.termModes(), s.modesAtStart());  // raw mode while it runs
    s.key("Ctrl+c");
    s.key("Enter");
    EXPECT_EQ(s.waitExit(), 0) << s.screenText();
    EXPECT_EQ(s.termModes(), s.modesAtStart());
}

}  // namespace
}  // namespace e2e
