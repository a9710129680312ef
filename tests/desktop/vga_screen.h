// The PC screen as a screenshot of the monitor shows it: the text cells read back from the
// pixels by their glyphs, and the pixels a screen of given cells must show, worked out here from
// the glyph bitmaps, the VGA colours and nearest-neighbour sampling into the picture's box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "x_session.h"

namespace desktop_test {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr std::uint8_t kBlue = 0x17;  // light grey on blue

// Where the 720 x 400 picture stands on the screen.
struct Box {
    int x, y, width, height;
};

struct TextCell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = kBlue;
    bool operator==(const TextCell&) const = default;
};

struct TextScreen {
    std::vector<TextCell> cells = std::vector<TextCell>(kRows * kCols);
    TextCell& at(int row, int col) {
        return cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
    }
    const TextCell& at(int row, int col) const {
        return cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
    }
    // Row `row` (from 1) as text, trailing blanks dropped; '?' for a cell that shows no glyph.
    std::string row(int row) const;
    // Rows given as text from row 1 down, in light grey on blue; the rest blank.
    static TextScreen Of(const std::vector<std::string>& rows);
};

// The cells that `shot` shows in `box`; a cell under the cursor as the glyph below it.
TextScreen ReadCells(const Screenshot& shot, Box box);

struct Cursor {
    int row = 1, col = 1;
    int first = 14, last = 15;  // its scan lines
    bool shown = true;
};

// The pixels of `screen` on a monitor of `width` x `height` with the picture in `box`.
Screenshot Render(const TextScreen& screen, Cursor cursor, int width, int height, Box box);

// The screen pixels that differ between `shot` and what `screen` must look like; the cursor's
// cell may be in either half of its blink.
long CountWrongPixels(const Screenshot& shot, const TextScreen& screen, Cursor cursor, Box box);

// The screen rows of the box that show picture row `y` (0 to 399).
std::vector<int> ScreenRowsOf(int y, Box box);

}  // namespace desktop_test
