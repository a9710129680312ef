#include "console/text_screen.h"

#include <algorithm>

#include "console/number_text.h"
#include "console/runtime_error.h"

namespace console {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr int kTabWidth = 8;
constexpr int kLegendField = 8;

bool InRange(std::optional<int> value, int low, int high) {
    return !value || (*value >= low && *value <= high);
}

std::uint8_t AttributeOf(int fg, int bg) {
    return static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4) | (fg >= 16 ? 0x80 : 0));
}

}  // namespace

TextScreen::TextScreen(int width, int height)
    : width_(std::clamp(width, 10, 1000)), height_(std::clamp(height, 3, 1000)) {
    frame_.width = width_;
    frame_.height = height_;
    frame_.cells.assign(static_cast<std::size_t>(width_) * height_, platform::Cell{kBlank, attr_});
}

void TextScreen::SetColor(std::optional<int> fg, std::optional<int> bg, std::optional<int> border) {
    bool none = !fg && !bg && !border;
    if (none || !InRange(fg, 0, 31) || !InRange(bg, 0, 15) || !InRange(border, 0, 15)) {
        RuntimeError(5);
    }
    fg_ = fg.value_or(fg_);
    bg_ = bg.value_or(bg_);
    border_ = border.value_or(border_);  // a terminal has no border: kept as state only
    attr_ = AttributeOf(fg_, bg_);
}

void TextScreen::ClearScreen() {
    clearAll();
    frame_.scrolls.clear();  // whatever scrolled before is gone from the screen anyway
}

void TextScreen::clearAll() {
    for (int r = 1; r <= windowBottom(); ++r) blankRow(r);
    drawBottomRow();
    row_ = 1;
    col_ = 1;
}

void TextScreen::PrintString(const Text& text, PrintEnd end) {
    printItem(text.view(), end);
}

void TextScreen::PrintSingle(float value, PrintEnd end) {
    printItem(NumberText(value) + ' ', end);
}

void TextScreen::printItem(std::string_view text, PrintEnd end) {
    int column = redirected_ ? outColumn_ : col_;
    if (static_cast<int>(text.size()) > cellsLeft() && column != 1) NextLine();
    for (char c : text) PutChar(static_cast<std::uint8_t>(c));
    if (end == PrintEnd::NewLine) NextLine();
}

int TextScreen::cellsLeft() const {
    int column = redirected_ ? outColumn_ : col_;
    return std::max(0, width_ - column + 1);
}

void TextScreen::Locate(int row, int col) {
    int lastRow = legend_ ? windowBottom() : height_;
    if (row < 1 || row > lastRow || col < 1 || col > width_) RuntimeError(5);
    row_ = row;
    col_ = col;
}

int TextScreen::CursorRow() const {
    if (col_ <= width_) return row_;
    return row_ >= windowBottom() ? windowBottom() : row_ + 1;
}

void TextScreen::PutChar(std::uint8_t code, bool screenOnly) {
    if (redirected_ && !screenOnly) {
        putRedirected(code);
        return;
    }
    switch (code) {
        case 7:
            ++frame_.bells;
            return;
        case 9:
            do writeCell(kBlank);
            while ((col_ - 1) % kTabWidth != 0 && col_ <= width_);
            return;
        case 10:
        case 13:
            NextLine(screenOnly);
            return;
        case 11:
            row_ = 1;
            col_ = 1;
            return;
        case 12:
            clearAll();
            return;
        case 28:
            moveRight();
            return;
        case 29:
            moveLeft();
            return;
        case 30:
            if (row_ > 1 && row_ < height_) --row_;
            return;
        case 31:
            if (row_ < windowBottom()) ++row_;
            return;
        default:
            writeCell(code);
            return;
    }
}

