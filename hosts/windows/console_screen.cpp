#include "hosts/windows/console_screen.h"

#include "pc/glyphs.h"
#include "pc/palette.h"

namespace hosts::windows {
namespace {

// The cursor's height in percent of the cell: the PC's underline is the bottom two of its
// sixteen scan lines; in insert mode it fills the lower half.
constexpr DWORD kUnderlinePercent = 13;
constexpr DWORD kHalfBlockPercent = 50;

// The PC's attribute byte is the console's, bit for bit, but for bit 7: blink on the PC, the
// background's intensity in the console. The console cannot blink, so the colours stay the
// PC's and the character is shown steady.
constexpr WORD kAttributeBits = 0x7F;

COLORREF ColourRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

CHAR_INFO CellInfo(const pc::Cell& cell) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(pc::GlyphOf(cell.ch));
    info.Attributes = static_cast<WORD>(cell.attr & kAttributeBits);
    return info;
}

// Windows' console takes the window rectangle of the setter as counting one past its end, unlike
// the one its getter gives: the rectangle as it was got would shrink the window by a row and a
// column. Wine's console takes it as the getter gives it and refuses the larger one (error 87,
// the window would not fit the buffer), so a refusal is tried again with the rectangle as it
// was got. Where the console refuses both, it keeps its own colours and window.
void SetBufferInfo(HANDLE buffer, CONSOLE_SCREEN_BUFFER_INFOEX info) {
    CONSOLE_SCREEN_BUFFER_INFOEX pastTheEnd = info;
    ++pastTheEnd.srWindow.Right;
    ++pastTheEnd.srWindow.Bottom;
    if (!SetConsoleScreenBufferInfoEx(buffer, &pastTheEnd))
        SetConsoleScreenBufferInfoEx(buffer, &info);
}

bool SameInfo(const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

}  // namespace

ConsoleScreen::ConsoleScreen(int rows, int cols)
    : rows_(rows), cols_(cols), shown_(static_cast<std::size_t>(rows * cols)) {
    takeOver();
}

void ConsoleScreen::takeOver() {
    HANDLE active =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (active == INVALID_HANDLE_VALUE) return;  // no console: nothing to show on
    original_ = active;
    originalInfo_.cbSize = sizeof originalInfo_;
    haveOriginalInfo_ = GetConsoleScreenBufferInfoEx(original_, &originalInfo_);
    own_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (own_ == INVALID_HANDLE_VALUE) return;
    setSizeAndColours();
    SetConsoleActiveScreenBuffer(own_);
    cursor_ = {kUnderlinePercent, FALSE};
    SetConsoleCursorInfo(own_, &cursor_);
}

// 80 x 25 where the console lets the window and the buffer be set: the window first, as the
// buffer may not be smaller than it; then the colour table. Where the console keeps its own
// size (a terminal that sizes itself), the grid stands at the top left of the buffer.
void ConsoleScreen::setSizeAndColours() {
    SMALL_RECT window{0, 0, static_cast<SHORT>(cols_ - 1), static_cast<SHORT>(rows_ - 1)};
    SetConsoleWindowInfo(own_, TRUE, &window);
    SetConsoleScreenBufferSize(own_, COORD{static_cast<SHORT>(cols_), static_cast<SHORT>(rows_)});
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(own_, &info)) return;
    for (int i = 0; i < 16; ++i)
        info.ColorTable[i] = ColourRef(pc::kVgaRgb[static_cast<std::size_t>(i)]);
    SetBufferInfo(own_, info);
}

void ConsoleScreen::show(const pc::Frame& frame) {
    if (!available()) return;
    for (int first = 0; first < rows_; ++first) {
        if (!rowDiffers(frame, first)) continue;
        int last = first;
        while (last + 1 < rows_ && rowDiffers(frame, last + 1)) ++last;
        writeRows(frame, first, last);
        first = last;
    }
    valid_ = true;
    placeCursor(frame);
}

bool ConsoleScreen::rowDiffers(const pc::Frame& frame, int row) const {
    if (!valid_) return true;
    for (int col = 0; col < cols_; ++col)
        if (!SameInfo(CellInfo(frame.cells[row * frame.width + col]), shown_[row * cols_ + col]))
            return true;
    return false;
}

// One block of changed rows in one call.
void ConsoleScreen::writeRows(const pc::Frame& frame, int first, int last) {
    for (int row = first; row <= last; ++row)
        for (int col = 0; col < cols_; ++col)
            shown_[row * cols_ + col] = CellInfo(frame.cells[row * frame.width + col]);
    SMALL_RECT region{0, static_cast<SHORT>(first), static_cast<SHORT>(cols_ - 1),
                      static_cast<SHORT>(last)};
    WriteConsoleOutputW(own_, &shown_[first * cols_],
                        COORD{static_cast<SHORT>(cols_), static_cast<SHORT>(last - first + 1)},
                        COORD{0, 0}, &region);
}

void ConsoleScreen::placeCursor(const pc::Frame& frame) {
    COORD at{static_cast<SHORT>(frame.cursorCol - 1), static_cast<SHORT>(frame.cursorRow - 1)};
    if (at.X != cursorAt_.X || at.Y != cursorAt_.Y) {
        SetConsoleCursorPosition(own_, at);
        cursorAt_ = at;
    }
    CONSOLE_CURSOR_INFO cursor{
        frame.cursorShape == pc::CursorShape::HalfBlock ? kHalfBlockPercent : kUnderlinePercent,
        frame.cursorVisible ? TRUE : FALSE};
    if (cursor.dwSize != cursor_.dwSize || cursor.bVisible != cursor_.bVisible) {
        SetConsoleCursorInfo(own_, &cursor);
        cursor_ = cursor;
    }
}

void ConsoleScreen::invalidate() {
    valid_ = false;
    cursorAt_ = COORD{-1, -1};
}

// The user's buffer gets its window and colour table back as well: in a console that keeps one
// colour table for all its buffers, the run's table was its too.
void ConsoleScreen::putBack() {
    if (!available() || InterlockedExchange(&putBack_, 1) != 0) return;
    SetConsoleActiveScreenBuffer(original_);
    if (haveOriginalInfo_) SetBufferInfo(original_, originalInfo_);
}

}  // namespace hosts::windows
