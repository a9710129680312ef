// The VGA painter on a font made here, with each colour painted as its own number: glyphs in
// their colours across all nine columns, the blink attribute, the cursor's scan lines, the
// cells each paint redoes, and the blink timing.
#include "pc/vga_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

constexpr std::uint8_t kLetter = 'A';
constexpr std::uint8_t kBlue = 0x17;  // light grey on blue

// Glyph 'A' lights pixel (y mod 9) of scan line y, so that every column, the ninth included,
// and every line are told apart; every other glyph is blank.
VgaFont TestFont() {
    VgaFont font{};
    for (int y = 0; y < kCellHeight; ++y)
        font[kLetter][static_cast<std::size_t>(y)] = static_cast<std::uint16_t>(1u << (y % 9));
    return font;
}

PixelColours ColourNumbers() {
    PixelColours colours{};
    for (std::uint32_t i = 0; i < 16; ++i) colours[i] = i;
    return colours;
}

Frame BlankFrame(int rows = 25, int cols = 80) {
    Frame frame;
    frame.height = rows;
    frame.width = cols;
    frame.cells.assign(static_cast<std::size_t>(rows * cols), Cell{' ', kBlue});
    return frame;
}

class VgaPainterTest : public ::testing::Test {
  protected:
    VgaPainterTest()
        : pixels_(80 * kCellWidth * 25 * kCellHeight, 0xDEAD),
          out_{pixels_.data(), 80 * kCellWidth, 25 * kCellHeight, 80 * kCellWidth},
          painter_(font_, ColourNumbers()) {}

    const std::vector<CellSpan>& paint(BlinkPhase phase = {}) {
        return painter_.paint(frame_, phase, out_);
    }
    // The cell at row, col (from 1) as lines of colour numbers in hex, one letter a pixel.
    std::vector<std::string> cell(int row, int col) const {
        std::vector<std::string> lines;
        for (int y = 0; y < kCellHeight; ++y) {
            std::string line;
            for (int x = 0; x < kCellWidth; ++x)
                line += "0123456789ABCDEF?"[std::min<std::uint32_t>(
                    out_.at((col - 1) * kCellWidth + x, (row - 1) * kCellHeight + y), 16)];
            lines.push_back(line);
        }
        return lines;
    }
    // The glyph of kLetter drawn in `ink` on `paper`, with `cursor` lines (inclusive) in `ink`.
    static std::vector<std::string> Letter(char ink, char paper, int cursorFirst = 99,
                                           int cursorLast = -1) {
        std::vector<std::string> lines;
        for (int y = 0; y < kCellHeight; ++y) {
            std::string line(kCellWidth, paper);
            if (y >= cursorFirst && y <= cursorLast)
                line.assign(kCellWidth, ink);
            else
                line[static_cast<std::size_t>(y % 9)] = ink;
            lines.push_back(line);
        }
        return lines;
    }

    VgaFont font_ = TestFont();
    Frame frame_ = BlankFrame();
    std::vector<std::uint32_t> pixels_;
    PixelBuffer out_;
    VgaPainter painter_;
};

TEST_F(VgaPainterTest, ACellShowsItsGlyphInItsColoursOnAllNineColumns) {
    frame_.at(3, 80) = Cell{kLetter, 0x4E};  // yellow on red, in the last column
    paint();
    EXPECT_EQ(cell(3, 80), Letter('E', '4'));
    EXPECT_EQ(cell(3, 79), std::vector<std::string>(kCellHeight, std::string(kCellWidth, '1')));
}

struct BlinkCase {
    std::uint8_t attr;
    bool textShown;
    char ink;
    char paper;
};

// With the blink bit the background has three bits and the text shows in one half of the
// period only; without it the phase changes nothing.
TEST_F(VgaPainterTest, TheBlinkBitHidesTheTextInOneHalfOfThePeriod) {
    const BlinkCase cases[] = {
        {0x9E, true, 'E', '1'},  {0x9E, false, '1', '1'}, {0xF4, true, '4', '7'},
        {0xF4, false, '7', '7'}, {0x1E, false, 'E', '1'},
    };
    for (const BlinkCase& c : cases) {
        frame_.at(1, 1) = Cell{kLetter, c.attr};
        painter_.invalidate();
        paint({true, c.textShown});
        EXPECT_EQ(cell(1, 1), Letter(c.ink, c.paper))
            << "attribute " << int(c.attr) << ", text shown " << c.textShown;
    }
}

