// Draws a line being edited on the text screen, from where the cursor stood when the editing
// began: after each edit only what it changed, then the cursor in its place. The text wraps at
// the right edge and scrolls the window up at its bottom; invisible when the screen is not used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/line_buffer.h"
#include "console/text_screen.h"

namespace console {

class LineView {
  public:
    LineView(TextScreen& screen, bool visible);

    // Draws what `change` did to `line`.
    void show(const LineBuffer& line, const LineChange& change);
    // The cursor to the place of the line's cursor; at the bottom right this scrolls the window.
    void placeCursor(const LineBuffer& line);

  private:
    // Where character `index` of the text is shown.
    struct CellPos {
        int row;
        int col;
    };
    CellPos cellOf(std::size_t index) const;
    void putAt(std::size_t index, std::uint8_t code);

    TextScreen& screen_;
    bool visible_;
    int startRow_;
    int startCol_;
};

}  // namespace console
