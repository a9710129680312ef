/*
 * Drives a character grid through its public calls and reads the cells back. Most tests start on
 * an 80 by 25 screen cleared to attribute 0x17, place the cursor, print text, numbers or control
 * codes, then compare rows, cursor and attributes. Rows and columns count from 1, and column 81
 * means a full row whose move to the next one is still pending. Rows 1 to 24 scroll while row 25
 * stays put. A random run on three-row grids checks the cursor's limits.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/failure.h"
#include "console/number_text.h"
#include "console/plain_output.h"

namespace console {
namespace {

class TextScreenTest : public ::testing::Test {
  protected:
    TextScreen screen{80, 25};

    // The colour comes before the clear, because the clear fills the blanks with the current
    // attribute and the tests count on 0x17 in untouched cells.
    void SetUp() override {
        screen.setColor(7, 1, 1);
        screen.clearScreen();
    }
    // Trailing blanks are dropped, so printed ones look like untouched cells. On a blank row
    // find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty string.
    std::string rowText(int row) const {
        std::string text;
        for (int c = 1; c <= screen.width(); ++c) text += static_cast<char>(screen.cell(row, c).ch);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    void print(const std::string& text, PrintEnd end = PrintEnd::None) { screen.print(text, end); }
    // Gives the number of the RunTimeFailure that the call throws, or 0 when it returns normally;
    // an exception of another type passes through.
    static int errorOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const RunTimeFailure& failure) {
            return failure.number;
        }
        return 0;
    }
};

TEST_F(TextScreenTest, StartsBlueWithCursorHome) {
    EXPECT_EQ(screen.attribute(), 0x17);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen.cell(r, c), (pc::Cell{' ', 0x17}));
    print("C:\\>");
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.col(), 5);
}

TEST_F(TextScreenTest, FitRuleAtTheEndOfTheRow) {
    // Columns 71 to 80 are 10 cells. The row stays 3 with column 81 pending, while cursorRow()
    // already gives the row below.
    screen.locate(3, 71);
    print(std::string(10, 'x'));  // exactly the cells left
    EXPECT_EQ(screen.row(), 3);
    EXPECT_EQ(screen.col(), 81);
    EXPECT_EQ(screen.cursorRow(), 4);
    print("", PrintEnd::None);  // nothing, not even the pending move
    EXPECT_EQ(screen.col(), 81);
    print("", PrintEnd::NewLine);  // one row down only
    EXPECT_EQ(screen.row(), 4);
    EXPECT_EQ(screen.col(), 1);

    // Columns 72 to 80 are 9 cells for 10 characters, so the text moves whole to row 7.
    screen.locate(6, 72);
    print(std::string(10, 'y'));  // one too many: starts on the next row
    EXPECT_EQ(rowText(6), "");
    EXPECT_EQ(rowText(7), std::string(10, 'y'));

    screen.locate(9, 1);
    print(std::string(100, 'z'));  // longer than a row: wraps from column 1
    EXPECT_EQ(rowText(9), std::string(80, 'z'));
    EXPECT_EQ(rowText(10), std::string(20, 'z'));
}

TEST_F(TextScreenTest, EightyCharactersWithNewLineLeaveNoEmptyRow) {
    // The 80th character leaves the cursor at column 81 of row 1. The new line completes that
    // pending move and adds no second one, so the cursor is on row 2, not 3.
    print(std::string(80, 'a'), PrintEnd::NewLine);
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.col(), 1);
}

TEST_F(TextScreenTest, CursorRowAfterAFullRow) {
    screen.locate(10, 1);
    print(std::string(80, 'a'));
    EXPECT_EQ(screen.cursorRow(), 11);
    screen.locate(24, 1);
    print(std::string(80, 'a'));
    EXPECT_EQ(screen.cursorRow(), 24);
}

TEST_F(TextScreenTest, LabelLineOnTheLastWindowRowScrolls) {
    screen.locate(1, 1);
    print("top");
    screen.locate(25, 1);
    print("bottom");
    // The new line moves rows 1 to 24 up by one: the label lands on 23, a blank row in the current
    // colour comes in at 24, and the cursor stays there.
    screen.locate(24, 1);
    print("Head:     Cylinder:     ", PrintEnd::NewLine);
    EXPECT_EQ(rowText(23), "Head:     Cylinder:");
    EXPECT_EQ(rowText(24), "");
    EXPECT_EQ(screen.cell(24, 1).attr, 0x17);
    EXPECT_EQ(rowText(25), "bottom");  // the bottom row never scrolls
    EXPECT_EQ(rowText(1), "");         // the old first row is gone
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.col(), 1);
    EXPECT_EQ(screen.cursorRow(), 24);

    screen.locate(5, 1);
    print("Head:     Cylinder:     ", PrintEnd::NewLine);
    EXPECT_EQ(screen.cursorRow(), 6);
}

TEST_F(TextScreenTest, NumbersAtTheCounterColumns) {
    screen.locate(8, 11);
    print("X");
    // 619 takes five cells, a blank, three digits and a blank, so it ends at column 10 and must
    // leave the X in column 11 alone. A 4 takes three cells, 20 to 22.
    screen.locate(8, 6);
    screen.print(NumberItem(619), PrintEnd::None);
    EXPECT_EQ(screen.cell(8, 6).ch, ' ');
    EXPECT_EQ(rowText(8).substr(5, 6), " 619 X");
    EXPECT_EQ(screen.col(), 11);
    screen.locate(8, 20);
    screen.print(NumberItem(4), PrintEnd::None);
    EXPECT_EQ(screen.col(), 23);
}

TEST_F(TextScreenTest, NumbersFollowTheFitRule) {
    screen.locate(2, 77);
    screen.print(NumberItem(619), PrintEnd::None);  // five cells, four left
    EXPECT_EQ(rowText(3), " 619");
    screen.locate(5, 76);
    screen.print(NumberItem(619), PrintEnd::None);  // fits exactly
    EXPECT_EQ(screen.row(), 5);
    EXPECT_EQ(screen.col(), 81);
}

TEST_F(TextScreenTest, NextLineOnTheBottomRowScrollsTheWindow) {
    screen.locate(1, 1);
    print("first");
    screen.locate(2, 1);
    print("second");
    screen.locate(25, 1);
    print("legend row");
    screen.nextLine();
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.col(), 1);
    EXPECT_EQ(rowText(1), "second");
    EXPECT_EQ(rowText(25), "legend row");
}

// Lines that scroll between two flushes (a long paste) leave a record no longer than the screen.
TEST_F(TextScreenTest, ScrollsKeptForTheDisplayStayBounded) {
    screen.locate(24, 1);
    for (int line = 0; line < 10000; ++line) screen.nextLine();
    EXPECT_LE(screen.frame().scrolls.size(), 25u);
    EXPECT_FALSE(screen.frame().scrolls.empty());
}

TEST_F(TextScreenTest, LocateRefusesCellsOutsideTheScreen) {
    screen.locate(25, 1);  // allowed while the legend is off
    screen.toggleKeyLegend();
    screen.locate(3, 4);
    struct Case {
        int row, col;
    };
    // The first case is refused only because the legend now holds row 25; the others lie outside
    // the grid. A refused call must not move the cursor.
    for (Case bad : {Case{25, 1}, Case{0, 1}, Case{26, 1}, Case{1, 0}, Case{1, 81}, Case{-5, -5}}) {
        EXPECT_EQ(errorOf([&] { screen.locate(bad.row, bad.col); }), 5)
            << bad.row << "," << bad.col;
        EXPECT_EQ(screen.row(), 3);
        EXPECT_EQ(screen.col(), 4);
    }
}

TEST_F(TextScreenTest, SetColorChecksEveryArgumentFirst) {
    struct Case {
        std::optional<int> fg, bg, border;
    };
    // One bad argument refuses the whole call: the good ones beside it must not be applied.
    // Omitting all three is refused too.
    for (Case bad : {Case{32, 1, 1}, Case{7, 16, 1}, Case{7, 1, 16}, Case{-1, 1, 1},
                     Case{std::nullopt, std::nullopt, std::nullopt}}) {
        EXPECT_EQ(errorOf([&] { screen.setColor(bad.fg, bad.bg, bad.border); }), 5);
        EXPECT_EQ(screen.attribute(), 0x17);
    }
    // 23 is 16 + 7, and the 16 becomes the blink bit 0x80: 0x80 + 0x10 + 7 = 0x97. Changing only
    // the background to 4 then gives 0x80 + 0x40 + 7 = 0xC7, so blink is kept with the foreground.
    screen.setColor(23, 1, 1);
    EXPECT_EQ(screen.attribute(), 0x97);  // blinking light grey on blue
    screen.setColor(std::nullopt, 4);     // an omitted argument keeps its value
    EXPECT_EQ(screen.attribute(), 0xC7);
    EXPECT_EQ(screen.cell(1, 1).attr, 0x17);  // cells already written keep theirs
}

TEST_F(TextScreenTest, ControlCodes) {
    screen.locate(5, 80);
    print(std::string(1, '\t'));  // one blank, then the pending column
    EXPECT_EQ(screen.col(), 81);
    screen.locate(5, 3);
    print("\t");
    EXPECT_EQ(screen.col(), 9);

    screen.locate(6, 1);
    // The literals are split because a hex escape takes in all hex digits that follow: \x08b would
    // be read as one escape.
    print(
        "a\x08"
        "b\x1b");  // backspace and escape are glyphs
    EXPECT_EQ(rowText(6),
              "a\x08"
              "b\x1b");

    int bells = screen.frame().bells;
    screen.putChar(7);
    EXPECT_EQ(screen.frame().bells, bells + 1);
    EXPECT_EQ(screen.col(), 5);

    struct Move {
        std::uint8_t code;
        int fromRow, fromCol, toRow, toCol;
    };
    // Codes 28 to 31 move right, left, up and down. Right from column 80 goes on at the start of
    // the next row, left from column 1 at the end of the row above. A move that would leave rows 1
    // to 24 does nothing.
    for (Move m : {Move{28, 4, 80, 5, 1}, Move{28, 24, 80, 24, 80}, Move{28, 25, 80, 25, 80},
                   Move{29, 4, 1, 3, 80}, Move{29, 1, 1, 1, 1}, Move{29, 25, 1, 25, 1},
                   Move{30, 4, 7, 3, 7}, Move{30, 1, 7, 1, 7}, Move{30, 25, 7, 25, 7},
                   Move{31, 4, 7, 5, 7}, Move{31, 24, 7, 24, 7}, Move{31, 25, 7, 25, 7},
                   Move{11, 9, 9, 1, 1}, Move{13, 9, 9, 10, 1}, Move{10, 9, 9, 10, 1}}) {
        screen.setCursor(m.fromRow, m.fromCol);
        screen.putChar(m.code);
        EXPECT_EQ(screen.row(), m.toRow) << int(m.code);
        EXPECT_EQ(screen.col(), m.toCol) << int(m.code);
    }

    screen.toggleKeyLegend();
    screen.locate(10, 10);
    screen.putChar(12);  // clears like ClearScreen, legend included
    EXPECT_EQ(rowText(6), "");
    EXPECT_EQ(rowText(25).substr(0, 1), "1");
    EXPECT_EQ(screen.row(), 1);
}

TEST_F(TextScreenTest, KeyLegendOnTheBottomRow) {
    screen.locate(7, 7);
    screen.toggleKeyLegend();
    std::string expected;
    // Key k has a field of 8 columns starting at 8 * (k - 1) + 1, so key 10 starts at column 73.
    for (int k = 1; k <= 10; ++k) {
        std::string field = std::to_string(k);
        expected += field + std::string(8 - field.size(), ' ');
    }
    expected = expected.substr(0, expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(rowText(25), expected);
    EXPECT_EQ(screen.cell(25, 73).ch, '1');
    EXPECT_EQ(screen.cell(25, 74).ch, '0');
    EXPECT_EQ(screen.row(), 7);  // the cursor keeps its place
    screen.clearScreen();
    EXPECT_EQ(rowText(25), expected);  // clearing keeps the legend while it is on
    screen.toggleKeyLegend();
    EXPECT_EQ(rowText(25), "");
}

// Whatever is done to it, no service writes outside the grid or leaves the cursor outside it.
TEST(TextScreenRandom, NeverLeavesTheGrid) {
    std::mt19937 random(7);
    for (int size : {10, 80}) {
        TextScreen screen(size, 3);
        PlainOutput plain;
        for (int step = 0; step < 20000; ++step) {
            int what = static_cast<int>(random() % 6);
            try {
                if (what == 0) screen.putChar(static_cast<std::uint8_t>(random() % 256));
                if (what == 1) screen.nextLine();
                // Rows run from -2 to 4 and columns from -2 to size + 1, so places outside the
                // grid come up too; the catch below accepts their error 5.
                if (what == 2)
                    screen.locate(static_cast<int>(random() % 7) - 2,
                                  static_cast<int>(random() % (size + 4)) - 2);
                if (what == 3)
                    screen.print(NumberItem(static_cast<float>(random()) / 7.f), PrintEnd::None);
                if (what == 4) {
                    if (random() % 20 == 0) plain.begin(screen);
                    plain.write(screen, std::string(1, static_cast<char>(random() % 256)));
                }
                if (what == 5 && random() % 50 == 0) screen.toggleKeyLegend();
            } catch (const RunTimeFailure& failure) {
                ASSERT_EQ(failure.number, 5);
            }
            ASSERT_GE(screen.row(), 1);
            ASSERT_LE(screen.row(), 3);
            ASSERT_GE(screen.col(), 1);
            // size + 1 is the pending column after a full row, not a cell.
            ASSERT_LE(screen.col(), size + 1);
        }
    }
}

}  // namespace
}  // namespace console
