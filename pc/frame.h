// What the screen shows: the cells of the grid and the cursor. The console keeps one of these
// up to date and the renderer turns the difference to what the terminal shows into bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace pc {

// One character cell: a PC character code and its attribute byte
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

enum class CursorShape : std::uint8_t { Underline, HalfBlock };

// Each bell sounds on its own, one after the other, up to this many at once (in one frame, or
// waiting to sound): a long run of bells stops soon after it, instead of beeping for minutes.
inline constexpr int kMaxBells = 16;

// A block of rows, counted from 1, that scrolled up by one row.
struct Scroll {
    int top = 1;
    int bottom = 1;
};

struct Frame {
    static constexpr int kNoRow = std::numeric_limits<int>::max();

    int width = 80;
    int height = 25;
    std::vector<Cell> cells;  // height rows of width cells, row 1 first
    int cursorRow = 1;        // 1..height
    int cursorCol = 1;        // 1..width
    bool cursorVisible = false;
    CursorShape cursorShape = CursorShape::Underline;
    // Scrolls since the last flush, oldest first; a hint that lets the renderer move rows
    // with one scroll instead of repainting them.
    std::vector<Scroll> scrolls;
    int bells = 0;  // bells since the last flush, each its own beep
    // The rows written since the terminal was last drawn, firstWritten..lastWritten (none when
    // first > last): a hint that spares the renderer comparing the rows nothing wrote. It is
    // trusted only where every write notes its row (`notesWrites`); the host that draws clears
    // it after each drawing.
    bool notesWrites = false;
    int firstWritten = kNoRow;
    int lastWritten = 0;

    // Notes a scroll for the hint. Once more scrolls than rows have been noted, no row the
    // terminal shows is left to be moved rather than repainted, so the record starts over: a
    // long paste between two flushes keeps no entry for every line.
    void noteScroll(Scroll scroll) {
        if (scrolls.size() >= static_cast<std::size_t>(height)) scrolls.clear();
        scrolls.push_back(scroll);
    }

    void noteWritten(int fromRow, int toRow) {
        firstWritten = std::min(firstWritten, fromRow);
        lastWritten = std::max(lastWritten, toRow);
    }
    void clearWritten() {
        firstWritten = kNoRow;
        lastWritten = 0;
    }

    const Cell& at(int row, int col) const { return cells[(row - 1) * width + (col - 1)]; }
    Cell& at(int row, int col) { return cells[(row - 1) * width + (col - 1)]; }
};

}  // namespace pc