void TextScreen::writeCell(std::uint8_t code) {
    if (col_ > width_) NextLine(true);
    frame_.at(row_, col_) = platform::Cell{code, attr_};
    ++col_;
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
    if (col_ > width_) col_ = width_;
    if (col_ > 1) {
        --col_;
    } else if (row_ > 1 && row_ < height_) {
        --row_;
        col_ = width_;
    }
}

void TextScreen::NextLine(bool screenOnly) {
    if (redirected_ && !screenOnly) {
        putRedirected(13);
        return;
    }
    col_ = 1;
    if (row_ >= windowBottom()) {
        row_ = windowBottom();
        scrollWindow();
    } else {
        ++row_;
    }
}

void TextScreen::scrollWindow() {
    auto rowStart = [this](int r) { return frame_.cells.begin() + (r - 1) * width_; };
    std::copy(rowStart(2), rowStart(windowBottom() + 1), rowStart(1));
    blankRow(windowBottom());
    frame_.scrolls.push_back({1, windowBottom()});
}

void TextScreen::blankRow(int row) {
    for (int c = 1; c <= width_; ++c) frame_.at(row, c) = platform::Cell{kBlank, attr_};
}

void TextScreen::ToggleKeyLegend() {
    legend_ = !legend_;
    drawBottomRow();
}

void TextScreen::drawBottomRow() {
    blankRow(height_);
    if (!legend_) return;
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

void TextScreen::showCursor(platform::CursorShape shape) {
    frame_.cursorVisible = true;
    frame_.cursorShape = shape;
}

void TextScreen::hideCursor() {
    frame_.cursorVisible = false;
}

void TextScreen::putRedirected(std::uint8_t code) {
    switch (code) {
        case 0:
            return;
        case 10:
        case 13:
            redirectedOut_ += "\r\n";
            outColumn_ = 1;
            return;
        case 9:
            redirectedOut_ += '\t';
            outColumn_ += kTabWidth - (outColumn_ - 1) % kTabWidth;
            return;
        case 11:
        case 12:
            outColumn_ = 1;
            break;
        default:
            ++outColumn_;
            break;
    }
    redirectedOut_ += static_cast<char>(code);
}

std::string TextScreen::takeRedirectedOutput() {
    std::string out;
    out.swap(redirectedOut_);
    return out;
}

void TextScreen::beginPlainOutput() {
    plainRow_ = row_;
    plainCol_ = std::min(col_, width_);
}

void TextScreen::writePlain(std::string_view bytes) {
    for (char c : bytes) {
        std::uint8_t code = static_cast<std::uint8_t>(c);
        if (redirected_) {
            redirectedOut_ += c;
            if (code == '\n') followLineEnd();
            continue;
        }
        if (code == '\r') {
            plainCol_ = 1;
        } else if (code == '\n') {
            plainLineFeed();
        } else {
            plainChar(code);
        }
    }
}

void TextScreen::plainDown() {
    if (plainRow_ < height_) {
        ++plainRow_;
        return;
    }
    // On the bottom row the whole screen scrolls, the bottom row included.
    auto rowStart = [this](int r) { return frame_.cells.begin() + (r - 1) * width_; };
    std::copy(rowStart(2), frame_.cells.end(), rowStart(1));
    for (int c = 1; c <= width_; ++c) frame_.at(height_, c).ch = kBlank;
    frame_.scrolls.push_back({1, height_});
}

void TextScreen::plainLineFeed() {
    plainDown();
    followLineEnd();
}

// The screen cursor follows a line end of plain output, but stays within the text window.
void TextScreen::followLineEnd() {
    row_ = std::min(row_ + 1, windowBottom());
    col_ = 1;
}

void TextScreen::plainChar(std::uint8_t code) {
    if (plainCol_ > width_) {
        plainCol_ = 1;
        plainDown();
    }
    frame_.at(plainRow_, plainCol_).ch = code;
    ++plainCol_;
}

platform::Frame& TextScreen::frame() {
    frame_.cursorRow = row_;
    frame_.cursorCol = std::min(col_, width_);
    return frame_;
}

}  // namespace console
