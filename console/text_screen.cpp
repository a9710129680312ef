/*
 * Turns printed bytes into changes of a cell grid, a cursor and the current colours. print first
 * settles whether the item needs a new row, then putChar sends each byte to a control action or to
 * putGlyph, which fills a cell. Filling the last column leaves the column at width + 1, and the
 * move to the next row waits for what comes next. Cell changes are noted in the frame as written
 * rows and scrolls; the cursor is copied in only when frame() hands it out.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <string>

#include "console/failure.h"
#include "console/messages.h"
#include "pc/control_codes.h"

namespace console {
namespace {

constexpr int kTabWidth = 8;
constexpr int kLegendField = 8;

// The ranges of the colour numbers: a foreground of 16 to 31 blinks.
constexpr int kLastForeground = 31;
constexpr int kLastBackground = 15;
constexpr int kLastBorder = 15;
constexpr int kFirstBlinking = 16;

// An omitted value passes; setColor then keeps the current foreground or background.
bool InRange(std::optional<int> value, int last) {
    return !value || (*value >= 0 && *value <= last);
}

std::uint8_t AttributeOf(int fg, int bg) {
    // Foreground 20 on background 1 gives 4 | 0x10 | 0x80 = 0x94. Backgrounds 8 to 15 are accepted
    // but lose their high bit, so 9 gives the same as 1.
    return static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4) |
                                     (fg >= kFirstBlinking ? 0x80 : 0));
}

}  // namespace

TextScreen::TextScreen(int width, int height)
    : width_(std::clamp(width, 10, 1000)), height_(std::clamp(height, 3, 1000)) {
    frame_.width = width_;
    frame_.height = height_;
    frame_.cells.assign(static_cast<std::size_t>(width_) * height_,
                        pc::Cell{pc::code::kBlank, attr_});
    frame_.notesWrites = true;
    frame_.noteWritten(1, height_);
}

// A terminal has no border: its colour is checked like the others and then has no effect.
void TextScreen::setColor(std::optional<int> fg, std::optional<int> bg, std::optional<int> border) {
    bool none = !fg && !bg && !border;
    if (none || !InRange(fg, kLastForeground) || !InRange(bg, kLastBackground) ||
        !InRange(border, kLastBorder)) {
        // Raised before anything is stored, so a failing call leaves the colours unchanged.
        RuntimeError(kIllegalFunctionCall);
    }
    fg_ = fg.value_or(fg_);
    bg_ = bg.value_or(bg_);
    attr_ = AttributeOf(fg_, bg_);
}

void TextScreen::clearScreen() {
    clearAll();
    frame_.scrolls.clear();  // whatever scrolled before is gone from the screen anyway
}

void TextScreen::clearAll() {
    for (int r = 1; r <= windowBottom(); ++r) blankRow(r);
    drawBottomRow();
    home();
}

void TextScreen::print(std::string_view text, PrintEnd end) {
    if (StartsNewRow(text.size(), col_, width_)) nextLine();
    for (char c : text) putChar(static_cast<std::uint8_t>(c));
    if (end == PrintEnd::NewLine) nextLine();
}

void TextScreen::locate(int row, int col) {
    // On 25 rows, row 25 can be reached only while the legend is off.
    int lastRow = legend_ ? windowBottom() : height_;
    if (row < 1 || row > lastRow || col < 1 || col > width_) RuntimeError(kIllegalFunctionCall);
    row_ = row;
    col_ = col;
}

int TextScreen::cursorRow() const {
    // With a move pending, the answer is the row the next glyph will land on: 6 after filling row
    // 5, but still 24 of 25 rows, since the window scrolls there.
    if (col_ <= width_) return row_;
    return row_ >= windowBottom() ? windowBottom() : row_ + 1;
}

// The codes that act instead of showing their glyph.
void TextScreen::putChar(std::uint8_t code) {
    using namespace pc::code;
    struct Control {
        std::uint8_t code;
        void (TextScreen::*act)();
    };
    static constexpr Control kControls[] = {
        {kBell, &TextScreen::bell},
        {kTab, &TextScreen::tab},
        {kLineFeed, &TextScreen::nextLine},
        {kCarriageReturn, &TextScreen::nextLine},
        {kHome, &TextScreen::home},
        {kFormFeed, &TextScreen::clearAll},
        {kCursorRight, &TextScreen::moveRight},
        {kCursorLeft, &TextScreen::moveLeft},
        {kCursorUp, &TextScreen::moveUp},
        {kCursorDown, &TextScreen::moveDown},
    };
    for (const Control& control : kControls) {
        if (control.code == code) {
            (this->*control.act)();
            return;
        }
    }
    putGlyph(code);
}

void TextScreen::putGlyph(std::uint8_t code) {
    if (col_ > width_) nextLine();
    frame_.at(row_, col_) = pc::Cell{code, attr_};
    frame_.noteWritten(row_, row_);
    ++col_;
}

// At least one blank, then blanks up to the next tab stop of eight (or the pending column).
void TextScreen::tab() {
    // Column 9 is itself a stop, so the blank comes before the test: a tab there runs on to 17.
    do putGlyph(pc::code::kBlank);
    while ((col_ - 1) % kTabWidth != 0 && col_ <= width_);
}

void TextScreen::home() {
    row_ = 1;
    col_ = 1;
}

void TextScreen::moveRight() {
    if (col_ < width_) {
        ++col_;
    } else if (row_ < windowBottom()) {
        ++row_;
        col_ = 1;
    } else {
        col_ = width_;
    }
}

void TextScreen::moveLeft() {
    // A pending column counts as the last one, so a step left from 81 lands on 79.
    if (col_ > width_) col_ = width_;
    if (col_ > 1) {
        --col_;
    } else if (row_ > 1 && row_ < height_) {
        --row_;
        col_ = width_;
    }
}

void TextScreen::moveUp() {
    // A cursor on the bottom row stays there; moveLeft keeps the same rule at column 1.
    if (row_ > 1 && row_ < height_) --row_;
}

void TextScreen::moveDown() {
    if (row_ < windowBottom()) ++row_;
}

void TextScreen::nextLine() {
    col_ = 1;
    // Also catches a cursor on the bottom row, which returns to the window's last row.
    if (row_ >= windowBottom()) {
        row_ = windowBottom();
        scrollWindow();
    } else {
        ++row_;
    }
}

void TextScreen::scrollWindow() {
    auto rowStart = [this](int r) { return frame_.cells.begin() + (r - 1) * width_; };
    // The source ends where the bottom row starts, so the legend does not move.
    std::copy(rowStart(2), rowStart(windowBottom() + 1), rowStart(1));
    blankRow(windowBottom());
    frame_.noteWritten(1, windowBottom());
    frame_.noteScroll({1, windowBottom()});
}

void TextScreen::blankRow(int row) {
    for (int c = 1; c <= width_; ++c) frame_.at(row, c) = pc::Cell{pc::code::kBlank, attr_};
    frame_.noteWritten(row, row);
}

void TextScreen::toggleKeyLegend() {
    legend_ = !legend_;
    drawBottomRow();
}

void TextScreen::drawBottomRow() {
    blankRow(height_);
    if (!legend_) return;
    // 80 columns give ten fields, numbered 1 to 10, at columns 1, 9 and so on up to 73.
    for (int field = 1; field <= width_ / kLegendField; ++field) {
        std::string number = std::to_string(field);
        int col = (field - 1) * kLegendField + 1;
        for (char digit : number) frame_.at(height_, col++).ch = static_cast<std::uint8_t>(digit);
    }
}

void TextScreen::setCursor(int row, int col) {
    row_ = std::clamp(row, 1, height_);
    col_ = std::clamp(col, 1, width_ + 1);
}

void TextScreen::showCursor(pc::CursorShape shape) {
    frame_.cursorVisible = true;
    frame_.cursorShape = shape;
}

void TextScreen::hideCursor() {
    frame_.cursorVisible = false;
}

void TextScreen::setCharacter(int row, int col, std::uint8_t code) {
    row = std::clamp(row, 1, height_);
    frame_.at(row, std::clamp(col, 1, width_)).ch = code;
    frame_.noteWritten(row, row);
}

void TextScreen::scrollWholeScreen() {
    auto rowStart = [this](int r) { return frame_.cells.begin() + (r - 1) * width_; };
    std::copy(rowStart(2), frame_.cells.end(), rowStart(1));
    // Only the characters are blanked; the bottom row keeps its own colours, unlike in
    // scrollWindow.
    for (int c = 1; c <= width_; ++c) frame_.at(height_, c).ch = pc::code::kBlank;
    frame_.noteWritten(1, height_);
    frame_.noteScroll({1, height_});
}

void TextScreen::followLineEnd() {
    row_ = std::min(row_ + 1, windowBottom());
    col_ = 1;
}

pc::Frame& TextScreen::frame() {
    frame_.cursorRow = row_;
    // A pending column has no cell, so the cursor shows in the last one while col_ stays pending.
    frame_.cursorCol = std::min(col_, width_);
    return frame_;
}

}  // namespace console