struct CursorCase {
    bool visible;
    CursorShape shape;
    bool cursorShown;
    int first;
    int last;
};

TEST_F(VgaPainterTest, TheCursorCoversItsScanLinesInTheTextColour) {
    const CursorCase cases[] = {
        {true, CursorShape::Underline, true, 14, 15},
        {true, CursorShape::HalfBlock, true, 8, 15},
        {true, CursorShape::Underline, false, 99, -1},
        {false, CursorShape::HalfBlock, true, 99, -1},
    };
    frame_.at(10, 5) = Cell{kLetter, 0x2E};
    frame_.cursorRow = 10;
    frame_.cursorCol = 5;
    for (const CursorCase& c : cases) {
        frame_.cursorVisible = c.visible;
        frame_.cursorShape = c.shape;
        paint({c.cursorShown, true});
        EXPECT_EQ(cell(10, 5), Letter('E', '2', c.first, c.last))
            << "visible " << c.visible << ", half block " << (c.shape == CursorShape::HalfBlock)
            << ", in its shown half " << c.cursorShown;
    }
}

TEST_F(VgaPainterTest, EachPaintRedoesOnlyTheCellsThatLookDifferent) {
    frame_.cursorVisible = true;
    frame_.cursorRow = 1;
    frame_.cursorCol = 5;
    EXPECT_EQ(paint().size(), 25u) << "the first paint covers every row";
    EXPECT_TRUE(paint().empty());

    frame_.at(23, 7) = Cell{'6', kBlue};
    frame_.at(23, 9) = Cell{'9', kBlue};
    EXPECT_EQ(paint(), (std::vector<CellSpan>{{22, 6, 8}}));

    frame_.cursorCol = 8;
    EXPECT_EQ(paint(), (std::vector<CellSpan>{{0, 4, 7}})) << "the cursor's old and new cells";
    EXPECT_EQ(paint({false, true}), (std::vector<CellSpan>{{0, 7, 7}})) << "its blink";
    frame_.cursorRow = 3;
    frame_.cursorCol = 2;
    EXPECT_EQ(paint(), (std::vector<CellSpan>{{2, 1, 1}})) << "shown again, on another row";
    frame_.cursorRow = 1;
    EXPECT_EQ(paint(), (std::vector<CellSpan>{{0, 1, 1}, {2, 1, 1}})) << "back up";
    frame_.cursorVisible = false;
    EXPECT_EQ(paint(), (std::vector<CellSpan>{{0, 1, 1}})) << "hidden";
    EXPECT_FALSE(painter_.blinks());

    frame_.at(2, 1) = Cell{' ', 0x97};
    EXPECT_EQ(paint({false, false}), (std::vector<CellSpan>{{1, 0, 0}})) << "text that blinks";
    EXPECT_TRUE(painter_.blinks());
    EXPECT_EQ(paint({false, true}), (std::vector<CellSpan>{{1, 0, 0}})) << "its blink";

    painter_.invalidate();
    EXPECT_EQ(paint({false, false}).size(), 25u);
}

TEST(BlinkTest, TheCursorBlinksEveryEighthFrameAndTheTextEverySixteenth) {
    struct Case {
        std::int64_t microseconds;
        BlinkPhase phase;
    };
    // A frame of the 70 Hz display lasts 14285.7 us; 8 frames 114285.7 us.
    const Case cases[] = {
        {0, {true, true}},        {114285, {true, true}},  {114286, {false, true}},
        {228571, {false, true}},  {228572, {true, false}}, {342857, {true, false}},
        {342858, {false, false}}, {457143, {true, true}},  {29'257'143, {true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlinkPhaseAt(c.microseconds), c.phase) << c.microseconds << " us";
}

TEST(BlinkTest, TheNextChangeIsTheFirstMicrosecondOfTheNextPhase) {
    std::int64_t at = 0;
    for (int change = 1; change <= 140; ++change) {  // 16 seconds
        const std::int64_t next = NextBlinkChange(at);
        EXPECT_EQ(next, (change * 8 * 1000000 + 69) / 70);
        EXPECT_EQ(BlinkPhaseAt(next - 1), BlinkPhaseAt(at));
        EXPECT_NE(BlinkPhaseAt(next), BlinkPhaseAt(next - 1));
        at = next;
    }
}

}  // namespace
}  // namespace pc
