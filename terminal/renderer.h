// Terminal output: turns frames into escape sequences. The renderer keeps what the terminal
// shows and at each render sends only the difference, choosing among the sequences it knows
// the ones that take the fewest bytes. Its work follows what changed: rows the frame left as
// they were last time are not examined.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/frame.h"
#include "terminal/palette.h"

namespace platform {

struct RendererOptions {
    ColourTier colours = ColourTier::Standard16;
    bool utf8 = true;             // glyphs in UTF-8, else '?' for what is not ASCII
    bool linuxConsole = false;    // the Linux console: its own cursor shapes, no SU
    bool backgroundErase = true;  // erased and inserted cells take the current background
};

// The largest terminal side the renderer takes: a side beyond it is counted as this. The
// terminal's own size field holds no more than 65535.
inline constexpr int kMaxTerminalSide = 65535;

// The terminal's graphic rendition. A colour of -1 is the terminal's default, one we did not set.
struct Pen {
    bool known = false;  // false: anything may be set, including attributes we never use
    int fg = -1;
    int bg = -1;
    bool blink = false;
};

struct Pos {
    int row = 1;
    int col = 1;
    bool operator==(const Pos&) const = default;
};

// What the terminal shows, as far as we know, in its own coordinates. Cells are kept only for
// the part the renderer writes: the first `shownRows` x `shownCols`, the smaller of terminal
// and grid; beyond them the terminal is never written.
struct TerminalState {
    int rows = 25;
    int cols = 80;
    int shownRows = 0;
    int shownCols = 0;
    // How each kept cell looks, row by row; a blank only by its background. Empty: unknown.
    std::vector<std::optional<Cell>> cells;
    std::optional<Pos> cursor;
    Pen pen;
    std::optional<bool> cursorVisible;
    std::optional<CursorShape> cursorShape;
};

// What the renderer knows of each visible row of the frame, kept while the row is unchanged.
struct RowSummary {
    int textCells = 0;     // cells that are not blank
    int blankRunFrom = 1;  // the row ends with cells blankRunFrom.. that all look like its last
};

// The columns first..last of a row where the terminal may differ from the frame; none when
// first > last.
struct ColumnSpan {
    int first = 1;
    int last = 0;
    bool empty() const { return first > last; }
};

class Renderer {
  public:
    explicit Renderer(RendererOptions options);

    // What is visible; nothing is ever written outside it. Sides are taken as 1..65535.
    void setTerminalSize(int rows, int cols);
    // The terminal's contents are unknown (start, after a resize or SIGCONT): the next render
    // repaints what is visible.
    void invalidate();
    // Appends the bytes that bring the terminal from what it shows now to `frame`, and
    // remembers the result. Uses frame.scrolls and frame.bells (one bell at most is sent); the
    // caller clears them. A hidden cursor is left where the painting ended; a shown one stands
    // at the frame's cursor. On std::bad_alloc nothing is appended, the terminal counts as
    // unknown and the renderer stays whole.
    void render(const Frame& frame, std::string& out);

    // The bytes of cell memory held, for the memory checks.
    std::size_t cellBytes() const;

  private:
    void fitTo(const Frame& frame);
    void markDirtyRows(const Frame& frame);
    void rememberPainted(const Frame& frame);

    RendererOptions options_;
    TerminalState terminal_;
    // The frame's visible cells as they were at the last render, and per row where the
    // terminal may differ from the frame now.
    std::vector<Cell> painted_;
    std::vector<Cell> looks_;  // how each of those cells looks: blanks by their background only
    bool paintedValid_ = false;
    std::vector<ColumnSpan> dirty_;
    std::vector<RowSummary> rows_;  // of each visible row of the frame
};

}  // namespace platform
